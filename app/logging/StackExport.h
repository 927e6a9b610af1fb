#pragma once
// The file name of the stack viewer's Excel export (written by the program's
// one Excel writer, app/core/export/XlsxExport.h).

#include <QString>

namespace tv {

// The file the save dialog starts with: ini STACK/FileName when set, else
// <program folder>/VeremExcel/Stack<ID>_<start key>_<end key>.xlsx.
QString StackExportFileName(int stackId, const QString &startKey, const QString &endKey);

} // namespace tv
