#include "common/Log.h"
#include "common/Clock.h"
#include "common/ProgramDir.h"
#include "common/SysUtils.h"
#include "common/UiHooks.h"
#include "common/Win1250.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <cstdio>

namespace tv {

namespace {

// Set while a failure of the log is being reported: the report's own path
// (the headless prompt logs its messages) must not reach the file again.
thread_local bool t_reportingFailure = false;

// The files whose failure was reported already: once each, never a box per line.
bool FirstFailureOf(const QString &fileName)
{
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (reported.contains(fileName))
        return false;
    reported.insert(fileName);
    return true;
}

void ToStandardError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void ReportFailure(const QString &fileName, const QString &message)
{
    if (!FirstFailureOf(fileName))
        return;
    ToStandardError(message + QStringLiteral(" ") + fileName);
    auto show = [message] {
        t_reportingFailure = true;
        UserPrompt().ShowMessage(message, TUserPrompt::Kind::Error);
        t_reportingFailure = false;
    };
    // The box opens from the window thread's own loop, never inside the
    // pass or worker that wrote the line.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

} // namespace

QString LogFileName(const QString &baseName)
{
    return ProgramDir() + QStringLiteral("LOG/") + baseName
           + FormatDateTime(QStringLiteral("YYMM"), TClock::Now()) + QStringLiteral(".TXT");
}

QString EscapeLogText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0, DEL, C1 and the Unicode line and paragraph separators: none
        // may start a line of its own in the file.
        if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F) && u != 0x2028 && u != 0x2029) {
            out += c;
            continue;
        }
        switch (u) {
        case '\r': out += QStringLiteral("\\r"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            out += (u > 0xFF ? QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'))
                             : QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0')));
        }
    }
    return out;
}

void WriteLogTo(const QString &baseName, const QString &text)
{
    if (t_reportingFailure) {
        ToStandardError(text);
        return;
    }
    const QString name = LogFileName(baseName);
    QFile f(name);
    const bool exists = f.exists();
    if (!exists)
        QDir().mkpath(ProgramDir() + QStringLiteral("LOG"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        ReportFailure(name, (exists ? QStringLiteral("A log fájlt nem lehet megnyitni!\r\r")
                                    : QStringLiteral("A log fájlt nem lehet létrehozni!\r\r"))
                                + f.errorString());
        return;
    }
    const QString line = GetComputerNameStr()
                         + FormatDateTime(QStringLiteral(" YYYY.MM.DD. HH:NN:SS "), TClock::Now())
                         + EscapeLogText(text) + QStringLiteral("\r\n");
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
