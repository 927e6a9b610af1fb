/*
 * Sends one SMS as an HTTPS GET and reports the outcome through a callback. Send builds the
 * address, refuses one that is not https, sets the TLS and time-out options and returns while the
 * request runs; the finished handler later writes the traffic to the memo and calls done. key_
 * keeps the key of the latest Send, and Display uses it to mask each line before the memo gets it.
 */
#include "app/notify/SmsGateway.h"
#include "app/notify/GsmMemo.h"
#include "app/notify/NotifyText.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace tv {

TSmsGateway::TSmsGateway(TGsmMemo *memo, QObject *parent)
    : QObject(parent), memo_(memo), http_(new QNetworkAccessManager(this))
{
}

QString TSmsGateway::DefaultUrl()
{
    const QString host = IniFile().ReadString(QStringLiteral("SmsGateway"), QStringLiteral("Host")).trimmed();
    return host.isEmpty() ? QString() : QStringLiteral("https://") + host + QStringLiteral("/gateway");
}

void TSmsGateway::Display(const QString &line)
{
    memo_->Add(MaskSecret(line, key_));
}

void TSmsGateway::Send(const QString &url, const QString &key, const QString &message, const QString &number,
                       std::function<void(bool)> done)
{
    SeeMeResult = false;
    // Must be set before the first Display below: the address carries the key, and Display masks
    // only what key_ holds.
    key_ = key;
    const QString full = GatewayUrl(url, key, message, number);
    Display(QStringLiteral("url: ") + full);
    // StrictMode leaves a malformed address invalid instead of repairing it, so the next test
    // catches it.
    QNetworkRequest req{QUrl(full, QUrl::StrictMode)};
    // An empty or plain http address ends here; done(false) then runs before Send returns, unlike
    // the later outcomes.
    if (!req.url().isValid() || req.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        Display(QStringLiteral("Hiba SeeMe sms feladásakor. Érvénytelen cím: ") + full);
        return done(false);
    }
    req.setRawHeader("Accept", "*");
    req.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0"));
    // Follows redirects, but not from https down to http; a sixth redirect ends the request with
    // an error.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    req.setTransferTimeout(TimeoutMs);
    // The gateway speaks plain HTTP/1.x; no protocol upgrade.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const QString caFile = IniFile().ReadString(QStringLiteral("SmsGateway"), QStringLiteral("CaFile")).trimmed();
    if (!caFile.isEmpty()) {
        QList<QSslCertificate> cas = ssl.caCertificates();
        // Added to the list already there, so a missing file, which yields no certificates, leaves
        // that list as it was.
        cas += QSslCertificate::fromPath(NormalizeStoredPath(caFile), QSsl::Pem);
        ssl.setCaCertificates(cas);
    }
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(ssl);

    FByteCount = 0;
    FStartTime.start();
    QNetworkReply *reply = http_->get(req);
    connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &to) {
        Display(QStringLiteral("* hdr>Location: ") + to.toString());
    });
    // Runs after success and failure alike. With the gateway as context, a gateway destroyed first
    // means that done is not called.
    connect(reply, &QNetworkReply::finished, this, [this, reply, done] {
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        FByteCount = body.size();
        const qint64 elapsed = FStartTime.elapsed();
        QString stats = QString::number(FByteCount) + QStringLiteral(" bytes document received/sent in ");
        if (elapsed > 4999) {
            // Small sizes multiply first to keep precision: 20000 bytes in 8000 ms give 2500.
            // Larger ones divide first: 100000 bytes in 8000 ms give 12, then 12000.
            const qint64 rate = FByteCount < 32768 ? FByteCount * 1000 / elapsed : (FByteCount / elapsed) * 1000;
            stats += QString::number(elapsed / 1000) + QStringLiteral(" seconds (") + QString::number(rate) +
                     QStringLiteral(" Bytes/sec)");
        } else {
            stats += QString::number(elapsed) + QStringLiteral(" milliseconds");
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            // No HTTP answer at all: connection, TLS or time-out.
            Display(QStringLiteral("Request done, error #") + QString::number(int(reply->error())) +
                    QStringLiteral(" ") + reply->errorString());
            SeeMeResult = false;
            return done(false);
        }
        Display(QStringLiteral("! ") + stats);
        Display(QStringLiteral("Request done, StatusCode #") + QString::number(status.toInt()));
        for (const auto &h : reply->rawHeaderPairs())
            Display(QStringLiteral("* hdr>") + QString::fromLatin1(h.first) + QStringLiteral(": ") +
                    QString::fromLatin1(h.second));
        Display(QString());
        Display(QString::fromUtf8(body));
        Display(QString());
        // Acceptance rests on the body text alone; the HTTP status is only displayed.
        SeeMeResult = body.contains("result=OK");
        done(SeeMeResult);
    });
}

} // namespace tv
