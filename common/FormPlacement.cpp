/*
 * Keeps a window's rectangle as four integers in one section of the program-wide ini file and
 * builds it again from them. Size rather than right and bottom edges is stored, which matches the
 * QRect constructor used for reading.
 */
#include "common/FormPlacement.h"
#include "common/IniFile.h"

namespace tv {

QRect ReadFormPlacement(const QString &section)
{
    const TIniFile &ini = IniFile();
    const int w = ini.ReadInteger(section, QStringLiteral("Width"), 0);
    const int h = ini.ReadInteger(section, QStringLiteral("Height"), 0);
    // A missing Width or Height reads as 0 and so gives the invalid rectangle, while a missing
    // Left or Top just counts as 0.
    if (w <= 0 || h <= 0)
        return {};
    return QRect(ini.ReadInteger(section, QStringLiteral("Left"), 0), ini.ReadInteger(section, QStringLiteral("Top"), 0),
                 w, h);
}

void WriteFormPlacement(const QString &section, const QRect &r)
{
    TIniFile &ini = IniFile();
    ini.WriteInteger(section, QStringLiteral("Left"), r.left());
    ini.WriteInteger(section, QStringLiteral("Top"), r.top());
    ini.WriteInteger(section, QStringLiteral("Width"), r.width());
    ini.WriteInteger(section, QStringLiteral("Height"), r.height());
}

} // namespace tv
