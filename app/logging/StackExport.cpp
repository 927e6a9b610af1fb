#include "app/logging/StackExport.h"

#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace tv {

QString StackExportFileName(int stackId, const QString &startKey, const QString &endKey)
{
    const QString fromIni = IniFile().ReadString(QStringLiteral("STACK"), QStringLiteral("FileName"));
    if (!fromIni.isEmpty())
        return fromIni;
    // Only .xlsx can be written here; the name keeps the stack and key range.
    return QDir(ProgramDir()).filePath(QStringLiteral("VeremExcel/Stack") + QString::number(stackId)
                                       + QLatin1Char('_') + startKey + QLatin1Char('_') + endKey
                                       + QStringLiteral(".xlsx"));
}

bool ExportXlsx(const QString &fileName, const QStringList &headers, const QList<QVariantList> &rows, QString *error)
{
    auto fail = [&](const QString &t) {
        if (error)
            *error = t;
        return false;
    };
    const QFileInfo fi(fileName);
    if (!QDir().mkpath(fi.absolutePath()))
        return fail(QStringLiteral("A mappa nem hozható létre: ") + fi.absolutePath());
    const QByteArray path = QFile::encodeName(fi.absoluteFilePath());
    lxw_workbook *wb = workbook_new(path.constData());
    if (!wb)
        return fail(QStringLiteral("A fájl nem hozható létre: ") + fileName);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy.mm.dd. hh:mm:ss");
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            const lxw_col_t col = lxw_col_t(c);
            if (v.isNull())
                continue;
            switch (v.metaType().id()) {
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
                break;
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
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
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(rc)));
    return true;
}

} // namespace tv
