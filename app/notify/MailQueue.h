#pragma once
// E-mail composition into the queue table SentEmail and the start of the
// mail sender. The main program never speaks SMTP: the sender (korvendel,
// next to the executable) sends the unprocessed rows and marks them.
//
// A mail with a map or chart picture is finished from the event loop: the
// page is shown, the window is saved once it has been painted, and only then
// is the row written. Nothing here waits inside a call the scan reaches.

#include "common/DelphiFmt.h"
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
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
    // Window steps, installed by the main window. ShowMap and ShowChart switch
    // the page and name it, and return at once. SaveScreenshot saves the
    // window as a JPEG once the page has been painted and calls `done` later
    // from the event loop. ShownPages and ShowPages keep and bring back what
    // the operator had on screen around the pictures. Unset: the step fails
    // with its text.
    std::function<bool(int mapId, QString &caption, QString &error)> ShowMap;
    std::function<bool(int grafikonId, QString &caption, QString &error)> ShowChart;
    using TShotDone = std::function<void(bool ok, const QString &error)>;
    std::function<void(const QString &file, TShotDone done)> SaveScreenshot;
    std::function<QVariant()> ShownPages;
    std::function<void(const QVariant &)> ShowPages;
    // Form export (files written under `base`) and the monitor file.
    std::function<QStringList(int urlapId, const QString &base, QString &error)> ExportForm;
    std::function<QString(int monitorId, QString &error)> MonitorFile;
    // Braced expressions of the text replaced by their values.
    std::function<QString(const QString &)> ExpandText = [](const QString &s) { return s; };
    std::function<QString()> DbNameLabel = [] { return QString(); };
    // The data monitors' folders (Monitor.Mappa).
    std::function<QStringList()> MonitorFolders = [] { return QStringList(); };
    // The mail sender; default: "korvendel" in the executable's folder.
    QString SenderPath;
    // A picture not ready by then is left out of its mail.
    int ScreenshotTimeoutMs = 10000;
    // Rows that could not be written are tried again this often.
    int RetryIntervalMs = 60000;

    void MakeEmail(QString ExtraMsg);
    void QueryUnsentMails();
    void SendEmail();
    // The sent list's "Újra küldés": the row unsent again; the message text.
    QString Resend(qint64 id);
    // "Elküldetlenek törlése".
    void DeleteUnsent();
    static QString ResendMessage(TDateTime now);
    // At program end: mails still waiting for a picture go without it; rows
    // that still cannot be written go to the log with addressee and subject.
    void Close();

    // Mails waiting for their pictures.
    int ComposingMails() const { return int(jobs_.size()); }
    // Rows whose INSERT failed; tried again each RetryIntervalMs and before
    // every count and insert.
    int PendingRows() const { return int(pending_.size()); }
    static constexpr int SubjectLimit = 200;
    // Unwritten rows beyond this go to the log, the oldest first.
    static constexpr int PendingLimit = 1000;

private:
    struct TJob {
        TMailRow row;
        QString extra;
        int mapId = 0, grafikonId = 0, urlapId = 0, monitorId = 0;
        int step = 0;
        QStringList files;
        QVariant pages;
        bool pagesKept = false;
    };
    void Run();
    bool Advance(TJob &job);   // false: waiting for a picture
    void Picture(bool chart);
    void ShowAndSave(quint64 token, bool chart);
    void PictureDone(quint64 token, bool ok, const QString &error);
    void Finish(TJob &job);
    void Store(const TMailRow &row);
    void Unstored(const TMailRow &row);
    bool Insert(const TMailRow &row, QString *error, QString *sql);
    void FlushPending();
    bool CountUnsent();
    bool AttachmentAllowed(const QString &path) const;

    int *unSent_;
    bool *newEmail_;
    QList<TMailRow> pending_;
    QList<TJob> jobs_;
    bool running_ = false;
    bool waiting_ = false;
    quint64 shotToken_ = 0;
    QString shotFile_, shotFail_;
    QTimer shotTimer_, retryTimer_;
};

} // namespace tv
