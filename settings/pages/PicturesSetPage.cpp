/*
 * Builds the picture page and the logic object behind it, which know each other only through
 * signals and callbacks. MakePictureLibrary creates the logic and fills its Host with functions
 * that reach the main window, the picture cache and the file dialog. The page's constructor then
 * takes that finished object, sends button clicks into it and shows the progress lines and button
 * caption it emits. The grid button handlers hold the bare logic pointer, so the object has to
 * stay alive for as long as those buttons can be clicked.
 */
#include "settings/pages/PicturesSetPage.h"
#include "app/core/MainForm.h"
#include "controls/NamedWidgets.h"
#include "maps/PictureLibrary.h"
#include "settings/pages/SettingsPages.h"
#include "settings/runtime/PictureLibraryPage.h"
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

QString PictureOpenFilter()
{
    // Each pair holds the file extension offered to the user and the format name Qt is asked
    // about. They differ where one reader serves two spellings: "jpg" and "jpeg" both look up
    // "jpeg", so both patterns appear or neither does.
    static const char *const kinds[][2] = {{"svg", "svg"},  {"jpg", "jpeg"},  {"jpeg", "jpeg"},
                                           {"gif", "gif"},  {"tif", "tiff"},  {"tiff", "tiff"},
                                           {"png", "png"},  {"bmp", "bmp"},   {"ico", "ico"}};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const auto &k : kinds)
        if (readable.contains(QByteArray(k[1])))
            patterns << QStringLiteral("*.") + QLatin1String(k[0]);
    // With only the svg and png readers present the result is "Képek (*.svg *.png);;Minden fájl
    // (*)". The second entry lets the user pick a file of any kind, so the caller can't take the
    // extension for granted.
    return QStringLiteral("Képek (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;Minden fájl (*)");
}

TPicturesSetPage::TPicturesSetPage(TPictureLibraryPage *l, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PicturesSetPage"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The box starts without a parent; the splitter below adopts it in addWidget().
    TGridBox g = MakeGridBox(nullptr, "ImageView", QStringLiteral("Képek"));
    ImageView = g.Grid;
    ImageNewBtn = AddGridButton(g, "ImageNewBtn", QStringLiteral("Új kép"), [l] { l->ImageNewBtnClick(); });
    ImageModBtn = AddGridButton(g, "ImageModBtn", QStringLiteral("Módosít"), [l] { l->ImageModBtnClick(); });
    ImageDelBtn = AddGridButton(g, "ImageDelBtn", QStringLiteral("Töröl"), [l] { l->ImageDelBtnClick(); });
    g.Buttons->addSpacing(16);
    LoadAllImageBtn = AddGridButton(g, "LoadAllImageBtn", QStringLiteral("Összes kép betöltése"),
                                    [l] { l->LoadAllImageBtnClick(); });
    SaveAllImageBtn = AddGridButton(g, "SaveAllImageBtn", QStringLiteral("Összes kép mentése"),
                                    [l] { l->SaveAllImageBtnClick(); });
    ChangePathBtn = AddGridButton(g, "ChangePathBtn", QStringLiteral("Elérési út módosítása"),
                                  [l] { l->ChangePathBtnClick(); });
    g.Buttons->addStretch(1);

    auto *down = new QGroupBox(QStringLiteral("Kép könyvtár"));
    auto *downLay = new QVBoxLayout(down);
    auto *downBar = new QHBoxLayout;
    KepDownBtn = NamedButton(down, "KepDownBtn", QStringLiteral("Kép letöltés"));
    downBar->addWidget(KepDownBtn);
    downBar->addStretch(1);
    downLay->addLayout(downBar);
    KepMemo = new QPlainTextEdit(down);
    KepMemo->setObjectName(QStringLiteral("KepMemo"));
    KepMemo->setReadOnly(true);
    downLay->addWidget(KepMemo, 1);
    // The logic object is the context here, so this connection ends with it, whereas the grid
    // buttons use the button itself as context.
    connect(KepDownBtn, &QPushButton::clicked, l, [l] { l->KepDownBtnClick(); });
    connect(l, &TPictureLibraryPage::progressLine, KepMemo, &QPlainTextEdit::appendPlainText);
    connect(l, &TPictureLibraryPage::downloadCaptionChanged, KepDownBtn, &QPushButton::setText);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(g.Box);
    split->addWidget(down);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);
}

TPictureLibraryPage *MakePictureLibrary(TMainForm *core, QWidget *dialogParent, QObject *owner)
{
    auto *l = new TPictureLibraryPage(owner);
    l->Host.Admin100 = [core] { return core->Admin100; };
    l->Host.EnterDesign = [core] { core->PostEnterDesign(); };
    l->Host.ChangePath = [core] { core->ChangePathBtnClick(); };
    l->Host.Bitmap = [](const QString &file, QString *reason) { return PictureFileAsBitmap(file, reason); };
    l->Host.StoredBitmap = [](const QByteArray &stored, QString *reason) {
        return StoredPictureAsBitmap(stored, reason);
    };
    // PictureList() can return null, and then there is no cached picture to drop.
    l->Host.Forget = [](const QString &file) {
        if (TPictureList *list = PictureList())
            list->Remove(file);
    };
    l->Host.ChooseFile = [dialogParent](const QString &startDir, std::function<void(const QString &)> chosen) {
        auto *d = new QFileDialog(dialogParent, QStringLiteral("Kép megnyitása"), startDir,
                                  PictureOpenFilter());
        d->setObjectName(QStringLiteral("ImageOpenDialog"));
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setFileMode(QFileDialog::ExistingFile);
        d->setOption(QFileDialog::DontUseNativeDialog);
        // The callback moves into the connection and lives as long as the dialog, which deletes
        // itself on closing. Cancelling emits no fileSelected, so chosen is then not called at
        // all.
        QObject::connect(d, &QFileDialog::fileSelected, d, [chosen = std::move(chosen)](const QString &f) {
            if (!f.isEmpty())
                chosen(f);
        });
        d->open();
    };
    return l;
}

} // namespace tv
