#pragma once
// The program's one Excel writer (.xlsx through libxlsxwriter) and the export
// steps every list shares: the save dialog preset from the ini, the overwrite
// question, the write into a temporary file renamed over the target, and
// opening the result.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace tv {

class TDataSet;

// "xls" (any case) becomes "xlsx"; a name without an extension gets ".xlsx".
// Only .xlsx can be written here.
QString XlsxFileName(const QString &name);

// Writes a header row and the rows (numbers as numbers, Booleans as
// Booleans, date-times as dates, the rest as text) into one sheet. The
// folder is created with its missing parents; the sheet goes into a
// temporary file beside the target that replaces it only when complete, so
// a failed write leaves an existing file as it was. False with `error` set.
bool ExportXlsx(const QString &fileName, const QStringList &headers, const QList<QVariantList> &rows,
                QString *error = nullptr);

// The visible fields of the dataset's visible rows in their order, as a
// grid shows them: a field with OnGetText gives its text, others their value.
void DataSetTable(TDataSet &ds, QStringList &headers, QList<QVariantList> &rows);
bool ExportDataSetXlsx(TDataSet &ds, const QString &fileName, QString *error = nullptr);

enum class TExportResult { Cancelled, NotOverwritten, Failed, Written };

// The export steps of one list:
// 1. the save dialog starts with the ini value FileName of `iniSection`, or
//    the program folder when there is none;
// 2. the chosen name (made .xlsx) is written back to the ini; an existing
//    file is replaced only after "A fájl már létezik. Felülírható?" + CR +
//    name is answered Yes;
// 3. `write` makes the file; a failure goes to the error line as
//    "Excel export hiba: " + name + ": " + reason;
// 4. the file is opened with its associated program (ExportOpenFile).
// `iniKey` names the ini value of step 1 and 2.
TExportResult RunExcelExport(const QString &iniSection, const std::function<bool(const QString &, QString *)> &write,
                             QString *fileName = nullptr, const QString &iniKey = QStringLiteral("FileName"));

// How an exported file is opened; the default starts the desktop's opener.
// Tests put their own here.
std::function<bool(const QString &)> &ExportOpenFile();

} // namespace tv
