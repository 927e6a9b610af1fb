// Parsing a 1 MB weather feed: the worker thread's parser (QXmlStreamReader,
// fields picked while reading) against QDomDocument building the whole tree
// of the same bytes. Median of 9 repetitions each, after one untimed run.

#include "settings/runtime/Weather.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Odd, so that the median is one of the measured values.
constexpr int kRepetitions = 9;
constexpr qint64 kFeedBytes = 1 << 20;

// A feed as the service sends it, its items repeated up to 1 MB.
QByteArray Feed()
{
    QByteArray out = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:yweather="http://xml.weather.yahoo.com/ns/rss/1.0" xmlns:geo="http://www.w3.org/2003/01/geo/wgs84_pos#">
<channel>
  <title>Időjárás - Budapest</title>
  <yweather:location city="Budapest" region="" country="HU"/>
  <yweather:units temperature="C" distance="km" pressure="mb" speed="km/h"/>
  <yweather:wind chill="-3" direction="240" speed="11.27"/>
  <yweather:atmosphere humidity="87" visibility="9.99" pressure="1015.92" rising="0"/>
  <yweather:astronomy sunrise="6:43 am" sunset="4:05 pm"/>
)";
    int n = 0;
    // Whole items are added until fewer than 200 bytes are missing, so the feed ends within about
    // one item of the target size. main() prints the real size.
    while (out.size() < kFeedBytes - 200) {
        // The counter varies the items: hours run from 0 to 23, temperatures from -5 to 24.
        out += "  <item>\n    <title>Conditions for Budapest at " + QByteArray::number(n % 24) +
               ":00 CET</title>\n    <geo:lat>47.5</geo:lat><geo:long>19.08</geo:long>\n"
               "    <yweather:condition text=\"Cloudy\" code=\"26\" temp=\"" + QByteArray::number(n % 30 - 5) +
               "\" date=\"Thu, 17 Dec 2026 " + QByteArray::number(n % 12 + 1) + ":00 pm CET\"/>\n"
               "    <description><![CDATA[<img src=\"http://l.yimg.com/a/i/us/we/52/26.gif\"/><br/>"
               "<b>Current Conditions:</b><br/>Cloudy, 2 C<BR/>]]></description>\n";
        for (int d = 0; d < 5; ++d)
            out += "    <yweather:forecast day=\"Thu\" date=\"17 Dec 2026\" low=\"-4\" high=\"3\" text=\"Mostly "
                   "Cloudy\" code=\"28\"/>\n";
        out += "  </item>\n";
        ++n;
    }
    out += "</channel>\n</rss>\n";
    return out;
}

template <class F>
double MedianMs(F f)
{
    // The first call is a warm-up and isn't timed, so f runs ten times in all.
    f();
    std::vector<double> ms;
    for (int i = 0; i < kRepetitions; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // Index 4 of the nine sorted times, the fifth smallest.
    return ms[ms.size() / 2];
}

} // namespace

int main()
{
    const QByteArray feed = Feed();
    // Fixed to the day the feed's own items carry, so the result doesn't depend on when the
    // benchmark is run.
    const QDate today(2026, 12, 17);
    // Collects the outcome of both parsers over all their runs. One failure makes it false for
    // good and the exit code 2; a missed time aim doesn't affect it.
    bool ok = true;
    const double ours = MedianMs([&] {
        tv::TWeatherValues v;
        QString error;
        // The parser stands before "&& ok" on purpose: the other way round, one failure would skip
        // all later parses and the time would be meaningless. A parse that yields no fields counts
        // as failed.
        ok = tv::ParseWeatherFeed(feed, today, v, error) && ok && !v.Fields.isEmpty();
    });
    const double dom = MedianMs([&] {
        QDomDocument doc;
        // The second argument turns on namespace processing, as the feed uses prefixed elements.
        // The tree is built and destroyed within the measured time.
        ok = bool(doc.setContent(feed, true)) && ok;
    });
    std::printf("weather feed of %lld bytes, median of %d\n", qint64(feed.size()), kRepetitions);
    std::printf("  ours (QXmlStreamReader), aim <= 50 ms   %8.2f ms%s\n", ours, ok ? "" : "  PARSE FAILED");
    std::printf("  QDomDocument::setContent               %8.2f ms\n", dom);
    std::printf("  ratio ours / QDomDocument              %8.2f\n", ours / dom);
    return ok ? 0 : 2;
}
