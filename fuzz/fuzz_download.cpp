// Fuzzes what the downloads take from the network. The first byte chooses:
// a web folder listing whose links go through the link rules (every picture
// or folder accepted must land inside the save folder as plain names), or a
// weather feed (values or an error, never both missing), its times and the
// weather code list.

#include "settings/runtime/ImageDownload.h"
#include "settings/runtime/Weather.h"
#include <QDir>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

namespace {

void checkInside(const tv::TListingLink &l, const QString &save)
{
    if (l.kind == tv::TListingLink::Skip)
        return;
    if (!l.local.startsWith(save))
        std::abort();
    const QString rest = l.local.mid(save.size());
    const QStringList parts = rest.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        // a folder ends with "/": its last part is empty, nothing else may be
        if (parts[i].isEmpty() && (i != parts.size() - 1 || l.kind != tv::TListingLink::Folder) && !rest.isEmpty())
            std::abort();
        if (!parts[i].isEmpty() && !tv::PlainSegment(parts[i]))
            std::abort();
    }
    const QString clean = QDir::cleanPath(l.local) + QLatin1Char('/');
    if (!clean.startsWith(save))
        std::abort();
    if (l.kind == tv::TListingLink::Picture && !tv::IsPictureName(parts.last()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    if (data[0] & 1) {
        static const QUrl main(QStringLiteral("http://127.0.0.1:8000/tarvolin/K%C3%A9pek/"));
        static const QString save = QStringLiteral("/save/");
        // the first line names the page the listing came from, below or beside the library
        const qsizetype nl = bytes.indexOf('\n');
        const QUrl page = main.resolved(QUrl(QString::fromUtf8(nl < 0 ? QByteArray() : bytes.left(nl))));
        QStringList links = tv::ListingLinks(bytes);
        if (data[0] & 2)
            links << QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        for (const QString &href : links)
            checkInside(tv::ClassifyLink(href, page, main, save), save);
    } else {
        tv::TWeatherValues v;
        QString error;
        const bool ok = tv::ParseWeatherFeed(bytes, QDate(2026, 12, 17), v, error);
        if (!ok && error.isEmpty())
            std::abort();
        tv::ParseFeedTime(QString::fromUtf8(bytes.left(32)));
        QStringList bad;
        tv::ParseWeatherCodes(QString::fromUtf8(bytes), &bad);
    }
    return 0;
}
