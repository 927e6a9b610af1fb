#pragma once
// IDs of queue rows the server has accepted but that are not yet marked
// processed in the database. An ID is written and flushed to disk the moment
// the server accepts the message, before anything else happens, so a failed
// or interrupted marking never sends the mail a second time.

#include <QList>
#include <QString>

namespace tv::korvendel {

class TMailJournal {
public:
    explicit TMailJournal(const QString &fileName) : file_(fileName) {}
    QString FileName() const { return file_; }

    // Appends the ID and syncs the file; false when it could not be written.
    bool Append(qint64 id) const;
    QList<qint64> Ids() const;
    bool Contains(qint64 id) const { return Ids().contains(id); }
    // Drops every entry of the ID (the file goes when it is empty).
    bool Remove(qint64 id) const;

private:
    QString file_;
};

// The journal file of the installation (in the program folder).
QString MailJournalFileName();

} // namespace tv::korvendel
