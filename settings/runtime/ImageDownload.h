#pragma once
// The picture library's download: a web folder's listing mirrored into a
// local folder, recursively. The listing is remote data and treated as
// hostile: nothing outside the library's address is fetched, nothing lands
// outside the local folder, each folder is listed once and at most 16 levels
// deep, and a picture is written only when it decodes.

#include "settings/runtime/Download.h"
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace tv {

constexpr qint64 ListingLimit = 4ll << 20;
constexpr qint64 LibraryPictureLimit = 32ll << 20;
constexpr int ListingMaxDepth = 16;

// Every `a` element's href of an HTML document, in document order. The
// parser recovers from broken markup and never touches the network.
QStringList ListingLinks(const QByteArray &html);

// png, jpg, bmp or gif as the name's last suffix, any case.
bool IsPictureName(const QString &name);

// A path segment that may become a file or folder name: not empty, not "."
// or "..", no "/", "\" or control character.
bool PlainSegment(const QString &segment);

// What one link of a listing is.
struct TListingLink {
    enum Kind { Skip, Picture, Folder } kind = Skip;
    QUrl url;          // resolved
    QString local;     // savePath + the decoded part below the library's address
    QString reason;    // why a picture or folder link was refused; empty: silently skipped
};

// Classifies `href` found in the listing at `page` (the address the listing
// came from after redirects). `savePath` ends with "/".
TListingLink ClassifyLink(const QString &href, const QUrl &page, const QUrl &mainUrl, const QString &savePath);

// Creates `folder` (`savePath` + plain segments) one level at a time, each
// level checked to be inside `savePath` once canonical, so that no symbolic
// link leads out; false with the reason when it is not.
bool MakeLocalFolder(const QString &folder, const QString &savePath, QString *why = nullptr);

class TImageDownload : public QObject {
    Q_OBJECT
public:
    struct THost {
        std::function<void(const QString &line)> Progress;   // the page's memo
        // True when the bytes decode as a picture within the picture cache's
        // limits (the window layer decodes); none: no picture is written.
        std::function<bool(const QByteArray &bytes, QString *reason)> PictureDecodes;
    };
    explicit TImageDownload(THost host, QObject *parent = nullptr);
    ~TImageDownload() override;

    // [Download] ImageLibraryUrl when it is http or https, else empty.
    static QUrl LibraryUrl();
    // "Kép letöltés (" + host + ")"; without a library "Kép letöltés".
    static QString Caption();

    // Mirrors the listing at `mainUrl` into `savePath`; `finished` follows.
    // A run under way makes this do nothing.
    void ParseHTMLDirectory(const QUrl &mainUrl, const QString &savePath);
    bool Running() const { return running_; }
    // Stops the run; nothing more is written.
    void Abort();

    int Downloaded = 0;   // pictures written by the last run

signals:
    void finished(bool ok);

private:
    struct TLevel {
        QUrl url;
        int depth = 0;
        std::vector<TListingLink> links;
        size_t next = 0;
    };
    void list(const QUrl &url, int depth);
    void step();
    void end(bool ok);
    void fail(const QString &text);
    void progress(const QString &line);

    THost host_;
    QNetworkAccessManager *nam_ = nullptr;
    QUrl mainUrl_;
    QString savePath_;
    QSet<QString> visited_;
    std::vector<TLevel> levels_;
    bool running_ = false;
    bool ok_ = true;
    std::shared_ptr<int> run_;   // a new run (or an abort) orphans earlier answers
};

} // namespace tv
