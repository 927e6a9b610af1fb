/*
 * Puts one form's records in a grid under a toolbar and passes the button clicks to the logic
 * object it owns; that object reports back through stateChanged, which leads to Refresh. The
 * grid's current row and the dataset's current record follow each other, with comparisons that
 * stop the echo. Row heights are measured lazily, and fitted_ remembers the rows already done.
 * Losing activation closes the window unless busy_ is set or the newly active window belongs to
 * it. The logic can refuse a close.
 */
#include "charts/formsui/UrlapFormView.h"
#include "charts/forms/UrlapForm.h"
#include "charts/formsui/ReportDesigner.h"
#include "charts/formsui/ReportRender.h"
#include "common/FormPlacement.h"
#include "database/dataset/DataSetModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

namespace {

// Only the acknowledgement is edited in the grid.
class TUrlapGridModel : public TDataSetModel {
public:
    using TDataSetModel::TDataSetModel;
    // Takes the base model's flags and strips editing and checking from the other columns. A
    // column without a field gives a negative index, which the short-circuit catches before Fields
    // is called with it.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = TDataSetModel::flags(index);
        const int fi = FieldIndex(index.column());
        const bool ack = fi >= 0 && DataSet()->Fields(fi)->FieldName().compare(QLatin1String("Acknowledge"),
                                                                                 Qt::CaseInsensitive) == 0;
        if (!ack)
            f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        return f;
    }
};

// Climbs the parent chain, which in Qt continues across top-level windows, so a dialog of a dialog
// still counts. The owner itself gives true, a null widget false.
bool openedBy(const QWidget *w, const QWidget *owner)
{
    for (; w; w = w->parentWidget())
        if (w == owner)
            return true;
    return false;
}

} // namespace

TUrlapFormView::TUrlapFormView(std::unique_ptr<TUrlapForm> logic, QWidget *parent)
    : QWidget(parent, Qt::Window), logic_(std::move(logic))
{
    setObjectName(QStringLiteral("UrlapForm"));
    // An accepted close destroys the window and the logic with it, so a pointer obtained from
    // Logic() must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    // The member pointer comes in by reference, so the button created here is the one the later
    // connects and Refresh use.
    auto button = [&](QToolButton *&b, const char *name, const QString &caption) {
        b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
    };
    button(UrlapTableNewBtn, "UrlapTableNewBtn", QStringLiteral("Új rögzítendő adatsor"));
    button(UrlapTableModBtn, "UrlapTableModBtn", QStringLiteral("Módosít"));
    button(UrlapTableDelBtn, "UrlapTableDelBtn", QStringLiteral("Töröl"));
    button(ToolButton6, "ToolButton6", QStringLiteral("Adatszűrés"));
    button(ToolButton5, "ToolButton5", QStringLiteral("Excel"));
    button(UrlapTablePrintBtn1, "UrlapTablePrintBtn1", QStringLiteral("Nyomtatvány 1."));
    button(UrlapTablePrintBtn2, "UrlapTablePrintBtn2", QStringLiteral("Nyomtatvány 2."));
    button(ToolButton3, "ToolButton3", QStringLiteral("Rendben"));
    lay->addWidget(bar);
    UrlapTableGrid = new QTableView(this);
    UrlapTableGrid->setObjectName(QStringLiteral("UrlapTableGrid"));
    UrlapTableGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UrlapTableGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    UrlapTableGrid->setWordWrap(true);
    UrlapTableGrid->verticalHeader()->setVisible(true);   // the row indicator
    lay->addWidget(UrlapTableGrid);
    model_ = new TUrlapGridModel(logic_->UrlapTableTQ, this);
    UrlapTableGrid->setModel(model_);
    // Records count from 1 and rows from 0: selecting row 4 asks for record 5. Without the RecNo
    // comparison this handler and the next would keep calling each other.
    connect(UrlapTableGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                TDataSet *ds = logic_->UrlapTableTQ;
                if (cur.isValid() && ds->Active() && ds->RecNo() != cur.row() + 1)
                    ds->SetRecNo(cur.row() + 1);
            });
    // The opposite direction, from dataset to grid. The column is kept so that the cursor does not
    // jump sideways; with no current cell it is -1, hence the max with 0.
    connect(logic_->UrlapTableTQ, &TDataSet::currentChanged, this, [this](int row) {
        if (row >= 0 && UrlapTableGrid->currentIndex().row() != row)
            UrlapTableGrid->setCurrentIndex(model_->index(row, std::max(0, UrlapTableGrid->currentIndex().column())));
    });
    connect(logic_.get(), &TUrlapForm::stateChanged, this, &TUrlapFormView::Refresh);
    // Rows take the height of their content as they come into view (measuring
    // every row of a long list would hold the first paint).
    connect(UrlapTableGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, &TUrlapFormView::FitVisibleRows);
    auto reloaded = [this] {
        fitted_.clear();
        FitVisibleRows();
    };
    // Queued, so the measuring starts after the model's signal has been fully delivered and the
    // grid has taken in the new rows.
    connect(model_, &QAbstractItemModel::modelReset, this, reloaded, Qt::QueuedConnection);
    connect(model_, &QAbstractItemModel::layoutChanged, this, reloaded, Qt::QueuedConnection);
    // New content may need another height, so the row loses its mark and is measured again if it
    // is in view.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a) {
        fitted_.remove(a.row());
        FitVisibleRows();
    });

    connect(UrlapTableNewBtn, &QToolButton::clicked, this, [this] { Run(&TUrlapForm::UrlapTableNewBtnClick); });
    connect(UrlapTableModBtn, &QToolButton::clicked, this, [this] { Run(&TUrlapForm::UrlapTableModBtnClick); });
    connect(UrlapTableDelBtn, &QToolButton::clicked, this, [this] { Run(&TUrlapForm::UrlapTableDelBtnClick); });
    connect(ToolButton6, &QToolButton::clicked, this, [this] { Run(&TUrlapForm::ToolButton6Click); });
    connect(ToolButton5, &QToolButton::clicked, this, [this] { Run(&TUrlapForm::ToolButton5Click); });
    connect(UrlapTablePrintBtn1, &QToolButton::clicked, this, [this] {
        // These handlers take a number and so cannot go through Run; they hold busy_ themselves
        // for the same reason.
        busy_ = true;
        logic_->UrlapTablePrintBtnClick(1);
        busy_ = false;
    });
    connect(UrlapTablePrintBtn2, &QToolButton::clicked, this, [this] {
        busy_ = true;
        logic_->UrlapTablePrintBtnClick(2);
        busy_ = false;
    });
    connect(ToolButton3, &QToolButton::clicked, this, &QWidget::close);

    // Both windows are handed this one, so that openedBy can find it above them. Otherwise
    // activating a preview or designer would close the form.
    logic_->Host.Preview = [this](const QString &html, const QString &) { OpenReportPreview(html, this); };
    logic_->Host.Design = [this](const QString &name) {
        auto *d = new TReportDesigner(name, logic_->Sources(), this);
        d->show();
    };
    const QRect r = ReadFormPlacement(QStringLiteral("TUrlapForm"));
    if (r.isValid())
        setGeometry(r);
    else
        resize(800, 500);
    setDisabled(false);
    // Both stay off until Refresh asks the logic whether the current state allows them.
    UrlapTableModBtn->setEnabled(false);
    UrlapTableDelBtn->setEnabled(false);
}

// Defined here because the header only forward-declares TUrlapForm, and unique_ptr needs the
// complete type to delete it.
TUrlapFormView::~TUrlapFormView() = default;

// One wrapper for the five commands without arguments. While busy_ is set, a dialog taking the
// activation does not make the form close itself.
void TUrlapFormView::Run(void (TUrlapForm::*command)())
{
    // The record editor and the message boxes are the window's own.
    busy_ = true;
    (logic_.get()->*command)();
    busy_ = false;
}

void TUrlapFormView::Refresh()
{
    setWindowTitle(logic_->UrlapName());
    fitted_.clear();
    UrlapTableModBtn->setEnabled(logic_->ModEnabled());
    UrlapTableDelBtn->setEnabled(logic_->DelEnabled());
    FitVisibleRows();
    // An inactive dataset gives -1, and the grid's selection is then left alone.
    const int row = logic_->UrlapTableTQ->Active() ? logic_->UrlapTableTQ->RecNo() - 1 : -1;
    if (row >= 0)
        UrlapTableGrid->setCurrentIndex(model_->index(row, 0));
}

// Starts at the topmost visible row and adds up heights until the viewport is passed. With a
// viewport of 300 and rows of 120, y runs 0, 120, 240 and stops at 360, so three rows are
// measured. Rows already in fitted_ cost no new measurement but still count towards y.
void TUrlapFormView::FitVisibleRows()
{
    QTableView *g = UrlapTableGrid;
    const int n = model_->rowCount();
    int first = g->rowAt(0);
    if (first < 0)
        first = 0;
    // Resizing moves the rows below: a bounded walk over what fits.
    for (int r = first, y = 0; r < n && y <= g->viewport()->height(); ++r) {
        if (!fitted_.contains(r)) {
            g->resizeRowToContents(r);
            fitted_.insert(r);
        }
        // Read after the resize, because the new height decides how many more rows fit.
        y += g->rowHeight(r);
    }
}

void TUrlapFormView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Elso holds activation to the shows where the logic still wants it. Refresh comes second,
    // since title, buttons and row are read from the logic.
    if (logic_->Elso) {
        logic_->FormActivate();
        Refresh();
    }
}

// The logic is asked first; a refusal keeps the window open and stores no placement. geometry()
// leaves out the window frame, matching the setGeometry in the constructor.
void TUrlapFormView::closeEvent(QCloseEvent *e)
{
    if (!logic_->FormClose()) {
        e->ignore();
        return;
    }
    WriteFormPlacement(QStringLiteral("TUrlapForm"), geometry());
    e->accept();
}

void TUrlapFormView::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // At this moment Qt may not yet know which window becomes active, so the decision waits for
    // the next turn of the event loop.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && !busy_)
        QTimer::singleShot(0, this, &TUrlapFormView::Deactivated);
}

void TUrlapFormView::Deactivated()
{
    // Checked again because a command may have started, or the window come back or been hidden,
    // since the timer was set.
    if (busy_ || isActiveWindow() || !isVisible())
        return;
    // Null when another application is in front; nothing then holds the form open and it closes.
    const QWidget *active = QApplication::activeWindow();
    // A window it opened (preview, designer) or a dialog in front keeps it.
    if (QApplication::activeModalWidget() || (active && openedBy(active, this)))
        return;
    close();
}

} // namespace tv
