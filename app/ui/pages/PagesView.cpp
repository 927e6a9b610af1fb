/*
 * Ties the main window to the core object: a page switch is put to the core before it happens and
 * reported after it, and core signals come back as grid bindings, tab placements and visibility
 * changes. InstallPageChange does this wiring, finding widgets by object name, so those names must
 * match what the core sends. Menu actions go through ChangeMainPage and so pass the same check as
 * a click on a tab. The simulator page mirrors the core's communication mode in its buttons, and
 * arranges and filters its grid once a model is bound.
 */
#include "app/ui/pages/PagesView.h"
#include "app/core/MainForm.h"
#include "app/ui/GridBinding.h"
#include "app/ui/MainFormView.h"
#include "app/ui/pages/TabBar.h"
#include "database/dataset/DataSetModel.h"
#include "maps/MapPages.h"
#include "maps/BuildContext.h"
#include "plc/ui/PlcViews.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {
// The model column of a field; -1 when the grid does not show it.
int columnOf(const QAbstractItemModel *m, const QString &field)
{
    // Field lookup needs a TDataSetModel with a data set behind it; with any other model the
    // answer is -1, which callers treat as "field not shown".
    const auto *model = qobject_cast<const TDataSetModel *>(m);
    if (!model || !model->DataSet())
        return -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        // A model column may stand for no field; the negative index is skipped before it can reach
        // Fields().
        const int f = model->FieldIndex(c);
        if (f >= 0 && model->DataSet()->Fields(f)->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// One card per row: a caption and a value line per field.
class TCardDelegate : public QStyledItemDelegate {
public:
    TCardDelegate(const QStringList &fields, QObject *parent) : QStyledItemDelegate(parent), fields_(fields) {}
    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &) const override
    {
        // Must stay in step with paint(): with 5 fields and a font height of 16 the card is (16 +
        // 2) * 5 + 10 = 100 high, the 10 covering the 3 pixel gap above and below the frame and
        // the small inner margin.
        return QSize(220, (opt.fontMetrics.height() + 2) * int(fields_.size()) + 10);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // The view hands the same painter to one item after another, so the pen set here must be
        // undone by restore().
        p->save();
        const QRect r = opt.rect.adjusted(3, 3, -3, -3);
        p->fillRect(r, opt.state & QStyle::State_Selected ? opt.palette.highlight() : opt.palette.base());
        p->setPen(opt.palette.mid().color());
        p->drawRect(r);
        p->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                     : opt.palette.text().color());
        const int h = opt.fontMetrics.height() + 2;
        int y = r.top() + 2;
        const QAbstractItemModel *m = index.model();
        for (const QString &field : fields_) {
            const int c = columnOf(m, field);
            // A field without a column still takes its line, with the field name as caption and an
            // empty value, so the lines keep their places on every card.
            const QString caption = c >= 0 ? m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : field;
            const QString value = c >= 0 ? m->index(index.row(), c).data().toString() : QString();
            p->drawText(QRect(r.left() + 4, y, r.width() - 8, h), Qt::AlignLeft | Qt::AlignVCenter,
                        caption + QStringLiteral(": ") + value);
            y += h;
        }
        p->restore();
    }

private:
    QStringList fields_;
};

// Clicking the label is the login; the label shows who is logged in, and
// while nobody is, the word to click.
class TUserNameLabel : public QLabel {
public:
    TUserNameLabel(TMainForm *core, QWidget *parent) : QLabel(parent), core_(core)
    {
        setObjectName(QStringLiteral("UserNameLabel"));
        setToolTip(QStringLiteral("Bejelentkezett felhasználó"));
        setCursor(Qt::PointingHandCursor);
        ShowUser();
    }
    void ShowUser()
    {
        const QString name = core_->UserNameText();
        setText(name.isEmpty() ? QStringLiteral("Belépés") : name);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release counts only inside the label, so a press can be called off by dragging away
        // before letting go.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            core_->UserNameLabelClick();
        QLabel::mouseReleaseEvent(e);
    }

private:
    TMainForm *core_;
};

// One page action: its object name, its UTF-8 caption, the key that goes with Alt, and the object
// name of the page it opens.
struct TPageItem {
    const char *Name;
    const char *Caption;
    Qt::Key Key;
    const char *Page;
};
constexpr TPageItem kPageItems[] = {
    {"Belltsok2", "Beállítások", Qt::Key_B, "SettingsTab"},     {"Aktulisrtkek2", "Aktuális értékek", Qt::Key_A, "AktualTab"},
    {"Grafikon2", "Grafikon", Qt::Key_G, "GrafikonTab"},         {"Trkp2", "Térkép", Qt::Key_T, "TerkepTab"},
    {"Esemnyek2", "Események", Qt::Key_E, "AlarmTab"},           {"Nvjegy2", "Névjegy", Qt::Key_N, "NevjegyTab"},
    {"Szimultor2", "Szimulátor", Qt::Key_S, "SimulatorTab"},
};

// The page items of PopupMenu1, also the lower part of the map pages' menu.
void InstallPageMenus(TMainFormView *view)
{
    // The actions belong to the window, not to this menu, because the map menu may show the same
    // objects; a caption or shortcut changed on one changes in both places.
    auto *popup = new QMenu(view->Pages);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    QList<QAction *> items;
    for (const TPageItem &item : kPageItems) {
        auto *a = new QAction(QString::fromUtf8(item.Caption), view);
        a->setObjectName(QLatin1String(item.Name));
        a->setShortcut(QKeySequence(Qt::ALT | item.Key));
        a->setShortcutContext(Qt::WindowShortcut);
        const QString page = QLatin1String(item.Page);
        QObject::connect(a, &QAction::triggered, view, [view, page] { ChangeMainPage(view, page); });
        // Adding the action to the window itself keeps the shortcut working while the menu is
        // closed: Alt+G opens GrafikonTab without the menu ever being shown.
        view->addAction(a);
        popup->addAction(a);
        items << a;
    }
    view->Pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in tab bar coordinates, while popup() wants screen coordinates.
    QObject::connect(view->Pages->tabBar(), &QWidget::customContextMenuRequested, popup,
                     [view, popup](const QPoint &pos) { popup->popup(view->Pages->tabBar()->mapToGlobal(pos)); });
    // When MapScreens is null or of another type the cast gives null, and the page actions appear
    // in the tab bar's menu alone.
    if (auto *maps = dynamic_cast<TMapPages *>(view->Core()->MapScreens)) {
        maps->TerkepMenu()->addSeparator();
        maps->TerkepMenu()->addActions(items);
    }
}
} // namespace

// The order here is the order of the lines on a card, and the number of names sets the card's
// height.
const QStringList TSimulatorPage::CardFields = {"ID", "Block", "ValueName", "AValue", "RandomValue"};
// The order here becomes the column order of the grid; a column whose field is not listed stays
// hidden and is therefore not searched by the filter.
const QStringList TSimulatorPage::GridFields = {"PlcID", "Block", "ValueName", "AValue", "TypeI", "FCode",
                                                "WordNo", "BitNo", "Scale", "RandomValue", "ID"};

// Builds the page without any data: both views stay empty until a model is bound to them by object
// name. The core must already hold its CommMode, since the matching button is checked here.
TSimulatorPage::TSimulatorPage(TMainForm *core, QWidget *parent) : QWidget(parent), core_(core)
{
    setObjectName(QStringLiteral("SimulatorPage"));
    auto *lay = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    modes_ = new QButtonGroup(this);
    modes_->setExclusive(true);
    auto button = [&](const char *name, const char *caption, TCommMode mode) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        // The button id is the mode's number, which lets showMode find the button from a mode and
        // the click handler find the mode from a button.
        modes_->addButton(b, int(mode));
        buttons->addWidget(b);
        return b;
    };
    OnLineBtn = button("OnLineBtn", "On Line", TCommMode::OnLine);
    SimulatorBtn = button("SimulatorBtn", "Szimulátor", TCommMode::Simulator);
    OffLineBtn = button("OffLineBtn", "Off Line", TCommMode::OffLine);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    // Checking a button from code does not emit idClicked, so a mode announced by the core updates
    // the buttons without being sent back to it as a new request. A mode that has no button leaves
    // them as they are.
    auto showMode = [this](TCommMode mode) {
        if (QAbstractButton *b = modes_->button(int(mode)))
            b->setChecked(true);
    };
    showMode(core->CommMode);
    connect(core, &TMainForm::commModeChanged, this, showMode);
    // Simulator mode has its own entry in the core; the other two ids are turned back into a
    // TCommMode and share one.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == int(TCommMode::Simulator))
            core_->SimulatorBtnClick();
        else
            core_->CommModeBtnClick(TCommMode(id));
    });

    auto *views = new QTabWidget(this);
    views->setObjectName(QStringLiteral("SimulatorViews"));
    SimulatorCardView = new QListView(views);
    SimulatorCardView->setObjectName(QStringLiteral("SimulatorCardView"));
    SimulatorCardView->setViewMode(QListView::IconMode);
    SimulatorCardView->setFlow(QListView::LeftToRight);
    SimulatorCardView->setWrapping(true);
    SimulatorCardView->setResizeMode(QListView::Adjust);
    SimulatorCardView->setMovement(QListView::Static);
    // Holds because the delegate's size depends on the font and the field count, not on the row; a
    // delegate with varying heights would need this off.
    SimulatorCardView->setUniformItemSizes(true);
    // The view does not take ownership of a delegate, so it is passed as the parent to have it
    // deleted with the view.
    SimulatorCardView->setItemDelegate(new TCardDelegate(CardFields, SimulatorCardView));
    views->addTab(SimulatorCardView, QStringLiteral("Kártya nézet"));
    auto *gridPage = new QWidget(views);
    auto *gridLay = new QVBoxLayout(gridPage);
    gridLay->setContentsMargins(0, 0, 0, 0);
    FilterRow = new QLineEdit(gridPage);
    FilterRow->setObjectName(QStringLiteral("SimulatorFilterRow"));
    FilterRow->setPlaceholderText(QStringLiteral("Kattints ide a szűréshez"));
    FilterRow->setClearButtonEnabled(true);
    SimulatorGridView = new QTableView(gridPage);
    SimulatorGridView->setObjectName(QStringLiteral("SimulatorGridView"));
    SimulatorGridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    SimulatorGridView->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLay->addWidget(FilterRow);
    gridLay->addWidget(SimulatorGridView, 1);
    views->addTab(gridPage, QStringLiteral("Rács nézet"));
    lay->addWidget(views, 1);
    connect(FilterRow, &QLineEdit::textChanged, this, &TSimulatorPage::ApplyFilter);
}

// Call after a model has been set; without one it does nothing. Hides every column, then shows
// those in GridFields in that order. It can be repeated at each binding, as both steps start from
// the model's current columns.
void TSimulatorPage::GridBound()
{
    QAbstractItemModel *m = SimulatorGridView->model();
    if (!m)
        return;
    QHeaderView *h = SimulatorGridView->horizontalHeader();
    for (int c = 0; c < m->columnCount(); ++c)
        SimulatorGridView->setColumnHidden(c, true);
    int visual = 0;
    for (const QString &field : GridFields) {
        const int c = columnOf(m, field);
        if (c < 0)
            continue;
        SimulatorGridView->setColumnHidden(c, false);
        // moveSection works on visual positions, not model columns. If PlcID is model column 7, it
        // is moved from wherever it is now shown to position 0, then Block to 1. A missing field
        // does not advance the counter, so it leaves no gap.
        h->moveSection(h->visualIndex(c), visual++);
    }
    // Rows that arrive later would show unfiltered, hence the two connections. UniqueConnection
    // keeps a repeated binding of the same model from adding more of them; it needs a member
    // function as the slot and would not work with a lambda.
    connect(m, &QAbstractItemModel::modelReset, this, &TSimulatorPage::ApplyFilter, Qt::UniqueConnection);
    connect(m, &QAbstractItemModel::rowsInserted, this, &TSimulatorPage::ApplyFilter, Qt::UniqueConnection);
    // Comes after the column setup because the filter looks only at visible columns.
    ApplyFilter();
}

// Hides the rows in which no visible column contains the typed text, ignoring case. With "12"
// typed, a row showing 112 stays. Blank text shows every row again. Rows are hidden in the view
// only; the data set is untouched.
void TSimulatorPage::ApplyFilter()
{
    QAbstractItemModel *m = SimulatorGridView->model();
    if (!m)
        return;
    const QString text = FilterRow->text().trimmed();
    for (int r = 0; r < m->rowCount(); ++r) {
        bool shown = text.isEmpty();
        for (int c = 0; !shown && c < m->columnCount(); ++c)
            shown = !SimulatorGridView->isColumnHidden(c) &&
                    m->index(r, c).data().toString().contains(text, Qt::CaseInsensitive);
        SimulatorGridView->setRowHidden(r, !shown);
    }
}

bool ChangeMainPage(TMainFormView *view, const QString &pageName)
{
    // An unknown page name is answered with false and leaves the current page in place.
    QWidget *page = view->Page(pageName);
    if (!page)
        return false;
    // A TPageControl asks the core first and may refuse; a page that is already current counts as
    // success without asking. A plain tab widget has no such check and switches at once.
    if (auto *pages = dynamic_cast<TPageControl *>(view->Pages))
        return pages->ChangePage(page);
    view->Pages->setCurrentWidget(page);
    return true;
}

void InstallPageChange(TMainFormView *view)
{
    TMainForm *core = view->Core();
    auto *pages = dynamic_cast<TPageControl *>(view->Pages);
    if (pages)
        pages->Changer()->Changing = [core, pages](int index) {
            QWidget *w = pages->widget(index);
            return core->PagesPageChanging(w ? w->objectName() : QString());
        };
    // Runs after a switch, including one made directly from code. The name is stored before
    // PagesChange so that the core already holds the new page when it runs.
    QObject::connect(view->Pages, &QTabWidget::currentChanged, core, [view, core] {
        QWidget *w = view->Pages->currentWidget();
        core->ActivePageName = w ? w->objectName() : QString();
        core->PagesChange();
    });
    // Taking the focus away makes an edit finish its input as if the user had left it, and giving
    // it back lets typing go on. Focus outside this window, such as in a dialog, is left alone.
    core->CommitFocusedEdit = [view] {
        QWidget *f = QApplication::focusWidget();
        if (f && view->isAncestorOf(f)) {
            f->clearFocus();
            f->setFocus();
        }
    };
    // The core names a grid by object name; each item view of that name under the window gets the
    // data set.
    QObject::connect(core, &TMainForm::gridBindingChanged, view, [view](const QString &grid, TDataSet *ds) {
        for (QAbstractItemView *v : view->findChildren<QAbstractItemView *>(grid))
            BindGrid(v, ds);
    });
    QObject::connect(core, &TMainForm::statusInfoShown, view, [view](bool shown) {
        if (view->PlcStatus)
            view->PlcStatus->setVisible(shown);
    });
    QObject::connect(core, &TMainForm::tabPlacementsChanged, view, [view, core] {
        ApplyTabPlacement(view->MapPages, core->MapTabs);
        ApplyTabPlacement(view->GrafikonPages, core->GrafTabs);
    });
    QObject::connect(core, &TMainForm::subPageRequested, view, [view](const QString &name, int index) {
        for (QTabWidget *t : view->findChildren<QTabWidget *>(name))
            t->setCurrentIndex(index);
    });
    QObject::connect(core, &TMainForm::hideRequested, view, &QWidget::hide);
    // the map of the active map page: its tag
    core->ActiveMapID = [view] {
        QWidget *w = view->MapPages->currentWidget();
        return w ? TagOf(w) : 0;
    };

    auto *label = new TUserNameLabel(core, view->statusBar());
    view->statusBar()->addPermanentWidget(label);
    // With the label as context object, the connection ends when the label is destroyed.
    QObject::connect(core, &TMainForm::rightsApplied, label, [label] { label->ShowUser(); });

    if (QWidget *simulator = view->Page(QStringLiteral("SimulatorTab"))) {
        auto *page = new TSimulatorPage(core, simulator);
        auto *lay = new QVBoxLayout(simulator);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(page);
        // Connected after the general binding handler above, and Qt calls slots in the order of
        // connection, so the grid already has its model when GridBound runs. Connecting it earlier
        // would arrange the previous model, or none.
        QObject::connect(core, &TMainForm::gridBindingChanged, page, [page](const QString &grid) {
            if (grid == QLatin1String("SimulatorGridView"))
                page->GridBound();
        });
    }
    InstallPageMenus(view);
}

} // namespace tv
