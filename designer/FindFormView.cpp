/*
 * Lists references to variables on map pages, narrowed by a page and a variable selector, and
 * jumps to the control behind a double-clicked row. A selector change copies both ids into Find
 * and refills the grid; shown_ keeps the same filtered rows, so a grid row number is also an index
 * into it. A jump switches the page, scrolls to the control, selects it and hides this window. A
 * TAbra also blinks, until the timer fires, another row is double-clicked or the window is
 * destroyed.
 */
#include "designer/FindFormView.h"
#include "app/core/MainForm.h"
#include "common/FormPlacement.h"
#include "common/UiHooks.h"
#include "controls/Abra.h"
#include "controls/KvScrollBox.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/actions/DesignerActions.h"
#include "maps/MapPages.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>

namespace tv {

namespace {
const QString kSection = QStringLiteral("TFindForm");

// Opens the type table on first use and leaves it open for the following rows. Without the table
// or a matching row, the number itself is shown.
QString ControlTypeName(int t)
{
    if (!Dm || !Dm->ControlTypeT)
        return QString::number(t);
    if (!Dm->ControlTypeT->Active())
        Dm->ControlTypeT->Open();
    const Variant n = Dm->ControlTypeT->Lookup(QStringLiteral("ID"), {Variant(t)}, QStringLiteral("Name"));
    return n.isNull() ? QString::number(t) : n.toString();
}
} // namespace

TFindFormView::TFindFormView(TMainForm *core, TDesignerView *designer, TMapPages *pages, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      Find(core), core_(core), designer_(designer), pages_(pages)
{
    setObjectName(QStringLiteral("FindForm"));
    setWindowTitle(QStringLiteral("Változó keresés"));
    auto *form = new QFormLayout(this);
    MapCombo = new QComboBox(this);
    MapCombo->setObjectName(QStringLiteral("MapCombo"));
    MapCombo->setMaxVisibleItems(25);
    VarCombo = new QComboBox(this);
    VarCombo->setObjectName(QStringLiteral("VarCombo"));
    VarCombo->setMaxVisibleItems(25);
    form->addRow(QStringLiteral("Térkép oldal"), MapCombo);
    form->addRow(QStringLiteral("Változó"), VarCombo);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("cxGrid1"));
    Grid->setColumnCount(6);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Térkép oldal"), QStringLiteral("Típus"), QStringLiteral("X"),
                                     QStringLiteral("Y"), QStringLiteral("Mező"), QStringLiteral("Kifejezés")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    form->addRow(Grid);
    MapCombo->installEventFilter(this);
    VarCombo->installEventFilter(this);
    BlinkTimer.setInterval(5000);
    BlinkTimer.setSingleShot(true);
    connect(&BlinkTimer, &QTimer::timeout, this, &TFindFormView::BlinkTimerTimer);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int line, int) { cxGrid1DBTableView1CellDblClick(line); });

    QString error;
    // A failure is reported but does not stop the construction: the selectors and the grid are
    // then built from whatever Find holds.
    if (!Find.FormCreate(&error)) {
        if (core_)
            core_->WErrorInfo(error);
        UserPrompt().ShowMessage(error, TUserPrompt::Kind::Error);
    }
    // The blank first entry carries id 0; Delete returns to it, and fillGrid() skips it when
    // collecting page names.
    MapCombo->addItem(QString(), 0);
    if (Dm && Dm->Connection && Dm->Connection->Connected()) {
        QSqlQuery q = Dm->Connection->Prepare(QStringLiteral("select ID, MapName from Maps order by MapName"));
        if (q.exec())
            while (q.next())
                MapCombo->addItem(q.value(1).toString(), q.value(0).toInt());
    }
    VarCombo->addItem(QString(), 0);
    // Sorting works on a copy, so the order inside Find stays as it was. Names differing only in
    // case compare equal and keep their relative order.
    QList<TFindVar> byName = Find.VarsT;
    std::stable_sort(byName.begin(), byName.end(), [](const TFindVar &a, const TFindVar &b) {
        return a.ValueName.compare(b.ValueName, Qt::CaseInsensitive) < 0;
    });
    for (const TFindVar &v : byName)
        VarCombo->addItem(v.Status.isEmpty() ? v.ValueName : v.ValueName + QStringLiteral("  (") + v.Status + QLatin1Char(')'),
                          v.VarId);
    // Connected only after both selectors are filled, because adding the first item already
    // changes the current index and would refill the grid too early. The fillGrid() call at the
    // end does the first fill.
    connect(MapCombo, &QComboBox::currentIndexChanged, this, [this] { VarComboPropertiesEditValueChanged(); });
    connect(VarCombo, &QComboBox::currentIndexChanged, this, [this] { VarComboPropertiesEditValueChanged(); });
    const QRect r = ReadFormPlacement(kSection);
    resize(r.isValid() ? r.size() : QSize(640, 420));
    if (r.isValid())
        move(r.topLeft());
    fillGrid();
}

// Ends a running blink, since the timer goes away with this window and could no longer stop it.
TFindFormView::~TFindFormView() { BlinkTimerTimer(); }

void TFindFormView::VarComboPropertiesEditValueChanged()
{
    Find.ValueID = VarCombo->currentData().toInt();
    Find.MapID = MapCombo->currentData().toInt();
    fillGrid();
}

void TFindFormView::fillGrid()
{
    Grid->setUpdatesEnabled(false);
    shown_ = Find.Filtered();
    Grid->setRowCount(int(shown_.size()));
    // Page names come from the selector's entries, which saves a query per row. A page id that is
    // not among them gives an empty cell.
    QHash<int, QString> mapNames;
    for (int i = 1; i < MapCombo->count(); ++i)
        mapNames.insert(MapCombo->itemData(i).toInt(), MapCombo->itemText(i));
    for (int i = 0; i < shown_.size(); ++i) {
        const TFindRef &r = shown_[i];
        const QStringList cells = {mapNames.value(r.MapID), ControlTypeName(r.ControlType), QString::number(r.XPoz),
                                   QString::number(r.YPoz), r.FDispName, r.Expression};
        for (int c = 0; c < cells.size(); ++c)
            Grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    Grid->setUpdatesEnabled(true);
}

void TFindFormView::cxGrid1DBTableView1CellDblClick(int line)
{
    // The previous blink has to end before FindControl is overwritten, as only one control is
    // remembered.
    BlinkTimer.stop();
    BlinkTimerTimer();
    if (line < 0 || line >= shown_.size() || !pages_ || !core_)
        return;
    const TFindRef ref = shown_[line];
    QWidget *page = pages_->FindMapPage(1, ref.MapID);
    QTabWidget *tabs = pages_->MapPagesOf(1);
    if (!page || !tabs)
        return;
    tabs->setCurrentWidget(page);
    // Done before the control is looked up, so a stale reference still leaves the page switched,
    // with the old selection cleared.
    if (designer_)
        designer_->ClearSelection();
    TKvScrollBox *box = pages_->BoxOf(page);
    // A stale reference (the control went since the lists were built) is ignored.
    auto *w = qobject_cast<QWidget *>(pages_->LiveControlByID(ref.ID));
    // The ancestor test also rejects a control that exists but lies outside this page's box.
    if (!box || !w || !box->isAncestorOf(w))
        return;
    // The live control's place in the visible part decides, at any zoom.
    const QPoint at = w->mapTo(box->viewport(), QPoint(0, 0));
    const QSize view = box->viewport()->size();
    int h = box->HorzScrollPosition(), v = box->VertScrollPosition();
    // Only the top left corner is tested, and a scroll puts it 50 pixels from the edge. With h
    // 200, a view 800 wide and the control at x 1000, h becomes 200 + 1000 - 50 = 1150. At x -180
    // the sum is -30, which max() raises to 0.
    if (at.x() < 0 || at.x() > view.width())
        h = std::max(0, h + at.x() - 50);
    if (at.y() < 0 || at.y() > view.height())
        v = std::max(0, v + at.y() - 50);
    if (h != box->HorzScrollPosition() || v != box->VertScrollPosition())
        box->ScrollTo(h, v);
    if (designer_)
        designer_->Select({ref.ID});
    FindControl = w;
    if (auto *figure = qobject_cast<TAbra *>(w))
        figure->SetBlinking(1);
    BlinkTimer.start();
    hide();
}

// Runs on the timeout and is also called directly by a new jump and the destructor. With no
// control remembered, or one that is not a TAbra, there is no blinking to switch off.
void TFindFormView::BlinkTimerTimer()
{
    BlinkTimer.stop();
    if (auto *figure = qobject_cast<TAbra *>(FindControl.data()))
        figure->SetBlinking(0);
    FindControl = nullptr;
}

bool TFindFormView::eventFilter(QObject *o, QEvent *e)
{
    // Delete clears a selector.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete)
        if (auto *box = qobject_cast<QComboBox *>(o)) {
            // Moving to index 0 fires currentIndexChanged, so the grid is refiltered at once.
            // Returning true keeps the key from the combo box itself.
            box->setCurrentIndex(0);
            return true;
        }
    return QWidget::eventFilter(o, e);
}

void TFindFormView::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    // Moves made while hidden, such as the constructor's own move(), are not stored. geometry()
    // includes the size, so both are saved together.
    if (isVisible())
        WriteFormPlacement(kSection, geometry());
}

} // namespace tv
