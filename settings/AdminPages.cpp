/*
 * Lays out the PLC page and the variable page, each a row of named buttons above a data set grid,
 * and supplies the grid models that colour their cells. The buttons are only created here, not
 * connected. A tool bar is made in a fixed order: Bar() makes the scrolling strip, Button() fills
 * it and FitBar() then sets its height. Both GridModel() functions return a TColouredDataSetModel,
 * which asks a callback for the background and leaves the other roles to TDataSetModel.
 */
#include "settings/AdminPages.h"
#include "controls/NamedWidgets.h"
#include "database/dataset/DataSet.h"
#include "settings/FieldEdits.h"
#include "settings/runtime/NewValueForm.h"
#include <QApplication>
#include <QBrush>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tv {

namespace {

// Red sits in the lowest byte, the reverse of QRgb: 0x0000FF is pure red, and 0xFF8000 gives red
// 0, green 128, blue 255.
QColor FromBgr(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The tool bar scrolls sideways rather than widen the main window.
QHBoxLayout *Bar(QVBoxLayout *lay)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignored makes the layout disregard the width the buttons would like, so the strip can be
    // narrower than its content; Fixed leaves the height to FitBar().
    area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *inner = new QWidget(area);
    inner->setObjectName(QStringLiteral("ToolBarPanel"));
    auto *bar = new QHBoxLayout(inner);
    bar->setContentsMargins(0, 0, 0, 0);
    // inner already has its layout at this point, as QScrollArea requires of a widget handed to
    // setWidget().
    area->setWidget(inner);
    lay->addWidget(area);
    return bar;
}

QPushButton *Button(QWidget *, QHBoxLayout *bar, const char *name, const QString &caption)
{
    QPushButton *b = NamedButton(bar->parentWidget(), name, caption);
    bar->addWidget(b);
    return b;
}

// Call it after the last button, since the height comes from the size hint of the filled panel.
// The three parents lead from the panel to the viewport to the scroll area, if it was made by
// Bar(). Room for the scroll bar is always added, so buttons 24 high and a bar of 16 give 40, and
// the buttons aren't covered when the bar appears.
void FitBar(QHBoxLayout *bar)
{
    auto *area = qobject_cast<QScrollArea *>(bar->parentWidget()->parentWidget()->parentWidget());
    if (area)
        area->setFixedHeight(bar->parentWidget()->sizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
}

// In-place editors of the variable grid take a typed comma as a point.
class TCommaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the default editor for the cell's type and only adds the comma handling; the base
    // class may return null, which is passed on.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        QWidget *e = QStyledItemDelegate::createEditor(parent, o, i);
        if (e)
            CommaAsPoint(e);
        return e;
    }
};

// Turns wheel steps over a table into moves of its vertical scroll bar. It must be installed on
// the viewport, because it finds the table as the parent of the watched object.
class TWheelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        auto *view = qobject_cast<QTableView *>(o->parent());
        if (!view)
            return false;
        // One wheel notch is 120 units. Turning down two notches gives -240, so -2; with three
        // lines per notch the bar moves on by 6, and setValue() keeps it within its range.
        const int notches = static_cast<QWheelEvent *>(e)->angleDelta().y() / 120;
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(bar->value() - notches * QApplication::wheelScrollLines());
        // Returning true ends the event here, otherwise the table would scroll a second time by
        // itself.
        return true;
    }
};

} // namespace

TColouredDataSetModel::TColouredDataSetModel(TDataSet *ds, TBackground background, QObject *parent)
    : TDataSetModel(ds, parent), background_(std::move(background))
{
}

// With a callback set, its answer is final for the background: an empty QVariant means no colour,
// and the base model isn't asked. The column is translated to a field index first, and the
// callback has to cope with a negative one.
QVariant TColouredDataSetModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid() && background_ && DataSet())
        return background_(*DataSet(), index.row(), FieldIndex(index.column()));
    return TDataSetModel::data(index, role);
}

TPlcPage::TPlcPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlcPage"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout *bar = Bar(lay);
    HVACImportBtn = Button(this, bar, "HVACImportBtn", QStringLiteral("Importál"));
    PlcNewBtn = Button(this, bar, "PlcNewBtn", QStringLiteral("Új PLC"));
    PlcModBtn = Button(this, bar, "PlcModBtn", QStringLiteral("Módosít"));
    PlcDelBtn = Button(this, bar, "PlcDelBtn", QStringLiteral("Töröl"));
    PlcUndoBtn = Button(this, bar, "PlcUndoBtn", QStringLiteral("Visszavon"));
    PlcRedoBtn = Button(this, bar, "PlcRedoBtn", QStringLiteral("Újracsinál"));
    PlcOpenBtn = Button(this, bar, "PlcOpenBtn", QStringLiteral("Megnyit"));
    PlcClockUploadBtn = Button(this, bar, "PlcClockUploadBtn", QStringLiteral("Óra feltöltés"));
    bar->addStretch(1);
    FitBar(bar);
    PlcView = DataSetGrid(this, "PlcView");
    // The grid is for viewing only; no click or key opens an in-place editor.
    PlcView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(PlcView, 1);
}

// Greys the cells whose field doesn't apply to the row's communication type, so one column can be
// grey in one row and plain in the next. The callback gets the field name and the row's CommTypeI;
// without it, or without that field in the data set, nothing is coloured.
TDataSetModel *TPlcPage::GridModel(TDataSet *ds, std::function<bool(const QString &, const Variant &)> invisible,
                                   QObject *parent)
{
    return new TColouredDataSetModel(ds, [invisible](const TDataSet &d, int row, int field) -> QVariant {
        const TField *type = d.FindField(QStringLiteral("CommTypeI"));
        if (!invisible || !type || field < 0)
            return {};
        if (invisible(d.Fields(field)->FieldName(), d.FieldValue(row, type->Index())))
            return QBrush(QColor(Qt::lightGray));
        return {};
    }, parent);
}

TValuesSetPage::TValuesSetPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ValuesSetPage"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout *bar = Bar(lay);
    UjValueBtn = Button(this, bar, "UjValueBtn", QStringLiteral("Új változó"));
    CopyValueBtn = Button(this, bar, "CopyValueBtn", QStringLiteral("Duplikál"));
    UjValueTableBtn = Button(this, bar, "UjValueTableBtn", QStringLiteral("Új táblázat"));
    ModValueBtn = Button(this, bar, "ModValueBtn", QStringLiteral("Módosít"));
    DelValueBtn = Button(this, bar, "DelValueBtn", QStringLiteral("Töröl"));
    bar->addSpacing(16);
    MoveValuesBtn = Button(this, bar, "MoveValuesBtn", QStringLiteral("Módosít"));
    CopyVarTableBtn = Button(this, bar, "CopyVarTableBtn", QStringLiteral("Duplikál"));
    DelVarTableBtn = Button(this, bar, "DelVarTableBtn", QStringLiteral("Töröl"));
    bar->addSpacing(16);
    ToolButton7 = Button(this, bar, "ToolButton7", QStringLiteral("Export"));
    ToolButton14 = Button(this, bar, "ToolButton14", QStringLiteral("Import"));
    SearchSameAddressBtn = Button(this, bar, "SearchSameAddressBtn", QStringLiteral("Egyező cím"));
    bar->addStretch(1);
    FitBar(bar);
    // These three share their captions with the buttons for a single variable, so the tooltip
    // tells that they act on a block.
    for (QPushButton *b : {MoveValuesBtn, CopyVarTableBtn, DelVarTableBtn})
        b->setToolTip(QStringLiteral("Változó blokk"));
    ValuesSetView = DataSetGrid(this, "ValuesSetView");
    ValuesSetView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setItemDelegate() doesn't take ownership, so the view is given as the delegate's parent.
    ValuesSetView->setItemDelegate(new TCommaDelegate(ValuesSetView));
    lay->addWidget(ValuesSetView, 1);
}

// Gives the ID of each fully selected row, as input for actions on several variables. The list is
// empty when the grid has no data set model bound or the data set has no ID field, so callers must
// expect that.
QList<int> TValuesSetPage::SelectedIDs() const
{
    QList<int> ids;
    auto *model = qobject_cast<TDataSetModel *>(ValuesSetView->model());
    if (!model || !model->DataSet() || !ValuesSetView->selectionModel())
        return ids;
    const TField *id = model->DataSet()->FindField(QStringLiteral("ID"));
    if (!id)
        return ids;
    // selectedRows keeps the order the rows were selected in
    for (const QModelIndex &i : ValuesSetView->selectionModel()->selectedRows())
        ids << int(model->DataSet()->FieldValue(i.row(), id->Index()).toInt());
    return ids;
}

// Colours whole rows: the field argument is ignored and the colour depends only on the row's
// Expression and TypeI. ValuesSetRowColor() returns false for a row that keeps the normal
// background, and bgr is used only when it returns true.
TDataSetModel *TValuesSetPage::GridModel(TDataSet *ds, QObject *parent)
{
    return new TColouredDataSetModel(ds, [](const TDataSet &d, int row, int) -> QVariant {
        const TField *exp = d.FindField(QStringLiteral("Expression"));
        const TField *type = d.FindField(QStringLiteral("TypeI"));
        if (!exp || !type)
            return {};
        unsigned bgr = 0;
        if (!ValuesSetRowColor(d.FieldValue(row, exp->Index()), d.FieldValue(row, type->Index()), bgr))
            return {};
        return QBrush(FromBgr(bgr));
    }, parent);
}

// The filter is a child of the viewport it watches, so it is deleted together with it.
void InstallCardWheel(QTableView *view) { view->viewport()->installEventFilter(new TWheelFilter(view->viewport())); }

} // namespace tv
