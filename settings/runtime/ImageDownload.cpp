/*
 * Mirrors a web folder by walking its HTML listings depth first, with one download under way at a
 * time. list() fetches a listing, classifies its links and pushes them as a level; step() takes
 * the next link from the top level, starts a download for it and returns, and the answer calls
 * step() again. When the levels run out, end() emits `finished`. Answers hold a weak pointer to
 * run_, so those of an ended or aborted run are ignored.
 */
#include "settings/runtime/ImageDownload.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <algorithm>
#include <climits>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

namespace tv {

namespace {

void collectLinks(xmlNode *node, QStringList &out)
{
    // iterative: a hostile document may nest deeply
    std::vector<xmlNode *> stack;
    for (xmlNode *n = node; n; n = n->next)
        stack.push_back(n);
    // The stack is popped from the back, so siblings go in reversed to come out in document order.
    // Children are inserted through rbegin() below for the same reason, and land on top so that
    // they precede their parent's next sibling.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        xmlNode *n = stack.back();
        stack.pop_back();
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcasecmp(n->name, BAD_CAST "a") == 0) {
            if (xmlChar *href = xmlGetProp(n, BAD_CAST "href")) {
                out << QString::fromUtf8(reinterpret_cast<const char *>(href));
                // xmlGetProp returns an allocated copy which belongs to the caller; it is freed
                // once QString holds its own.
                xmlFree(href);
            }
        }
        std::vector<xmlNode *> children;
        for (xmlNode *c = n->children; c; c = c->next)
            children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

int defaultPort(const QUrl &u) { return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80); }

QString folderPath(const QUrl &u)
{
    // The closing slash matters to the prefix test in ClassifyLink: "/pics/" does not match
    // "/pics2/a.png", whereas "/pics" would. Decoding makes "%20" and a blank the same path.
    QString p = u.path(QUrl::FullyDecoded);
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

// One key per folder however the address spells it.
QString folderKey(const QUrl &u)
{
    return u.scheme().toLower() + QStringLiteral("://") + u.host().toLower() + QLatin1Char(':') +
           QString::number(defaultPort(u)) + folderPath(u);
}

bool sameSite(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(a) == defaultPort(b);
}

} // namespace

QStringList ListingLinks(const QByteArray &html)
{
    QStringList out;
    if (html.isEmpty())
        return out;
    // The length parameter is an int, so a larger size is clamped rather than wrapped.
    htmlDocPtr doc = htmlReadMemory(html.constData(), int(qMin<qint64>(html.size(), INT_MAX)), nullptr, nullptr,
                                    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        HTML_PARSE_NOBLANKS);
    if (!doc)
        return out;
    collectLinks(xmlDocGetRootElement(doc), out);
    xmlFreeDoc(doc);
    return out;
}

bool IsPictureName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is no suffix, so ".png" is refused; neither is a dot in a folder part, as in
    // "a.b/c".
    if (dot <= 0 || name.lastIndexOf(QLatin1Char('/')) > dot)
        return false;
    const QString suffix = name.mid(dot + 1).toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("bmp") ||
           suffix == QLatin1String("gif");
}

bool PlainSegment(const QString &segment)
{
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return false;
    for (const QChar c : segment)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// The result starts as Skip with an empty reason, which step() passes over silently. Early returns
// leave it so for links that are neither folder nor picture; from the address check on, a refusal
// carries a reason and is reported.
TListingLink ClassifyLink(const QString &href, const QUrl &page, const QUrl &mainUrl, const QString &savePath)
{
    TListingLink l;
    QString raw = href.trimmed();
    // a fragment never reaches the server
    if (const qsizetype hash = raw.indexOf(QLatin1Char('#')); hash >= 0)
        raw.truncate(hash);
    // "?": a listing's sorting links
    if (raw.isEmpty() || raw.contains(QLatin1Char('?')))
        return l;
    // Decoded before the tests so that "%2e%2e%2f" is seen as "../". The address itself is
    // resolved from `raw`, whose escapes must stay as written.
    const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
    if (decoded.contains(QLatin1String("../")))
        return l;
    const qsizetype slash = decoded.indexOf(QLatin1Char('/'));
    // A folder link has its first slash at its very end: "sub/" qualifies, "a/b/" and "/pics/sub/"
    // do not. A picture link may carry a path, as its name is taken from behind the last slash.
    const bool folder = slash >= 0 && slash == decoded.size() - 1;
    const bool picture = !folder && IsPictureName(decoded.mid(decoded.lastIndexOf(QLatin1Char('/')) + 1));
    if (!folder && !picture)
        return l;

    const QUrl url = page.resolved(QUrl(raw, QUrl::TolerantMode)).adjusted(QUrl::RemoveFragment);
    l.url = url;
    const QString base = folderPath(mainUrl);
    const QString path = url.path(QUrl::FullyDecoded);
    if (!url.isValid() || !sameSite(url, mainUrl) || !path.startsWith(base)) {
        l.reason = QStringLiteral("a könyvtáron kívül esik");
        return l;
    }
    // With base "/pics/", the path "/pics/sub/a.png" leaves "sub/a.png", which lands at savePath +
    // "sub/a.png".
    QString rel = path.mid(base.size());
    if (folder && rel.endsWith(QLatin1Char('/')))
        rel.chop(1);
    // A link such as "./" resolves to the library folder itself and leaves nothing. Splitting that
    // would give one empty segment and a refusal, so it gets an empty list and `local` becomes
    // savePath.
    const QStringList segments = rel.isEmpty() && folder ? QStringList() : rel.split(QLatin1Char('/'));
    for (const QString &s : segments)
        if (!PlainSegment(s)) {
            l.reason = QStringLiteral("érvénytelen név");
            return l;
        }
    // the name that lands must itself be a picture's, however the link was spelt
    if (!folder && !IsPictureName(segments.last())) {
        l.reason = QStringLiteral("érvénytelen név");
        return l;
    }
    l.local = savePath + segments.join(QLatin1Char('/'));
    if (folder) {
        if (!segments.isEmpty())
            l.local += QLatin1Char('/');
        l.kind = TListingLink::Folder;
    } else {
        l.kind = TListingLink::Picture;
    }
    return l;
}

bool MakeLocalFolder(const QString &folder, const QString &savePath, QString *why)
{
    // canonicalPath() is empty when the folder does not exist, so savePath must have been created
    // before this call.
    const QString root = QDir(savePath).canonicalPath();
    auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (root.isEmpty() || !folder.startsWith(savePath))
        return refuse(QStringLiteral("a mentés útvonalán kívül esik"));
    QString path = QDir(savePath).absolutePath();
    for (const QString &s : folder.mid(savePath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!PlainSegment(s))
            return refuse(QStringLiteral("érvénytelen név"));
        path += QLatin1Char('/') + s;
        const QFileInfo fi(path);
        // exists() follows links and is false for one whose target is missing. isSymLink() catches
        // that case, so no folder is created in its place.
        if (!fi.exists()) {
            if (fi.isSymLink() || !QDir().mkdir(path))
                return refuse(QStringLiteral("a könyvtár nem hozható létre"));
        }
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // Checked for existing and new levels alike, before the next one is created beneath. The
        // slash added to both sides keeps "/save2" from passing as part of "/save".
        if (!QFileInfo(path).isDir() || !(canonical + QLatin1Char('/')).startsWith(root + QLatin1Char('/')))
            return refuse(QStringLiteral("a mentés útvonalán kívül esik"));
    }
    return true;
}

TImageDownload::TImageDownload(THost host, QObject *parent) : QObject(parent), host_(std::move(host)) {}

TImageDownload::~TImageDownload() { Abort(); }

QUrl TImageDownload::LibraryUrl()
{
    const QUrl url(IniFile().ReadString(QStringLiteral("Download"), QStringLiteral("ImageLibraryUrl")).trimmed());
    return DownloadableUrl(url) ? url : QUrl();
}

QString TImageDownload::Caption()
{
    const QString host = LibraryUrl().host();
    return host.isEmpty() ? QStringLiteral("Kép letöltés") : QStringLiteral("Kép letöltés (") + host + QLatin1Char(')');
}

void TImageDownload::progress(const QString &line)
{
    if (host_.Progress)
        host_.Progress(line);
}

void TImageDownload::Abort()
{
    // Dropped before the manager, so an answer delivered while its replies are destroyed would
    // find the run expired. No `finished` is emitted for an aborted run.
    run_.reset();
    delete nam_;   // takes its replies along
    nam_ = nullptr;
    levels_.clear();
    running_ = false;
}

void TImageDownload::ParseHTMLDirectory(const QUrl &mainUrl, const QString &savePath)
{
    if (running_)
        return;
    QString save = QDir::fromNativeSeparators(savePath);
    if (!save.endsWith(QLatin1Char('/')))
        save += QLatin1Char('/');
    // The result of mkpath is not used: the isDir() test that follows decides, and accepts a
    // folder that was already there.
    QDir().mkpath(save);
    if (!QFileInfo(save).isDir()) {
        ErrorInfo(QStringLiteral("A mentés útvonal nem hozható létre."));
        emit finished(false);
        return;
    }
    if (!DownloadableUrl(mainUrl)) {
        ErrorInfo(QStringLiteral("Az url nincs megadva."));
        emit finished(false);
        return;
    }
    mainUrl_ = mainUrl;
    savePath_ = save;
    // The start folder counts as listed, so a link back to it is not followed.
    visited_ = {folderKey(mainUrl)};
    levels_.clear();
    Downloaded = 0;
    ok_ = true;
    running_ = true;
    // The number has no meaning; what counts is how long the object lives. Replacing or resetting
    // it expires the weak pointers held by earlier answers.
    run_ = std::make_shared<int>(0);
    if (!nam_)
        nam_ = new QNetworkAccessManager(this);
    list(mainUrl, 0);
}

void TImageDownload::list(const QUrl &url, int depth)
{
    TDownloadLimits limits;
    limits.MaxBytes = ListingLimit;
    limits.ContentType = QStringLiteral("text/html");
    const std::weak_ptr<int> run = run_;
    Download(*nam_, url, limits, this, [this, run, url, depth](const TDownloadResult &r) {
        // Must come before members are touched, as they may already belong to a newer run.
        if (run.expired())
            return;
        // A listing that fails costs its own folder but not the run: ok_ remembers it for the
        // final `finished`, while a failed picture ends the run through fail().
        if (!r.Ok) {
            const QString text = QStringLiteral("Main error. A fájlt nem sikerült letölteni. ") + url.toString() +
                                 QStringLiteral("\r\r") + r.Error;
            ErrorInfo(text);
            progress(text);
            ok_ = false;
            step();   // the rest of the parent level goes on
            return;
        }
        TLevel level;
        level.url = r.FinalUrl;
        level.depth = depth;
        for (const QString &href : ListingLinks(r.Data))
            level.links.push_back(ClassifyLink(href, r.FinalUrl, mainUrl_, savePath_));
        // The new level goes on top, so a subfolder is finished before its parent's remaining
        // links are taken up.
        levels_.push_back(std::move(level));
        step();
    });
}

// Links that need no download are handled within the loop. Once a download is started the method
// returns, and the answer resumes it from the state kept in levels_.
void TImageDownload::step()
{
    while (!levels_.empty()) {
        TLevel &level = levels_.back();
        if (level.next >= level.links.size()) {
            levels_.pop_back();
            continue;
        }
        // Copied, with the index already moved on, because the answer may push a level and so
        // invalidate references into levels_.
        const TListingLink link = level.links[level.next++];
        const int depth = level.depth;
        const QString shown = link.url.toDisplayString();
        auto skipped = [&](const QString &reason) {
            progress(QStringLiteral("Kihagyva: ") + shown + QStringLiteral(" (") + reason + QLatin1Char(')'));
        };
        if (link.kind == TListingLink::Skip) {
            if (!link.reason.isEmpty())
                skipped(link.reason);
            continue;
        }
        QString why;
        if (link.kind == TListingLink::Folder) {
            if (visited_.contains(folderKey(link.url)))
                continue;
            // The start listing has depth 0, so a folder at depth 16 is still listed and one at 17
            // is skipped.
            if (depth + 1 > ListingMaxDepth) {
                skipped(QStringLiteral("túl mély könyvtár"));
                continue;
            }
            if (!MakeLocalFolder(link.local, savePath_, &why)) {
                skipped(why);
                continue;
            }
            // Marked after the depth and folder checks have passed, so a folder refused as too
            // deep can still be listed through a link from a higher level.
            visited_.insert(folderKey(link.url));
            progress(QStringLiteral("------------------------------"));
            progress(shown);
            list(link.url, depth + 1);
            return;
        }
        // The target folder is checked again for each picture, since the local tree may have
        // changed since its listing was fetched.
        if (!MakeLocalFolder(QFileInfo(link.local).path() + QLatin1Char('/'), savePath_, &why)) {
            skipped(why);
            continue;
        }
        progress(shown + QStringLiteral(" -> ") + link.local);
        // An existing file is neither fetched again nor counted in Downloaded. The link test also
        // covers a symbolic link without a target, which exists() does not report.
        if (QFileInfo::exists(link.local) || QFileInfo(link.local).isSymLink())
            continue;   // present from an earlier run
        TDownloadLimits limits;
        limits.MaxBytes = LibraryPictureLimit;
        const std::weak_ptr<int> run = run_;
        Download(*nam_, link.url, limits, this, [this, run, link, shown](const TDownloadResult &r) {
            if (run.expired())
                return;
            QString error = r.Error;
            if (r.Ok) {
                QString reason;
                // The bytes must decode before they are written. Without a PictureDecodes callback
                // the first picture fetched ends the run with an error.
                if (!host_.PictureDecodes || !host_.PictureDecodes(r.Data, &reason))
                    error = QStringLiteral("A kép nem olvasható: ") + reason;
                else if (!WriteFileAtomic(link.local, r.Data, &error) && error.isEmpty())
                    error = QStringLiteral("A fájl nem írható.");
            }
            if (!error.isEmpty()) {
                fail(QStringLiteral("Get error. A fájlt nem sikerült letölteni. ") + shown + QStringLiteral("\r\r") + error);
                return;
            }
            ++Downloaded;
            step();
        });
        return;
    }
    end(ok_);
}

void TImageDownload::fail(const QString &text)
{
    ErrorInfo(text);
    progress(text);
    end(false);
}

void TImageDownload::end(bool ok)
{
    // The state is cleared before the signal, so a slot on `finished` can start the next run at
    // once.
    levels_.clear();
    running_ = false;
    run_.reset();
    progress(QStringLiteral("Kész: ") + QString::number(Downloaded) + QStringLiteral(" kép letöltve."));
    emit finished(ok);
}

} // namespace tv
