#pragma once
// The mail queue's rules shared by the main program (which fills SentEmail
// and starts the mail sender when unsent rows exist) and by the mail sender
// (which sends them): what "unsent" means, and which files may travel as
// attachments.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tv {

// Unsent: Processed false or null. The condition carries the named parameter
// ":unsent" (bind UnsentEmailValue()).
inline QString UnsentEmailCondition()
{
    return QStringLiteral("(Processed = :unsent or Processed is null)");
}
inline QVariant UnsentEmailValue() { return QVariant(false); }
// The unsent rows, oldest first.
inline QString UnsentEmailQuery()
{
    return QStringLiteral("select * from SentEmail where ") + UnsentEmailCondition() + QStringLiteral(" order by ID");
}

// The folders the program itself writes attachments into: "ScreenShots" and
// "Urlapok" of the program folder and the data monitors' folders
// (Monitor.Mappa as stored; an empty one is the program folder).
QStringList AttachmentFolders(const QStringList &monitorFolders);
// An existing file whose resolved location (links and ".." resolved) lies in
// one of `folders` and that is none of the program's own secrets: ini,
// database, journal, password, key or certificate files.
bool AttachmentFileAllowed(const QString &file, const QStringList &folders);

} // namespace tv
