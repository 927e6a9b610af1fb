#include "common/Log.h"
#include "common/Clock.h"
#include "common/ProgramDir.h"
#include "common/SysUtils.h"
#include "common/UiHooks.h"
#include "common/Win1250.h"
#include <QDir>
#include <QFile>

namespace tv {

QString LogFileName(const QString &baseName)
{
    return ProgramDir() + QStringLiteral("LOG/") + baseName
           + FormatDateTime(QStringLiteral("YYMM"), TClock::Now()) + QStringLiteral(".TXT");
}

void WriteLogTo(const QString &baseName, const QString &text)
{
    const QString name = LogFileName(baseName);
    QFile f(name);
    const bool exists = f.exists();
    if (!exists)
        QDir().mkpath(ProgramDir() + QStringLiteral("LOG"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The message box must not write the log again.
        UserPrompt().ShowMessage((exists ? QStringLiteral("A log fájlt nem lehet megnyitni!\r\r")
                                         : QStringLiteral("A log fájlt nem lehet létrehozni!\r\r"))
                                     + f.errorString(),
                                 TUserPrompt::Kind::Error);
        return;
    }
    const QString line = GetComputerNameStr()
                         + FormatDateTime(QStringLiteral(" YYYY.MM.DD. HH:NN:SS "), TClock::Now()) + text
                         + QStringLiteral("\r\n");
    f.write(ToWin1250(line));
    f.close();
}

namespace {
QString &logBaseName()
{
    static QString name = QStringLiteral("LOG");
    return name;
}
} // namespace

void SetLogBaseName(const QString &baseName) { logBaseName() = baseName; }

void WriteLog(const QString &text) { WriteLogTo(logBaseName(), text); }

} // namespace tv
