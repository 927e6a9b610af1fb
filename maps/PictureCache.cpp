/*
 * Reads, decodes and caches the pictures of map pages. LoadPictureCached and LoadBlinkImagePicture
 * ask the process's TPictureList first, then readPicture, which tries the project's library and
 * after it the file; both sources end in DecodePicture. What was read goes into the list, which
 * orders its entries by last use and finds them through a hash of list iterators.
 * LoadBlinkImagePicture caches its error pictures there too, under keys of their own. The list may
 * be null; then nothing is remembered between requests.
 */
#include "maps/PictureCache.h"
#include "common/ErrorLine.h"
#include "common/ProgramDir.h"
#include "controls/BlinkImage.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSet>

namespace tv {

namespace {
TPictureList *g_list = nullptr;

// The size keeps error pictures apart from real ones. A real picture is stored with the default
// QSize(), -1 by -1, so its key ends in "|-1x-1"; an error picture asked at 200 by 50 ends in
// "|200x50".
QString entryKey(const QString &fileName, QSize size)
{
    return TPictureList::Key(fileName) + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height());
}

} // namespace

// The first try lets the reader detect the format from the contents; the named formats follow only
// while there is no image. The reason is written on failure only and is the last error text a
// reader gave, or the default one.
QImage DecodePicture(const QByteArray &bytes, QString *reason)
{
    QString why = QStringLiteral("unknown picture format");
    auto tryFormat = [&](const QByteArray &format) -> QImage {
        QBuffer buf;
        buf.setData(bytes);
        buf.open(QIODevice::ReadOnly);
        QImageReader r(&buf, format);
        r.setDecideFormatFromContent(format.isEmpty());
        const QSize s = r.size();
        // The size is checked before any pixel is decoded, counting four bytes a pixel: 8192 by
        // 4096 is exactly 128 MiB and passes, one more row is refused.
        if (s.isValid() && (s.width() > TPictureList::MaxSide || s.height() > TPictureList::MaxSide ||
                            qint64(s.width()) * s.height() * 4 > TPictureList::MaxPictureBytes)) {
            why = QStringLiteral("picture too large");
            return QImage();
        }
        QImage img = r.read();
        if (img.isNull() && !r.errorString().isEmpty() && why != QStringLiteral("picture too large"))
            why = r.errorString();
        return img;
    };
    QImage img = tryFormat(QByteArray());
    for (const char *f : {"png", "bmp", "jpg", "gif"}) {
        // A picture that is too large stays so under another format name, so the tries end here.
        if (!img.isNull() || why == QStringLiteral("picture too large"))
            break;
        img = tryFormat(f);
    }
    if (img.isNull() && reason)
        *reason = why;
    return img;
}

QString TPictureList::Key(const QString &fileName) { return NormalizeStoredPath(fileName).toLower(); }

std::optional<QImage> TPictureList::Find(const QString &fileName, QSize size)
{
    const auto it = index_.find(entryKey(fileName, size));
    if (it == index_.end())
        return std::nullopt;
    // Moves the node to the front as the most recently used. splice keeps list iterators valid, so
    // index_ needs no update.
    entries_.splice(entries_.begin(), entries_, it.value());
    return entries_.front().img;
}

void TPictureList::Add(const QString &fileName, const QImage &img, QSize size)
{
    const QString key = entryKey(fileName, size);
    // An older entry under this key goes first together with its bytes; otherwise bytes_ would
    // count both and the old node would stay in the list without an index entry.
    if (const auto it = index_.find(key); it != index_.end()) {
        bytes_ -= it.value()->img.sizeInBytes();
        entries_.erase(it.value());
        index_.erase(it);
    }
    entries_.push_front({key, img});
    index_.insert(key, entries_.begin());
    bytes_ += img.sizeInBytes();
    // Drops from the least recently used end. The entry just added stays even when it alone is
    // over the limit, so entries_.back() is never taken from an empty list.
    while (bytes_ > MaxBytes && entries_.size() > 1) {
        bytes_ -= entries_.back().img.sizeInBytes();
        index_.remove(entries_.back().key);
        entries_.pop_back();
    }
}

void TPictureList::Remove(const QString &fileName)
{
    // The closing bar makes the prefix match the whole path: "a.png|" finds the picture and its
    // error pictures of every size, but not "a.png2|-1x-1".
    const QString prefix = Key(fileName) + QLatin1Char('|');
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->key.startsWith(prefix)) {
            bytes_ -= it->img.sizeInBytes();
            // The key lives in the node, so the index entry has to go before the node is erased.
            index_.remove(it->key);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

TPictureList *PictureList() { return g_list; }
// The pointer is only borrowed: the former list is not freed here.
void SetPictureList(TPictureList *list) { g_list = list; }

QImage ReadPictureFile(const QString &fileName, QString *reason)
{
    const QString path = NormalizeStoredPath(fileName);
    QString found = FindFileNoCase(path);
    if (found.isEmpty()) {
        // A missing file may exist under another picture extension.
        for (const char *ext : {".png", ".bmp", ".jpg", ".jpeg", ".gif"}) {
            // For a missing "photo.jpg" this tries photo.png, then photo.bmp and so on; the first
            // one found wins.
            found = FindFileNoCase(ChangeFileExt(path, QString::fromLatin1(ext)));
            if (!found.isEmpty())
                break;
        }
    }
    if (found.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("file not found");
        return QImage();
    }
    QFile f(found);
    if (!f.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = f.errorString();
        return QImage();
    }
    return DecodePicture(f.readAll(), reason);
}

namespace {
// The library row first, then the file; nothing written anywhere.
QImage readPicture(const QString &fileName, QString *reason)
{
    TPictureList *list = PictureList();
    const QString path = NormalizeStoredPath(fileName);
    if (list && list->PictureLibrary) {
        const QFileInfo fi(path);
        QString dir = fi.path();
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        if (const auto bytes = list->PictureLibrary(fi.fileName(), dir)) {
            // Library bytes that do not decode are passed over without a reason, so a failure
            // reports what was wrong with the file.
            const QImage img = DecodePicture(*bytes, nullptr);
            if (!img.isNull()) {
                ++list->Reads;
                return img;
            }
        }
    }
    // Counts the attempt, so a file that is not found raises Reads as well.
    if (list)
        ++list->Reads;
    return ReadPictureFile(fileName, reason);
}
} // namespace

namespace {
void reportOnce(const QString &fileName, const QString &reason)
{
    TPictureList *list = PictureList();
    const QString key = TPictureList::Key(fileName);
    // Without a list there is nowhere to remember the file, and every failure is reported.
    if (list && list->Reported.contains(key))
        return;
    if (list)
        list->Reported.insert(key);
    ErrorInfo(QStringLiteral("Hiba a kép beolvasásakor. ") + fileName + QStringLiteral("  ") + reason);
}
} // namespace

bool LoadPictureCached(QImage &picture, const QString &fileName, QString *reason)
{
    TPictureList *list = PictureList();
    // This looks only under the default size, so an error picture cached by LoadBlinkImagePicture
    // is never taken for a real one.
    if (list)
        if (const auto hit = list->Find(fileName)) {
            picture = *hit;
            return true;
        }
    QString why;
    const QImage img = readPicture(fileName, &why);
    if (img.isNull()) {
        if (reason)
            *reason = why;
        return false;
    }
    picture = img;
    if (list)
        list->Add(fileName, img);
    return true;
}

bool LoadMapPicture(QImage &picture, const QString &fileName)
{
    QString reason;
    if (LoadPictureCached(picture, fileName, &reason))
        return true;
    reportOnce(fileName, reason);
    return false;
}

QImage ErrorPicture(const QString &fileName, const QString &reason, int errWidth, int errHeight)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    const QFontMetrics fm(f);
    // The default width is the file name's width plus a margin of 2 pixels on each side.
    const int w = errWidth < 1 ? fm.horizontalAdvance(fileName) + 4 : errWidth;
    const int h = errHeight < 1 ? 100 : errHeight;
    QImage img(std::max(w, 1), h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(f);
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to put the top of the text at 2.
    p.drawText(2, 2 + fm.ascent(), fileName);
    p.drawText(2, 22 + fm.ascent(), reason);
    return img;
}

void LoadBlinkImagePicture(TBlinkImage *image, const QString &fileName, int errWidth, int errHeight, int index,
                           quint32 transparentColor)
{
    if (!image)
        return;
    TPictureList *list = PictureList();
    // Raising negative sizes to 0 keeps the error key apart from the default -1 by -1: without a
    // wanted size it ends in "|0x0".
    const QSize errSize(std::max(errWidth, 0), std::max(errHeight, 0));
    if (list) {
        // The real picture is preferred, as another caller may have read it since the error
        // picture was made. While only the error picture is cached, the file is not tried again
        // here.
        auto hit = list->Find(fileName);
        if (!hit)
            hit = list->Find(fileName, errSize);
        if (hit) {
            image->LoadFromBitmap(*hit, index, TColor(transparentColor));
            return;
        }
    }
    QString reason;
    QImage img = readPicture(fileName, &reason);
    const bool failed = img.isNull();
    if (failed) {
        // Reported once per file per run; later requests get the cached error picture.
        reportOnce(fileName, reason);
        img = ErrorPicture(fileName, reason, errWidth, errHeight);
    }
    image->LoadFromBitmap(img, index, TColor(transparentColor));
    // Pictures are shared by every size asked; an error picture only by its own size.
    if (list)
        list->Add(fileName, img, failed ? errSize : QSize());
}

} // namespace tv
