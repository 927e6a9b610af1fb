// The resolution list, the picture download progress and the recipe chooser.
#include "app/core/windows/FelbontasForm.h"
#include "app/core/windows/SelReceptForm.h"
#include "app/ui/DataSetGrid.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/dataset/DataSetModel.h"
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

// The view borrows the core and does not free it, so the core must live as long as the buttons can
// be clicked; ShowFelbontasForm arranges that.
TFelbontasFormView::TFelbontasFormView(TFelbontasForm *core, QWidget *parent) : QDialog(parent), core_(core)
{
    setObjectName(QStringLiteral("FelbontasForm"));
    setWindowTitle(TFelbontasForm::Caption());
    Grid = DataSetGrid(this, "Grid");
    // Cells are not edited in place; the buttons below hand changes to the core.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    static const char *const fields[] = {"Felbontas", "Width", "Height"};
    // The last argument is the length of the fields array and must change with it.
    ShowOnlyFields(Grid, ShowDataSet(Grid, core_->Felbontas), fields, 3);
    NewBtn = NamedButton(this, "BitBtn1", QStringLiteral("Új"));
    ModBtn = NamedButton(this, "BitBtn2", QStringLiteral("Módosít"));
    DelBtn = NamedButton(this, "BitBtn3", QStringLiteral("Töröl"));
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    connect(NewBtn, &QPushButton::clicked, this, [this] { core_->BitBtn1Click(); });
    connect(ModBtn, &QPushButton::clicked, this, [this] { core_->BitBtn2Click(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { core_->BitBtn3Click(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Grid, 1);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {NewBtn, ModBtn, DelBtn})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(OkBtn);
    lay->addLayout(row);
    resize(420, 320);
}

void ShowFelbontasForm(TDataSet *felbontas, QWidget *parent, std::function<void(int id)> chosen)
{
    // A null dataset ends the call silently: no window opens and chosen is not called.
    if (!felbontas)
        return;
    if (!felbontas->Active())
        felbontas->Open();
    auto *form = new TFelbontasForm(felbontas);
    auto *view = new TFelbontasFormView(form, parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else here frees form, so its life is tied to the view: closing deletes the view, and
    // its destroyed signal deletes form. The finished handler below runs earlier, while form is
    // still valid.
    QObject::connect(view, &QObject::destroyed, [form] { delete form; });
    QObject::connect(view, &QDialog::finished, view, [form, chosen = std::move(chosen)](int r) {
        // An ID of 0 counts as no row selected, so OK then closes the list without calling chosen.
        if (r == QDialog::Accepted && form->SelectedID() != 0 && chosen)
            chosen(form->SelectedID());
    });
    // open() returns at once, so the result reaches the caller only through the finished handler.
    view->open();
}

TDownloadKepekForm::TDownloadKepekForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DownloadKepekForm"));
    setWindowTitle(QStringLiteral("Képek letöltése..."));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    (new QVBoxLayout(this))->addWidget(ListBox1);
    resize(420, 300);
}

void TDownloadKepekForm::ItemsAdd(const QString &Text)
{
    ListBox1->addItem(Text);
    // Making the new row current scrolls the list to it. With 4 lines present, the fifth raises
    // the count to 5 and row 4 becomes current.
    ListBox1->setCurrentRow(ListBox1->count() - 1);
    ListBox1->repaint();   // the download runs on this thread
}

// Recipes are listed without in-place editing, while the second grid runs on its own model over
// the core and sends the message of a failed edit to the error line. The core is borrowed, as in
// TFelbontasFormView.
TSelReceptFormView::TSelReceptFormView(TSelReceptForm *core, QWidget *parent) : QDialog(parent), core_(core)
{
    setObjectName(QStringLiteral("SelReceptForm"));
    setWindowTitle(TSelReceptForm::Caption());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *split = new QSplitter(this);
    SaveReceptView = DataSetGrid(split, "SaveReceptView");
    SaveReceptView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    static const char *const fields[] = {"Nev", "Idopont", "Megjegyzes"};
    ShowOnlyFields(SaveReceptView, ShowDataSet(SaveReceptView, core_->SaveRecept), fields, 3);
    // A double click on a row has the same effect as OK; an invalid index is ignored.
    connect(SaveReceptView, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            accept();   // cxGridDBTableView3CellDblClick
    });
    SaveReceptVarView = DataSetGrid(split, "SaveReceptVarView");
    auto *values = new TSaveReceptVarModel(core_, SaveReceptVarView);
    SaveReceptVarView->setModel(values);
    connect(values, &TSaveReceptVarModel::editFailed, this, [](const QString &m) { ErrorInfo(m); });
    // These two calls fix the order, recipes first and values second, since addWidget puts its
    // widget last even when the splitter holds it already.
    split->addWidget(SaveReceptView);
    split->addWidget(SaveReceptVarView);

    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OKÉ"));
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral("Mégse"));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(split, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    lay->addLayout(row);
    resize(760, 420);
}

void ShowSelReceptForm(QWidget *parent, std::function<void(bool ok)> done)
{
    // The callback is answered even when no window can open, so a caller that continues its work
    // in done is not left hanging.
    if (!Dm || !Dm->SaveReceptT || !Dm->SaveReceptVarT) {
        if (done)
            done(false);
        return;
    }
    auto *form = new TSelReceptForm(Dm->SaveReceptT, Dm->SaveReceptVarT, Dm->ValuesSetsT);
    auto *view = new TSelReceptFormView(form, parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // Same ownership as in ShowFelbontasForm: the view deletes itself on close and takes form with
    // it.
    QObject::connect(view, &QObject::destroyed, [form] { delete form; });
    // finished is sent for every result, so Cancel and closing the window report false.
    QObject::connect(view, &QDialog::finished, view, [done = std::move(done)](int r) {
        if (done)
            done(r == QDialog::Accepted);
    });
    view->open();
}

} // namespace tv
