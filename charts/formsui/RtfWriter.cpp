// A small RTF writer over a laid-out QTextDocument: what the report templates
// use (paragraphs with alignment, bold, italic, underline, sizes, tables,
// page breaks) in Windows-1250, other characters as \u escapes.
#include "charts/formsui/ReportRender.h"
#include "common/Win1250.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

namespace tv {

namespace {

// Collects RTF in `out` while walking the document: Frame goes through the blocks and tables,
// Table writes rows and cells, Block writes a paragraph and Text escapes its characters. The
// methods only append, so the order of calls is the order in the file.
class TRtf {
public:
    QByteArray out;

    // Control words end in a space, which the reader swallows; without it the next letter would
    // become part of the word. Control characters other than tab and newline are dropped.
    void Text(const QString &s)
    {
        for (const QChar c : s) {
            const ushort u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == 0x2028 || u == '\n') {
                out += "\\line ";
            } else if (u == 0x00A0) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u >= 0x80) {
                // The document's code page where it has the character (what
                // every reader takes), a \u escape beyond it.
                bool ok = false;
                const unsigned char b = UnicodeToWin1250(c, &ok);
                if (ok)
                    out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
                else
                    out += "\\u" + QByteArray::number(short(u)) + '?';
            }
        }
    }

    void Block(const QTextBlock &b, bool inTable)
    {
        const QTextBlockFormat bf = b.blockFormat();
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            out += "\\page\n";
        // \pard clears the settings of the previous paragraph, so its alignment does not carry
        // over; inside a cell \intbl has to be given again after it.
        out += inTable ? "\\pard\\intbl" : "\\pard";
        switch (bf.alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter: out += "\\qc"; break;
        case Qt::AlignRight: out += "\\qr"; break;
        case Qt::AlignJustify: out += "\\qj"; break;
        default: break;
        }
        out += ' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const QTextCharFormat cf = f.charFormat();
            // The braces keep bold, italic and size within this fragment; the closing one restores
            // what was in force before.
            out += '{';
            if (cf.fontWeight() >= QFont::Bold)
                out += "\\b";
            if (cf.fontItalic())
                out += "\\i";
            if (cf.fontUnderline())
                out += "\\ul";
            const double pt = cf.fontPointSize();
            // RTF counts in half points: 11.5 pt gives \fs23. A size of 0 means none was set, and
            // the \fs20 from the header applies.
            if (pt > 0)
                out += "\\fs" + QByteArray::number(qRound(pt * 2));
            out += ' ';
            QString text = f.text();
            // Stands for an embedded object such as an image, which has no text to write.
            text.remove(QChar::ObjectReplacementCharacter);
            Text(text);
            out += '}';
        }
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
            out += "\\page";
    }

    // Each row first declares its cells and then fills them, so the number of \cell must equal the
    // number of \cellx, here one per column.
    void Table(QTextTable *t)
    {
        const int cols = t->columns();
        const int width = 9000;   // twips across the page's text
        for (int r = 0; r < t->rows(); ++r) {
            out += "\\trowd\\trgaph70";
            if (r < t->format().headerRowCount())
                out += "\\trhdr";
            // \cellx is the right edge of a cell measured from the left, not its width: three
            // columns give 3000, 6000 and 9000.
            for (int c = 0; c < cols; ++c)
                out += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
                       + QByteArray::number(width * (c + 1) / cols);
            out += '\n';
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt returns the same cell for every position a merged cell covers. Its text
                // is written at the top left one only; the others get an empty \cell.
                if (cell.row() == r && cell.column() == c) {
                    bool first = true;
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        if (const QTextBlock b = it.currentBlock(); b.isValid()) {
                            // \par goes between paragraphs only, as \cell already ends the last
                            // one.
                            if (!first)
                                out += "\\par ";
                            Block(b, true);
                            first = false;
                        }
                    }
                }
                out += "\\cell ";
            }
            out += "\\row\n";
        }
        out += "\\pard ";
    }

    void Frame(QTextFrame *frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                // A QTextTable is also a QTextFrame, so it has to be recognised before the plain
                // recursion.
                if (auto *t = qobject_cast<QTextTable *>(child))
                    Table(t);
                else
                    Frame(child);
            } else if (const QTextBlock b = it.currentBlock(); b.isValid()) {
                Block(b, false);
                out += "\\par\n";
            }
        }
    }
};

} // namespace

QByteArray DocumentRtf(const QTextDocument &doc)
{
    TRtf w;
    w.out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n\\f0\\fs20\n";
    w.Frame(doc.rootFrame());
    w.out += "}\n";
    return w.out;
}

} // namespace tv
