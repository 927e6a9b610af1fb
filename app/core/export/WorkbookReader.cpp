/*
 * Turns a workbook, given as a file or as bytes, into sheets of text headers and text rows. The
 * entry points look at the opening bytes: a compound file goes to FreeXL, a zip is read with
 * libzip and an XML reader, and anything else is refused. Both routes place their cells through
 * SetCell and finish each sheet with MakeSheet. In a zip the relations lead from the package to
 * the workbook part and on to the sheets, and the shared texts must be loaded before the sheets,
 * whose cells refer to them by index. Failures come back as text in the result's Error.
 */
#include "app/core/export/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <freexl.h>
#include <memory>
#include <zip.h>

namespace tv {

namespace {

// Sheet limits of the format; cells beyond them are not taken.
constexpr int MaxColumns = 16384;
constexpr int MaxRows = 1048576;

const QByteArray CfbSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString PartTooLarge(const QString &part, qint64 max)
{
    return QStringLiteral("A munkafüzet része túl nagy (%1, legfeljebb %2 MiB).").arg(part).arg(max / (1024 * 1024));
}

// An Office file protected by a password is a compound file holding this stream.
bool LooksEncrypted(const QByteArray &head)
{
    // The stream name as a compound file stores it, two bytes per character: 16 characters make 32
    // bytes. The length must be given, because the text would otherwise end at its first zero
    // byte.
    static const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    return head.startsWith(CfbSignature) && head.contains(name);
}

const QString EncryptedText = QStringLiteral("A munkafüzet jelszóval védett.");
const QString NotWorkbookText = QStringLiteral("A fájl nem excel munkafüzet.");

// A blank header gets a name from its position counted from 1, so the column at index 2 becomes
// "F3". Other headers keep their spaces, as trimming serves the test only.
QString SheetHeader(const QString &text, qsizetype col)
{
    return text.trimmed().isEmpty() ? QStringLiteral("F%1").arg(col + 1) : text;
}

// Row 1 becomes the headers; every row is as wide as the widest one.
TWorkbookSheet MakeSheet(const QString &name, QList<QStringList> &&rows)
{
    TWorkbookSheet s;
    s.Name = name;
    // The width is measured while the header row is still in the list, so a header beyond the last
    // data column counts too. With 2 header cells and a data row of 4, the headers become the two
    // texts, then "F3" and "F4". The data rows are moved over at their own lengths.
    qsizetype width = 0;
    for (const QStringList &r : rows)
        width = std::max(width, r.size());
    const QStringList first = rows.isEmpty() ? QStringList() : rows.takeFirst();
    for (qsizetype c = 0; c < width; ++c)
        s.Headers << SheetHeader(c < first.size() ? first[c] : QString(), c);
    s.Rows = std::move(rows);
    return s;
}

// Grows the grid only as far as a cell with text needs: row 4, column 2 in an empty list makes
// five rows, the last one three cells wide. Empty texts are dropped before that, so formatted but
// empty cells at the edge don't widen the sheet. A second text for the same cell replaces the
// first.
void SetCell(QList<QStringList> &rows, int row, int col, const QString &text)
{
    if (row < 0 || row >= MaxRows || col < 0 || col >= MaxColumns || text.isEmpty())
        return;
    while (rows.size() <= row)
        rows.append(QStringList());
    QStringList &r = rows[row];
    while (r.size() <= col)
        r.append(QString());
    r[col] = text;
}

// ---- .xlsx ---------------------------------------------------------------

struct ZipCloser {
    // Discarding closes the archive without trying to write anything back, which suits one opened
    // only for reading.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

class TXlsxReader {
public:
    TXlsxReader(zip_t *z, qint64 maxPart) : z_(z), maxPart_(maxPart) {}
    TWorkbook Read();

private:
    // The entry's bytes; false with error_ set (a missing optional entry gives empty bytes).
    bool Entry(const QString &name, QByteArray &out, bool optional);
    QHash<QString, QString> Relations(const QString &part);   // id -> target part
    QString RelationOfType(const QString &part, const QString &typeEnd);
    bool ReadSharedStrings(const QString &part);
    bool ReadSheet(const QString &part, QList<QStringList> &rows);

    // Borrowed: the caller keeps the archive open until Read has returned.
    zip_t *z_;
    qint64 maxPart_;
    // The first thing to look at after a step that returns no success flag. It is set on failure
    // and not cleared again, so Read can test it after several steps.
    QString error_;
    // Texts in file order; a cell of type "s" holds an index into this list.
    QStringList shared_;
};

// Part names in a zip have no leading slash; targets are relative to their source's folder.
QString ResolvePart(const QString &source, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    QString p = QDir::cleanPath(folder + target);
    while (p.startsWith(QLatin1String("../")))
        p = p.mid(3);
    return p;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part gives "_rels/.rels", the
// relations of the package, because a missing slash (-1) makes the folder empty and keeps the
// whole name.
QString RelsOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Compares without the namespace prefix, so the id of a sheet is found as "r:id" or under another
// prefix. "sheetId" does not match, since the whole local name must be equal.
QString AttributeByLocalName(const QXmlStreamAttributes &attrs, QStringView name)
{
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == name)
            return a.value().toString();
    return QString();
}

bool TXlsxReader::Entry(const QString &name, QByteArray &out, bool optional)
{
    out.clear();
    const zip_int64_t idx = zip_name_locate(z_, name.toUtf8().constData(), 0);
    if (idx < 0) {
        if (!optional)
            error_ = QStringLiteral("A munkafüzetből hiányzik: %1.").arg(name);
        return optional;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z_, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        error_ = QStringLiteral("A munkafüzet sérült (%1).").arg(name);
        return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        error_ = EncryptedText;
        return false;
    }
    // The stated size is checked before the buffer is allocated, so an oversized part costs no
    // memory.
    if (st.size > zip_uint64_t(maxPart_)) {
        error_ = PartTooLarge(name, maxPart_);
        return false;
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> f(zip_fopen_index(z_, zip_uint64_t(idx), 0), zip_fclose);
    if (!f) {
        error_ = QStringLiteral("A munkafüzet sérült (%1): %2").arg(name, QString::fromUtf8(zip_strerror(z_)));
        return false;
    }
    out.resize(qsizetype(st.size));
    qint64 got = 0;
    // One read may deliver less than was asked for, so it goes on until the stated size is reached
    // or a read gives nothing.
    while (got < qint64(st.size)) {
        const zip_int64_t n = zip_fread(f.get(), out.data() + got, st.size - zip_uint64_t(got));
        if (n <= 0)
            break;
        got += n;
    }
    char extra;
    // One more byte is asked for after the stated size. The answer must be 0: a byte means the
    // entry is longer than stated, and a negative value is a read error found at the end.
    if (got != qint64(st.size) || zip_fread(f.get(), &extra, 1) != 0) {
        error_ = QStringLiteral("A munkafüzet sérült (%1): %2").arg(name, QString::fromUtf8(zip_file_strerror(f.get())));
        out.clear();
        return false;
    }
    return true;
}

// A part without a relations entry simply has none, which is no error. When an Id occurs twice,
// the later target wins.
QHash<QString, QString> TXlsxReader::Relations(const QString &part)
{
    QHash<QString, QString> rel;
    QByteArray data;
    if (!Entry(RelsOf(part), data, true))
        return rel;
    QXmlStreamReader x(data);
    while (!x.atEnd() && !x.hasError()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship"))
            rel.insert(x.attributes().value(QLatin1String("Id")).toString(),
                       ResolvePart(part, x.attributes().value(QLatin1String("Target")).toString()));
    }
    return rel;
}

// Only the end of the type is compared, because its leading part differs between the two editions
// of the format. The first match wins. An empty result can mean no such relation or a failed read;
// error_ tells them apart.
QString TXlsxReader::RelationOfType(const QString &part, const QString &typeEnd)
{
    QByteArray data;
    if (!Entry(RelsOf(part), data, true))
        return QString();
    QXmlStreamReader x(data);
    while (!x.atEnd() && !x.hasError()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")
            && x.attributes().value(QLatin1String("Type")).endsWith(typeEnd))
            return ResolvePart(part, x.attributes().value(QLatin1String("Target")).toString());
    }
    return QString();
}

bool TXlsxReader::ReadSharedStrings(const QString &part)
{
    QByteArray data;
    if (!Entry(part, data, true))
        return false;
    if (data.isEmpty())
        return true;   // a workbook without texts has no table of them
    QXmlStreamReader x(data);
    // Counts open phonetic runs, the reading aids stored beside East Asian text. Their "t"
    // elements are skipped, or the reading would be appended to the cell's text.
    int phonetic = 0;
    bool inItem = false;
    QString current;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (x.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (x.name() == QLatin1String("t") && inItem && !phonetic) {
                // Rich text is split into runs with a "t" each, so the pieces are joined.
                current += x.readElementText();
            }
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("si")) {
                // Empty items are appended as well: leaving one out would shift the index of every
                // text after it.
                shared_ << current;
                inItem = false;
            } else if (x.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    if (x.hasError()) {
        error_ = QStringLiteral("A munkafüzet sérült (%1): %2").arg(part, x.errorString());
        return false;
    }
    return true;
}

// "BC12" -> column 54, row 11 (both from 0); false when it is no reference.
bool ParseCellRef(QStringView ref, int &col, int &row)
{
    qsizetype i = 0;
    qint64 c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Letters are digits 1 to 26 in base 26: B gives 2, then C gives 2 * 26 + 3 = 55, which is
        // column 54 from 0. Testing the limit after each letter also keeps a long run of letters
        // from overflowing.
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > MaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1 || r > MaxRows)
        return false;
    // The outputs are written only on success; ReadSheet relies on this to keep its own position
    // when a reference is unusable.
    col = int(c - 1);
    row = int(r - 1);
    return true;
}

bool TXlsxReader::ReadSheet(const QString &part, QList<QStringList> &rows)
{
    QByteArray data;
    if (!Entry(part, data, false))
        return false;
    QXmlStreamReader x(data);
    int row = -1, col = -1;
    QString type, value;
    bool inCell = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const QStringView n = x.name();
            if (n == QLatin1String("row")) {
                bool ok = false;
                const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
                // A row without a usable number follows the previous one. After r="5" (index 4) an
                // unnumbered row gets index 5, and the first row of a sheet gets 0.
                row = ok && r >= 1 ? r - 1 : row + 1;
                col = -1;
            } else if (n == QLatin1String("c")) {
                // Starts with the cell to the right of the last one, which stands when the
                // reference is absent or unreadable. A valid reference wins, even over the number
                // of the enclosing row.
                int c = col + 1, r = row;
                const QStringView ref = x.attributes().value(QLatin1String("r"));
                if (!ref.isEmpty() && ParseCellRef(ref, c, r))
                    row = r;
                col = c;
                type = x.attributes().value(QLatin1String("t")).toString();
                value.clear();
                inCell = true;
            } else if (inCell && n == QLatin1String("v")) {
                value = x.readElementText();
            } else if (inCell && n == QLatin1String("t")) {   // inline string, plain or rich
                value += x.readElementText();
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("c") && inCell) {
            inCell = false;
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                // An index that is no number or lies outside the shared texts leaves the cell
                // empty instead of failing the sheet.
                const qsizetype i = value.toLongLong(&ok);
                text = ok && i >= 0 && i < shared_.size() ? shared_[i] : QString();
            } else if (type == QLatin1String("b")) {
                text = value.isEmpty() ? QString()
                                       : value.trimmed() == QLatin1String("0") ? QStringLiteral("False")
                                                                                : QStringLiteral("True");
            } else if (type == QLatin1String("e")) {
                // Cells holding a formula error such as a division by zero are taken as empty.
                text.clear();
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                bool ok = false;
                const double d = value.toDouble(&ok);
                // Cell styles are not read, so a date stored as a number comes out as that number.
                // Text that does not parse is kept as it stands, which also covers a cell without
                // a value.
                text = ok ? WorkbookNumberText(d) : value;
            } else {
                text = value;   // str, inlineStr, d
            }
            SetCell(rows, row, col, text);
        }
    }
    if (x.hasError()) {
        error_ = QStringLiteral("A munkafüzet sérült (%1): %2").arg(part, x.errorString());
        return false;
    }
    return true;
}

TWorkbook TXlsxReader::Read()
{
    TWorkbook wb;
    // The package relations name the workbook part; the usual path is tried when they don't.
    // Without the error test in between, a damaged relations entry would be taken for a missing
    // one.
    QString book = RelationOfType(QString(), QStringLiteral("/officeDocument"));
    if (!error_.isEmpty()) {
        wb.Error = error_;
        return wb;
    }
    if (book.isEmpty())
        book = QStringLiteral("xl/workbook.xml");
    QByteArray data;
    if (!Entry(book, data, false)) {
        wb.Error = error_;
        return wb;
    }
    const QHash<QString, QString> rel = Relations(book);
    QString sst = RelationOfType(book, QStringLiteral("/sharedStrings"));
    // This has to come before the sheets are read. If looking up the relations already failed, the
    // step is skipped and the test of error_ below reports it.
    if (error_.isEmpty() && !ReadSharedStrings(sst.isEmpty() ? QStringLiteral("xl/sharedStrings.xml") : sst)) {
        wb.Error = error_;
        return wb;
    }
    QList<std::pair<QString, QString>> sheets;   // name, part
    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
            const QString id = AttributeByLocalName(x.attributes(), u"id");
            sheets.append({x.attributes().value(QLatin1String("name")).toString(), rel.value(id)});
        }
    }
    if (x.hasError()) {
        wb.Error = QStringLiteral("A munkafüzet sérült (%1): %2").arg(book, x.errorString());
        return wb;
    }
    if (!error_.isEmpty()) {
        wb.Error = error_;
        return wb;
    }
    for (const auto &[name, part] : sheets) {
        if (part.isEmpty())
            continue;   // a chart sheet or a dangling relation has no cells
        QList<QStringList> rows;
        if (!ReadSheet(part, rows)) {
            wb.Error = error_;
            // The result is all or nothing: one unreadable sheet also drops those read before it.
            wb.Sheets.clear();
            return wb;
        }
        wb.Sheets.append(MakeSheet(name, std::move(rows)));
    }
    return wb;
}

TWorkbook ReadXlsx(zip_t *z, qint64 maxPart)
{
    return TXlsxReader(z, maxPart).Read();
}

QString ZipErrorText(zip_error_t *e)
{
    return QStringLiteral("A munkafüzet sérült: %1").arg(QString::fromUtf8(zip_error_strerror(e)));
}

// ---- .xls ----------------------------------------------------------------

QString FreeXlErrorText(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("Nincs elég memória a munkafüzethez.");
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("A fájl nem nyitható meg.");
    default:
        return QStringLiteral("A munkafüzet sérült vagy nem olvasható (FreeXL %1).").arg(code);
    }
}

TWorkbook ReadXls(const QString &path)
{
    TWorkbook wb;
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &h);
    // Closes the handle on every return path, including the early ones. It copies h, so it must be
    // created after the open call.
    struct Closer {
        const void *h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer{h};
    if (rc != FREEXL_OK) {
        wb.Error = FreeXlErrorText(rc);
        return wb;
    }
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        wb.Error = EncryptedText;
        return wb;
    }
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    // The second bound keeps the 16-bit counter from wrapping round to 0 and looping for ever when
    // the count is larger than it can hold.
    for (unsigned short i = 0; i < count && i < 0xFFFF; ++i) {
        const char *name = nullptr;
        // Selecting comes first because the dimensions and cell values below are those of the
        // active sheet. A sheet that cannot be named, selected or measured is left out and the
        // others are still read.
        if (freexl_get_worksheet_name(h, i, &name) != FREEXL_OK || freexl_select_active_worksheet(h, i) != FREEXL_OK)
            continue;
        unsigned int nrows = 0;
        unsigned short ncols = 0;
        if (freexl_worksheet_dimensions(h, &nrows, &ncols) != FREEXL_OK)
            continue;
        QList<QStringList> rows;
        for (unsigned int r = 0; r < nrows && r < unsigned(MaxRows); ++r) {
            for (unsigned short c = 0; c < ncols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                QString text;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = WorkbookNumberText(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // FreeXL hands dates and times over as ready text, so they need no conversion
                // here, unlike the numbers of an .xlsx.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                    break;
                default:
                    break;
                }
                SetCell(rows, int(r), int(c), text);
            }
        }
        wb.Sheets.append(MakeSheet(QString::fromUtf8(name ? name : ""), std::move(rows)));
    }
    return wb;
}

} // namespace

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", not
// "0.30000000000000004". Zero is handled apart so that negative zero doesn't become "-0". From
// 1e15 upwards the text takes exponent form.
QString WorkbookNumberText(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    return QString::number(v, 'g', 15);
}

TWorkbook ReadWorkbook(const QString &fileName, qint64 maxPartSize)
{
    TWorkbook wb;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        wb.Error = f.errorString();
        return wb;
    }
    const QByteArray head = f.read(64 * 1024);
    f.close();
    // Must come before the .xls test: a protected .xlsx starts with the same signature and would
    // otherwise be handed to FreeXL.
    if (LooksEncrypted(head)) {
        wb.Error = EncryptedText;
        return wb;
    }
    if (head.startsWith(CfbSignature))
        return ReadXls(fileName);
    if (!head.startsWith("PK")) {
        wb.Error = NotWorkbookText;
        return wb;
    }
    int err = 0;
    ZipPtr z(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err));
    if (!z) {
        zip_error_t e;
        // The open call reports only a number, which is wrapped in an error object to get its
        // text. The text is copied before the object is released.
        zip_error_init_with_code(&e, err);
        wb.Error = ZipErrorText(&e);
        zip_error_fini(&e);
        return wb;
    }
    return ReadXlsx(z.get(), maxPartSize);
}

TWorkbook ReadWorkbookData(const QByteArray &data, qint64 maxPartSize)
{
    TWorkbook wb;
    if (LooksEncrypted(data.left(64 * 1024))) {
        wb.Error = EncryptedText;
        return wb;
    }
    if (data.startsWith(CfbSignature)) {
        // FreeXL is given a path, so the bytes go through a temporary file. They are flushed
        // before it opens the file by name, and the file is removed when tmp goes out of scope,
        // after the sheets have been read.
        QTemporaryFile tmp;
        if (!tmp.open() || tmp.write(data) != data.size() || !tmp.flush()) {
            wb.Error = tmp.errorString();
            return wb;
        }
        return ReadXls(tmp.fileName());
    }
    if (!data.startsWith("PK")) {
        wb.Error = NotWorkbookText;
        return wb;
    }
    zip_error_t e;
    zip_error_init(&e);
    // The 0 leaves the bytes with the caller: the archive reads straight from data, which must
    // stay unchanged until ReadXlsx returns.
    zip_source_t *src = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &e);
    ZipPtr z(src ? zip_open_from_source(src, ZIP_RDONLY, &e) : nullptr);
    if (!z) {
        // A failed open leaves the source with us, so it is freed here. After a successful one it
        // belongs to the archive, and freeing it too would release it twice.
        if (src)
            zip_source_free(src);
        wb.Error = ZipErrorText(&e);
        zip_error_fini(&e);
        return wb;
    }
    zip_error_fini(&e);
    return ReadXlsx(z.get(), maxPartSize);
}

} // namespace tv
