/*
 * Turns a table of values into a one-sheet .xlsx and carries the user through choosing, writing
 * and opening it. A dataset is first flattened into headers and rows of QVariant, which are
 * streamed through libxlsxwriter into a temporary file that is then renamed over the target. The
 * interactive path takes the writing step as a callback, so a list with its own way of making the
 * file still gets the same dialog, ini and overwrite handling. Failures travel back as a Hungarian
 * text beside a false result; the interactive path turns them into an error line.
 */
#include "app/core/export/XlsxExport.h"

#include "app/cycle/Platform.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include "database/dataset/DataSet.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace tv {

// Only the last suffix counts: "lista.xls" becomes "lista.xlsx", "lista.XLS" becomes "lista.XLSx",
// and "lista.2" becomes "lista.2.xlsx" because "2" is neither of the known suffixes.
QString XlsxFileName(const QString &name)
{
    const QFileInfo fi(name);
    const QString suffix = fi.suffix();
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return name;
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return name + QLatin1Char('x');
    return name + QStringLiteral(".xlsx");
}

namespace {

bool WriteSheet(const QByteArray &path, const QStringList &headers, const QList<QVariantList> &rows, QString &error)
{
    // Rows go out in order: each is streamed as written instead of kept.
    lxw_workbook_options options = {};
    // In this mode libxlsxwriter keeps just the current row in memory, so a cell of an earlier row
    // can no longer be written. The header must stay first and the loops below must go row by row.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb) {
        error = QStringLiteral("A fájl nem hozható létre");
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // The format belongs to the workbook and is freed with it, so it must not be used after
    // workbook_close.
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy.mm.dd. hh:mm:ss");
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        // Sheet row 0 holds the headers, so data row 0 lands in sheet row 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            const lxw_col_t col = lxw_col_t(c);
            // A null writes no cell at all, but the column index still advances, so later values
            // stay under their own headers.
            if (v.isNull())
                continue;
            switch (v.metaType().id()) {
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                // A sheet number is a double: 64-bit integers beyond 2^53 lose their last digits
                // here.
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::Bool:
                worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
                break;
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                // Milliseconds go in as a fraction of the seconds: 5 s 250 ms is passed as 5.25.
                lxw_datetime d = {dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                                  dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
                worksheet_write_datetime(ws, row, col, &d, dateFormat);
                break;
            }
            default:
                worksheet_write_string(ws, row, col, v.toString().toUtf8().constData(), nullptr);
            }
        }
    }
    // Closing assembles the file and frees the workbook, its sheet and its format even when it
    // fails, so wb must not be touched afterwards. A full disk, for example, shows up in this
    // return code.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

} // namespace

bool ExportXlsx(const QString &fileName, const QStringList &headers, const QList<QVariantList> &rows, QString *error)
{
    QString why;
    auto fail = [&](const QString &t) {
        if (error)
            *error = t;
        return false;
    };
    const QFileInfo fi(fileName);
    if (!QDir().mkpath(fi.absolutePath()))
        return fail(QStringLiteral("A mappa nem hozható létre: ") + fi.absolutePath());
    // A name of our own beside the target: the rename stays on one file system.
    QString temp;
    {
        // For "/home/x/lista.xlsx" this makes something like "/home/x/.lista.xlsx.Ab12Cd". The
        // block closes the handle before libxlsxwriter opens the same path, while switching
        // auto-removal off keeps the file and so reserves the name. From here on each failing exit
        // has to remove it.
        QTemporaryFile t(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
        if (!t.open())
            return fail(QStringLiteral("A fájl nem hozható létre: ") + fileName + QStringLiteral(" (")
                        + t.errorString() + QLatin1Char(')'));
        t.setAutoRemove(false);
        temp = t.fileName();
    }
    if (!WriteSheet(QFile::encodeName(temp), headers, rows, why)) {
        QFile::remove(temp);
        return fail(why);
    }
    // QTemporaryFile creates its file readable by the owner alone, and the rename would carry that
    // over to the target; group and others get read access back here.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // std::rename replaces an existing target in one step on POSIX systems, whereas QFile::rename
    // refuses when the target exists.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fi.absoluteFilePath()).constData()) != 0) {
        // The reason is taken before the removal, which may itself change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        return fail(QStringLiteral("A fájl nem írható felül: ") + fileName + QStringLiteral(" (") + reason
                    + QLatin1Char(')'));
    }
    return true;
}

void DataSetTable(TDataSet &ds, QStringList &headers, QList<QVariantList> &rows)
{
    headers.clear();
    rows.clear();
    // Holds the field indexes of the visible columns, so that headers and cells come out in the
    // same order. The headers are filled even for a closed dataset, which therefore exports as a
    // sheet with a header row alone.
    std::vector<int> fields;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i)->Def().visible) {
            fields.push_back(i);
            headers << ds.Fields(i)->DisplayLabel();
        }
    if (!ds.Active())
        return;
    const int n = ds.RecordCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(int(fields.size()));
        for (int f : fields) {
            const TField *field = ds.Fields(f);
            if (field->OnGetText) {
                row << ds.DisplayTextAt(r, f);
                continue;
            }
            const Variant v = ds.FieldValue(r, f);
            if (v.isNull()) {
                row << QVariant();
                continue;
            }
            // The conversion runs before anything is appended, so a value that throws adds no cell
            // in the try and exactly one, its raw text, in the catch. The row keeps its column
            // count either way.
            try {
                switch (field->DataType()) {
                case FieldType::Boolean: row << QVariant(v.toBool()); break;
                case FieldType::DateTime: row << QVariant(DateTimeToQ(v.toDateTime())); break;
                case FieldType::Float:
                case FieldType::Currency: row << QVariant(v.toDouble()); break;
                default:
                    if (IsIntegerType(field->DataType()))
                        row << QVariant(qlonglong(v.toInt()));
                    else
                        row << QVariant(ds.DisplayTextAt(r, f));
                }
            } catch (const EDatabaseError &) {
                row << QVariant(v.toString());
            }
        }
        rows << row;
    }
}

bool ExportDataSetXlsx(TDataSet &ds, const QString &fileName, QString *error)
{
    QStringList headers;
    QList<QVariantList> rows;
    DataSetTable(ds, headers, rows);
    return ExportXlsx(fileName, headers, rows, error);
}

// Returns a reference to the stored function so that a caller can assign another one. An empty
// function is allowed and leaves the written file unopened.
std::function<bool(const QString &)> &ExportOpenFile()
{
    static std::function<bool(const QString &)> open = [](const QString &file) {
        return ShellExec(QStringLiteral("OPEN"), file, QString(), SW_SHOWNORMAL, QFileInfo(file).absolutePath());
    };
    return open;
}

TExportResult RunExcelExport(const QString &iniSection, const std::function<bool(const QString &, QString *)> &write,
                             QString *fileName, const QString &iniKey)
{
    const QString &key = iniKey;
    // The same variable serves as the dialog's starting name and receives the chosen one.
    QString name = IniFile().ReadString(iniSection, key);
    if (name.isEmpty())
        name = ProgramDir();
    if (!UserPrompt().SaveFileName(QStringLiteral("Excel export"), QStringLiteral("Excel (*.xlsx);;Minden fájl (*)"),
                                   name)
        || name.isEmpty())
        return TExportResult::Cancelled;
    name = XlsxFileName(name);
    if (fileName)
        *fileName = name;
    // Stored before the overwrite question and the write, so a refused or failed export still
    // offers this name next time, and the caller's fileName is set in those cases too. A cancelled
    // dialog changes neither.
    IniFile().WriteString(iniSection, key, name);
    // Checked on the completed name: if "lista" was chosen, it is "lista.xlsx" that may already
    // exist.
    if (QFileInfo::exists(name)
        && !UserPrompt().AskYesNo(QStringLiteral("A fájl már létezik. Felülírható?\r") + name))
        return TExportResult::NotOverwritten;
    QString error;
    if (!write(name, &error)) {
        ErrorInfo(QStringLiteral("Excel export hiba: ") + name + QStringLiteral(": ") + error);
        return TExportResult::Failed;
    }
    if (ExportOpenFile())
        ExportOpenFile()(name);
    return TExportResult::Written;
}

} // namespace tv
