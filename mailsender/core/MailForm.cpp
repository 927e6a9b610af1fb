/*
 * Sends the queued mails of SentEmail one at a time and keeps the state a window shows.
 * SendNextEmail picks an unsent row, builds a TMailJob from it, the settings row and the ini file,
 * and hands it to SslSmtpClient; the conversation then reports back through the connected signals.
 * MarkSent records an accepted message in the database and afterwards drops its ID from journal_.
 * SslSmtpClientFinished posts the next row or ends the look, and NewMailTimer begins a new one.
 * Within a look, lastTried_ keeps a row from being taken twice.
 */
#include "mailsender/core/MailForm.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "common/SysUtils.h"
#include "common/UiHooks.h"
#include "database/tables/SentEmailQueue.h"
#include "mailsender/core/MailDm.h"
#include "mailsender/core/MailPaths.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <climits>

namespace tv::korvendel {

namespace {
const QString kEmail = QStringLiteral("Email");

// A missing field and a null one both give an empty string, so code that must tell null from empty
// asks IsNull itself.
QString FieldText(TDataSet *ds, const char *name)
{
    TField *f = ds->FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsString() : QString();
}

QByteArray OffsetDateHeader()
{
    // The offset is turned into minutes and its sign is taken apart from the digits: 7200 s gives
    // 120 and "+0200", while -210 minutes gives "-0330". The C locale keeps day and month names
    // English, as mail headers require, whatever the user's language.
    const QDateTime now = QDateTime::currentDateTime();
    const int off = now.offsetFromUtc() / 60;
    const QString zone = QString::asprintf("%c%02d%02d", off < 0 ? '-' : '+', qAbs(off) / 60, qAbs(off) % 60);
    return "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
           + zone.toLatin1();
}
} // namespace

TMainForm::TMainForm(TDM *dm, QObject *parent)
    : QObject(parent),
      InfoTimer(new QTimer(this)),
      NewMailTimer(new QTimer(this)),
      EmailTimeOut(new QTimer(this)),
      SslSmtpClient(new TSmtpClient(this)),
      Dm(dm),
      journal_(MailJournalFileName())
{
    // No timer runs yet: WErrorInfo starts InfoTimer, FormActivate starts NewMailTimer and
    // SendNextEmail starts EmailTimeOut.
    InfoTimer->setInterval(7000);
    NewMailTimer->setInterval(300000);
    EmailTimeOut->setInterval(10000);
    connect(InfoTimer, &QTimer::timeout, this, &TMainForm::InfoTimerTimer);
    connect(NewMailTimer, &QTimer::timeout, this, &TMainForm::NewMailTimerTimer);
    connect(EmailTimeOut, &QTimer::timeout, this, &TMainForm::EmailTimeOutTimer);
    connect(SslSmtpClient, &TSmtpClient::RequestDone, this, &TMainForm::SslSmtpClientRequestDone);
    connect(SslSmtpClient, &TSmtpClient::Display, this, &TMainForm::SslSmtpClientDisplay);
    connect(SslSmtpClient, &TSmtpClient::BgException, this, &TMainForm::SslSmtpClientBgException);
    connect(SslSmtpClient, &TSmtpClient::Finished, this, &TMainForm::SslSmtpClientFinished);
}

TMainForm::~TMainForm() = default;

bool TMainForm::FormCreate()
{
    const QString ini = FindIniFile();
    if (ini.isEmpty()) {
        UserPrompt().ShowMessage(QStringLiteral("Ini file not found"), TUserPrompt::Kind::Error);
        return false;
    }
    SetIniFileName(ini);
    return true;
}

// This text only goes into log lines here; MarkSent runs its own statement with a bound ID.
QString TMainForm::MarkStatementText(qint64 id)
{
    return QStringLiteral("update SentEmail set processed=1 where id=") + QString::number(id);
}

void TMainForm::FormActivate()
{
    EmailListaStartTimePropertiesEditValueChanged(QDate::currentDate().addDays(-3));
    // Activating the window again must not push back the next timed look, so a running timer is
    // left as it is.
    if (!NewMailTimer->isActive())
        NewMailTimer->start();
    SendNextEmail(true);
}

void TMainForm::EmailListaStartTimePropertiesEditValueChanged(const QDate &date)
{
    EmailListaStartTime = date;
    if (Dm)
        Dm->ListSentEmails(date);
    emit viewChanged();
}

void TMainForm::CloseMessagesBtnClick()
{
    // Only the display is closed. A running conversation goes on, and the next line that
    // SslSmtpClientDisplay gets starts EmailTimeOut again.
    EmailTimeOut->stop();
    EmailStatusVisible = false;
    ProgressVisible = false;
    emit viewChanged();
}

void TMainForm::WErrorInfo(const QString &text)
{
    // Each new message replaces the one shown and gets the full 7 seconds; the replaced text
    // survives in the memo and the log.
    InfoTimer->stop();
    ErrorInfo = text;
    InfoTimer->start();
    ErrorPanelVisible = true;
    emit viewChanged();
    WriteMailLog(text);
}

void TMainForm::InfoTimerTimer()
{
    InfoTimer->stop();
    ErrorInfo.clear();
    ErrorPanelVisible = false;
    emit viewChanged();
}

void TMainForm::WriteMailLog(const QString &text)
{
    EmailStatus << text;
    emit emailStatusAdded(text);
    WriteLogTo(QStringLiteral("LOGMAIL"), text);
}

void TMainForm::PostSendNext()
{
    // Queued, so the current handler returns to the event loop first and a long run of rows does
    // not nest one SendNextEmail inside another.
    QMetaObject::invokeMethod(this, &TMainForm::WMSendNext, Qt::QueuedConnection);
}

void TMainForm::PostTerminate()
{
    QMetaObject::invokeMethod(this, &TMainForm::WMTerminate, Qt::QueuedConnection);
}

void TMainForm::WMTerminate()
{
    if (OnTerminate)
        OnTerminate();
    else
        QCoreApplication::exit(0);
}

bool TMainForm::MarkSent(qint64 id)
{
    // The order matters: the database first, the journal entry after it. If the update fails, the
    // entry stays and CompleteJournal repeats the marking at the next call of SendNextEmail. If
    // only the journal removal fails, the row is marked already and marking it again changes
    // nothing, so the result is still true.
    try {
        Dm->ConnectData->Execute(QStringLiteral("update SentEmail set Processed = 1 where ID = ?"), {QVariant(id)});
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Az email küldés tényét nem sikerült rögzíteni. ") + ExceptionText(e));
        return false;
    }
    WriteMailLog(QStringLiteral("Email lezárva : ") + MarkStatementText(id));
    if (!journal_.Remove(id))
        WErrorInfo(QStringLiteral("A napló fájl nem írható: ") + journal_.FileName());
    return true;
}

void TMainForm::CompleteJournal()
{
    for (qint64 id : journal_.Ids())
        MarkSent(id);
}

QStringList TMainForm::AttachmentFolders() const
{
    QStringList monitors;
    try {
        QSqlQuery q = Dm->Connection->Prepare(QStringLiteral("select Mappa from Monitor"));
        if (q.exec())
            while (q.next())
                monitors << q.value(0).toString();
    } catch (const std::exception &) {
        // No monitor table: the program's own export folders alone.
    }
    // The tv:: prefix is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return tv::AttachmentFolders(monitors);
}

void TMainForm::EndLook()
{
    // Rows stay queued; the timer or the next activation looks again.
}

void TMainForm::SendNextEmail(bool newLook)
{
    // Timer ticks and activations that come during a conversation end here, before lastTried_ is
    // touched, so they do not restart the running look.
    if (SslSmtpClient->Connected()) {
        // A conversation runs: it keeps its row; it is never cut short here.
        EmailStatusVisible = true;
        emit viewChanged();
        if (OnBeep)
            OnBeep();
        WriteMailLog(QStringLiteral("Please quit or abort the connection first."));
        return;
    }
    // Zero puts refused rows back in reach. With unsent rows 5, 6 and 9, a refused 5 is followed
    // by 6 in this look, and a new look begins at 5 again.
    if (newLook)
        lastTried_ = 0;
    try {
        // Rows accepted earlier but not yet marked are completed before the query, so that
        // normally they no longer count as unsent.
        CompleteJournal();

        // The next unsent row after the ones this look has tried (rows are
        // taken in ID order); journaled rows are never sent again.
        const QList<qint64> journaled = journal_.Ids();
        // Journaled IDs still here are those whose marking failed. Asking for one row more than
        // their number is enough: with two such IDs, three rows must hold at least one that may be
        // sent.
        TSqlQuery q(QStringLiteral("Q"), Dm->ConnectData);
        q.SetSQL(Dm->ConnectData->Dialect().selectFirst(
            int(journaled.size()) + 1, QStringLiteral("* from SentEmail where ") + UnsentEmailCondition()
                                           + QStringLiteral(" and ID > :after order by ID")));
        q.SetParam(QStringLiteral("unsent"), Variant::fromQVariant(UnsentEmailValue()));
        q.SetParam(QStringLiteral("after"), Variant(lastTried_));
        bool found = false;
        try {
            q.Open();
            for (q.First(); !q.Eof() && !found; q.Next())
                found = !journaled.contains(q.FieldByName(QStringLiteral("ID"))->AsInteger());
            if (found)
                q.Prior();
            else if (Dm->ConnectData->ScalarValue(QStringLiteral("select count(*) from SentEmail where ") + UnsentEmailCondition(),
                                                  {UnsentEmailValue()}).toInt() == 0) {
                PostTerminate();   // nothing unsent is left
                return;
            }
        } catch (const std::exception &e) {
            // A query that fails ends the program, whereas unreadable SMTP settings further down
            // only end the look.
            WriteMailLog(QStringLiteral("Error On SendMail Q.Open> ") + ExceptionText(e));
            PostTerminate();
            return;
        }
        if (!found) {
            EndLook();
            return;
        }
        const qint64 id = q.FieldByName(QStringLiteral("ID"))->AsInteger();
        // Set before anything can fail, so a row that cannot be sent does not stop the look from
        // moving past it.
        lastTried_ = id;
        const QString subject = FieldText(&q, "Subject");
        WriteMailLog(QStringLiteral("*** Start Send Email ***"));
        WriteMailLog(QStringLiteral("Send email id: ") + QString::number(id) + QStringLiteral(" target: ") + subject);
        // The lines above are already in the log file; the memo starts empty for the new mail.
        EmailStatus.clear();
        emit emailStatusCleared();

        // State of the previous conversation is reset here; markedOk_ in particular decides in
        // SslSmtpClientFinished whether the look goes on.
        SendEmailState = 0;
        SendingEmailID = qint32(id);
        markedOk_ = false;
        timeoutLogged_ = false;
        EmailStatusVisible = true;
        emit viewChanged();

        TSqlTable *s = Dm->SettingsT;
        if (!s->Active() || s->IsEmpty()) {
            WErrorInfo(QStringLiteral("Az SMTP beállítások nem olvashatók (Settings tábla)."));
            EndLook();
            return;
        }
        s->First();
        if (s->FieldByName(QStringLiteral("SmtpLocalPort"))->IsNull()) {
            try {
                s->Edit();
                s->FieldByName(QStringLiteral("SmtpLocalPort"))->SetAsString(QStringLiteral("2001"));
                s->Post();
            } catch (const std::exception &e) {
                // Cancel drops the unfinished edit, and the mail goes on without the stored port.
                s->Cancel();
                WriteMailLog(ExceptionText(e));
            }
        }

        FEhloCount = 0;
        TMailJob job;
        job.id = id;
        job.host = FieldText(s, "SmtpServer").trimmed();
        const QString portText = FieldText(s, "SmtpPort").trimmed();
        job.user = FieldText(s, "SmtpUser");
        job.password = FieldText(s, "SmtpPwd");
        const QString localPort = FieldText(s, "SmtpLocalPort");
        QString hdrFrom = FieldText(s, "SmtpHdrFrom");
        // Null and blank differ: a null field falls back to DefaultFrom of the ini file, an empty
        // one skips that and takes the SMTP user, as does an empty DefaultFrom.
        if (s->FieldByName(QStringLiteral("SmtpHdrFrom"))->IsNull())
            hdrFrom = IniFile().ReadString(kEmail, QStringLiteral("DefaultFrom"));
        if (hdrFrom.trimmed().isEmpty())
            hdrFrom = job.user;
        const QString toAddr = FieldText(&q, "ToAddr");

        TIniFile &ini = IniFile();
        QString sslType = ini.ReadString(kEmail, QStringLiteral("SslType"));
        const QString sslKey = sslType.trimmed().toLower();
        // The comparison ignores case and outer spaces, so " Implicit" is accepted and kept as
        // written. Other values are replaced by "explicit", in the ini file as well.
        if (sslKey != QStringLiteral("explicit") && sslKey != QStringLiteral("implicit") && sslKey != QStringLiteral("none")) {
            sslType = QStringLiteral("explicit");
            ini.WriteString(kEmail, QStringLiteral("SslType"), sslType);
            ini.WriteString(kEmail, QStringLiteral("SslTypes"), QStringLiteral("explicit, implicit, mone"));
        }
        // "none" never sends in the clear: it runs as "explicit".
        job.implicitTls = sslType.trimmed().toLower() == QStringLiteral("implicit");

        WriteMailLog(QStringLiteral("Smtp server: ") + job.host);
        WriteMailLog(QStringLiteral("Smtp port: ") + portText);
        WriteMailLog(QStringLiteral("Ssl Smtp Client Localport = ") + localPort + QStringLiteral(" not working!"));
        WriteMailLog(QStringLiteral("signon: "));
        WriteMailLog(QStringLiteral("FromName: ") + job.user);
        WriteMailLog(QStringLiteral("HdrFrom: ") + hdrFrom);
        WriteMailLog(QStringLiteral("HdrTo: ") + toAddr);
        WriteMailLog(QStringLiteral("HdrCc: "));
        WriteMailLog(QStringLiteral("HdrSubject: ") + subject);
        WriteMailLog(QStringLiteral("SslType: ") + sslType);

        QString body = FieldText(&q, "Uzenet");
        WriteMailLog(QStringLiteral("Message: ") + body);

        // Attachments, in the order of the lines.
        const QStringList allowed = AttachmentFolders();
        // CRLF and lone CR both become LF, so one split serves lists written with any of the three
        // line ends.
        QString files = FieldText(&q, "SentFiles");
        files.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
        for (const QString &line : files.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            // Only a file that exists and lies in an allowed folder is attached. The other cases
            // add a note to the body and the mail still goes out, so the recipient learns what is
            // absent.
            const TAttachmentCheck c = CheckAttachment(line, allowed);
            if (c.exists && c.allowed) {
                job.attachments << c.path;
                continue;
            }
            if (c.exists) {
                const QString refused = RefusedAttachmentText(line);
                WriteMailLog(refused);
                body += QStringLiteral("\r\n\r\n") + refused;
                continue;
            }
            body += QStringLiteral("\r\n\r\nA küldésre váró fájl, ") + line + QStringLiteral(", nem talélható.");
        }
        // Done after the notes are added, so they get the same line ends as the message.
        job.body = NormalizeCrLf(body);

        // What cannot be sent is reported; the look goes on or ends.
        bool portOk = false;
        // Empty or non-numeric text clears portOk. A bad host or port would stop every row alike,
        // so these checks end the look instead of trying the next one.
        job.port = portText.toInt(&portOk);
        if (job.host.isEmpty()) {
            WErrorInfo(QStringLiteral("Az SMTP szerver nincs megadva."));
            EndLook();
            return;
        }
        if (!portOk || job.port < 1 || job.port > 65535) {
            WErrorInfo(QStringLiteral("Hibás SMTP port: ") + portText);
            EndLook();
            return;
        }
        // Rejected addresses are reported but do not hold up the good ones. With no good one left,
        // the fault lies in this row alone: it stays unsent and the look goes on past it.
        const TAddressList to = SplitAddresses(toAddr);
        for (const QString &bad : to.rejected)
            WErrorInfo(QStringLiteral("Hibás email cím: ") + bad);
        if (to.addresses.isEmpty()) {
            WErrorInfo(QStringLiteral("A címzettek között nincs email cím: ") + toAddr);
            PostSendNext();
            return;
        }
        job.recipients = to.addresses;

        QByteArrayList toItems;
        for (const TMailAddress &a : to.addresses)
            toItems << FormatAddress(a);
        const TAddressList from = SplitAddresses(hdrFrom);
        job.headers << OffsetDateHeader();
        // If SplitAddresses finds no address in the sender text, the whole text is encoded as it
        // stands.
        job.headers << "From: " + (from.addresses.isEmpty() ? EncodeHeaderText(hdrFrom) : FormatAddress(from.addresses.first()));
        job.headers << "To: " + toItems.join(", ");
        job.headers << "Subject: " + EncodeHeaderText(subject);
        // A new UUID for each attempt, so a mail tried twice carries two different IDs.
        job.headers << "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
                           + GetComputerNameStr().toLatin1() + '>';

        // TLS files of the program folder.
        QString ca = ini.ReadString(kEmail, QStringLiteral("CaFile"), QStringLiteral("PEM/TrustedCABundle.pem"));
        ca = NormalizeStoredPath(ca);
        job.caFile = QFileInfo::exists(ca) ? ca : QString();
        const QString cert = ProgramDir() + QStringLiteral("PEM/01cert.pem");
        const QString key = ProgramDir() + QStringLiteral("PEM/01key.pem");
        // Certificate and key are only used as a pair; with one of them absent the job gets
        // neither.
        if (QFileInfo::exists(cert) && QFileInfo::exists(key)) {
            job.certFile = cert;
            job.keyFile = key;
            job.keyPassword = ini.ReadString(kEmail, QStringLiteral("KeyPassword"));
        }
        job.journalFile = journal_.FileName();

        // Size of the message: the progress bar's scale.
        CalcSizeOk = false;
        WriteMailLog(QStringLiteral("Connecting to SMTP server..."));
        ProgressPosition = 0;
        EmailTimeOut->start();
        // An estimate, with attachments counted at four thirds: a 3000-byte file adds 4000.
        // ProgressMax is an int, hence the cap at INT_MAX below.
        qint64 size = job.body.toUtf8().size() + job.headers.join("\r\n").size();
        for (const QString &f : job.attachments)
            size += QFileInfo(f).size() * 4 / 3;
        TSmtpEvent calc;
        calc.request = TSmtpRequest::CalcMsgSize;
        // The size step is done here and not by the client, so its handler is called directly,
        // with the state and count unchanged.
        SslSmtpClientRequestDone(calc, SendEmailState, FEhloCount);
        ProgressMax = int(qMin<qint64>(size, INT_MAX));
        ProgressVisible = true;
        emit viewChanged();
        SslSmtpClient->Start(job);
    } catch (const std::exception &e) {
        // Nothing is posted after an exception; the row stays queued until a later look.
        WriteMailLog(QStringLiteral("Hiba SendEmail: ") + ExceptionText(e));
    }
}

void TMainForm::SslSmtpClientRequestDone(const TSmtpEvent &e, int sendEmailState, int ehloCount)
{
    // Progress restarts the 10 seconds, but a late event, with the timer stopped and no
    // connection, must not start them again.
    if (EmailTimeOut->isActive() || SslSmtpClient->Connected())
        EmailTimeOut->start();
    SendEmailState = sendEmailState;
    FEhloCount = ehloCount;
    const QString name = RequestName(e.request);
    if (e.request == TSmtpRequest::CalcMsgSize)
        CalcSizeOk = true;
    // A code of 0 passes on to the OK line. For one refused recipient the error is shown without
    // the "Exit" line, since the others may still be accepted.
    if (e.code >= 1 && e.code <= 9999) {
        // The phase end of refused recipients repeats the last refusal.
        const bool repeat = e.request == TSmtpRequest::RcptTo && !e.recipientRefused;
        if (!repeat)
            WErrorInfo(QStringLiteral("RequestDone: ") + name + QStringLiteral(" Error=") + e.message);
        if (!e.recipientRefused)
            WriteMailLog(QStringLiteral("Error! Exit! ErrorCode: ") + QString::number(e.code));
        return;
    }
    WriteMailLog(QStringLiteral("RequestDone: ") + name + QStringLiteral(" OK."));
    // Marked as soon as the server accepts the data, not at the end of the conversation, so a
    // failure while closing cannot leave a delivered mail unsent. The outcome is kept for
    // SslSmtpClientFinished.
    if (e.request == TSmtpRequest::Data)
        markedOk_ = MarkSent(SendingEmailID);
}

void TMainForm::SslSmtpClientDisplay(const QString &msg)
{
    ProgressPosition += int(msg.size());
    EmailTimeOut->start();
    emit viewChanged();
}

void TMainForm::SslSmtpClientBgException(const QString &message)
{
    WriteMailLog(QStringLiteral("BgException: ") + message);
    WErrorInfo(QStringLiteral("BgException: ") + message);
}

void TMainForm::SslSmtpClientFinished(const TMailResult &r)
{
    EmailTimeOut->stop();
    // With an SMTP error reply, lastError holds its code and SslSmtpClientRequestDone is where
    // such replies are reported, so only failures without one are shown here.
    if (r.curlCode != 0 && !r.aborted && r.lastError.code == 0) {
        // No SMTP reply explains the failure: a socket or TLS error.
        if (r.errorCode == 11001)
            WriteMailLog(QStringLiteral("Host not found. Exit! ") + QString::number(r.errorCode));
        else
            WriteMailLog(QStringLiteral("Error! Exit! ErrorCode: ") + QString::number(r.errorCode));
        WErrorInfo(r.curlMessage);
    }
    if (r.curlCode == 0) {
        WriteMailLog(QStringLiteral("Done!"));
        EmailStatusVisible = false;
        ProgressVisible = false;
        emit viewChanged();
    }
    if (r.dataAccepted && !r.journalWritten)
        WErrorInfo(QStringLiteral("A napló fájl nem írható: ") + journal_.FileName());
    if (!r.dataAccepted) {
        WriteMailLog(QStringLiteral("Az email talán nem ment át : ") + MarkStatementText(r.id)
                     + QStringLiteral("  SendEmailState: ") + QString::number(r.sendEmailState));
    }
    // Accepted mail continues the look only if its row was marked. Otherwise the look continues
    // only when the server refused this message; a lost connection or an abort would probably hit
    // the next row too.
    if (r.dataAccepted ? markedOk_ : (r.messageRefused && !r.aborted))
        PostSendNext();   // the look goes on with the next row
    else
        EndLook();        // the server or the database is not usable now
}

void TMainForm::EmailTimeOutTimer()
{
    EmailTimeOut->stop();
    // Without a connection there is nothing to abort. timeoutLogged_ is set before Abort and
    // limits it to one per mail, even if later events start the timer again.
    if (!SslSmtpClient->Connected() || timeoutLogged_)
        return;
    timeoutLogged_ = true;
    SslSmtpClient->Abort();
    WriteMailLog(QStringLiteral("TimeOut ") + QString::number(EmailTimeOut->interval()));
}

} // namespace tv::korvendel
