/*
 * Keeps the picture library's rows in step with picture files in both directions: files are read
 * into rows, and stored pictures are written back to their folders. New and modify only open the
 * file dialog; its answer arrives later in StoreNew or StoreModified. Those two and the bulk load
 * all write through storeRow, which finds or appends the row and fills it with LoadPictureToBlob.
 * Single-picture commands then read the path back from the current row, so the cursor must still
 * stand on the row just posted.
 */
#include "settings/runtime/PictureLibraryPage.h"
#include "common/ErrorLine.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "settings/runtime/SettingsCommands.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace tv {

namespace {
// A missing dataset or field reads as an empty string, so callers need no check of their own.
QString field(TDataSet *t, const char *name)
{
    const TField *f = t ? t->FindField(QLatin1String(name)) : nullptr;
    return f ? f->AsString() : QString();
}

void failed(const QString &file, const QString &reason)
{
    ErrorInfo(QStringLiteral("Hiba a kép beolvasásakor. ") + file + QStringLiteral("  ") + reason);
}

// Does nothing outside edit or insert state, so failure paths can call it without knowing how far
// the write got.
void cancel(TDataSet *t)
{
    if (t && t->IsEditing())
        t->Cancel();
}
} // namespace

TPictureLibraryPage::TPictureLibraryPage(QObject *parent) : QObject(parent) {}

TDataSet *TPictureLibraryPage::table() const
{
    TDataSet *t = Dm ? Dm->ImageT : nullptr;
    // The table is opened on first use. A failure is shown here and gives null, which the callers
    // treat as having nothing to work on.
    if (t && !t->Active()) {
        try {
            t->Open();
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
            return nullptr;
        }
    }
    return t;
}

bool TPictureLibraryPage::admin(bool enterDesign)
{
    return AdminCommandAllowed(Host.Admin100, Host.EnterDesign, enterDesign);
}

void TPictureLibraryPage::forget(const QString &storedPath)
{
    // Skipped when the host supplies no cache hook or the row has no path.
    if (Host.Forget && !storedPath.isEmpty())
        Host.Forget(storedPath);
}

QString TPictureLibraryPage::CurrentPath() const
{
    TDataSet *t = table();
    if (!t || t->IsEmpty())
        return QString();
    // No separator is added between the two, so the stored Directory has to end with its own.
    return field(t, "Directory") + field(t, "FileName");
}

int TPictureLibraryPage::rowOf(const QString &dir, const QString &name) const
{
    TDataSet *t = table();
    if (!t)
        return 0;
    // Rows are read by index instead of stepping through them, so the search leaves the cursor
    // where it is.
    const int id = t->FieldByName(QStringLiteral("ID"))->Index();
    const int fn = t->FieldByName(QStringLiteral("FileName"))->Index();
    const int dn = t->FieldByName(QStringLiteral("Directory"))->Index();
    // Both folders are normalised and compared without case, so two spellings of one folder match.
    // The first matching row wins, and the result 0 means "append" when passed on to storeRow.
    const QString wanted = NormalizeStoredFolder(dir);
    for (int r = 0; r < t->RecordCount(); ++r)
        if (t->FieldValue(r, fn).toString().compare(name, Qt::CaseInsensitive) == 0 &&
            NormalizeStoredFolder(t->FieldValue(r, dn).toString()).compare(wanted, Qt::CaseInsensitive) == 0)
            return int(t->FieldValue(r, id).toInt());
    return 0;
}

bool TPictureLibraryPage::LoadPictureToBlob(const QString &fileName, bool withNames, QString *reason)
{
    TDataSet *t = table();
    QString why;
    QByteArray bitmap;
    // The exact file (or its case-insensitive match) only: the cache's reader
    // would also take the same name under another extension.
    if (FindFileNoCase(NormalizeStoredPath(fileName)).isEmpty())
        why = QStringLiteral("file not found");
    else if (Host.Bitmap)
        bitmap = Host.Bitmap(fileName, &why);
    // Every refusal is decided before the first field is set, so a failed read leaves the row's
    // old picture and names in place. A reason from the file itself takes precedence over the
    // row's state.
    if (!t || !t->IsEditing() || bitmap.isEmpty()) {
        if (reason)
            *reason = why.isEmpty() ? QStringLiteral("no picture row in edit") : why;
        return false;
    }
    t->FieldByName(QStringLiteral("Picture"))->SetValue(Variant(bitmap));
    if (withNames) {
        t->FieldByName(QStringLiteral("FileName"))->SetAsString(ExtractFileName(fileName));
        t->FieldByName(QStringLiteral("Directory"))->SetAsString(ExtractFilePath(fileName));
    }
    return true;
}

bool TPictureLibraryPage::ImageNewBtnClick()
{
    TDataSet *t = table();
    // The hook is checked along with the rights, because without a file dialog there is nothing to
    // start.
    if (!t || !admin(true) || !Host.ChooseFile)
        return false;
    const QString start = t->IsEmpty() ? QString() : NormalizeStoredPath(field(t, "Directory"));
    Host.ChooseFile(start, [this](const QString &file) { StoreNew(file); });
    // True means only that the dialog was opened; whether a picture gets stored is decided later
    // in StoreNew.
    return true;
}

bool TPictureLibraryPage::storeRow(int id, const QString &file, bool withNames, QString *reason)
{
    // The caller must have checked that table() is not null and must pass a valid reason pointer,
    // which is written without a test.
    TDataSet *t = table();
    try {
        // The row may have been deleted while the file dialog was open. Locate also makes it the
        // current row, which the callers' CurrentPath() depends on.
        if (id && !t->Locate(QStringLiteral("ID"), Variant(id))) {
            *reason = QStringLiteral("the row is gone");
            return false;
        }
        id ? t->Edit() : t->Append();
        if (!LoadPictureToBlob(file, withNames, reason)) {
            // Leaves the edit or insert state, so an unreadable file does not leave an empty new
            // row or an open edit behind.
            cancel(t);
            return false;
        }
        t->Post();
        return true;
    } catch (const std::exception &e) {
        cancel(t);
        *reason = ExceptionText(e);
        return false;
    }
}

bool TPictureLibraryPage::StoreNew(const QString &file)
{
    if (!table() || file.isEmpty())
        return false;
    // A folder and name already stored takes the new picture in its row:
    // the map pages find one picture by them.
    const int existing = rowOf(ExtractFilePath(file), ExtractFileName(file));
    QString reason;
    // Names are written only for a new row. If "Kep.bmp" is stored and "KEP.BMP" is chosen from
    // the same folder, that row takes the new picture and keeps the spelling "Kep.bmp".
    if (!storeRow(existing, file, !existing, &reason)) {
        failed(file, reason);
        return false;
    }
    const QString stored = CurrentPath();
    forget(stored);
    LogUserEvent((existing ? QStringLiteral("Kép módosítás: ") : QStringLiteral("Új kép: ")) + stored);
    return true;
}

bool TPictureLibraryPage::ImageModBtnClick()
{
    TDataSet *t = table();
    if (!t || !admin(true) || t->IsEmpty() || !Host.ChooseFile)
        return false;
    // The ID is captured now because the dialog does not block, and the cursor may move before a
    // file is chosen.
    const int id = int(t->FieldByName(QStringLiteral("ID"))->AsInteger());
    const QString dir = NormalizeStoredPath(field(t, "Directory"));
    // A stored folder may not exist on this machine; the dialog then gets no starting folder.
    Host.ChooseFile(QDir(dir).exists() ? dir : QString(),
                    [this, id](const QString &file) { StoreModified(id, file); });
    return true;
}

bool TPictureLibraryPage::StoreModified(int id, const QString &file)
{
    QString reason;
    if (!table() || file.isEmpty())
        return false;
    // The row keeps its FileName and Directory even if the chosen file has another name, so map
    // controls that refer to the old path still find it. The log line below shows both paths.
    if (!storeRow(id, file, false, &reason)) {
        failed(file, reason);
        return false;
    }
    const QString stored = CurrentPath();
    forget(stored);
    LogUserEvent(QStringLiteral("Kép módosítás: ") + stored + QStringLiteral(" <- ") + file);
    return true;
}

bool TPictureLibraryPage::ImageDelBtnClick()
{
    TDataSet *t = table();
    if (!t || !admin(true) || t->IsEmpty())
        return false;
    // Read before the delete, since afterwards the current row is a different one or none.
    const QString stored = CurrentPath();
    if (!TorzsDeleteRecord(t))
        return false;
    forget(stored);
    LogUserEvent(QStringLiteral("Kép törlés: ") + stored);
    return true;
}

bool TPictureLibraryPage::LoadAllImageBtnClick()
{
    TDataSet *t = table();
    if (!t || !Dm->Connection || !admin(true))
        return false;
    QStringList paths;
    try {
        QSqlQuery q = Dm->Connection->Prepare(QStringLiteral(
            "select controltype, files, caption from controls where controltype='3' or controltype='6'"));
        if (!q.exec()) {
            ErrorInfo(q.lastError().text());
            return false;
        }
        while (q.next()) {
            // Type 3 lists its pictures in the files column, the other selected type in caption.
            // Both may hold several lines.
            const QString text = q.value(0).toString().trimmed() == QLatin1String("3") ? q.value(1).toString()
                                                                                       : q.value(2).toString();
            // "\r\n" comes first in the pattern, so a Windows line end counts as one break and not
            // two.
            for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
                // Keeps the part before the first semicolon: "a.bmp;5" gives "a.bmp". Without a
                // semicolon indexOf gives -1, and left(-1) returns the whole line.
                line = line.left(line.indexOf(QLatin1Char(';'))).trimmed();
                if (!line.isEmpty())
                    paths << line;
            }
        }
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
        return false;
    }
    QStringList missing;
    QString lastError;
    QSet<QString> seen;
    int stored = 0;
    // The grid does not follow the rows while they are written.
    t->DisableControls();
    for (const QString &path : std::as_const(paths)) {
        const QString name = ExtractFileName(path);
        const QString dir = ExtractFilePath(path);
        // Controls often share a picture, so each folder and name is handled once, whatever its
        // case.
        const QString key = (NormalizeStoredFolder(dir) + name).toLower();
        if (name.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        const int existing = rowOf(dir, name);
        // A picture whose file is gone is reported only if the library has no row for it; an
        // existing row keeps its stored picture.
        if (FindFileNoCase(NormalizeStoredPath(path)).isEmpty()) {
            if (!existing)
                missing << path;
            continue;
        }
        QString reason;
        if (!storeRow(existing, path, !existing, &reason)) {
            // One bad file does not stop the load. Each failure replaces the one before, so a
            // single error line appears at the end.
            lastError = path + QStringLiteral("  ") + reason;
            continue;
        }
        ++stored;
        forget(path);
    }
    // Switched back on before the messages, so the grid already shows the new rows while they are
    // read.
    t->EnableControls();
    if (stored)
        LogUserEvent(QStringLiteral("Összes kép betöltése: ") + QString::number(stored) + QStringLiteral(" kép"));
    if (!lastError.isEmpty())
        ErrorInfo(QStringLiteral("Hiba a kép beolvasásakor. ") + lastError);
    if (!missing.isEmpty())
        ShowMessage(QStringLiteral("A következő képek nem találhatók.\r\r") + missing.join(QLatin1Char('\r')));
    return true;
}

bool TPictureLibraryPage::SaveAllImageBtnClick()
{
    TDataSet *t = table();
    if (!t || !admin(true))
        return false;
    const int pic = t->FieldByName(QStringLiteral("Picture"))->Index();
    const int fn = t->FieldByName(QStringLiteral("FileName"))->Index();
    const int dn = t->FieldByName(QStringLiteral("Directory"))->Index();
    QString lastError;
    for (int r = 0; r < t->RecordCount(); ++r) {
        // Without a converter from the host every row counts as unreadable and no file is written.
        const QByteArray bitmap = Host.StoredBitmap ? Host.StoredBitmap(t->FieldValue(r, pic).toBytes(), nullptr)
                                                    : QByteArray();
        if (bitmap.isEmpty())
            continue;   // nothing readable stored
        const QString dir = NormalizeStoredFolder(t->FieldValue(r, dn).toString());
        const QString name = t->FieldValue(r, fn).toString();
        if (dir.isEmpty() || name.isEmpty())
            continue;
        QDir().mkpath(dir);
        // The folder's existence decides, not the result of mkpath. A row whose folder cannot be
        // created, for instance on a missing drive, is passed over.
        if (!QDir(dir).exists())
            continue;
        // The content written is a Windows bitmap whatever the original was, so "a.jpg" is saved
        // as "a.bmp".
        const QString target = ChangeFileExt(dir + name, QStringLiteral(".bmp"));
        // A failed write leaves the file as it was.
        QSaveFile out(target);
        // The target is replaced only by commit(), so a short write or a full disk ends here with
        // the old file intact.
        if (!out.open(QIODevice::WriteOnly) || out.write(bitmap) != bitmap.size() || !out.commit())
            lastError = target + QStringLiteral("  ") + out.errorString();
    }
    if (!lastError.isEmpty())
        ErrorInfo(QStringLiteral("A kép nem menthető: ") + lastError);
    return true;
}

bool TPictureLibraryPage::ChangePathBtnClick()
{
    // This command alone passes false, so it does not ask for design mode before the host takes
    // over.
    if (!admin(false))
        return false;
    if (Host.ChangePath)
        Host.ChangePath();
    return true;
}

void TPictureLibraryPage::KepDownBtnClick()
{
    if (DownloadRequested)
        DownloadRequested();
}

void TPictureLibraryPage::AddProgressLine(const QString &line) { emit progressLine(line); }

void TPictureLibraryPage::SetDownloadCaption(const QString &caption) { emit downloadCaptionChanged(caption); }

} // namespace tv
