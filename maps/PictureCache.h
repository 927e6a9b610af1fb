#pragma once
// The process-wide picture cache of the map pages: every picture is read once
// and shared. Pictures come from the cache, then the project's picture
// library, then the file (an exact name, else a case-insensitive match in its
// folder, else the same name with another picture extension). At most
// 256 MiB of decoded pixels are kept, the least recently used dropped first.

#include <QHash>
#include <QSet>
#include <QImage>
#include <QString>
#include <functional>
#include <list>
#include <optional>

namespace tv {

class TBlinkImage;

class TPictureList {
public:
    static constexpr qint64 MaxBytes = 256ll << 20;
    static constexpr qint64 MaxPictureBytes = 128ll << 20;
    static constexpr int MaxSide = 16384;

    // The picture library: the stored bytes of a file name in a folder
    // (folder with its trailing separator), or nothing.
    using Library = std::function<std::optional<QByteArray>(const QString &name, const QString &dir)>;
    Library PictureLibrary;

    std::optional<QImage> Find(const QString &fileName, QSize size = {});
    void Add(const QString &fileName, const QImage &img, QSize size = {});
    // Drops every entry of the file (the image dialog replaced its picture).
    void Remove(const QString &fileName);
    qint64 Bytes() const { return bytes_; }
    int Count() const { return int(entries_.size()); }
    // Files read from the library or the disk since creation.
    int Reads = 0;
    // Files already reported as unreadable this run.
    QSet<QString> Reported;

    static QString Key(const QString &fileName);

private:
    struct Entry {
        QString key;
        QImage img;
    };
    std::list<Entry> entries_;   // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    qint64 bytes_ = 0;
};

// The process's cache; made and freed by the window layer.
TPictureList *PictureList();
void SetPictureList(TPictureList *list);

// Decodes bytes with the format their contents name, then with each known
// format; pictures over the limits above are refused unread. Empty image and
// the reason on failure.
QImage DecodePicture(const QByteArray &bytes, QString *reason = nullptr);

// Reads a picture file: the exact name, else a case-insensitive match in its
// folder; the same bytes are tried with each known format; pictures too big
// are refused unread. Empty image and the reason on failure.
QImage ReadPictureFile(const QString &fileName, QString *reason = nullptr);

// Fills picture from the cache, the library or the file; false (picture
// untouched) when nothing could be read.
bool LoadPictureCached(QImage &picture, const QString &fileName, QString *reason = nullptr);
// LoadPictureCached for the map's own pictures (tab images, glyphs): a
// failure is reported on the error line once per file per run.
bool LoadMapPicture(QImage &picture, const QString &fileName);
// Loads frame index of the image; never fails: an unreadable picture gives
// the error picture naming the file (errWidth/errHeight below 1: defaults).
void LoadBlinkImagePicture(TBlinkImage *image, const QString &fileName, int errWidth, int errHeight, int index,
                           quint32 transparentColor);
// The error picture: white, the file name at (2, 2) and the reason at (2, 22).
QImage ErrorPicture(const QString &fileName, const QString &reason, int errWidth, int errHeight);

} // namespace tv
