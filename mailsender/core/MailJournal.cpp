#include "mailsender/core/MailJournal.h"
#include "common/ProgramDir.h"
#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

namespace tv::korvendel {

QString MailJournalFileName() { return ProgramDir() + QStringLiteral("KORVENDEL.JNL"); }

bool TMailJournal::Append(qint64 id) const
{
    // Plain POSIX calls: this runs on the SMTP thread between the server's
    // acceptance and the next command, and must be on disk when it returns.
    const QByteArray path = QFile::encodeName(file_);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray line = QByteArray::number(id) + '\n';
    bool ok = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    return ok;
}

QList<qint64> TMailJournal::Ids() const
{
    QList<qint64> ids;
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray &l : f.readAll().split('\n')) {
        bool ok = false;
        const qint64 id = l.trimmed().toLongLong(&ok);
        if (ok && !ids.contains(id))
            ids << id;   // a torn last line (no digits) is ignored
    }
    return ids;
}

bool TMailJournal::Remove(qint64 id) const
{
    QList<qint64> ids = Ids();
    ids.removeAll(id);
    if (ids.isEmpty())
        return !QFile::exists(file_) || QFile::remove(file_);
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (qint64 i : ids)
        f.write(QByteArray::number(i) + '\n');
    return f.commit();
}

} // namespace tv::korvendel
