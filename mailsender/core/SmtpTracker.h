#pragma once
// Follows one SMTP conversation from the lines the client sends and the
// replies it reads, and turns it into the completed requests of the step
// machine: which request completed, with which reply, and how many steps of
// the conversation are done. Pure: the SMTP layer feeds it its debug lines.

#include <QList>
#include <QString>

namespace tv::korvendel {

enum class TSmtpRequest { None, Connect, Helo, Ehlo, StartTls, Auth, MailFrom, RcptTo, Data, Quit, CalcMsgSize };

// The name the log gives a request ("Connect ", "Mail from a ", ...; empty
// for STARTTLS and anything unnamed).
QString RequestName(TSmtpRequest rq);

struct TSmtpEvent {
    TSmtpRequest request = TSmtpRequest::None;
    int code = 0;           // SMTP reply code; 0 = success
    QString message;        // the reply text (errors)
    bool recipientRefused = false;   // one refused recipient among others
};

class TSmtpTracker {
public:
    // A command line the client sent (without CR LF). Returns the line as it
    // may be displayed: login data after AUTH is replaced by "***".
    QString ClientLine(const QString &line, QList<TSmtpEvent> &events);
    // One reply line the server sent (without CR LF).
    void ServerLine(const QString &line, QList<TSmtpEvent> &events);

    int SendEmailState() const { return state_; }
    int EhloCount() const { return ehloCount_; }
    bool DataAccepted() const { return dataAccepted_; }
    // A reply refused the message itself (MAIL, every RCPT, or DATA): the
    // server works, only this mail was turned down.
    bool MessageRefused() const { return messageRefused_; }
    // The last error reply (code 0 when none came).
    const TSmtpEvent &LastError() const { return lastError_; }

private:
    enum class Phase { Greeting, Ehlo, Helo, StartTls, Auth, MailFrom, Rcpt, Data, Body, Quit, Other };
    void EndRcptPhase(QList<TSmtpEvent> &events);
    // A one-reply step: okCode completes it (one more step done); any other
    // reply fails it, and with `refusal` counts as a refusal of the message.
    void Step(TSmtpRequest rq, int code, int okCode, const QString &msg, bool refusal, QList<TSmtpEvent> &events);
    void Done(TSmtpRequest rq, int code, const QString &msg, QList<TSmtpEvent> &events);

    Phase phase_ = Phase::Greeting;
    int state_ = 0;
    int ehloCount_ = 0;
    int rcptAccepted_ = 0;
    int rcptRefused_ = 0;
    TSmtpEvent lastRcptError_;
    bool dataAccepted_ = false;
    bool messageRefused_ = false;
    TSmtpEvent lastError_;
};

} // namespace tv::korvendel
