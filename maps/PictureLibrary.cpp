/*
 * Finds and replaces picture copies in the Picture table of the design database. Reading goes from
 * DesignPictureLibrary, the function the picture cache calls, through FindLibraryPicture to
 * libraryRows, which matches name and folder. Writing goes through ReplaceLibraryPicture, which
 * uses the same matching, turns the file into a bitmap and then drops the file from the picture
 * cache. Reading turns database errors into "nothing", so that the cache can go on to the file,
 * while replacing lets them through to the caller.
 */
#include "maps/PictureLibrary.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QSqlQuery>
#include <QVariant>

namespace tv {

namespace {
// IDs of the rows holding name in dir; folders are stored as the project was
// made (Windows separators, drive letters), so they compare after normalising.
QVariantList libraryRows(TConnection *design, const QString &name, const QString &dir, bool firstOnly)
{
    // The comparison is made here and not in SQL because both folders have to be normalised first.
    // The blobs are left out of this query, as it walks the whole table. A query that fails gives
    // an empty list, the same as no match.
    QVariantList ids;
    QSqlQuery rows = design->Prepare(QStringLiteral("select ID, FileName, Directory from Picture"));
    if (!rows.exec())
        return ids;
    const QString wanted = NormalizeStoredFolder(dir);
    while (rows.next())
        if (rows.value(1).toString().compare(name, Qt::CaseInsensitive) == 0 &&
            NormalizeStoredFolder(rows.value(2).toString()).compare(wanted, Qt::CaseInsensitive) == 0) {
            ids << rows.value(0);
            if (firstOnly)
                break;
        }
    return ids;
}
} // namespace

std::optional<QByteArray> FindLibraryPicture(TConnection *design, const QString &name, const QString &dir)
{
    if (!design || !design->Connected() || name.isEmpty())
        return std::nullopt;
    try {
        const QVariantList ids = libraryRows(design, name, dir, true);
        if (ids.isEmpty())
            return std::nullopt;
        QSqlQuery blob = design->Prepare(QStringLiteral("select Picture from Picture where ID = ?"));
        blob.addBindValue(ids.first());
        // A row whose Picture is null counts as no stored copy.
        if (!blob.exec() || !blob.next() || blob.value(0).isNull())
            return std::nullopt;
        return blob.value(0).toByteArray();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {
// The picture drawn over white on a bitmap of its size, as BMP bytes.
QByteArray asBitmap(const QImage &picture, QString *reason)
{
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    // RGB32 has no transparency, so the transparent parts of the picture come out white.
    bitmap.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the bitmap before save
        // reads it.
        QPainter p(&bitmap);
        p.drawImage(0, 0, picture);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buf, "BMP")) {
        if (reason)
            *reason = QStringLiteral("cannot write the bitmap");
        return {};
    }
    return bytes;
}
} // namespace

QByteArray PictureFileAsBitmap(const QString &fileName, QString *reason)
{
    const QImage picture = ReadPictureFile(fileName, reason);
    return picture.isNull() ? QByteArray() : asBitmap(picture, reason);
}

QByteArray StoredPictureAsBitmap(const QByteArray &stored, QString *reason)
{
    const QImage picture = QImage::fromData(stored);
    if (picture.isNull()) {
        if (reason)
            *reason = QStringLiteral("unknown picture format");
        return {};
    }
    return asBitmap(picture, reason);
}

int ReplaceLibraryPicture(TConnection *design, const QString &fileName, TDataSet *table, QString *reason)
{
    int replaced = 0;
    const QFileInfo fi(NormalizeStoredPath(fileName));
    if (design && design->Connected() && !fi.fileName().isEmpty()) {
        const QVariantList ids = libraryRows(design, fi.fileName(), fi.path(), false);
        // The file is decoded only when there is a row to replace. An unreadable file gives an
        // empty array, which skips the updates and leaves the stored copies as they are.
        const QByteArray bitmap = ids.isEmpty() ? QByteArray() : PictureFileAsBitmap(fileName, reason);
        if (!bitmap.isEmpty()) {
            for (const QVariant &id : ids)
                replaced += design->Execute(QStringLiteral("update Picture set Picture = ? where ID = ?"),
                                            {bitmap, id});
            // The rows are reloaded after all updates, so the open dataset shows the new pictures.
            if (table && table->Active())
                for (const QVariant &id : ids)
                    table->RefreshRow(Variant::fromQVariant(id));
        }
    }
    // The cache entries go even when no row matched or no database is connected; the next request
    // then reads the picture anew.
    if (TPictureList *list = PictureList())
        list->Remove(fileName);
    return replaced;
}

TPictureList::Library DesignPictureLibrary()
{
    // Dm is looked up at each call and not captured, so the function may outlive a data module or
    // be made before there is one, as long as Dm is null in between.
    return [](const QString &name, const QString &dir) {
        return FindLibraryPicture(Dm ? Dm->Connection : nullptr, name, dir);
    };
}

} // namespace tv
