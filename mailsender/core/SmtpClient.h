#pragma once
// The SMTP client of the mail sender: one conversation per mail through
// libcurl (STARTTLS or implicit TLS, AUTH LOGIN, MIME), run on a worker
// thread. What the conversation does is reported back as queued signals on
// the owner's thread: every line (login data hidden), every completed request
// with the step count, and the end. The database never leaves the owner's
// thread; only the journal entry is written on the worker, the moment the
// server accepts the message.

#include "mailsender/core/MailText.h"
#include "mailsender/core/SmtpTracker.h"
#include <QByteArrayList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>

namespace tv::korvendel {

struct TMailJob {
    qint64 id = 0;
    QString host;
    int port = 25;
    bool implicitTls = false;     // smtps:// instead of STARTTLS
    QString user;                 // login name and envelope sender
    QString password;
    QList<TMailAddress> recipients;
    QByteArrayList headers;       // "Name: value" lines of the message head
    QString body;                 // plain text, CR LF line ends
    QStringList attachments;      // readable files, checked by the caller
    QString caFile;               // extra trusted CAs (PEM); empty: system CAs only
    QString certFile, keyFile;    // client certificate; empty: none
    QString keyPassword;
    QString journalFile;          // where an accepted ID is recorded at once
    int connectTimeoutSecs = 20;
};

struct TMailResult {
    qint64 id = 0;
    int curlCode = 0;
    QString curlMessage;
    // The socket-level code of a failure without an SMTP reply: 11001 host
    // not found, 10061 refused, 10060 timed out, 10054 connection lost; any
    // other failure (TLS set-up, certificate checks) 20000 + curl's code.
    int errorCode = 0;
    bool aborted = false;
    bool dataAccepted = false;
    bool journalWritten = false;
    bool messageRefused = false;
    int sendEmailState = 0;
    int ehloCount = 0;
    TSmtpEvent lastError;         // the last SMTP error reply (code 0: none)
};

// The socket-level code of a curl result (see TMailResult::errorCode).
int SocketErrorCode(int curlCode);

class TSmtpWorker : public QObject {
    Q_OBJECT
public:
    // Thread-safe: ends the running conversation at its next progress check.
    void Abort() { abort_ = true; }
public slots:
    void Send(const tv::korvendel::TMailJob &job);
signals:
    void Display(const QString &line);
    void RequestDone(const tv::korvendel::TSmtpEvent &event, int sendEmailState, int ehloCount);
    void BgException(const QString &message);
    void Finished(const tv::korvendel::TMailResult &result);

private:
    void Converse(const TMailJob &job, TMailResult &r);
    friend struct TCurlCallbacks;
    std::atomic<bool> abort_{false};
};

// Owns the worker thread. Connected() is true from Start until Finished.
class TSmtpClient : public QObject {
    Q_OBJECT
public:
    explicit TSmtpClient(QObject *parent = nullptr);
    ~TSmtpClient() override;
    bool Connected() const { return busy_; }
    void Start(const TMailJob &job);
    void Abort();
signals:
    void Display(const QString &line);
    void RequestDone(const tv::korvendel::TSmtpEvent &event, int sendEmailState, int ehloCount);
    void BgException(const QString &message);
    void Finished(const tv::korvendel::TMailResult &result);
    void startJob(const tv::korvendel::TMailJob &job);

private:
    QThread thread_;
    TSmtpWorker *worker_;
    bool busy_ = false;
};

} // namespace tv::korvendel

Q_DECLARE_METATYPE(tv::korvendel::TMailJob)
Q_DECLARE_METATYPE(tv::korvendel::TMailResult)
Q_DECLARE_METATYPE(tv::korvendel::TSmtpEvent)
