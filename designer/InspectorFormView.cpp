/*
 * Shows the inspector's rows as a two-column tree and passes edits to the logic object. The
 * constructor makes one tree item and one editor for each entry of InspectorRows(), both found
 * later by the row's name. Reload() brings values from logic_ into the editors; an edit goes the
 * other way through apply() to logic_.EditValue(). The logic calls its Changed hook to have
 * everything read again, and loading_ keeps the values set by that reading from being taken for
 * edits.
 */
#include "designer/InspectorFormView.h"
#include "app/core/MainForm.h"
#include "common/FormPlacement.h"
#include "controls/ColorComboBox.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <limits>

namespace tv {

namespace {

using E = TInspectorEditor;
const QString kSection = QStringLiteral("TInspectorForm");

// A text with a button (the builder) beside it.
class TButtonEdit : public QWidget {
public:
    // The class has no signals of its own; users connect to Edit and Button directly.
    explicit TButtonEdit(const QString &glyph, QWidget *parent) : QWidget(parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        Edit = new QLineEdit(this);
        Button = new QToolButton(this);
        Button->setText(glyph);
        h->addWidget(Edit);
        h->addWidget(Button);
    }
    QLineEdit *Edit;
    QToolButton *Button;
};

// Code sets and named rows: (value, name) pairs.
QList<QPair<qint64, QString>> CodeList(TDataSet *t, const char *key, const char *name)
{
    QList<QPair<qint64, QString>> l;
    if (!t)
        return l;
    // A closed table is opened here and stays open.
    if (!t->Active())
        t->Open();
    // The loop moves the table's own cursor and leaves it at the end, so code that relies on its
    // current row must position it again.
    for (t->First(); !t->Eof(); t->Next())
        l << qMakePair(t->FieldByName(QLatin1String(key))->AsInteger(), t->FieldByName(QLatin1String(name))->AsString());
    return l;
}

// Returns value and name from the first two columns of the query. Without a connection, or when
// the query fails, the list is empty and the combo box offers only its blank entry.
QList<QPair<qint64, QString>> NamedRows(TConnection *c, const QString &sql)
{
    QList<QPair<qint64, QString>> l;
    if (!c || !c->Connected())
        return l;
    try {
        QSqlQuery q = c->Prepare(sql);
        if (q.exec())
            while (q.next())
                l << qMakePair(q.value(0).toLongLong(), q.value(1).toString());
    } catch (const std::exception &) {
    }
    return l;
}

void FillCombo(QComboBox *box, const QList<QPair<qint64, QString>> &items)
{
    box->clear();
    // Entry 0 is blank and carries no data. It stands for null: ShowCode() selects it for a null
    // value, and choosing it applies a null.
    box->addItem(QString(), QVariant());
    for (const auto &[v, n] : items)
        box->addItem(n, QVariant(v));
}

// A code that is not in the list also ends at the blank entry, because findData() gives -1 and
// max(0, -1) is 0. With codes 1, 2 and 5, the value 5 selects index 3 and the value 7 index 0.
void ShowCode(QComboBox *box, const Variant &v)
{
    box->setCurrentIndex(v.isNull() ? 0 : std::max(0, box->findData(QVariant(v.toInt()))));
}

} // namespace

TInspectorFormView::TInspectorFormView(TMainForm *core, TInspectorForm &logic, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      core_(core), logic_(logic)
{
    setObjectName(QStringLiteral("InspectorForm"));
    setWindowTitle(QStringLiteral("Tulajdonságok"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Inspector = new QTreeWidget(this);
    Inspector->setObjectName(QStringLiteral("Inspector"));
    Inspector->setColumnCount(2);
    Inspector->setHeaderHidden(true);
    Inspector->header()->resizeSection(0, 115);
    Inspector->setRootIsDecorated(true);
    lay->addWidget(Inspector);
    const QList<TInspectorRow> &rows = InspectorRows();
    for (int i = 0; i < rows.size(); ++i) {
        // A parent has to stand before its children in InspectorRows(). A name not yet in items_
        // gives null, and the item then lands on the top level.
        QTreeWidgetItem *parentItem = items_.value(rows[i].Parent);
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(Inspector);
        items_.insert(rows[i].Name, item);
    }
    for (int i = 0; i < rows.size(); ++i) {
        QWidget *ed = makeEditor(i);
        ed->setObjectName(rows[i].Name);
        editors_.insert(rows[i].Name, ed);
        Inspector->setItemWidget(items_.value(rows[i].Name), 1, ed);
    }
    Inspector->expandAll();
    const QRect r = ReadFormPlacement(kSection);
    resize(r.isValid() ? r.size() : QSize(320, 600));
    if (r.isValid())
        move(r.topLeft());
    // The hook captures this, so the destructor has to clear it. It holds one function only: a
    // second view on the same logic object would take it over.
    logic_.Changed = [this] { Reload(); };
    Reload();
}

TInspectorFormView::~TInspectorFormView()
{
    // logic_ is only referenced here, not owned; a hook left in place would call a destroyed
    // window.
    logic_.Changed = nullptr;
}

QTreeWidgetItem *TInspectorFormView::Item(const QString &rowName) const { return items_.value(rowName); }
QWidget *TInspectorFormView::Editor(const QString &rowName) const { return editors_.value(rowName); }

void TInspectorFormView::apply(int row, const Variant &value)
{
    // Check boxes and similar editors also signal when Reload() sets them, and those signals must
    // not be written back.
    if (loading_)
        return;
    const QString column = InspectorRows()[row].Column;
    // An unchanged value is dropped here, so it causes no edit.
    if (logic_.Value(column) == value)
        return;
    logic_.EditValue(column, value);
}

// Builds the editor for a row's kind and decides when its value is applied. The row's index is
// captured in the handlers, which works because the order of InspectorRows() is fixed for the life
// of the window.
QWidget *TInspectorFormView::makeEditor(int row)
{
    const TInspectorRow &r = InspectorRows()[row];
    switch (r.Editor) {
    case E::Hidden:
    case E::ControlType:
    case E::ReadOnly:
        return new QLabel(Inspector);
    case E::Spin: {
        auto *s = new QSpinBox(Inspector);
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        s->setKeyboardTracking(false);
        // Leaving the editor unchanged applies nothing (several controls: the
        // shown value may stand for differing ones).
        connect(s, &QSpinBox::editingFinished, this, [this, s, row] {
            // "loaded" is the number Reload() put in. If 40 was loaded, leaving at 40 applies
            // nothing and leaving at 41 applies 41.
            if (s->value() != s->property("loaded").toInt())
                apply(row, Variant(s->value()));
        });
        return s;
    }
    case E::Text: {
        auto *e = new QLineEdit(Inspector);
        connect(e, &QLineEdit::editingFinished, this, [this, e, row] {
            // Reload() uses setText(), which clears the modified flag, so only text typed since
            // then is applied.
            if (e->isModified())
                apply(row, Variant(e->text()));
        });
        return e;
    }
    case E::Check: {
        auto *c = new QCheckBox(Inspector);
        connect(c, &QCheckBox::toggled, this, [this, row](bool on) { apply(row, Variant(on)); });
        return c;
    }
    case E::Expression:
    case E::PopupExpression: {
        auto *b = new TButtonEdit(r.Editor == E::Expression ? QStringLiteral("…") : QStringLiteral("▾"), Inspector);
        connect(b->Edit, &QLineEdit::editingFinished, this, [this, b, row] {
            if (b->Edit->isModified())
                apply(row, Variant(b->Edit->text()));
        });
        const QString column = r.Column;
        connect(b->Button, &QToolButton::clicked, this, [this, column] { logic_.EditExpressionRow(column); });
        return b;
    }
    case E::FontName: {
        auto *c = new QComboBox(Inspector);
        c->setEditable(true);
        c->addItems(QFontDatabase::families());
        // activated comes from the user's choice only, so setting the text in Reload() does not
        // trigger it.
        connect(c, &QComboBox::activated, this, [this, c, row] { apply(row, Variant(c->currentText())); });
        return c;
    }
    case E::Color: {
        auto *c = new TColorComboBox(Inspector);
        connect(c, &TColorComboBox::valueChanged, this, [this, row](TColor v) { apply(row, Variant(qint64(v))); });
        return c;
    }
    default: {
        auto *c = new QComboBox(Inspector);
        connect(c, &QComboBox::activated, this, [this, c, row] {
            // The blank entry has no data and is applied as null, not as 0.
            const QVariant d = c->currentData();
            apply(row, d.isValid() ? Variant(d.toLongLong()) : Variant());
        });
        return c;
    }
    }
}

void TInspectorFormView::fillLists()
{
    if (!Dm)
        return;
    // The names must belong to rows whose editor is a plain combo box: for others the cast gives
    // null, which FillCombo() does not check.
    const auto combo = [this](const char *row) { return qobject_cast<QComboBox *>(editors_.value(QLatin1String(row))); };
    // The operations offered depend on ButtonOperations, which can differ between reloads; this
    // list therefore cannot be filled once in the constructor.
    FillCombo(combo("InspectorClickOperation"), logic_.ButtonOperations
                                                    ? CodeList(Dm->BtnClickOperationT, "ID", "ClickOperation")
                                                    : CodeList(Dm->ClickOperationT, "ID", "ClickOperation"));
    FillCombo(combo("InspectorPointerType"), CodeList(Dm->PointerTypeT, "ID", "PointerType"));
    FillCombo(combo("InspectorPointerLength"), CodeList(Dm->PointerLengthT, "ID", "PointerLength"));
    FillCombo(combo("InspectorColorSchema"),
              NamedRows(Dm->Connection, QStringLiteral("select ID, SchemaName from ColorSchema order by SchemaName")));
    FillCombo(combo("InspectorPopupMap"),
              NamedRows(Dm->Connection, QStringLiteral("select ID, MapName from Maps order by MapName")));
    FillCombo(combo("InspectorGrafikon"),
              NamedRows(Dm->ConnectData, QStringLiteral("select ID, Grafikon from Grafikon order by Grafikon")));
}

void TInspectorFormView::Reload()
{
    loading_ = true;
    // The lists come before the values, since filling clears a box and ShowCode() can only select
    // entries that are already there.
    fillLists();
    const QList<TInspectorRow> &rows = InspectorRows();
    const bool attached = logic_.Attached();
    for (int i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem *item = items_.value(rows[i].Name);
        item->setHidden(!attached || rows[i].Editor == E::Hidden || !logic_.Visible[i]);
        item->setText(0, logic_.RowCaption(i));
        // With nothing attached all rows are hidden and their editors are emptied by a null value.
        const Variant v = attached ? logic_.Value(rows[i].Column) : Variant();
        QWidget *ed = editors_.value(rows[i].Name);
        switch (rows[i].Editor) {
        case E::ControlType: {
            // Only the first digit of the value is looked up: 23 searches for ID 2. If the table
            // is not active or has no such ID, the label shows the raw value.
            const Variant name = Dm && Dm->ControlTypeT && Dm->ControlTypeT->Active()
                                     ? Dm->ControlTypeT->Lookup(QStringLiteral("ID"), {Variant(v.toString().left(1).toInt())},
                                                                QStringLiteral("Name"))
                                     : Variant();
            static_cast<QLabel *>(ed)->setText(name.isNull() ? v.toString() : name.toString());
            break;
        }
        case E::Hidden:
        case E::ReadOnly: static_cast<QLabel *>(ed)->setText(v.toString()); break;
        case E::Spin:
            static_cast<QSpinBox *>(ed)->setValue(int(v.toInt()));
            // Remembers the shown number for the comparison in the spin box's handler.
            ed->setProperty("loaded", int(v.toInt()));
            break;
        case E::Text: static_cast<QLineEdit *>(ed)->setText(v.toString()); break;
        case E::Check: static_cast<QCheckBox *>(ed)->setChecked(v.toBool()); break;
        case E::Expression:
        case E::PopupExpression: static_cast<TButtonEdit *>(ed)->Edit->setText(v.toString()); break;
        case E::FontName: static_cast<QComboBox *>(ed)->setCurrentText(v.toString()); break;
        case E::Color: static_cast<TColorComboBox *>(ed)->SetValue(TColor(v.toInt())); break;
        default: ShowCode(static_cast<QComboBox *>(ed), v); break;
        }
    }
    loading_ = false;
}

void TInspectorFormView::closeEvent(QCloseEvent *e)
{
    // Cleared before OnClosed runs, so the callback already finds the inspector marked as not
    // shown.
    logic_.Shown = false;
    if (OnClosed)
        OnClosed();
    QWidget::closeEvent(e);
}

void TInspectorFormView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1 && Help) {
        Help(QStringLiteral("objektumtulajdonságokablak"));
        return;
    }
    QWidget::keyPressEvent(e);
}

void TInspectorFormView::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    // The constructor's own move and resize happen while the window is hidden and must not be
    // stored as the user's placement.
    if (isVisible())
        WriteFormPlacement(kSection, geometry());
}

void TInspectorFormView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (isVisible())
        WriteFormPlacement(kSection, geometry());
}

} // namespace tv
