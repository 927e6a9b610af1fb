#pragma once
// The "Email küldő" main window's logic: the look at the mail queue, the
// step machine of one SMTP conversation, the error line, the status memo and
// the timers. The window (mailsender/ui) only shows this state.

#include "mailsender/core/MailJournal.h"
#include "mailsender/core/SmtpClient.h"
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace tv::korvendel {

class TDM;

class TMainForm : public QObject {
    Q_OBJECT
public:
    explicit TMainForm(TDM *dm, QObject *parent = nullptr);
    ~TMainForm() override;

    // Finds the shared ini file and points the program's ini at it; false
    // (after "Ini file not found") when there is none.
    static bool FormCreate();

    // --- fields of the window ---------------------------------------------
    qint32 SendingEmailID = 0;
    qint32 SendEmailState = 0;
    qint32 FEhloCount = 0;
    bool CalcSizeOk = false;
    QTimer *InfoTimer;        // 7 s: hides the error line
    QTimer *NewMailTimer;     // 5 min: looks at the queue again
    QTimer *EmailTimeOut;     // 10 s without progress: the conversation is aborted
    TSmtpClient *SslSmtpClient;
    TDM *Dm;

    // --- what the window shows ----------------------------------------------
    QString ErrorInfo;
    bool ErrorPanelVisible = false;
    QStringList EmailStatus;
    bool EmailStatusVisible = false;   // the memo and its heading
    int ProgressPosition = 0;
    int ProgressMax = 100;
    bool ProgressVisible = false;
    QDate EmailListaStartTime;

    // --- handlers ------------------------------------------------------------
    void FormActivate();
    void NewMailTimerTimer() { SendNextEmail(true); }
    void EmailListaStartTimePropertiesEditValueChanged(const QDate &date);
    void CloseMessagesBtnClick();
    void WErrorInfo(const QString &text);
    void InfoTimerTimer();
    void WriteMailLog(const QString &text);
    // A look at the queue: a new one (activation, timer) forgets which rows
    // this look has tried; WM_SENDNEXT continues the running look.
    void SendNextEmail(bool newLook = false);
    void WMSendNext() { SendNextEmail(false); }
    void WMTerminate();
    void EmailTimeOutTimer();
    void SslSmtpClientRequestDone(const TSmtpEvent &event, int sendEmailState, int ehloCount);
    void SslSmtpClientDisplay(const QString &msg);
    void SslSmtpClientBgException(const QString &message);
    void SslSmtpClientFinished(const TMailResult &result);

    // Queued window messages.
    void PostSendNext();
    void PostTerminate();

    // Window-layer hooks: the default beep, and ending the program (default:
    // the event loop quits with 0).
    std::function<void()> OnBeep;
    std::function<void()> OnTerminate;

    // The statement text the log names for a row.
    static QString MarkStatementText(qint64 id);

signals:
    void emailStatusAdded(const QString &line);
    void emailStatusCleared();
    void viewChanged();   // visibility, error line, progress, list date

private:
    // Marks a row the server accepted; the journal entry goes once it is done.
    bool MarkSent(qint64 id);
    void CompleteJournal();
    QStringList AttachmentFolders() const;
    void EndLook();

    TMailJournal journal_;
    qint64 lastTried_ = 0;      // this look has tried the unsent rows up to this ID
    bool timeoutLogged_ = false;
    bool markedOk_ = false;     // the current row's marking succeeded
};

} // namespace tv::korvendel
