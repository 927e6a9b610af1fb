#pragma once
// The weather page's work: the feed fetched and parsed on the program's one
// worker thread, the row stored and the document kept as "Weather.xml" on the
// main thread; the weather code table rebuilt from "IdőképKódok.txt" and the
// icon server.

#include "settings/runtime/Download.h"
#include <QDate>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

namespace tv {

// What a feed gives: the Weather table's fields by name (doubles; Sunrise and
// Sunset as TDateTime on `today`), and the attributes that were no number.
struct TWeatherValues {
    QList<QPair<QString, double>> Fields;
    QStringList Bad;
};
// False with the reason for malformed XML or a document without `channel`.
bool ParseWeatherFeed(const QByteArray &xml, const QDate &today, TWeatherValues &out, QString &error);
// "6:43 am", "12:05 am" (00:05), "7:10 pm"; invalid when it is none.
QTime ParseFeedTime(const QString &text);

struct TWeatherResult {
    bool Ok = false;
    QUrl Url;
    QByteArray Xml;
    TWeatherValues Values;
    QString Error;
};

// Fetches and parses one feed on its own thread with its own network access;
// the result reaches the main thread through `fetched` (queued).
class TWeatherThread : public QThread {
    Q_OBJECT
public:
    TWeatherThread(QUrl url, QDate today, QObject *parent = nullptr);
signals:
    void fetched(const tv::TWeatherResult &result);

protected:
    void run() override;

private:
    QUrl url_;
    QDate today_;
};

// One code of the code list file: code and description.
struct TWeatherCode {
    int Kod = 0;
    QString Leiras;
};
// The list's lines after the heading: code TAB (unused) TAB description; a
// line whose code is no integer is named in `bad`.
QList<TWeatherCode> ParseWeatherCodes(const QString &text, QStringList *bad = nullptr);

class TWeather : public QObject {
    Q_OBJECT
public:
    struct THost {
        std::function<bool()> InternetConnected;
        // A downloaded icon as a Windows bitmap (the window layer decodes);
        // empty with the reason when it is no picture or too large.
        std::function<QByteArray(const QByteArray &icon, QString *error)> IconToBitmap;
    };
    explicit TWeather(THost host, QObject *parent = nullptr);
    ~TWeather() override;

    // The feed address: [Weather] URL, else https://Host/forecastrss?w=810285&u=c.
    static QString FeedUrl();

    void DownLoadWeatherData();
    void WeatherThreadTerminate(const TWeatherResult &result);
    void IdoKepDownBtnClick();
    bool Running() const { return running_; }
    bool CodesRunning() const { return codesRunning_; }
    // Stops a download under way and waits for its thread.
    void Abort();

    QString XmlText;   // the "Xml fájl" memo

signals:
    void xmlChanged(const QString &text);
    void windChanged(double direction);
    void downloadFinished(bool ok);
    void codesFinished(bool ok);

private:
    struct TIcons {
        QList<TWeatherCode> codes;
        QString base;
        QList<QByteArray> gifs, bmps;
    };
    void nextIcon();
    void finishCodes(bool ok);
    std::shared_ptr<TIcons> icons_;
    THost host_;
    bool running_ = false;
    bool codesRunning_ = false;
    QPointer<TWeatherThread> thread_;
    class QNetworkAccessManager *nam_ = nullptr;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::TWeatherResult)
