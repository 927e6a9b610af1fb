/*
 * Edits a control's picture list on a working copy, rows_, which Showing() parses from the bound
 * row. The buttons, the grid's cells and the colour pick change rows_ and then call fillGrid(),
 * which redraws the grid and ends in showPicture(). The image shown there stays in shown_, from
 * which eventFilter() samples a colour. Only OkWork() writes the list back and replaces stored
 * pictures, so until then the edits to the list live in this object alone.
 */
#include "designer/ImageFormView.h"

#include "common/ProgramDir.h"
#include "database/Dm.h"
#include "designer/PropertyDialogs.h"
#include "designer/runtime/DialogFields.h"
#include "maps/PictureCache.h"
#include "maps/PictureLibrary.h"
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tv {

namespace {
const TFieldSpec &spec(const char *editor) { return FindFieldSpec(TImageForm::Fields(), QString::fromLatin1(editor)); }
} // namespace

TImageFormView::TImageFormView(const TPropertyDialogContext &ctx)
    : TPropertyFrame(ctx, TImageForm::ClassName, TImageForm::Caption)
{
    auto *top = new QHBoxLayout;
    // --- the picture list and its preview -------------------------------------------
    auto *files = new QGroupBox(QStringLiteral("Kép fájl"), this);
    auto *fl = new QVBoxLayout(files);
    auto *buttons = new QHBoxLayout;
    // Creates a button, stores it in the given member and connects its slot; the order of the
    // calls below is the order on screen.
    const auto button = [&](QPushButton *&b, const char *name, const QString &text, void (TImageFormView::*slot)()) {
        b = new QPushButton(text, files);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    button(AddBtn, "AddBtn", QStringLiteral("Hozzáad"), &TImageFormView::AddBtnClick);
    button(DeleteBtn, "DeleteBtn", QStringLiteral("Töröl"), &TImageFormView::DeleteBtnClick);
    button(PickBtn, "PickBtn", QStringLiteral("Átlátszó szín klikk"), &TImageFormView::PickBtnClick);
    button(ClearBtn, "ClearBtn", QStringLiteral("Törlés"), &TImageFormView::ClearBtnClick);
    fl->addLayout(buttons);
    auto *gridAndPreview = new QHBoxLayout;
    Grid = new QTableWidget(0, 2, files);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Image"), QStringLiteral("TransparentColor")});
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    gridAndPreview->addWidget(Grid, 2);
    Preview = new QLabel(files);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Preview->setMinimumSize(160, 160);
    Preview->setWordWrap(true);
    // A plain label has no click signal, so the press that picks a colour is caught in
    // eventFilter().
    Preview->installEventFilter(this);
    gridAndPreview->addWidget(Preview, 1);
    fl->addLayout(gridAndPreview);
    top->addWidget(files, 2);
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { showPicture(); });
    connect(Grid, &QTableWidget::cellChanged, this, [this](int r, int c) {
        // fillGrid() sets items too, and that raises the same signal; without filling_ each redraw
        // would come back here as an edit and start another one.
        if (filling_ || r < 0 || r >= rows_.size())
            return;
        const QString text = Grid->item(r, c)->text();
        if (c == 0) {
            rows_[r].Image = text;
        } else if (text.trimmed().isEmpty()) {
            rows_[r].TransparentColor.reset();
        } else {
            // Text that is no number is reported and rows_ keeps its old value. The redraw below
            // then puts that value back in the cell: after 255, typing "abc" shows 255 again.
            bool ok = false;
            const qint64 v = text.trimmed().toLongLong(&ok);
            if (ok)
                rows_[r].TransparentColor = v;
            else
                reportBuiltin(QStringLiteral("Érvénytelen szám: ") + text);
        }
        fillGrid(r);
    });

    // --- the settings ------------------------------------------------------------------
    auto *settings = new QFormLayout;
    top->addLayout(settings, 1);
    // The cast is unchecked, so the field's specification must yield a line edit; the same holds
    // for ReverseEdit below.
    auto *picture = static_cast<QLineEdit *>(AddField(spec("PictureNoEdit"), settings));
    picture->setToolTip(QStringLiteral("Ha <0 akkor filmvetítés, \nha >=0 akkor a megadott számú képet jeleníti "
                                       "meg. \nAz első kép a 0, a második az 1, ..."));
    for (const char *n : {"MozaikBox", "AutoSizeBox", "VisibleEdit", "BlinkEdit", "RotatingEdit", "RotationEdit",
                          "FlowList"})
        AddField(spec(n), settings);
    auto *mirror = static_cast<QLineEdit *>(AddField(spec("ReverseEdit"), settings));
    mirror->setToolTip(QStringLiteral("Ha a kifejezés értéke 1, akkor vízszintesen tükröz\nha a kifejezés értéke 2, "
                                      "akkor függőlegesen tükröz.\nha 0, vagy nincs kitöltve, akkor nem tükröz."));
    AddField(spec("SpeedEdit"), settings);
    settings->addRow(JumpTargetEditor(this, TImageForm::JumpCodes()));
    settings->addRow(QStringLiteral("Súgó"), HintMemo(this));
    AddField(spec("AllPageBox"), settings);
    auto *pos = new QGroupBox(QStringLiteral("Pozíció és méret"), this);
    auto *pf = new QFormLayout(pos);
    for (const char *n : {"XEdit", "YEdit", "WidthEdit", "HeightEdit"})
        AddField(spec(n), pf);
    settings->addRow(pos);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(OkCancel());
}

void TImageFormView::Showing()
{
    rows_ = TImageForm::ReadPictureList(Binder.Text(QStringLiteral("Caption")), Binder.Text(QStringLiteral("ColorValue")));
    // -1 selects no line when the list is empty.
    fillGrid(rows_.isEmpty() ? -1 : 0);
    for (QLineEdit *e : UjValueEdits())
        CheckEdit(e);
    // A new image control starts with the file dialog.
    if (rows_.isEmpty())
        AddBtnClick();
}

int TImageFormView::currentRow() const
{
    // The grid's current row is checked against rows_ because the two can differ for a moment
    // while the grid is rebuilt. -1 stands for no usable row, and callers test for it before
    // indexing.
    const int r = Grid->currentRow();
    return r >= 0 && r < rows_.size() ? r : -1;
}

// Rebuilds all lines from rows_ and makes the given one current. An index outside the list, such
// as -1, leaves the current cell to the grid.
void TImageFormView::fillGrid(int current)
{
    filling_ = true;
    Grid->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        Grid->setItem(r, 0, new QTableWidgetItem(rows_[r].Image));
        Grid->setItem(r, 1, new QTableWidgetItem(rows_[r].TransparentColor ? QString::number(*rows_[r].TransparentColor)
                                                                           : QString()));
    }
    filling_ = false;
    if (current >= 0 && current < rows_.size())
        Grid->setCurrentCell(current, 0);
    // Called directly because selecting the cell that is already current emits no signal, although
    // its picture may have changed.
    showPicture();
}

void TImageFormView::showPicture()
{
    const int r = currentRow();
    // Emptied first, so that after a failed load no colour can be sampled from the previous
    // picture.
    shown_ = QImage();
    Preview->clear();
    if (r < 0)
        return;
    const QString file = rows_[r].Image;
    // A file added again is read from the disk; the library's copy and the
    // cache stay as they are until OK.
    QString reason;
    QImage img;
    const bool fresh = readAgain_.contains(file, Qt::CaseInsensitive);
    // Files in readAgain_ are read straight from the disk, the others through the cache. If either
    // way fails, the preview shows the file name instead.
    if (fresh ? !(img = ReadPictureFile(file, &reason)).isNull() : LoadPictureCached(img, file, &reason)) {
        shown_ = img;
        Preview->setPixmap(QPixmap::fromImage(img));
    } else {
        Preview->setText(file);
    }
}

void TImageFormView::AddBtnClick()
{
    const int r = currentRow();
    const QString start = r >= 0 ? QFileInfo(NormalizeStoredPath(rows_[r].Image)).path() : QString();
    // The chosen file arrives in a callback, by which time this dialog may be gone; the guarded
    // pointer turns such a late answer into nothing.
    QPointer<TImageFormView> self(this);
    ChoosePicture(start, QString(), [self](const QString &file) {
        if (!self)
            return;
        QString reason;
        // A file that cannot be decoded is not added to the list. The message takes the preview's
        // place, and shown_ is emptied to match it.
        if (ReadPictureFile(file, &reason).isNull()) {
            self->shown_ = QImage();
            self->Preview->setText(QStringLiteral("Hiba a kép beolvasásakor. ") + file);
            return;
        }
        // Holds a file once, whatever its letter case, though the list itself may name it several
        // times.
        if (!self->readAgain_.contains(file, Qt::CaseInsensitive))
            self->readAgain_ << file;
        self->rows_ << TImageRow{file, std::nullopt};
        self->fillGrid(int(self->rows_.size()) - 1);
    });
}

void TImageFormView::DeleteBtnClick()
{
    const int r = currentRow();
    if (r < 0)
        return;
    rows_.removeAt(r);
    // The line that moved up becomes current, or the new last one: deleting row 2 of three gives
    // min(2, 1) = 1. Deleting the only row gives min(0, -1) = -1, no selection.
    fillGrid(std::min(r, int(rows_.size()) - 1));
}

void TImageFormView::PickBtnClick()
{
    // Arms a single pick; the next mouse press on Preview ends it.
    picking_ = true;
    setCursor(Qt::CrossCursor);
}

void TImageFormView::ClearBtnClick()
{
    const int r = currentRow();
    if (r < 0)
        return;
    rows_[r].TransparentColor.reset();
    fillGrid(r);
}

bool TImageFormView::eventFilter(QObject *o, QEvent *e)
{
    if (o == Preview && picking_ && e->type() == QEvent::MouseButtonPress) {
        // One press ends the picking even if it misses the image, so the cross cursor never stays
        // behind.
        picking_ = false;
        unsetCursor();
        // The colour of the previewed image under the mouse (the image is
        // drawn unscaled from the top-left corner).
        const QPoint p = static_cast<QMouseEvent *>(e)->position().toPoint() - Preview->contentsRect().topLeft();
        // p is relative to the label's contents: if these begin at (2, 2), a press at (12, 7)
        // reads pixel (10, 5). A press beside the image, or with no image or row, changes no
        // colour.
        const int r = currentRow();
        if (r >= 0 && !shown_.isNull() && shown_.rect().contains(p)) {
            const QColor c = shown_.pixelColor(p);
            rows_[r].TransparentColor = TImageForm::PixelColor(c.red(), c.green(), c.blue());
            fillGrid(r);
        }
        // The press is used up here and does not reach the label.
        return true;
    }
    return TPropertyFrame::eventFilter(o, e);
}

QList<QLineEdit *> TImageFormView::UjValueEdits()
{
    QList<QLineEdit *> l;
    for (const QString &n : TImageForm::UjValueEditors())
        l << LineEdit(n);
    return l;
}

bool TImageFormView::OkWork()
{
    Binder.Write(QStringLiteral("Caption"), Variant(TImageForm::PictureListText(rows_)));
    // The files added again replace their stored copies; a copy of a file
    // that is no longer listed stays.
    for (const QString &file : readAgain_) {
        // A file that was added and then deleted, or whose name was changed in the grid, must not
        // touch the library. Names are compared without regard to case, as in readAgain_.
        const bool listed = std::any_of(rows_.begin(), rows_.end(), [&](const TImageRow &r) {
            return r.Image.compare(file, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            continue;
        // Caught for each file, so one failure is reported and the remaining files are still
        // replaced. The method returns true even then, as Caption has already been written.
        try {
            ReplaceLibraryPicture(Dm ? Dm->Connection : nullptr, file, Dm ? Dm->ImageT : nullptr);
        } catch (const std::exception &e) {
            reportBuiltin(ExceptionText(e));
        }
    }
    return true;
}

void RegisterImageDialog()
{
    // Each opening builds a new frame for its own context and passes the caller's done on to
    // OpenPropertyFrame().
    RegisterPropertyDialog(TPropertyDialog::Image, [](const TPropertyDialogContext &c, auto done) {
        OpenPropertyFrame(new TImageFormView(c), std::move(done));
    });
}

} // namespace tv
