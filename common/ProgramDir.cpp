/*
 * Settles which folder counts as the program folder and builds the path helpers on it. A folder
 * set by SetProgramDir wins over the environment variable, which wins over the executable's own
 * folder; whichever applies ends in "/", so a relative stored path can simply be appended. The
 * override is process-wide state without a lock, so set it before other threads ask for the
 * folder.
 */
#include "common/ProgramDir.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tv {
namespace {
// A static inside the function is built at its first use, so static initialisers of other files
// may call in here too.
QString &overrideDir()
{
    static QString d;
    return d;
}

QString withSlash(QString d)
{
    if (!d.endsWith('/'))
        d += '/';
    return d;
}
} // namespace

QString ProgramDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    const QString env = qEnvironmentVariable("TARVOLIN_HOME");
    if (!env.isEmpty())
        return withSlash(QDir(env).absolutePath());
    // The applicationDirPath call needs an application object; before there is one, the link
    // /proc/self/exe names the running program on Linux.
    QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return withSlash(exeDir);
}

QString ExeBaseName()
{
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(path).completeBaseName();
}

void SetProgramDir(const QString &dir)
{
    // An empty override makes ProgramDir fall through to the environment variable again.
    overrideDir() = dir.isEmpty() ? QString() : withSlash(QDir(dir).absolutePath());
}

QString NormalizeStoredPath(const QString &path)
{
    QString p = path.trimmed();
    // This comes before the tests below, since on Linux Qt does not see "\" as a separator.
    p.replace('\\', '/');
    if (p.isEmpty())
        return p;
    // "C:/..." from a Windows installation: keep the part after the drive as
    // relative to the program folder only when it does not exist as given.
    if (p.size() >= 2 && p[1] == ':' && p[0].isLetter())
        p = p.mid(2);
    if (QDir::isRelativePath(p))
        return ProgramDir() + p;
    return p;
}

QString NormalizeStoredFolder(const QString &folder)
{
    QString n = NormalizeStoredPath(folder);
    // Without the test for empty, an unset folder would turn into "/", the root.
    if (!n.isEmpty() && !n.endsWith(QLatin1Char('/')))
        n += QLatin1Char('/');
    return n;
}

QString FindFileNoCase(const QString &path)
{
    if (path.isEmpty())
        return QString();
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    // Only the file name is compared without regard to case; the folder must exist as spelled.
    const QDir dir = fi.absoluteDir();
    for (const QString &n : dir.entryList(QDir::Files | QDir::Hidden))
        if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(n);
    return QString();
}

QString PathJoin(const QString &dir, const QString &name)
{
    if (dir.isEmpty())
        return name;
    QString n = name;
    while (n.startsWith('/'))
        n.remove(0, 1);
    return withSlash(dir) + n;
}

QString ExtractFilePath(const QString &path)
{
    int i = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return i < 0 ? QString() : path.left(i + 1);
}

QString ExtractFileName(const QString &path)
{
    int i = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(i + 1);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const int sep = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const int dot = path.lastIndexOf('.');
    // A dot before the last separator belongs to a folder: "a.b/c" with ".txt" gives "a.b/c.txt".
    if (dot > sep)
        return path.left(dot) + ext;
    return path + ext;
}

} // namespace tv
