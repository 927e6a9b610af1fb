/*
 * Shows the alarms, the events and the user events on three sub-pages, whose grids hold models
 * only while TEventLists reports itself bound. Button clicks go to TEventLists, and its signals
 * come back to bind grids, rename tabs, mark the sort order or open a print preview. AttachGrid,
 * which the settings page uses too, gives a grid a fresh model and keeps its row in step with the
 * dataset's current record. InstallEventPages places both event views in the main window and tells
 * the core when the events page is entered or left.
 */
#include "app/ui/events/EventsPageView.h"

#include "app/core/MainForm.h"
#include "app/ui/GridPrinter.h"
#include "app/ui/MainFormView.h"
#include "app/ui/PageWidgets.h"
#include "app/ui/events/EventSettingsView.h"
#include "database/Dm.h"
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {

// TColor holds red in its lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue
// 255. Higher bits are dropped.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QTableView *MakeGrid(QWidget *parent, const char *name)
{
    QTableView *v = Grid(parent, name);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(false);
    v->verticalHeader()->setVisible(false);
    // Row heights are neither dragged by the user nor fitted to the contents.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return v;
}

} // namespace

void AttachGrid(QTableView *view, TDataSet *ds, std::function<TRowStyle(int)> style)
{
    // QTableView deletes neither its old model nor its old selection model, so both pointers are
    // taken before setModel replaces them. The view's model must therefore belong to that view
    // alone: one shared with another view would be destroyed under it.
    QAbstractItemModel *old = view->model();
    QItemSelectionModel *oldSelection = view->selectionModel();
    view->setModel(nullptr);
    delete oldSelection;
    delete old;
    if (!ds)
        return;
    auto *model = new TStyledDataSetModel(ds, std::move(style), view);
    view->setModel(model);
    // Connections live with the model: an unbound grid hears nothing more.
    auto select = [view, ds, model] {
        // Guards against a view that has moved on to another model, and against a dataset with no
        // record to select.
        if (view->model() != model || !ds->Active() || ds->IsEmpty())
            return;
        // RecNo counts from 1 and grid rows from 0, so record 5 is row 4.
        const int row = ds->RecNo() - 1;
        // Acting only on a difference, here and in the opposite handler below, keeps the two from
        // calling each other without end.
        if (view->currentIndex().row() != row)
            view->setCurrentIndex(model->index(row, 0));
    };
    // A reset clears the view's current index, so the row is taken from the dataset again.
    QObject::connect(model, &QAbstractItemModel::modelReset, model, select);
    QObject::connect(ds, &TDataSet::currentChanged, model, select);
    // Has to come after setModel, which creates the selection model used here. It carries the
    // user's choice back: a click on row 4 sets RecNo 5.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                     [ds](const QModelIndex &cur) {
                         if (cur.isValid() && ds->Active() && ds->RecNo() != cur.row() + 1)
                             ds->SetRecNo(cur.row() + 1);
                     });
    // The dataset may already stand on a record, and no signal would tell the grid about it.
    select();
}

TStyledDataSetModel::TStyledDataSetModel(TDataSet *ds, std::function<TRowStyle(int)> style, QObject *parent)
    : TDataSetModel(ds, parent), style_(std::move(style))
{
}

// Only the two colour roles are handled here, and only when a style function was given. A row of
// style None yields an empty value, which leaves the view its default colours; it does not ask the
// base model.
QVariant TStyledDataSetModel::data(const QModelIndex &index, int role) const
{
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && style_ && index.isValid()) {
        const TRowStyle s = style_(index.row());
        if (s == TRowStyle::None)
            return QVariant();
        const TRowColors c = RowStyleColors(s);
        return QBrush(ToQColor(role == Qt::BackgroundRole ? c.Background : c.Text));
    }
    return TDataSetModel::data(index, role);
}

TEventsPageView::TEventsPageView(TMainForm *core, QWidget *parent)
    : QWidget(parent), core_(core), lists_(core->EventLists())
{
    setObjectName(QStringLiteral("EventsPage"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    AlarmPages = new QTabWidget(this);
    AlarmPages->setObjectName(QStringLiteral("AlarmPages"));
    lay->addWidget(AlarmPages);

    // Alarms.
    auto *alarmPage = new QWidget(AlarmPages);
    alarmPage->setObjectName(QStringLiteral("AlarmListPage"));
    auto *al = new QVBoxLayout(alarmPage);
    auto *abar = new QHBoxLayout;
    RiasztasNyomtatBtn = Button(alarmPage, "RiasztasNyomtatBtn", QStringLiteral("Nyomtat"));
    RiasztasExcelExportBtn = Button(alarmPage, "RiasztasExcelExportBtn", QStringLiteral("Excel"));
    abar->addWidget(RiasztasNyomtatBtn);
    abar->addWidget(RiasztasExcelExportBtn);
    abar->addStretch(1);
    al->addLayout(abar);
    AlarmView = MakeGrid(alarmPage, "AlarmGrid");
    al->addWidget(AlarmView, 1);
    AlarmPages->addTab(alarmPage, QStringLiteral("Riasztások   "));

    // Event lists.
    auto *eventPage = new QWidget(AlarmPages);
    eventPage->setObjectName(QStringLiteral("EventListPage"));
    auto *el = new QVBoxLayout(eventPage);
    auto *ebar = new QHBoxLayout;
    EventsSortByTimeBtn = Button(eventPage, "EventsSortByTimeBtn", QStringLiteral("Időrend"));
    EventsSortByLinkID = Button(eventPage, "EventsSortByLinkID", QStringLiteral("Be-Ki"));
    // The group is exclusive, so the two sort buttons behave as a pair of which one is pressed.
    auto *sortGroup = new QButtonGroup(eventPage);
    for (QPushButton *b : {EventsSortByTimeBtn, EventsSortByLinkID}) {
        b->setCheckable(true);
        sortGroup->addButton(b);
    }
    EventsSortByTimeBtn->setChecked(true);
    PrintEventViewBtn = Button(eventPage, "PrintEventViewBtn", QStringLiteral("Nyomtat"));
    ExcelExportBtn = Button(eventPage, "ExcelExportBtn", QStringLiteral("Excel"));
    for (QPushButton *b : {EventsSortByTimeBtn, EventsSortByLinkID, PrintEventViewBtn, ExcelExportBtn})
        ebar->addWidget(b);
    ebar->addStretch(1);
    el->addLayout(ebar);
    EventViewPages = new QTabBar(eventPage);
    EventViewPages->setObjectName(QStringLiteral("EventViewPages"));
    EventViewPages->setExpanding(false);
    // Added before currentChanged is connected below, so this first tab becoming current does not
    // reach EventViewPagesChange.
    EventViewPages->addTab(QStringLiteral("Minden esemény"));
    el->addWidget(EventViewPages);
    AlarmsView = MakeGrid(eventPage, "AlarmsGrid");
    el->addWidget(AlarmsView, 1);
    AlarmPages->addTab(eventPage, QStringLiteral("Esemény listák   "));

    // User events.
    auto *userPage = new QWidget(AlarmPages);
    userPage->setObjectName(QStringLiteral("UserEventPage"));
    auto *ul = new QVBoxLayout(userPage);
    UserEventPanel = new QWidget(userPage);
    UserEventPanel->setObjectName(QStringLiteral("UserEventPanel"));
    auto *ubar = new QHBoxLayout(UserEventPanel);
    ubar->setContentsMargins(0, 0, 0, 0);
    UserEventRecordDelBtn = Button(UserEventPanel, "UserEventRecordDelBtn", QStringLiteral("Rekord törlése"));
    UserEventsDelBtn = Button(UserEventPanel, "UserEventsDelBtn", QStringLiteral("Az összes törlése"));
    BitBtn17 = Button(UserEventPanel, "BitBtn17", QStringLiteral("Nyomtat"));
    BitBtn18 = Button(UserEventPanel, "BitBtn18", QStringLiteral("Excel"));
    for (QPushButton *b : {UserEventRecordDelBtn, UserEventsDelBtn, BitBtn17, BitBtn18})
        ubar->addWidget(b);
    ubar->addStretch(1);
    // Hides the whole row of buttons, print and Excel included, without Admin90.
    UserEventPanel->setVisible(core_->Admin90);
    ul->addWidget(UserEventPanel);
    UserEventView = MakeGrid(userPage, "UserEventGrid");
    ul->addWidget(UserEventView, 1);
    AlarmPages->addTab(userPage, QStringLiteral("Felhasználók"));

    // The print handler tests this function first, so an empty one simply drops the request.
    ShowPreview = [this](const TGridPrinter &printer) { printer.Preview(this); };

    connect(lists_, &TEventLists::boundChanged, this, &TEventsPageView::Bind);
    connect(lists_, &TEventLists::tabsChanged, this, &TEventsPageView::ShowTabs);
    // setChecked does not emit clicked, so marking the order reported by the logic does not start
    // another sort.
    connect(lists_, &TEventLists::sortChanged, this, [this](TEventSort s) {
        (s == TEventSort::BeKi ? EventsSortByLinkID : EventsSortByTimeBtn)->setChecked(true);
    });
    connect(lists_, &TEventLists::printRequested, this, [this](int list) {
        if (ShowPreview)
            ShowPreview(Printer(list));
    });
    // The index is -1 when no tab is left, and that is not passed on.
    connect(EventViewPages, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            lists_->EventViewPagesChange(i);
    });
    connect(AlarmPages, &QTabWidget::currentChanged, this, [this](int i) {
        // Index 1 is the event list page because of the order of the addTab calls above; a page
        // inserted before it would need this number changed.
        core_->EventListsSubPageShown = i == 1;
        // OnShow of the event list sub-page.
        if (i == 1 && lists_->Bound())
            core_->EventTabsShow();
    });
    connect(EventsSortByTimeBtn, &QPushButton::clicked, lists_, &TEventLists::EventsSortByTimeBtnClick);
    connect(EventsSortByLinkID, &QPushButton::clicked, lists_, &TEventLists::EventsSortByLinkIDClick);
    connect(RiasztasNyomtatBtn, &QPushButton::clicked, lists_, &TEventLists::RiasztasNyomtatBtnClick);
    connect(PrintEventViewBtn, &QPushButton::clicked, lists_, &TEventLists::PrintEventViewBtnClick);
    connect(BitBtn17, &QPushButton::clicked, lists_, &TEventLists::BitBtn17Click);
    connect(RiasztasExcelExportBtn, &QPushButton::clicked, lists_, &TEventLists::RiasztasExcelExportBtnClick);
    connect(ExcelExportBtn, &QPushButton::clicked, lists_, &TEventLists::ExcelExportBtnClick);
    connect(BitBtn18, &QPushButton::clicked, lists_, &TEventLists::BitBtn18Click);
    connect(UserEventRecordDelBtn, &QPushButton::clicked, lists_, &TEventLists::UserEventRecordDelBtnClick);
    connect(UserEventsDelBtn, &QPushButton::clicked, lists_, &TEventLists::UserEventsDelBtnClick);
}

// Any number but AlarmList and EventList gives the user event grid. Inside this class the name
// hides the free Grid helper, so the grids here are made by MakeGrid.
QTableView *TEventsPageView::Grid(int list) const
{
    switch (list) {
    case TEventLists::AlarmList: return AlarmView;
    case TEventLists::EventList: return AlarmsView;
    default: return UserEventView;
    }
}

TGridPrinter TEventsPageView::Printer(int list) const
{
    static const char *const captions[] = {"Riasztások", "Események", "Felhasználói események"};
    // The clamp keeps the index inside the array: list 7 prints under the third caption, matching
    // the default grid above.
    QString caption = QString::fromUtf8(captions[std::clamp(list, 0, 2)]);
    // Tab 0 holds all events and adds nothing; a later tab captioned X gives "Események - X".
    if (list == TEventLists::EventList && lists_->TabIndex > 0)
        caption += QStringLiteral(" - ") + lists_->TabCaptions.value(lists_->TabIndex);
    QTableView *grid = Grid(list);
    TGridPrinter p(grid->model(), caption,
                   list == TEventLists::EventList ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (grid->model())
        for (int v = 0; v < grid->horizontalHeader()->count(); ++v) {
            // Walks the columns as they are seen, not as the model numbers them: if model column 3
            // was moved to the front, it is printed first. Hidden columns are left out.
            const int c = grid->horizontalHeader()->logicalIndex(v);
            if (!grid->isColumnHidden(c))
                p.Columns << c;
        }
    return p;
}

void TEventsPageView::ShowTabs(const QStringList &captions, int index)
{
    // Adding or removing tabs can change the current one, which would call EventViewPagesChange
    // halfway through the rebuild. Surplus tabs go from the end and the rest are renamed in place:
    // with 4 tabs and 2 captions, tabs 3 and 2 go and 0 and 1 get new texts.
    const QSignalBlocker block(EventViewPages);
    while (EventViewPages->count() > captions.size())
        EventViewPages->removeTab(EventViewPages->count() - 1);
    for (int i = 0; i < captions.size(); ++i) {
        if (i < EventViewPages->count())
            EventViewPages->setTabText(i, captions[i]);
        else
            EventViewPages->addTab(captions[i]);
    }
    // Still under the blocker, so the index that came from the logic is not sent back to it.
    EventViewPages->setCurrentIndex(index);
}

void TEventsPageView::Bind(bool bound)
{
    // Leaving the page, or having no Dm, takes the models off all three grids, and their dataset
    // connections go with them.
    if (!bound || !Dm) {
        for (QTableView *v : {AlarmView, AlarmsView, UserEventView})
            AttachGrid(v, nullptr, {});
        return;
    }
    // The style function receives the grid row, counted from 0, and is asked again for each colour
    // the view wants.
    AttachGrid(AlarmView, Dm->AlarmsT, [this](int r) { return lists_->AlarmViewStylesGetContentStyle(r); });
    AttachGrid(AlarmsView, Dm->EventQ, [this](int r) { return lists_->AlarmsViewStylesGetContentStyle(r); });
    AttachGrid(UserEventView, Dm->UserEventT, {});
    // Read again at each binding, as Admin90 may have changed since the page was built.
    UserEventPanel->setVisible(core_->Admin90);
}

void InstallEventPages(TMainFormView *view)
{
    TMainForm *core = view->Core();
    if (QWidget *page = view->Page(QStringLiteral("AlarmTab"))) {
        auto *lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(new TEventsPageView(core, page));
    }
    // The settings page is found by object name, so its place among the tabs does not matter.
    for (int i = 0; i < view->SetPages->count(); ++i)
        if (QWidget *page = view->SetPages->widget(i); page->objectName() == QLatin1String("cxTabSheet2")) {
            auto *lay = new QVBoxLayout(page);
            lay->setContentsMargins(0, 0, 0, 0);
            lay->addWidget(new TEventSettingsView(core, page));
        }
    // Runs on every change of the main page, with false for all pages but AlarmTab, and also when
    // there is no current page and the widget is null.
    QObject::connect(view->Pages, &QTabWidget::currentChanged, view, [view, core](int i) {
        QWidget *w = view->Pages->widget(i);
        core->AlarmTabChange(w && w->objectName() == QLatin1String("AlarmTab"));
    });
}

} // namespace tv
