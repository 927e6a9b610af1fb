#pragma once
// Reading the sheets of a workbook the way the import takes them: every cell
// as text (numbers as their 15-digit text, Booleans "True"/"False", errors
// empty), row 1 naming the columns ("F" + the column's number where a header
// is empty). .xlsx is read with libzip and QXmlStreamReader in memory (entry
// sizes checked before anything is inflated), .xls with FreeXL.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

struct TWorkbookSheet {
    QString Name;
    QStringList Headers;        // one per column, never empty texts
    QList<QStringList> Rows;    // the rows under the header; a row may be shorter than Headers
    QString Cell(qsizetype row, qsizetype col) const
    {
        return row >= 0 && row < Rows.size() && col >= 0 && col < Rows[row].size() ? Rows[row][col] : QString();
    }
};

struct TWorkbook {
    QList<TWorkbookSheet> Sheets;
    QString Error;              // empty when the workbook was read
    bool Ok() const { return Error.isEmpty(); }
};

// The largest part of an .xlsx inflated into memory.
inline constexpr qint64 WorkbookMaxPartSize = qint64(256) * 1024 * 1024;

// The kind is told by the content (a zip is .xlsx, a compound file .xls),
// not by the file name's extension.
TWorkbook ReadWorkbook(const QString &fileName, qint64 maxPartSize = WorkbookMaxPartSize);
// The same over bytes in memory (an .xls goes through a temporary file).
TWorkbook ReadWorkbookData(const QByteArray &data, qint64 maxPartSize = WorkbookMaxPartSize);

// A double as the import takes it: up to 15 significant digits, point decimal.
QString WorkbookNumberText(double v);

} // namespace tv
