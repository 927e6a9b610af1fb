/*
 * Fetches a URL into memory without blocking, and writes bytes to a file in one replacing move.
 * The reply's handlers share a buffer and a "too big" flag: the header and data handlers abort
 * once the limit is passed, and the finished handler turns whatever happened into a single
 * TDownloadResult. The two halves are independent; a caller passes the received Data on to
 * WriteFileAtomic itself.
 */
#include "settings/runtime/Download.h"
#include "common/IniFile.h"
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <memory>

namespace tv {

bool DownloadableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void Download(QNetworkAccessManager &nam, const QUrl &url, const TDownloadLimits &limits, QObject *context,
              std::function<void(const TDownloadResult &)> done)
{
    auto answered = std::make_shared<bool>(false);
    QPointer<QObject> ctx(context);
    // Each copy of this closure shares the same flag, so the caller gets one answer at most, and
    // none once the context object is destroyed.
    auto finish = [answered, ctx, done](TDownloadResult r) {
        if (*answered || !ctx)
            return;
        *answered = true;
        if (done)
            done(r);
    };
    // Here `done` runs before Download returns, so a caller must have its state ready before the
    // call.
    if (!DownloadableUrl(url)) {
        TDownloadResult r;
        r.Error = QStringLiteral("Az url nincs megadva.");
        finish(r);
        return;
    }
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    const int timeout =
        limits.TimeoutSec > 0 ? limits.TimeoutSec : IniFile().ReadInteger(QStringLiteral("Download"), QStringLiteral("TimeoutSec"), 30);
    // TimeoutMs wins over TimeoutSec, which wins over the ini. The floor of one second matters
    // because Qt takes 0 as no timeout: an ini value of 0 gives 1000 ms.
    req.setTransferTimeout(limits.TimeoutMs > 0 ? limits.TimeoutMs : qMax(1, timeout) * 1000);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = IniFile().ReadString(QStringLiteral("Download"), QStringLiteral("CaFile")).trimmed();
    if (!caFile.isEmpty())
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    req.setSslConfiguration(ssl);

    QNetworkReply *reply = limits.Head ? nam.head(req) : nam.get(req);
    auto data = std::make_shared<QByteArray>();
    auto tooBig = std::make_shared<bool>(false);
    const qint64 max = limits.MaxBytes;
    // The flag must be set before abort(), which emits finished at once; otherwise the user would
    // read a cancellation error instead of the size limit.
    auto fail = [reply, tooBig, max](qint64 size) {
        *tooBig = true;
        reply->setProperty("tooBig", size);
        reply->abort();
    };
    // Refuses an oversized body before it arrives. A HEAD reply is exempt, since its length
    // describes a body that is not sent; a reply without a length is caught by the running count
    // below.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, max, fail, head = limits.Head] {
        const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!head && len.isValid() && len.toLongLong() > max)
            fail(len.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, data, max, fail, tooBig] {
        if (*tooBig)
            return;
        data->append(reply->readAll());
        if (data->size() > max)
            fail(data->size());
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, data, tooBig, limits, finish, url] {
        reply->deleteLater();
        TDownloadResult r;
        r.FinalUrl = reply->url().isEmpty() ? url : reply->url();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            r.ContentLength = length.toLongLong();
        if (*tooBig) {
            r.Error = QStringLiteral("A letöltés túl nagy (legfeljebb ") + QString::number(limits.MaxBytes) +
                      QStringLiteral(" bájt).");
        } else if (reply->error() != QNetworkReply::NoError) {
            r.Error = reply->errorString();
        } else {
            // Bytes may still be waiting when the reply finishes, so the size is tested again
            // after this last read. Exactly MaxBytes is accepted.
            data->append(reply->readAll());
            const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            if (data->size() > limits.MaxBytes)
                r.Error = QStringLiteral("A letöltés túl nagy (legfeljebb ") + QString::number(limits.MaxBytes) +
                          QStringLiteral(" bájt).");
            else if (!limits.ContentType.isEmpty() && !type.startsWith(limits.ContentType, Qt::CaseInsensitive))
                r.Error = QStringLiteral("Nem várt tartalomtípus: ") + type;
            else {
                r.Ok = true;
                r.Data = std::move(*data);
            }
        }
        finish(r);
    });
}

bool WriteFileAtomic(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile f(path);
    // The order matters: commit() renames only after a complete write. On an early return the
    // uncommitted QSaveFile discards its temporary file.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace tv
