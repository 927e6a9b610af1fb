#pragma once
// E-mail composition into the queue table SentEmail and the start of the
// mail sender. The main program never speaks SMTP: the sender (korvendel,
// next to the executable) sends the unprocessed rows and marks them.

#include "common/DelphiFmt.h"
#include <QObject>
#include <QStringList>
#include <functional>

namespace tv {

class TConnection;
class TDataSet;

struct TMailRow {
    QString ToAddr, Uzenet, Subject, SentFiles;
    TDateTime SendTime = 0;
};

class TMailQueue : public QObject {
    Q_OBJECT
public:
    TMailQueue(int *unSentMails, bool *newEmail, QObject *parent = nullptr);

    // The definition table (EmailTimeT, positioned by the caller) and the
    // saved-data connection.
    std::function<TDataSet *()> Definitions;
    std::function<TConnection *()> Data;
    // Window steps, installed by the main window: show a page and name it,
    // and save the window as a JPEG. Unset: the step fails with its text.
    std::function<bool(int mapId, QString &caption, QString &error)> ShowMap;
    std::function<bool(int grafikonId, QString &caption, QString &error)> ShowChart;
    std::function<bool(const QString &file, QString &error)> SaveScreenshot;
    // Form export (files written under `base`) and the monitor file.
    std::function<QStringList(int urlapId, const QString &base, QString &error)> ExportForm;
    std::function<QString(int monitorId, QString &error)> MonitorFile;
    // Braced expressions of the text replaced by their values.
    std::function<QString(const QString &)> ExpandText = [](const QString &s) { return s; };
    std::function<QString()> DbNameLabel = [] { return QString(); };
    // Folders besides the program folder attachments may come from.
    std::function<QStringList()> MonitorFolders = [] { return QStringList(); };
    // The mail sender; default: "korvendel" in the executable's folder.
    QString SenderPath;

    void MakeEmail(QString ExtraMsg);
    void QueryUnsentMails();
    void SendEmail();
    // The sent list's "Újra küldés": the row unsent again; the message text.
    QString Resend(qint64 id);
    // "Elküldetlenek törlése".
    void DeleteUnsent();
    static QString ResendMessage(TDateTime now);

    // Rows whose INSERT failed; written at the next count or start.
    int PendingRows() const { return int(pending_.size()); }
    static constexpr int SubjectLimit = 200;

private:
    bool Insert(const TMailRow &row, QString *error, QString *sql);
    void FlushPending();
    bool CountUnsent(bool orNull);
    bool AttachmentAllowed(const QString &path) const;

    int *unSent_;
    bool *newEmail_;
    QList<TMailRow> pending_;
};

} // namespace tv
