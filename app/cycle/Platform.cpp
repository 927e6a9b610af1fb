/*
 * Wraps the desktop and C library services the program needs: memory figures, network state,
 * starting programs and opening documents. Start only prepares a QProcess; ShellExec then detaches
 * it, while ShellExecuteAndWait blocks on it. OpenDocument goes through the handler stored by
 * SetOpenUrlHandler, which must be called first.
 */
#include "app/cycle/Platform.h"

#include <QFileInfo>
#include <QNetworkInformation>
#include <QProcess>
#include <malloc.h>

namespace tv {

quint64 MemoryInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return quint64(m.uordblks) + quint64(m.hblkhd);
}

bool InternetConnected()
{
    // The backend is loaded on the first call; later calls find the instance.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    QNetworkInformation *n = QNetworkInformation::instance();
    if (!n || !n->supports(QNetworkInformation::Feature::Reachability))
        return true;
    switch (n->reachability()) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Unknown:
        return true;
    default:
        return false;
    }
}

namespace {
bool Start(QProcess &p, const QString &file, const QString &params, const QString &dir)
{
    // Quotes group words: -a "b c" becomes the two arguments -a and b c.
    const QStringList args = QProcess::splitCommand(params);
    const QFileInfo fi(file);
    // isFile keeps directories, which usually carry the execute bit, on the xdg-open path. A bare
    // program name is not searched for in PATH.
    if (fi.isFile() && fi.isExecutable()) {
        p.setProgram(file);
        p.setArguments(args);
    } else {
        p.setProgram(QStringLiteral("xdg-open"));
        p.setArguments(QStringList{file} + args);
    }
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    return true;
}
} // namespace

bool ShellExec(const QString &, const QString &FileName, const QString &Parameters, int, const QString &Directory)
{
    QProcess p;
    Start(p, FileName, Parameters, Directory);
    return p.startDetached();
}

namespace {
std::function<bool(const QUrl &)> &openUrlHandler()
{
    // A function-local static is built at first use, so the handler can be set even during static
    // initialization.
    static std::function<bool(const QUrl &)> h;
    return h;
}
} // namespace

void SetOpenUrlHandler(std::function<bool(const QUrl &)> handler) { openUrlHandler() = std::move(handler); }

QUrl DocumentUrl(const QString &target)
{
    const QString t = target.trimmed();
    const int colon = t.indexOf(':');
    // "C:\x" is a path, "http:", "mailto:" ... a scheme.
    if (colon > 1) {
        const QUrl url(t);
        // A path such as "/tmp/a:b" has its colon past index 1 but yields no scheme, so it goes on
        // as a file.
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
    }
    QString path = t;
    path.replace('\\', '/');
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

bool OpenDocument(const QString &target)
{
    if (target.trimmed().isEmpty() || !openUrlHandler())
        return false;
    return openUrlHandler()(DocumentUrl(target));
}

bool ShellExecuteAndWait(const QString &FileName, const QString &Parameters)
{
    QProcess p;
    Start(p, FileName, Parameters, QString());
    // -1 means no time limit: the calling thread stands still until the program ends. True says
    // that it started, whatever its exit code.
    p.start();
    if (!p.waitForStarted(-1))
        return false;
    p.waitForFinished(-1);
    return true;
}

void RebootComputer() {}

} // namespace tv
