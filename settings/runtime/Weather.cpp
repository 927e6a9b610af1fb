/*
 * Fetches a weather feed and a set of weather icons and stores both in the database. The feed is
 * downloaded and parsed on a TWeatherThread, whose result is queued back to TWeather; there it is
 * saved as a file and appended as one row. The icons are fetched one after another by nextIcon(),
 * which calls itself from each download's callback and writes files and table at the end. running_
 * and codesRunning_ keep each of the two jobs from overlapping with itself, and each job reports
 * its end by its own signal.
 */
#include "settings/runtime/Weather.h"
#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

namespace tv {

namespace {

const qint64 FeedLimit = 8 * 1024 * 1024;
const qint64 IconLimit = 1024 * 1024;

struct TAttrField {
    const char *attr;
    const char *field;
};

} // namespace

QTime ParseFeedTime(const QString &text)
{
    // The am/pm part is optional; without it the hour is read on the 24-hour clock. Minutes need
    // two digits, so "7:5 am" is rejected.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*(am|pm)?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const QString half = m.captured(3).toLower();
    if (!half.isEmpty()) {
        if (h < 1 || h > 12)
            return {};
        // The modulo turns 12 into 0 before the half day is added: "12:10 am" gives 0:10, "12:10
        // pm" gives 12:10 and "7:05 pm" gives 19:05.
        h = h % 12 + (half == QLatin1String("pm") ? 12 : 0);
    }
    // Out-of-range parts such as 25:00 or 7:75 make an invalid QTime, which callers test with
    // isValid().
    return QTime(h, min);
}

// Fails only on malformed XML or when no channel is found. Unreadable values do not fail the
// parse: they are collected in out.Bad, and the other fields remain usable.
bool ParseWeatherFeed(const QByteArray &xml, const QDate &today, TWeatherValues &out, QString &error)
{
    out = {};
    QXmlStreamReader r(xml);
    bool channel = false;
    int forecasts = 0;
    // Maps attributes to table fields. Missing or blank attributes are skipped without a
    // complaint, so that column is simply not set; text that is no number goes to Bad together
    // with its field name.
    auto take = [&](const QXmlStreamAttributes &a, std::initializer_list<TAttrField> list) {
        for (const TAttrField &f : list) {
            const QString text = a.value(QLatin1String(f.attr)).toString().trimmed();
            if (text.isEmpty())
                continue;
            bool ok = false;
            const double v = text.toDouble(&ok);   // C locale, whatever the system's
            if (ok)
                out.Fields.append({QLatin1String(f.field), v});
            else
                out.Bad << QLatin1String(f.field) + QStringLiteral(": ") + text;
        }
    };
    // The feed gives a time of day only, so the given date is added and the result is kept as a
    // date-time number in the same list as the other values.
    auto time = [&](const QXmlStreamAttributes &a, const char *attr, const char *field) {
        const QString text = a.value(QLatin1String(attr)).toString().trimmed();
        if (text.isEmpty())
            return;
        const QTime t = ParseFeedTime(text);
        if (t.isValid())
            out.Fields.append({QLatin1String(field), DateTimeFromQ(QDateTime(today, t))});
        else
            out.Bad << QLatin1String(field) + QStringLiteral(": ") + text;
    };
    // What each open element is; only the fields' elements have their
    // attributes read (a large feed is mostly other elements).
    enum : unsigned char { Other, Channel, Item };
    // One entry for each element still open, so the last one is the parent of the element just
    // starting.
    std::vector<unsigned char> open;
    open.reserve(16);
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // name() is the local name without a namespace prefix, so prefixed elements match as
            // well.
            const QStringView name = r.name();
            const size_t depth = open.size();
            const unsigned char parent = depth ? open.back() : (unsigned char)Other;
            unsigned char kind = Other;
            // A channel counts only directly under the root element, and an item only directly
            // under such a channel. Equal names elsewhere in the document are treated as Other.
            if (depth == 1 && name == u"channel") {
                channel = true;
                kind = Channel;
            } else if (parent == Channel && name == u"item") {
                kind = Item;
            }
            // Pushed before the fields are read, and for elements without fields too, because each
            // end tag pops one entry. depth and parent still describe the state before the push.
            open.push_back(kind);
            if (parent == Channel) {
                if (name == u"wind")
                    take(r.attributes(), {{"chill", "Chill"}, {"direction", "Direction"}, {"speed", "Speed"}});
                else if (name == u"atmosphere")
                    take(r.attributes(), {{"humidity", "Humidity"},
                                          {"visibility", "Visibility"},
                                          {"pressure", "Pressure"},
                                          {"rising", "Rising"}});
                else if (name == u"astronomy") {
                    const QXmlStreamAttributes a = r.attributes();
                    time(a, "sunrise", "Sunrise");
                    time(a, "sunset", "Sunset");
                }
            } else if (parent == Item && depth == 3) {
                if (name == u"condition")
                    take(r.attributes(), {{"temp", "Temp"}});
                else if (name == u"forecast") {
                    // The first forecast fills today's fields and the second tomorrow's. Later
                    // ones are counted but not read, so the result depends on the order in the
                    // feed.
                    if (forecasts == 0)
                        take(r.attributes(),
                             {{"low", "ForeCastTodayLow"}, {"high", "ForeCastToDayHigh"}, {"code", "ForeCastTodayCode"}});
                    else if (forecasts == 1)
                        take(r.attributes(), {{"low", "ForeCastTomorowLow"},
                                              {"high", "ForeCastTomorowHigh"},
                                              {"code", "ForeCastTomorowCode"}});
                    ++forecasts;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!open.empty())
                open.pop_back();
        }
    }
    // The message ends with line and column, for example "(12:5)". out may already hold fields
    // read before the error, so callers should go by the return value.
    if (r.hasError()) {
        error = r.errorString() + QStringLiteral(" (") + QString::number(r.lineNumber()) + QLatin1Char(':') +
                QString::number(r.columnNumber()) + QLatin1Char(')');
        return false;
    }
    if (!channel) {
        error = QStringLiteral("A dokumentumban nincs channel elem.");
        return false;
    }
    return true;
}

TWeatherThread::TWeatherThread(QUrl url, QDate today, QObject *parent)
    : QThread(parent), url_(std::move(url)), today_(today)
{
}

void TWeatherThread::run()
{
    // Created inside run() so that the manager and the callback's context belong to the worker
    // thread. They live on its stack and end with it, after exec() has returned.
    QNetworkAccessManager nam;
    QObject context;
    TDownloadLimits limits;
    limits.MaxBytes = FeedLimit;
    Download(nam, url_, limits, &context, [this](const TDownloadResult &d) {
        TWeatherResult r;
        r.Url = url_;
        if (!d.Ok)
            r.Error = d.Error;
        else if (ParseWeatherFeed(d.Data, today_, r.Values, r.Error)) {
            r.Ok = true;
            r.Xml = d.Data;
        }
        emit fetched(r);
        // Ends the event loop below; without it the thread would go on running after its one
        // download.
        quit();
    });
    exec();
}

QList<TWeatherCode> ParseWeatherCodes(const QString &text, QStringList *bad)
{
    QList<TWeatherCode> out;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Starts at 1 because the first line is a heading. The code is in the first tab-separated
    // column and the description in the third: "3", "x", "Rain" gives code 3 and "Rain". A missing
    // third column gives an empty description, while a negative or unreadable code puts the line
    // into bad.
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QStringList cols = lines[i].split(QLatin1Char('\t'));
        bool ok = false;
        const int code = cols.value(0).trimmed().toInt(&ok);
        if (!ok || code < 0) {
            if (bad)
                *bad << lines[i];
            continue;
        }
        out.append({code, cols.value(2).trimmed()});
    }
    return out;
}

TWeather::TWeather(THost host, QObject *parent) : QObject(parent), host_(std::move(host))
{
    // A queued signal copies its arguments by meta type, so the type has to be registered before
    // the first connection delivers one.
    qRegisterMetaType<TWeatherResult>();
}

TWeather::~TWeather() { Abort(); }

QString TWeather::FeedUrl()
{
    // A full URL in the settings wins. Otherwise the address is put together from the Host entry
    // and a fixed query.
    const QString url = IniFile().ReadString(QStringLiteral("Weather"), QStringLiteral("URL")).trimmed();
    if (!url.isEmpty())
        return url;
    return QStringLiteral("https://") + IniFile().ReadString(QStringLiteral("Weather"), QStringLiteral("Host")).trimmed() +
           QStringLiteral("/forecastrss?w=810285&u=c");
}

void TWeather::Abort()
{
    if (thread_) {
        TWeatherThread *t = thread_;
        // The order matters: detach the thread's signals, stop its event loop, wait until run()
        // has returned, then delete. Destroying a QThread that is still running ends the program.
        QObject::disconnect(t, nullptr, this, nullptr);
        t->quit();
        t->wait();
        delete t;
        // The disconnected handler would normally clear this, so it has to be done here for a
        // later download to start.
        running_ = false;
    }
}

void TWeather::DownLoadWeatherData()
{
    // One download at a time. Without an InternetConnected function the connection is taken as
    // present.
    if (running_ || (host_.InternetConnected && !host_.InternetConnected()))
        return;
    auto *t = new TWeatherThread(QUrl(FeedUrl()), QDate::currentDate());
    thread_ = t;
    // The signal is emitted on the worker thread; queuing runs the handler on this object's
    // thread, where the data set and the signals to the window are used.
    connect(t, &TWeatherThread::fetched, this, &TWeather::WeatherThreadTerminate, Qt::QueuedConnection);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    running_ = true;
    t->start();
}

void TWeather::WeatherThreadTerminate(const TWeatherResult &result)
{
    bool ok = false;
    try {
        if (!result.Ok) {
            ErrorInfo(QStringLiteral("Hiba az XML fájl letöltésekor. \r") + result.Url.toString() + QStringLiteral("\r") +
                      result.Error);
            // A failure adds a line to the text shown so far, whereas a successful download
            // replaces it.
            XmlText += (XmlText.isEmpty() ? QString() : QStringLiteral("\n")) +
                       QStringLiteral("Az url-t nem sikerült kiolvasni!");
            emit xmlChanged(XmlText);
        } else {
            QString error;
            // A file that cannot be written is reported, but the values are still stored in the
            // table.
            if (!WriteFileAtomic(ProgramDir() + QStringLiteral("Weather.xml"), result.Xml, &error))
                ErrorInfo(QStringLiteral("Hiba az XML fájl mentésekor. ") + error);
            XmlText = QString::fromUtf8(result.Xml);
            emit xmlChanged(XmlText);
            TSqlQuery *q = Dm ? Dm->WeatherQ : nullptr;
            if (q) {
                // Opened on first use and kept open. Dates count in days, so Now() - 2.0 loads the
                // rows of the last two days; later downloads append to the same set.
                if (!q->Active()) {
                    q->SetSQL(QStringLiteral("select * from weather where idopont> :date"));
                    q->UpdateTable = QStringLiteral("Weather");
                    q->SetParam(QStringLiteral("date"), Variant::fromDateTime(TClock::Now() - 2.0));
                    q->Open();
                }
                q->Append();
                q->FieldByName(QStringLiteral("Idopont"))->SetAsDateTime(TClock::Now());
                double direction = 0;
                for (const auto &[field, value] : result.Values.Fields) {
                    TField *f = q->FieldByName(field);
                    // Sunrise and sunset travel as plain numbers like the other values, so the
                    // column's type decides how a number is stored.
                    if (f->DataType() == FieldType::DateTime)
                        f->SetAsDateTime(value);
                    else
                        f->SetAsFloat(value);
                    if (field == QLatin1String("Direction"))
                        direction = value;
                }
                if (!result.Values.Bad.isEmpty())
                    ErrorInfo(QStringLiteral("Hiba a táblázat kitöltésekor\r") + result.Values.Bad.join(QStringLiteral(", ")));
                // A refused row is cancelled here so that the query is not left in insert state
                // for the next download.
                try {
                    q->Post();
                } catch (const std::exception &e) {
                    q->Cancel();
                    ErrorInfo(QStringLiteral("Hiba a táblázatba mentéskor\r") + ExceptionText(e));
                }
                emit windChanged(direction);
            }
            ok = true;
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a táblázat kitöltésekor\r") + ExceptionText(e));
    }
    running_ = false;
    emit downloadFinished(ok);
}

void TWeather::finishCodes(bool ok)
{
    // Cleared before the signal, so a slot connected to codesFinished may start a new run at once.
    codesRunning_ = false;
    icons_.reset();
    emit codesFinished(ok);
}

void TWeather::IdoKepDownBtnClick()
{
    if (codesRunning_ || !Dm || !Dm->WeatherCodeT || !Dm->ConnectData)
        return;
    const QString listFile = FindFileNoCase(ProgramDir() + QStringLiteral("IdőképKódok.txt"));
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly)) {
        ErrorInfo(QStringLiteral("Az időkép kódokat nem lehet betölteni. Szükség van egy időképkódok.txt fájlra a "
                                 "programozótól.\r\r") +
                  f.errorString());
        return;
    }
    QStringList bad;
    const QList<TWeatherCode> codes = ParseWeatherCodes(QString::fromUtf8(f.readAll()), &bad);
    // Unreadable lines are reported together, and the run goes on with the codes that could be
    // read.
    if (!bad.isEmpty())
        ErrorInfo(QStringLiteral("Hiba az időjárás adatok letöltésekor! ") + bad.join(QStringLiteral(", ")));
    const QString image = IniFile().ReadString(QStringLiteral("Weather"), QStringLiteral("ImageURL")).trimmed();
    // Keeps everything up to the last slash: "a/b/5.gif" gives "a/b/", to which each code and
    // ".gif" are added. Without a slash, lastIndexOf gives -1 and the base is empty.
    const QString base = image.left(image.lastIndexOf(QLatin1Char('/')) + 1);
    QDir().mkpath(ProgramDir() + QStringLiteral("WeatherGif"));
    QDir().mkpath(ProgramDir() + QStringLiteral("WeatherBmp"));
    if (host_.InternetConnected && !host_.InternetConnected())
        return;
    if (!nam_)
        nam_ = new QNetworkAccessManager(this);
    // Set after the last early return, since from here on finishCodes() is what clears it.
    codesRunning_ = true;

    // Every icon is fetched first; the table and the files change only when
    // all of them arrived and decoded.
    icons_ = std::make_shared<TIcons>();
    icons_->codes = codes;
    icons_->base = base;
    nextIcon();
}

void TWeather::nextIcon()
{
    const std::shared_ptr<TIcons> state = icons_;
    // The number of icons received is also the index of the next one. One download at a time keeps
    // gifs, bmps and codes in step, which the writing loops rely on.
    const int i = int(state->gifs.size());
    if (i < state->codes.size()) {
        const QString code = QString::number(state->codes[i].Kod);
        TDownloadLimits limits;
        limits.MaxBytes = IconLimit;
        Download(*nam_, QUrl(state->base + code + QStringLiteral(".gif")), limits, this,
                 [this, state, code](const TDownloadResult &d) {
                     QString error = d.Error;
                     QByteArray bmp;
                     if (d.Ok) {
                         // Without a converter the bitmap stays empty, so the icon counts as
                         // unreadable and the run fails.
                         bmp = host_.IconToBitmap ? host_.IconToBitmap(d.Data, &error) : QByteArray();
                         if (bmp.isEmpty() && error.isEmpty())
                             error = QStringLiteral("A kép nem olvasható.");
                     }
                     if (!error.isEmpty()) {
                         ErrorInfo(QStringLiteral("Hiba az időjárás adatok letöltésekor! ") + code +
                                   QStringLiteral(".gif ") + error);
                         // The first bad icon ends the whole run, before any file or table row has
                         // been changed.
                         finishCodes(false);
                         return;
                     }
                     state->gifs << d.Data;
                     state->bmps << bmp;
                     nextIcon();
                 });
        return;
    }
    // all in hand: files, then the table in one transaction
    TDataSet &t = *Dm->WeatherCodeT;
    bool began = false;
    try {
        QString error;
        // Files come before the transaction, so a failed write throws while the table still has
        // its old rows.
        for (int k = 0; k < state->codes.size(); ++k) {
            const QString code = QString::number(state->codes[k].Kod);
            if (!WriteFileAtomic(ProgramDir() + QStringLiteral("WeatherGif/") + code + QStringLiteral(".gif"),
                                 state->gifs[k], &error) ||
                !WriteFileAtomic(ProgramDir() + QStringLiteral("WeatherBmp/") + code + QStringLiteral(".bmp"),
                                 state->bmps[k], &error))
                throw EDatabaseError(error);
        }
        Dm->ConnectData->BeginTrans();
        began = true;
        // The delete goes past the data set, which is therefore closed and reopened to drop the
        // old rows it holds before new ones are appended.
        Dm->ConnectData->Execute(QStringLiteral("DELETE FROM WeatherCode"));
        t.Close();
        t.Open();
        for (int k = 0; k < state->codes.size(); ++k) {
            t.Append();
            t.FieldByName(QStringLiteral("Kod"))->SetAsInteger(state->codes[k].Kod);
            // Descriptions are cut to 40 characters.
            t.FieldByName(QStringLiteral("Leiras"))->SetAsString(state->codes[k].Leiras.left(40));
            t.FieldByName(QStringLiteral("Kep"))->SetValue(Variant(state->bmps[k]));
            t.Post();
        }
        Dm->ConnectData->CommitTrans();
        finishCodes(true);
    } catch (const std::exception &e) {
        // A half-filled row is dropped before the rollback, and began tells whether there is a
        // transaction to roll back.
        if (t.State() != DataSetState::Browse)
            t.Cancel();
        if (began)
            try {
                Dm->ConnectData->RollbackTrans();
            } catch (...) {
            }
        // Rereads the table so that the data set shows the rows the rollback restored. Errors
        // during this clean-up are swallowed, so the message below reports the original cause.
        try {
            t.Close();
            t.Open();
        } catch (...) {
        }
        ErrorInfo(QStringLiteral("Hiba az időjárás adatok letöltésekor! ") + ExceptionText(e));
        finishCodes(false);
    }
}

} // namespace tv
