#pragma once
// The one way the program fetches a file over the network: http and https
// only, TLS always verified (the system's roots plus the ini's [Download]
// CaFile), at most five redirects and never from https to http, a transfer
// timeout, and a size limit enforced while the bytes arrive.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

namespace tv {

struct TDownloadLimits {
    qint64 MaxBytes = 8 * 1024 * 1024;
    int TimeoutSec = 0;            // 0: [Download] TimeoutSec (30)
    int TimeoutMs = 0;             // when set, instead of TimeoutSec
    QString ContentType;           // required type prefix ("text/html"); empty: any
    bool Head = false;             // only the headers (ContentLength)
};

struct TDownloadResult {
    bool Ok = false;
    QByteArray Data;
    QUrl FinalUrl;
    qint64 ContentLength = -1;     // as the server announced it; -1 none
    QString Error;                 // the reason when not Ok
};

// An address the program may fetch: http or https with a host.
bool DownloadableUrl(const QUrl &url);

// Starts a GET on `nam`; `done` runs once on `context`'s thread (not after
// `context` is gone). A bad address is answered at once with "Az url nincs
// megadva.".
void Download(QNetworkAccessManager &nam, const QUrl &url, const TDownloadLimits &limits, QObject *context,
              std::function<void(const TDownloadResult &)> done);

// Writes `data` to `path` through a temporary file renamed over it; the old
// file stays on failure.
bool WriteFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr);

} // namespace tv
