// The weather feed fetched from a local HTTP server on the worker thread and
// stored on the main thread; the weather code table from the icon server.
#include "settings/runtime/Weather.h"
#include "common/DelphiFmt.h"
#include "common/IniFile.h"
#include "database/dataset/DataSet.h"
#include "support/HttpServer.h"
#include "support/ProjectFixture.h"
#include "support/ReplyServer.h"
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// The text starts right after the opening bracket because an XML declaration must be the very
// first thing in a document. %ATMOSPHERE% is replaced per test. The numbers differ from one
// another, so a value stored under the wrong field would show.
const char *Feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:yweather="http://xml.weather.yahoo.com/ns/rss/1.0">
<channel>
  <yweather:wind chill="-3" direction="240" speed="11.27"/>
  %ATMOSPHERE%
  <yweather:astronomy sunrise="6:43 am" sunset="4:05 pm"/>
  <item>
    <yweather:condition text="Cloudy" code="26" temp="2"/>
    <yweather:forecast day="Thu" low="-4" high="3" code="28"/>
    <yweather:forecast day="Fri" low="-6" high="1" code="32"/>
  </item>
</channel>
</rss>)";

QByteArray FeedWith(const QString &atmosphere)
{
    // Works on characters and returns UTF-8 bytes, the form in which a server delivers the
    // document.
    return QString::fromUtf8(Feed).replace("%ATMOSPHERE%", atmosphere).toUtf8();
}

// Finds a parsed value by field name. A missing field gives -999, which the feed does not contain;
// 0 or a small negative number would not do, since Rising is 0 and temperatures are below zero.
double Field(const TWeatherValues &v, const QString &name, double none = -999)
{
    for (const auto &[f, x] : v.Fields)
        if (f == name)
            return x;
    return none;
}

TEST(WeatherFeed, FieldsFromTheElementTable)
{
    // The feed gives sunrise and sunset without a date, so the caller supplies the day and the
    // test can fix it.
    const QDate today(2026, 12, 17);
    TWeatherValues v;
    QString error;
    ASSERT_TRUE(ParseWeatherFeed(FeedWith(R"(<yweather:atmosphere humidity="87" visibility="9.99" pressure="1015.92" rising="0"/>)"),
                                 today, v, error));
    // The forecasts are told apart by their order: the first goes to the "Today" fields, the
    // second to the "Tomorow" ones. The field names are matched as spelled here.
    const struct {
        const char *field;
        double value;
    } expected[] = {{"Chill", -3},           {"Direction", 240},        {"Speed", 11.27},
                    {"Humidity", 87},        {"Visibility", 9.99},      {"Pressure", 1015.92},
                    {"Rising", 0},           {"Temp", 2},               {"ForeCastTodayLow", -4},
                    {"ForeCastToDayHigh", 3}, {"ForeCastTodayCode", 28}, {"ForeCastTomorowLow", -6},
                    {"ForeCastTomorowHigh", 1}, {"ForeCastTomorowCode", 32}};
    for (const auto &e : expected)
        EXPECT_DOUBLE_EQ(Field(v, e.field), e.value) << e.field;
    EXPECT_DOUBLE_EQ(Field(v, "Sunrise"), DateTimeFromQ(QDateTime(today, QTime(6, 43))));
    // 4:05 pm becomes 16:05 on the given day.
    EXPECT_DOUBLE_EQ(Field(v, "Sunset"), DateTimeFromQ(QDateTime(today, QTime(16, 5))));
    EXPECT_TRUE(v.Bad.isEmpty());

    // no atmosphere: its fields stay empty; a word where a number belongs is named
    ASSERT_TRUE(ParseWeatherFeed(FeedWith("").replace("speed=\"11.27\"", "speed=\"gyors\""), today, v, error));
    // v still held the first feed's values, so -999 for Humidity also shows that a new parse drops
    // the old fields.
    for (const char *f : {"Humidity", "Visibility", "Pressure", "Rising", "Speed"})
        EXPECT_EQ(Field(v, f), -999) << f;
    // Only the unreadable value is listed. Fields of an absent element are left out silently, and
    // the parse as a whole still succeeds.
    EXPECT_EQ(v.Bad, QStringList{"Speed: gyors"});

    // malformed, or no channel
    EXPECT_FALSE(ParseWeatherFeed(FeedWith("").left(200), today, v, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ParseWeatherFeed("<rss><nincs/></rss>", today, v, error));
}

TEST(WeatherFeed, FeedTimes)
{
    // On the 12-hour clock 12 am is hour 0 and 12 pm stays 12, while 7 pm becomes 19. Hour 13 does
    // not exist there, so "13:10 pm" gives an invalid time, as a word does.
    const struct {
        const char *text;
        QTime time;
    } cases[] = {{"6:43 am", QTime(6, 43)},  {"12:05 am", QTime(0, 5)}, {"12:30 pm", QTime(12, 30)},
                 {"7:10 PM", QTime(19, 10)}, {"13:10 pm", QTime()},     {"dél", QTime()}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseFeedTime(c.text), c.time) << c.text;
}

// The order of the members matters: weather is declared last and therefore destroyed first, which
// ends its thread while the server, the folder and the project still exist.
struct WeatherDownload : ::testing::Test {
    tvtest::Project p;
    QTemporaryDir web;
    tvtest::HttpServer http;
    QString base;
    std::unique_ptr<TWeather> weather;

    void SetUp() override
    {
        base = http.Start(web.path());
        ASSERT_FALSE(base.isEmpty());
        TWeather::THost h;
        // Answers yes at all times, so the tests do not depend on the machine's own connection.
        h.InternetConnected = [] { return true; };
        // stands in for the window layer's decoder: a GIF becomes "BM" + its bytes
        h.IconToBitmap = [](const QByteArray &icon, QString *error) {
            // Anything but a GIF is refused with a reason and an empty result. The "BM" put in
            // front lets a test recognise converted data: GIF89a28 becomes BMGIF89a28.
            if (!icon.startsWith("GIF8")) {
                *error = "nem kép";
                return QByteArray();
            }
            return "BM" + icon;
        };
        weather = std::make_unique<TWeather>(std::move(h));
    }
    void Put(const QString &name, const QByteArray &data)
    {
        // Creates the folders in the name first, since opening icons/26.gif for writing would fail
        // without them.
        QDir().mkpath(QFileInfo(web.filePath(name)).absolutePath());
        QFile f(web.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    bool Download()
    {
        // The spy must exist before the download starts, or an early signal could be missed.
        QSignalSpy done(weather.get(), &TWeather::downloadFinished);
        weather->DownLoadWeatherData();
        weather->DownLoadWeatherData();   // a second press while it runs starts nothing
        // wait() runs the event loop, which the main thread needs to take the worker's result and
        // store it. A timeout counts as a failed download.
        if (!done.wait(15000))
            return false;
        return done.value(0).value(0).toBool();
    }
    int Rows() { return p.Saved("SELECT count(*) FROM Weather").value(0).value(0).toInt(); }
    QByteArray XmlFile()
    {
        QFile f(p.pf.path("Weather.xml"));
        // A file that is not there reads as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(WeatherDownload, OnePressOneRowAndTheDocumentKept)
{
    Put("feed.xml", FeedWith(""));
    IniFile().WriteString("Weather", "URL", base + "/feed.xml");
    QSignalSpy wind(weather.get(), &TWeather::windChanged);
    ASSERT_TRUE(Download());
    // Download() presses twice, and the server saw one request.
    EXPECT_EQ(http.Requests().filter("GET /feed.xml").size(), 1);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(p.Saved("SELECT Direction, Temp, ForeCastTomorowCode FROM Weather").value(0),
              QVariantList({240.0, 2.0, 32.0}));
    // A field missing from the feed is stored as NULL; a 0 would look like a measured value.
    EXPECT_TRUE(p.Saved("SELECT Humidity FROM Weather").value(0).value(0).isNull());
    // The file holds the received bytes unchanged.
    EXPECT_EQ(XmlFile(), FeedWith(""));
    EXPECT_EQ(weather->XmlText, QString::fromUtf8(FeedWith("")));
    // The wind signal comes once per download and carries the direction, not the speed.
    ASSERT_EQ(wind.size(), 1);
    EXPECT_EQ(wind[0][0].toDouble(), 240.0);
    EXPECT_FALSE(weather->Running());
}

TEST_F(WeatherDownload, FailuresKeepTheDocumentAndTheTable)
{
    Put("feed.xml", FeedWith(""));
    IniFile().WriteString("Weather", "URL", base + "/feed.xml");
    // One good download first, so there is a row and a document that the failures below could
    // damage.
    ASSERT_TRUE(Download());
    const QByteArray kept = XmlFile();

    // Three ways to fail: not on the server, cut off in the middle, and readable XML without a
    // channel.
    const struct {
        const char *name;
        QByteArray body;   // empty: not on the server
    } cases[] = {{"missing.xml", {}}, {"broken.xml", FeedWith("").left(300)}, {"nochannel.xml", "<rss><x/></rss>"}};
    for (const auto &c : cases) {
        if (!c.body.isEmpty())
            Put(c.name, c.body);
        IniFile().WriteString("Weather", "URL", base + "/" + c.name);
        p.pf.errors.clear();
        // Each failure has to give exactly one error that names its own address, and must leave
        // the object ready for the next attempt.
        EXPECT_FALSE(Download()) << c.name;
        EXPECT_EQ(Rows(), 1) << c.name;
        EXPECT_EQ(XmlFile(), kept) << c.name;
        ASSERT_EQ(p.pf.errors.size(), 1) << c.name;
        EXPECT_TRUE(p.pf.errors[0].startsWith("Hiba az XML fájl letöltésekor. \r" + base + "/" + c.name + "\r"))
            << p.pf.errors[0].toStdString();
        // The text on display reports the failure, although the file on disk still holds the last
        // good document.
        EXPECT_TRUE(weather->XmlText.endsWith("Az url-t nem sikerült kiolvasni!"));
        EXPECT_FALSE(weather->Running());
    }
    // not http(s): nothing is fetched
    IniFile().WriteString("Weather", "URL", "file:///etc/passwd");
    p.pf.errors.clear();
    EXPECT_FALSE(Download());
    // The address is treated as if none had been given.
    EXPECT_TRUE(p.pf.errors.value(0).endsWith("Az url nincs megadva."));
}

TEST_F(WeatherDownload, HttpsTrustedThroughCaFileAndBadRepliesKeepTheOldData)
{
    QTemporaryDir certs;
    ASSERT_TRUE(tvtest::MakeCertificate(certs.path()));
    tvtest::ReplyServer tls, plain;
    // Both servers offer the same folder, one over TLS and one without, so the plain one can be
    // the target of a redirect.
    const QString secure = tls.Start(web.path(), certs.path()), insecure = plain.Start(web.path());
    ASSERT_FALSE(secure.isEmpty());
    ASSERT_FALSE(insecure.isEmpty());
    Put("feed.xml", FeedWith(""));
    IniFile().WriteString("Weather", "URL", secure + "/feed.xml");

    // a certificate nobody vouches for: no row, no file
    EXPECT_FALSE(Download());
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(QFile::exists(p.pf.path("Weather.xml")));
    EXPECT_TRUE(p.pf.errors.value(0).startsWith("Hiba az XML fájl letöltésekor. \r" + secure + "/feed.xml\r"));

    // The server's own certificate is named as trusted. Nothing else changes, so the success below
    // comes from this setting.
    IniFile().WriteString("Download", "CaFile", certs.filePath("cert.pem"));
    ASSERT_TRUE(Download());
    EXPECT_EQ(Rows(), 1);
    const QByteArray kept = XmlFile();
    ASSERT_EQ(kept, FeedWith(""));

    // Keeps the slow reply well inside the 15 seconds that Download() waits, so the failure comes
    // from the downloader's own limit and not from the test's.
    IniFile().WriteInteger("Download", "TimeoutSec", 2);
    // Bad content, a reply cut short, one too large, one too slow, a missing file, and a redirect
    // from https to plain http. Each must leave the row count and the stored document as they
    // were.
    for (const QString &name : {QString("garbage.xml"), QString("truncated.xml"), QString("oversized.xml"),
                                QString("slow.xml"), QString("missing.xml"),
                                "redirect?to=" + insecure + "/feed.xml"}) {
        IniFile().WriteString("Weather", "URL", secure + "/" + name);
        p.pf.errors.clear();
        EXPECT_FALSE(Download()) << name.toStdString();
        EXPECT_EQ(Rows(), 1) << name.toStdString();
        EXPECT_EQ(XmlFile(), kept) << name.toStdString();
        ASSERT_EQ(p.pf.errors.size(), 1) << name.toStdString();
        EXPECT_TRUE(p.pf.errors[0].startsWith("Hiba az XML fájl letöltésekor. \r" + secure + "/" + name + "\r"))
            << p.pf.errors[0].toStdString();
        EXPECT_FALSE(weather->Running());
    }
    // the redirect never reached the plain server
    EXPECT_TRUE(plain.Requests().isEmpty());
    // No partial or temporary file with Weather in its name is left beside the document.
    EXPECT_EQ(QDir(p.pf.path()).entryList({"*Weather*"}, QDir::Files), QStringList{"Weather.xml"});
}

TEST_F(WeatherDownload, ClosingMidDownloadJoinsTheThread)
{
    Put("feed.xml", FeedWith(""));
    IniFile().WriteString("Weather", "URL", base + "/feed.xml");
    // No event loop runs between the start and reset(), so the main thread has had no chance to
    // store a result.
    weather->DownLoadWeatherData();
    EXPECT_TRUE(weather->Running());
    weather.reset();   // aborts and waits; nothing arrives afterwards
    // Delivers whatever is still queued. A result that outlived its object would show up here as a
    // row.
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), 0);
}

TEST_F(WeatherDownload, CodeTableChangesOnlyWhenEveryIconArrived)
{
    // The configured address is that of a single icon. The icons of the other codes are expected
    // in the same folder under their own numbers.
    IniFile().WriteString("Weather", "ImageURL", base + "/icons/26.gif");
    QFile list(p.pf.path("IdőképKódok.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Tab-separated lines under a heading: the first column is the code, the third the
    // description.
    list.write("Kód\tx\tLeírás\n26\t-\tFelhős\n28\t-\tNagyrészt felhős\n32\t-\tNapos\n");
    list.close();
    for (const char *code : {"26", "28"})
        Put(QString("icons/%1.gif").arg(code), QByteArray("GIF89a") + code);

    // Each run gets a new spy, so the result of the first cannot be taken for that of the second.
    auto run = [&] {
        QSignalSpy done(weather.get(), &TWeather::codesFinished);
        weather->IdoKepDownBtnClick();
        EXPECT_TRUE(done.wait(15000));
        return done.value(0).value(0).toBool();
    };
    auto rows = [&] { return p.Saved("SELECT Kod, Leiras FROM WeatherCode ORDER BY Kod"); };
    // An entry that is not in the list, to tell an untouched table from a replaced one.
    p.dm->ConnectData->Execute("INSERT INTO WeatherCode (Kod, Leiras) VALUES (1, 'régi')");

    // 32.gif is missing: the old table stays, no file is written
    EXPECT_FALSE(run());
    EXPECT_EQ(rows(), QList<QVariantList>({{1, "régi"}}));
    EXPECT_FALSE(QFile::exists(p.pf.path("WeatherGif/26.gif")));

    Put("icons/32.gif", "GIF89a32");
    EXPECT_TRUE(run());
    // Code 1 is gone: the new list replaces the table and is not merged into it.
    EXPECT_EQ(rows(), QList<QVariantList>({{26, "Felhős"}, {28, "Nagyrészt felhős"}, {32, "Napos"}}));
    // The table holds the converted picture, not the GIF that was downloaded; the same converted
    // data goes into the .bmp file.
    EXPECT_EQ(p.Saved("SELECT Kep FROM WeatherCode WHERE Kod = 32").value(0).value(0).toByteArray(),
              QByteArray("BMGIF89a32"));
    QFile bmp(p.pf.path("WeatherBmp/28.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(bmp.readAll(), QByteArray("BMGIF89a28"));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The worker's results reach the main thread through the event loop, which needs an
    // application object. There are no windows, so the core one is enough.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
