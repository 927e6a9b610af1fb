#include "mailsender/core/MailPaths.h"
#include "common/ProgramDir.h"
#include <QDir>
#include <QFileInfo>

namespace tv::korvendel {

QString FindIniFile()
{
    const QString own = ProgramDir() + QStringLiteral("tarvolin.ini");
    if (QFileInfo::exists(own))
        return own;
    const QString up = QDir::current().absoluteFilePath(QStringLiteral("../tarvolin.ini"));
    if (QFileInfo::exists(up))
        return QDir::cleanPath(up);
    return QString();
}

namespace {
bool Inside(const QString &file, const QString &dir)
{
    if (dir.isEmpty())
        return false;
    const QString d = dir.endsWith('/') ? dir : dir + '/';
    return file.startsWith(d);
}
} // namespace

TAttachmentCheck CheckAttachment(const QString &stored, const QStringList &allowedDirs)
{
    TAttachmentCheck c;
    c.path = NormalizeStoredPath(stored.trimmed());
    const QFileInfo fi(c.path);
    c.exists = fi.exists() && fi.isFile() && fi.isReadable();
    if (!c.exists)
        return c;
    const QString real = fi.canonicalFilePath();
    for (const QString &dir : allowedDirs) {
        const QString realDir = QFileInfo(dir).canonicalFilePath();
        if (Inside(real, realDir)) {
            c.allowed = true;
            break;
        }
    }
    return c;
}

} // namespace tv::korvendel
