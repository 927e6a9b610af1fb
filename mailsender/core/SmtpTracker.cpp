/*
 * Follows an SMTP conversation from its lines, which must come in the order they were sent and
 * received. ClientLine sets phase_ from the command, and ServerLine reads the next final reply in
 * the light of that phase. A completed step adds one to state_: with STARTTLS a full mail gives 6
 * (greeting, STARTTLS, login, MAIL, recipients, message), while EHLO is counted apart in
 * ehloCount_. Errors also go to lastError_, which later successes do not clear.
 */
#include "mailsender/core/SmtpTracker.h"

namespace tv::korvendel {

QString RequestName(TSmtpRequest rq)
{
    switch (rq) {
    case TSmtpRequest::Connect: return QStringLiteral("Connect ");
    case TSmtpRequest::Helo: return QStringLiteral("Helo ");
    case TSmtpRequest::MailFrom: return QStringLiteral("Mail from a ");
    case TSmtpRequest::RcptTo: return QStringLiteral("Recipient to ");
    case TSmtpRequest::Data: return QStringLiteral("Data ");
    case TSmtpRequest::Quit: return QStringLiteral("Quit ");
    case TSmtpRequest::Ehlo: return QStringLiteral("Ehlo ");
    case TSmtpRequest::Auth: return QStringLiteral("Authentication ");
    case TSmtpRequest::CalcMsgSize: return QStringLiteral("Calc size ");
    default: return QString();
    }
}

void TSmtpTracker::Done(TSmtpRequest rq, int code, const QString &msg, QList<TSmtpEvent> &events)
{
    TSmtpEvent e;
    e.request = rq;
    e.code = code;
    e.message = msg;
    if (code != 0)
        lastError_ = e;
    events << e;
}

void TSmtpTracker::Step(TSmtpRequest rq, int code, int okCode, const QString &msg, bool refusal,
                        QList<TSmtpEvent> &events)
{
    if (code == okCode) {
        ++state_;
        Done(rq, 0, {}, events);
    } else {
        // Once set it stays set, whatever later replies say.
        messageRefused_ = messageRefused_ || refusal;
        Done(rq, code, msg, events);
    }
    // The request is answered; a further reply must not be counted for it.
    phase_ = Phase::Other;
}

// Settles the recipients as one step, at the first command that is not RCPT. With replies 250 and
// 550 the step succeeds and state_ grows by one; with 550 twice the message counts as refused and
// the last 550 is reported once more, now for the whole request.
void TSmtpTracker::EndRcptPhase(QList<TSmtpEvent> &events)
{
    if (phase_ != Phase::Rcpt)
        return;
    if (rcptAccepted_ > 0) {
        ++state_;
        Done(TSmtpRequest::RcptTo, 0, QString(), events);
    } else if (rcptRefused_ > 0) {
        messageRefused_ = true;
        Done(TSmtpRequest::RcptTo, lastRcptError_.code, lastRcptError_.message, events);
    }
    rcptAccepted_ = rcptRefused_ = 0;
}

QString TSmtpTracker::ClientLine(const QString &line, QList<TSmtpEvent> &events)
{
    const QString verb = line.section(' ', 0, 0).toUpper();
    if (phase_ == Phase::Auth && verb != QStringLiteral("QUIT") && verb != QStringLiteral("RSET"))
        return QStringLiteral("***");   // the login name and password, base64
    // A line here is message text, so one that begins with DATA or QUIT must not move the phase.
    if (phase_ == Phase::Body)
        return line;
    if (verb != QStringLiteral("RCPT"))
        EndRcptPhase(events);
    if (verb == QStringLiteral("EHLO"))
        phase_ = Phase::Ehlo;
    else if (verb == QStringLiteral("HELO"))
        phase_ = Phase::Helo;
    else if (verb == QStringLiteral("STARTTLS"))
        phase_ = Phase::StartTls;
    else if (verb == QStringLiteral("AUTH")) {
        phase_ = Phase::Auth;
        // The mechanism may carry an initial response: show only the name.
        return QStringLiteral("AUTH ") + line.section(' ', 1, 1);
    } else if (verb == QStringLiteral("MAIL"))
        phase_ = Phase::MailFrom;
    else if (verb == QStringLiteral("RCPT"))
        phase_ = Phase::Rcpt;
    else if (verb == QStringLiteral("DATA"))
        phase_ = Phase::Data;
    else if (verb == QStringLiteral("QUIT"))
        phase_ = Phase::Quit;
    else
        phase_ = Phase::Other;
    return line;
}

void TSmtpTracker::ServerLine(const QString &line, QList<TSmtpEvent> &events)
{
    // "250-..." continues a reply; the last line has a blank (or nothing) after the code.
    if (line.size() >= 4 && line.at(3) == '-')
        return;
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    if (!ok)
        return;
    const QString msg = line.trimmed();
    switch (phase_) {
    case Phase::Greeting:
        Step(TSmtpRequest::Connect, code, 220, msg, false, events);
        break;
    case Phase::Ehlo:
    case Phase::Helo: {
        const TSmtpRequest rq = phase_ == Phase::Ehlo ? TSmtpRequest::Ehlo : TSmtpRequest::Helo;
        // EHLO is sent again after STARTTLS, so it has its own count and does not touch state_.
        if (code == 250 && rq == TSmtpRequest::Ehlo)
            ++ehloCount_;
        Done(rq, code == 250 ? 0 : code, code == 250 ? QString() : msg, events);
        phase_ = Phase::Other;
        break;
    }
    case Phase::StartTls:
        Step(TSmtpRequest::StartTls, code, 220, msg, false, events);
        break;
    case Phase::Auth:
        if (code != 334)   // 334: the next login step follows
            Step(TSmtpRequest::Auth, code, 235, msg, false, events);
        break;
    case Phase::MailFrom:
        Step(TSmtpRequest::MailFrom, code, 250, msg, true, events);
        break;
    case Phase::Rcpt:
        if (code == 250 || code == 251) {
            ++rcptAccepted_;
        } else {
            // A refusal is reported as it comes, but state_ and messageRefused_ wait for
            // EndRcptPhase; phase_ stays Rcpt for the next reply.
            ++rcptRefused_;
            lastRcptError_.code = code;
            lastRcptError_.message = msg;
            TSmtpEvent e;
            e.request = TSmtpRequest::RcptTo;
            e.code = code;
            e.message = msg;
            e.recipientRefused = true;
            lastError_ = e;
            events << e;
        }
        break;
    case Phase::Data:
        // 354 only asks for the text: no event and no step yet, so a Data event with code 0 means
        // that the message itself was accepted.
        if (code == 354) {
            phase_ = Phase::Body;
            return;
        }
        messageRefused_ = true;
        Done(TSmtpRequest::Data, code, msg, events);
        phase_ = Phase::Other;
        break;
    case Phase::Body:
        dataAccepted_ = code == 250;
        Step(TSmtpRequest::Data, code, 250, msg, true, events);
        break;
    case Phase::Quit:
        Done(TSmtpRequest::Quit, code == 221 ? 0 : code, code == 221 ? QString() : msg, events);
        phase_ = Phase::Other;
        break;
    case Phase::Other:
        // A reply with no request open, such as a 421 before closing, is reported only from 400
        // up, under None.
        if (code >= 400)
            Done(TSmtpRequest::None, code, msg, events);
        break;
    }
}

} // namespace tv::korvendel
