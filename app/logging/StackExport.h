#pragma once
// Export of the stack viewer's rows to an Excel file (.xlsx).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tv {

// The file the save dialog starts with: ini STACK/FileName when set, else
// <program folder>/VeremExcel/Stack<ID>_<start key>_<end key>.xlsx.
QString StackExportFileName(int stackId, const QString &startKey, const QString &endKey);

// Writes a header row and the rows (numbers as numbers, date-times as
// dates, the rest as text) into one sheet; the folder is created with its
// missing parents. False with `error` set on failure.
bool ExportXlsx(const QString &fileName, const QStringList &headers, const QList<QVariantList> &rows,
                QString *error = nullptr);

} // namespace tv
