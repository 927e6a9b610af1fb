#pragma once
// Files the mail sender looks for: the shared ini file, attachments, and the
// TLS files of the program folder.

#include <QString>
#include <QStringList>

namespace tv::korvendel {

// ProgramDir() + "tarvolin.ini", else "../tarvolin.ini" from the current
// directory (the main program starts the sender from its own folder); empty
// when neither exists.
QString FindIniFile();

// An attachment path as stored (Windows paths normalised), and whether the
// queue's attachment rule (AttachmentFileAllowed) lets it go out.
struct TAttachmentCheck {
    QString path;        // the normalised path
    bool exists = false; // a readable regular file
    bool allowed = false;
};
TAttachmentCheck CheckAttachment(const QString &stored, const QStringList &allowedDirs);
// The line the body and the log get for an existing file the rule refuses.
QString RefusedAttachmentText(const QString &stored);

} // namespace tv::korvendel
