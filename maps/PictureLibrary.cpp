#include "maps/PictureLibrary.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include <QSqlQuery>
#include <QVariant>

namespace tv {

namespace {
QString withSlash(QString dir)
{
    dir = NormalizeStoredPath(dir);
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
} // namespace

std::optional<QByteArray> FindLibraryPicture(TConnection *design, const QString &name, const QString &dir)
{
    if (!design || !design->Connected() || name.isEmpty())
        return std::nullopt;
    try {
        // Folders are stored as the project was made (Windows separators,
        // drive letters), so they compare after normalising.
        QSqlQuery rows = design->Prepare(QStringLiteral("select ID, FileName, Directory from Picture"));
        if (!rows.exec())
            return std::nullopt;
        const QString wanted = withSlash(dir);
        QVariant id;
        while (rows.next())
            if (rows.value(1).toString().compare(name, Qt::CaseInsensitive) == 0 &&
                withSlash(rows.value(2).toString()).compare(wanted, Qt::CaseInsensitive) == 0) {
                id = rows.value(0);
                break;
            }
        if (!id.isValid())
            return std::nullopt;
        QSqlQuery blob = design->Prepare(QStringLiteral("select Picture from Picture where ID = ?"));
        blob.addBindValue(id);
        if (!blob.exec() || !blob.next() || blob.value(0).isNull())
            return std::nullopt;
        return blob.value(0).toByteArray();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

TPictureList::Library DesignPictureLibrary()
{
    return [](const QString &name, const QString &dir) {
        return FindLibraryPicture(Dm ? Dm->Connection : nullptr, name, dir);
    };
}

} // namespace tv
