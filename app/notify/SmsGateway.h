#pragma once
// The HTTPS SMS gateway: one GET per message with the values in its query.
// TLS verification stays on (system roots plus ini [SmsGateway] CaFile);
// the account key never reaches the memo, the log or the error line.

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tv {

class TGsmMemo;

class TSmsGateway : public QObject {
    Q_OBJECT
public:
    TSmsGateway(TGsmMemo *memo, QObject *parent = nullptr);
    // Sends one message; done(result=OK in the reply).
    void Send(const QString &url, const QString &key, const QString &message, const QString &number,
              std::function<void(bool)> done);
    // "https://" + ini [SmsGateway] Host + "/gateway"; empty without a host.
    static QString DefaultUrl();

    bool SeeMeResult = false;
    qint64 FByteCount = 0;
    static constexpr int TimeoutMs = 1000 * 1000;

private:
    void Display(const QString &line);
    TGsmMemo *memo_;
    QNetworkAccessManager *http_;
    QString key_;
    QElapsedTimer FStartTime;
};

} // namespace tv
