/*
 * Fills a read-only text pane with coloured lines, one text block per line.
 */
#include "app/ui/AlarmLinesView.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace tv {

// Red is the low byte and blue the third: 0x0000FF is red, 0xFF0000 blue.
QColor AlarmColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TAlarmLinesView::TAlarmLinesView(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
}

void TAlarmLinesView::SetLines(const QList<TAlarmLine> &lines)
{
    // An unchanged list is not rebuilt, which keeps the reader's scroll position and selection.
    if (lines == lines_)
        return;
    lines_ = lines;
    clear();
    QTextCursor c(document());
    bool first = true;
    for (const TAlarmLine &l : lines) {
        if (!first)
            c.insertBlock();
        first = false;
        QTextCharFormat cf;
        cf.setForeground(AlarmColor(l.Foreground));
        cf.setBackground(AlarmColor(l.Background));
        c.insertText(l.Line(), cf);
    }
}

} // namespace tv
