/*
 * Decides which files may go out as mail attachments. AttachmentFolders gathers the permitted
 * folders, and AttachmentFileAllowed resolves a file to its real path, refuses it by name or
 * suffix, and then requires it to lie under one of those folders.
 */
#include "database/tables/SentEmailQueue.h"
#include "common/ProgramDir.h"
#include <QFileInfo>

namespace tv {

namespace {
bool Inside(const QString &file, const QString &dir)
{
    // A folder that does not exist has an empty canonical path; with a slash added it would match
    // any absolute path that starts at "/".
    if (dir.isEmpty())
        return false;
    // The closing slash keeps "/data/Shots2/a.png" from counting as inside "/data/Shots".
    return file.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
}

// Even a monitor folder set to the program folder (or above it) never hands
// these out.
bool Secret(const QFileInfo &fi)
{
    static const QStringList suffixes{
        QStringLiteral("ini"),  QStringLiteral("accdb"),  QStringLiteral("mdb"),  QStringLiteral("ldb"),
        QStringLiteral("laccdb"), QStringLiteral("db"),   QStringLiteral("db3"),  QStringLiteral("sqlite"),
        QStringLiteral("sqlite3"), QStringLiteral("key"), QStringLiteral("pem"),  QStringLiteral("crt"),
        QStringLiteral("cer"),  QStringLiteral("der"),    QStringLiteral("csr"),  QStringLiteral("p12"),
        QStringLiteral("pfx"),  QStringLiteral("jks")};
    const QString name = fi.fileName().toLower();
    if (name == QLatin1String("admin-jelszo.txt"))
        return true;
    // A name like "log.db-wal" has the suffix "db-wal", which the list does not contain, so these
    // endings are tested on the whole name.
    for (const char *tail : {"-journal", "-wal", "-shm"})
        if (name.endsWith(QLatin1String(tail)))
            return true;
    return suffixes.contains(fi.suffix().toLower());
}
} // namespace

QStringList AttachmentFolders(const QStringList &monitorFolders)
{
    QStringList dirs{ProgramDir() + QStringLiteral("ScreenShots"), ProgramDir() + QStringLiteral("Urlapok")};
    // A monitor without a folder writes into the program folder.
    for (const QString &m : monitorFolders)
        dirs << (m.trimmed().isEmpty() ? ProgramDir() : NormalizeStoredPath(m.trimmed()));
    return dirs;
}

bool AttachmentFileAllowed(const QString &file, const QStringList &folders)
{
    const QFileInfo fi(file);
    const QString real = fi.canonicalFilePath();
    if (real.isEmpty() || !fi.isFile())
        return false;
    const QFileInfo target(real);
    // Both names are tested, so a link "a.txt" that points to "log.db" is refused as well.
    if (Secret(fi) || Secret(target))
        return false;
    for (const QString &dir : folders)
        if (Inside(real, QFileInfo(dir).canonicalFilePath()))
            return true;
    return false;
}

} // namespace tv
