/*
 * Sends one mail per job with libcurl on a worker thread and reports back by signals.
 * TSmtpClient::Start queues the job to TSmtpWorker::Send, which runs Converse to its end and then
 * emits Finished. During the transfer curl calls TCurlCallbacks, which cuts the debug output into
 * lines, feeds them to the tracker and emits the events it returns; for an accepted message the
 * journal is written first. Both threads touch abort_, while busy_ belongs to the owner's thread.
 */
#include "mailsender/core/SmtpClient.h"
#include "mailsender/core/MailJournal.h"
#include <QFile>
#include <QFileInfo>
#include <curl/curl.h>
#include <memory>

namespace tv::korvendel {

int SocketErrorCode(int curlCode)
{
    switch (curlCode) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST: return 11001;
    case CURLE_COULDNT_CONNECT: return 10061;
    case CURLE_OPERATION_TIMEDOUT: return 10060;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return 10054;
    default: return 20000 + curlCode;
    }
}

// State of one conversation, living on Converse's stack while curl_easy_perform calls back into it
// on the same thread. A new one per mail gives the tracker a fresh start.
struct TCurlCallbacks {
    TSmtpWorker *worker = nullptr;
    const TMailJob *job = nullptr;
    TSmtpTracker tracker;
    QByteArray inBuf;           // partial reply lines
    bool journalWritten = false;

    void Emit(const QList<TSmtpEvent> &events)
    {
        for (const TSmtpEvent &e : events) {
            // Data with code 0 is the reply after the body, so the message is accepted for good. A
            // failed Append leaves journalWritten false, and the result carries that to the owner.
            if (e.request == TSmtpRequest::Data && e.code == 0 && !journalWritten) {
                // Before the event leaves this thread and before curl sends
                // anything more: the acceptance is on disk.
                journalWritten = TMailJournal(job->journalFile).Append(job->id);
            }
            emit worker->RequestDone(e, tracker.SendEmailState(), tracker.EhloCount());
        }
    }

    void Lines(QByteArray &buf, const char *data, size_t size, bool incoming)
    {
        buf.append(data, qsizetype(size));
        int nl;
        // curl may deliver part of a line or several at once: complete lines are taken off the
        // front, and the rest of an incoming one waits in inBuf for the next call.
        while ((nl = buf.indexOf('\n')) >= 0) {
            QByteArray line = buf.left(nl);
            buf.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            const QString text = QString::fromUtf8(line);
            QList<TSmtpEvent> events;
            if (incoming) {
                emit worker->Display(text);
                tracker.ServerLine(text, events);
            } else {
                emit worker->Display(tracker.ClientLine(text, events));
            }
            Emit(events);
        }
    }

    static int Debug(CURL *, curl_infotype type, char *data, size_t size, void *userp)
    {
        auto *self = static_cast<TCurlCallbacks *>(userp);
        QByteArray out;
        switch (type) {
        case CURLINFO_HEADER_IN: self->Lines(self->inBuf, data, size, true); break;
        case CURLINFO_HEADER_OUT: self->Lines(out, data, size, false); break;
        default: break;   // TLS records, body bytes and curl's own notes stay out
        }
        return 0;
    }

    static int Progress(void *userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *self = static_cast<TCurlCallbacks *>(userp);
        return self->worker->abort_ ? 1 : 0;
    }
};

namespace {

struct CurlFree {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
};

void Append(curl_slist *&list, const QByteArray &line)
{
    if (curl_slist *l = curl_slist_append(list, line.constData()))
        list = l;
}

QByteArray Utf8(const QString &s) { return s.toUtf8(); }

} // namespace

void TSmtpWorker::Send(const TMailJob &job)
{
    // Clears an Abort meant for an earlier mail, or the first progress check would stop this one.
    abort_ = false;
    TMailResult r;
    r.id = job.id;
    try {
        Converse(job, r);
    } catch (const std::exception &e) {
        // Nothing may leave this thread as an exception.
        r.curlCode = CURLE_ABORTED_BY_CALLBACK;
        r.aborted = true;
        emit BgException(QString::fromUtf8(e.what()));
    }
    // Sent after success, failure and a caught exception alike: the owner's busy_ falls only on
    // this signal.
    emit Finished(r);
}

void TSmtpWorker::Converse(const TMailJob &job, TMailResult &r)
{
    TCurlCallbacks cb;
    cb.worker = this;
    cb.job = &job;

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    std::unique_ptr<CURLU, CurlFree> url(curl_url());
    curl_slist *rcptRaw = nullptr, *headRaw = nullptr;
    for (const TMailAddress &a : job.recipients)
        Append(rcptRaw, '<' + a.address.toLatin1() + '>');
    for (const QByteArray &h : job.headers)
        Append(headRaw, h);
    std::unique_ptr<curl_slist, CurlFree> rcpts(rcptRaw), heads(headRaw);
    std::unique_ptr<curl_mime, CurlFree> mime(curl_mime_init(curl.get()));

    char errbuf[CURL_ERROR_SIZE] = {0};
    CURLcode rc = CURLE_OK;
    if (!curl || !url || !mime) {
        rc = CURLE_OUT_OF_MEMORY;
    } else {
        curl_url_set(url.get(), CURLUPART_SCHEME, job.implicitTls ? "smtps" : "smtp", 0);
        if (curl_url_set(url.get(), CURLUPART_HOST, Utf8(job.host).constData(), 0) != CURLUE_OK
            || curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(job.port).constData(), 0) != CURLUE_OK) {
            rc = CURLE_URL_MALFORMAT;
        }

        // Body: UTF-8 text, quoted-printable (curl's encoder wants CR LF).
        curl_mimepart *text = curl_mime_addpart(mime.get());
        const QByteArray body = Utf8(job.body);
        curl_mime_data(text, body.constData(), size_t(body.size()));
        curl_mime_type(text, "text/plain; charset=UTF-8");
        curl_mime_encoder(text, "quoted-printable");
        for (const QString &file : job.attachments) {
            curl_mimepart *part = curl_mime_addpart(mime.get());
            curl_mime_filedata(part, QFile::encodeName(file).constData());
            curl_mime_type(part, "application/octet-stream");
            curl_mime_encoder(part, "base64");
            // The file name as an RFC 2231 parameter: accents survive.
            const QByteArray name = QFileInfo(file).fileName().toUtf8();
            // curl_mime_filedata also set a file name; it is removed so that the header below is
            // the one that names the file, űrlap.pdf as %C5%B1rlap.pdf.
            curl_mime_filename(part, nullptr);
            curl_slist *ph = nullptr;
            Append(ph, "Content-Disposition: attachment; filename*=UTF-8''" + name.toPercentEncoding());
            curl_mime_headers(part, ph, 1);
        }

        CURL *c = curl.get();
        // curl copies the string options, so the temporaries below may go at once. The URL handle,
        // both lists, the mime tree, errbuf and cb are used by pointer and must outlive
        // curl_easy_perform.
        curl_easy_setopt(c, CURLOPT_CURLU, url.get());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(job.connectTimeoutSecs));
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);   // one conversation per mail, ending with QUIT
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        // CURLUSESSL_ALL makes the transfer fail when STARTTLS is not to be had, before the login
        // is sent.
        if (!job.implicitTls)
            curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!job.caFile.isEmpty()) {
            // Our bundle beside the system's hashed CA folder.
            curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(job.caFile).constData());
            curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
        if (!job.certFile.isEmpty() && !job.keyFile.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_SSLCERT, QFile::encodeName(job.certFile).constData());
            curl_easy_setopt(c, CURLOPT_SSLKEY, QFile::encodeName(job.keyFile).constData());
            curl_easy_setopt(c, CURLOPT_KEYPASSWD, Utf8(job.keyPassword).constData());
        }
        curl_easy_setopt(c, CURLOPT_USERNAME, Utf8(job.user).constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, Utf8(job.password).constData());
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, ('<' + Utf8(job.user) + '>').constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpts.get());
        // One refused recipient does not end the mail; curl goes on to DATA if at least one was
        // accepted.
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, heads.get());
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
        // The conversation is read through the debug callback; curl itself
        // prints nothing.
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &TCurlCallbacks::Debug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &cb);
        // Without VERBOSE the debug callback is not called, and the tracker and the journal would
        // see nothing; NOPROGRESS 0 is likewise needed for Abort to work.
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TCurlCallbacks::Progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &cb);
        if (rc == CURLE_OK)
            rc = curl_easy_perform(c);
    }

    r.curlCode = int(rc);
    r.curlMessage = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(rc));
    r.aborted = rc == CURLE_ABORTED_BY_CALLBACK;
    r.errorCode = SocketErrorCode(int(rc));
    // The tracker's findings stand beside curl's code because they can disagree: an abort after
    // the final 250 leaves both aborted and dataAccepted true.
    r.dataAccepted = cb.tracker.DataAccepted();
    r.journalWritten = cb.journalWritten;
    r.messageRefused = cb.tracker.MessageRefused();
    r.sendEmailState = cb.tracker.SendEmailState();
    r.ehloCount = cb.tracker.EhloCount();
    r.lastError = cb.tracker.LastError();
}

TSmtpClient::TSmtpClient(QObject *parent) : QObject(parent), worker_(new TSmtpWorker)
{
    // A static initializer runs once however many clients are made; queued signals need their
    // types registered before they cross threads.
    static const bool once = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        qRegisterMetaType<TMailJob>();
        qRegisterMetaType<TMailResult>();
        qRegisterMetaType<TSmtpEvent>();
        return true;
    }();
    Q_UNUSED(once);
    worker_->moveToThread(&thread_);
    // The worker has no parent, as moveToThread demands, so it is deleted when its thread ends.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(this, &TSmtpClient::startJob, worker_, &TSmtpWorker::Send);
    connect(worker_, &TSmtpWorker::Display, this, &TSmtpClient::Display);
    connect(worker_, &TSmtpWorker::RequestDone, this, &TSmtpClient::RequestDone);
    connect(worker_, &TSmtpWorker::BgException, this, &TSmtpClient::BgException);
    // Runs on the owner's thread, since this is the context object, so busy_ needs no lock. It is
    // cleared before Finished goes on, so a slot may call Start at once.
    connect(worker_, &TSmtpWorker::Finished, this, [this](const TMailResult &r) {
        busy_ = false;
        emit Finished(r);
    });
    thread_.start();
}

TSmtpClient::~TSmtpClient()
{
    // The order matters: the event loop can end only once Send has returned, and Abort brings that
    // forward; a QThread destroyed while running would end the program.
    worker_->Abort();
    thread_.quit();
    thread_.wait();
}

void TSmtpClient::Start(const TMailJob &job)
{
    busy_ = true;
    emit startJob(job);
}

void TSmtpClient::Abort() { worker_->Abort(); }

} // namespace tv::korvendel
