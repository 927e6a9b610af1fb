/*
 * Finds the ini file and judges queued attachments: the check works on the normalised path and
 * fills exists before allowed, while the refusal text quotes the stored path unchanged.
 */
#include "mailsender/core/MailPaths.h"
#include "common/ProgramDir.h"
#include "database/tables/SentEmailQueue.h"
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

TAttachmentCheck CheckAttachment(const QString &stored, const QStringList &allowedDirs)
{
    TAttachmentCheck c;
    c.path = NormalizeStoredPath(stored.trimmed());
    const QFileInfo fi(c.path);
    c.exists = fi.exists() && fi.isFile() && fi.isReadable();
    // The && keeps the rule from being asked about a missing file, a folder or an unreadable file;
    // for those allowed stays false.
    c.allowed = c.exists && AttachmentFileAllowed(c.path, allowedDirs);
    return c;
}

QString RefusedAttachmentText(const QString &stored)
{
    return QStringLiteral("A küldésre váró fájl, ") + stored +
           QStringLiteral(", nem küldhető el: csak a képernyőkép, űrlap és monitor mappákból csatolunk fájlt.");
}

} // namespace tv::korvendel
