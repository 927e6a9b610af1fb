/*
 * Builds the widgets of two report tabs and of one separate window from the same small helpers: a
 * named button, a read-only grid, and a row of buttons above a grid. The tabs keep no logic of
 * their own, since a click goes straight to a handler of the page object they were given. They
 * leave their grids without a model, while the window sets one over the rows of the form it owns.
 * That ownership fixes the order in which the window is torn down.
 */
#include "charts/ui/ReportPageViews.h"

#include "charts/reports/DataMonitorPage.h"
#include "charts/reports/StackViewer.h"
#include "database/dataset/DataSetModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {

// Appends to the end of the row, so the order of the calls is the order on screen.
QPushButton *Button(QWidget *parent, QLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

QTableView *Grid(QWidget *parent, const char *name, bool multi = false)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    // SelectedIds depends on this: selectedRows() reports a row only when all its columns are
    // selected.
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// A grid with its buttons in a row above it.
QHBoxLayout *Section(QVBoxLayout *page, QTableView *grid)
{
    auto *row = new QHBoxLayout;
    page->addLayout(row);
    // The stretch of 1 gives the grid the spare height; two sections on one page share it equally.
    page->addWidget(grid, 1);
    return row;
}

// The IDs of the grid's selected rows, in the grid's order.
QList<int> SelectedIds(QTableView *grid)
{
    QList<int> ids;
    auto *model = qobject_cast<TDataSetModel *>(grid->model());
    // The cast gives null for no model and for a model of another class, so either yields an empty
    // list.
    if (!model || !grid->selectionModel())
        return ids;
    TDataSet *ds = model->DataSet();
    const TField *id = ds->FindField(QStringLiteral("ID"));
    if (!id)
        return ids;
    QModelIndexList rows = grid->selectionModel()->selectedRows();
    // selectedRows() promises no row order: rows 5 and 2, picked in that order, are handled as 2,
    // 5.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    // The view's row number serves directly as the data set's row index, so a sorting proxy could
    // not be put between them.
    for (const QModelIndex &r : rows)
        ids << int(ds->FieldValue(r.row(), id->Index()).toInt());
    return ids;
}

} // namespace

// The click handlers keep a plain pointer to the page, so the page must outlive this view.
TDataMonitorTabView::TDataMonitorTabView(TDataMonitorPage &page, QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    MonitorView = Grid(this, "MonitorView");
    QHBoxLayout *top = Section(lay, MonitorView);
    NewMonitorBtn = Button(this, top, "NewMonitorBtn", QStringLiteral("Új Monitor csoport"));
    EditMonitorBtn = Button(this, top, "EditMonitorBtn", QStringLiteral("Javít"));
    BitBtn2 = Button(this, top, "BitBtn2", QStringLiteral("Töröl"));
    TestMonitorBtn = Button(this, top, "TestMonitorBtn", QStringLiteral("Teszt fájl"));
    top->addStretch(1);
    // Extended selection, because the delete button below acts on several rows at once.
    MonitorLineView = Grid(this, "MonitorLineView", true);
    QHBoxLayout *bottom = Section(lay, MonitorLineView);
    UjMonitorLineBtn = Button(this, bottom, "UjMonitorLineBtn", QStringLiteral("Változó hozzáadás"));
    DelMonitorLineBtn = Button(this, bottom, "DelMonitorLineBtn", QStringLiteral("Töröl"));
    bottom->addStretch(1);

    TDataMonitorPage *p = &page;
    connect(NewMonitorBtn, &QPushButton::clicked, this, [p] { p->NewMonitorBtnClick(); });
    connect(EditMonitorBtn, &QPushButton::clicked, this, [p] { p->EditMonitorBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [p] { p->DelMonitorBtnClick(); });
    connect(TestMonitorBtn, &QPushButton::clicked, this, [p] { p->TestMonitorBtnClick(); });
    connect(UjMonitorLineBtn, &QPushButton::clicked, this, [p] { p->UjMonitorLineBtnClick(); });
    // The IDs are collected at the click, not when connecting; with nothing selected the handler
    // still runs, with an empty list.
    connect(DelMonitorLineBtn, &QPushButton::clicked, this,
            [this, p] { p->DelMonitorLineBtnClick(SelectedIds(MonitorLineView)); });
}

// As in the monitor tab, the page must outlive the view. Both grids select a single row, and the
// handlers get no IDs from here.
TStackTabView::TStackTabView(TStackPage &page, QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    StackView = Grid(this, "StackView");
    QHBoxLayout *top = Section(lay, StackView);
    BitBtn3 = Button(this, top, "BitBtn3", QStringLiteral("Új verem tároló"));
    BitBtn4 = Button(this, top, "BitBtn4", QStringLiteral("Javít"));
    BitBtn7 = Button(this, top, "BitBtn7", QStringLiteral("Töröl"));
    BitBtn5 = Button(this, top, "BitBtn5", QStringLiteral("Teszt fájl"));
    top->addStretch(1);
    StackFldView = Grid(this, "StackFldView");
    QHBoxLayout *bottom = Section(lay, StackFldView);
    BitBtn10 = Button(this, bottom, "BitBtn10", QStringLiteral("Verem szint hozzáadás"));
    BitBtn16 = Button(this, bottom, "BitBtn16", QStringLiteral("Javít"));
    BitBtn11 = Button(this, bottom, "BitBtn11", QStringLiteral("Töröl"));
    bottom->addStretch(1);

    TStackPage *p = &page;
    connect(BitBtn3, &QPushButton::clicked, this, [p] { p->BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [p] { p->BitBtn4Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [p] { p->BitBtn7Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [p] { p->BitBtn10Click(); });
    connect(BitBtn16, &QPushButton::clicked, this, [p] { p->BitBtn16Click(); });
    connect(BitBtn11, &QPushButton::clicked, this, [p] { p->BitBtn11Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [p] { p->BitBtn5Click(); });
}

// Qt::Window makes this a separate top-level window even when it has a parent; the form lives as
// long as the window.
TStackFormView::TStackFormView(std::unique_ptr<TStackForm> form, QWidget *parent)
    : QWidget(parent, Qt::Window), form_(std::move(form))
{
    setObjectName(QStringLiteral("StackForm"));
    setWindowTitle(TStackForm::Caption());
    // Closing deletes the window, and the form with it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lay->addLayout(row);
    BitBtn1 = Button(this, row, "BitBtn1", QStringLiteral("Excel"));
    row->addStretch(1);
    cxGrid4 = Grid(this, "cxGrid4");
    lay->addWidget(cxGrid4, 1);
    cxGrid4->setModel(new TDataSetModel(form_->Rows(), cxGrid4));
    resize(800, 500);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { form_->BitBtn1Click(); });
}

// Members are destroyed before the QWidget base deletes its children. Left to the grid, its
// parent, the model would outlive form_ and still refer to its rows.
TStackFormView::~TStackFormView()
{
    // The grid's model goes before the rows it shows.
    delete cxGrid4->model();
}

// Returns at once without waiting for the window to close. The pointer is valid only until the
// window is closed or its parent deleted, so a caller keeping it needs a guard such as QPointer.
TStackFormView *OpenStackForm(std::unique_ptr<TStackForm> form, QWidget *parent)
{
    auto *w = new TStackFormView(std::move(form), parent);
    w->show();
    return w;
}

} // namespace tv
