#pragma once
// "Képek": the project's picture library (Picture rows through Dm->ImageT).
// New, modify, delete, load every picture the map controls name, save every
// stored picture back to its folder, relocate the picture folders. The
// commands are administrators' work: a refused one changes nothing and leaves
// one error line. Every stored change leaves one user event line and drops the
// file from the map pages' picture cache. The download belongs to the main
// window: the page only asks for it and shows its progress lines.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

class TDataSet;

struct TPictureHost {
    std::function<bool()> Admin100;
    std::function<void()> EnterDesign;   // WM_ENTERDESIGN first
    // The picture open dialog, shown without waiting;
    // `chosen` runs once with the file on OK, never on Cancel.
    std::function<void(const QString &startDir, std::function<void(const QString &file)> chosen)> ChooseFile;
    // A picture file as the library stores it (a Windows bitmap); empty and
    // the reason when it cannot be read.
    std::function<QByteArray(const QString &file, QString *reason)> Bitmap;
    // A stored blob (any readable format) as a Windows bitmap; empty when unreadable.
    std::function<QByteArray(const QByteArray &stored, QString *reason)> StoredBitmap;
    // Drops the file's decoded copies from the picture cache.
    std::function<void(const QString &file)> Forget;
    // "Elérési út váltás" over the map controls' picture folders.
    std::function<void()> ChangePath;
};

class TPictureLibraryPage : public QObject {
    Q_OBJECT
public:
    explicit TPictureLibraryPage(QObject *parent = nullptr);
    TPictureHost Host;
    // The download button's click; the main window fills it.
    std::function<void()> DownloadRequested;

    // Stores the picture file into the current ImageT row, which must be in
    // edit or insert state; withNames also sets FileName and Directory from
    // the path. False (row untouched, reason set) when the file is unreadable.
    bool LoadPictureToBlob(const QString &fileName, bool withNames, QString *reason = nullptr);

    bool ImageNewBtnClick();
    bool ImageModBtnClick();
    bool ImageDelBtnClick();
    bool LoadAllImageBtnClick();
    bool SaveAllImageBtnClick();
    bool ChangePathBtnClick();
    void KepDownBtnClick();
    // The dialog's answers: a new row (or the row already holding that
    // folder and name), or the blob of the row `id`.
    bool StoreNew(const QString &file);
    bool StoreModified(int id, const QString &file);

    // A line of the download's progress.
    void AddProgressLine(const QString &line);
    // The download button's caption ("Kép letöltés (host)", the main window's).
    void SetDownloadCaption(const QString &caption);

    // The folder and name of the current row as stored ("" when none).
    QString CurrentPath() const;

signals:
    void progressLine(const QString &line);
    void downloadCaptionChanged(const QString &caption);

private:
    bool admin(bool enterDesign);
    void forget(const QString &storedPath);
    // The file into row id (0: a new row), posted; false with the reason and
    // the row as it was.
    bool storeRow(int id, const QString &file, bool withNames, QString *reason);
    // The ID of the row holding name in dir (normalised, without case); 0 when none.
    int rowOf(const QString &dir, const QString &name) const;
    TDataSet *table() const;
};

} // namespace tv
