#include "app/logging/StackExport.h"

#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include <QDir>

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

} // namespace tv
