/*
 * Builds Qt editors tied to the fields of one dataset row. Each factory method connects the
 * editor's change signal to write() and adds a loader that puts the field's value back into the
 * editor. A user's change passes through write() to the field and then to Changed, while Load()
 * runs the loaders with write() blocked by loading_. The loaders hold the dataset by reference and
 * the editors by bare pointer, so both must be alive when Load() runs.
 */
#include "settings/FieldEdits.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

namespace tv {

namespace {

class TCommaFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->text() == QLatin1String(",")) {
            // insert() replaces any selected text, and returning true swallows the comma: typing
            // 1, comma, 5 gives 1.5.
            if (auto *edit = qobject_cast<QLineEdit *>(o)) {
                edit->insert(QStringLiteral("."));
                return true;
            }
        }
        return false;
    }
};

bool Editing(const TDataSet &ds)
{
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

} // namespace

void CommaAsPoint(QWidget *edit)
{
    // A spin box's own line edit takes the keys.
    QList<QLineEdit *> edits = edit->findChildren<QLineEdit *>();
    // findChildren() looks only below the widget, so a plain line edit has to add itself.
    if (auto *e = qobject_cast<QLineEdit *>(edit))
        edits << e;
    for (QLineEdit *e : edits)
        e->installEventFilter(new TCommaFilter(e));
}

TFieldEdits::TFieldEdits(TDataSet &ds, QObject *parent) : QObject(parent), ds_(ds) {}

void TFieldEdits::write(const char *field, const Variant &v)
{
    // Outside Edit and Insert the change stays in the editor: the field keeps its value and
    // Changed is not called.
    if (loading_ || !Editing(ds_))
        return;
    ds_.FieldByName(QLatin1String(field))->SetValue(v);
    if (Changed)
        Changed(QLatin1String(field));
}

void TFieldEdits::Load()
{
    // Filling a spin box, check box or editable list emits the same signals as a user's change;
    // without the flag Load() would write the values back and call Changed.
    loading_ = true;
    for (const auto &l : loaders_)
        l();
    loading_ = false;
}

// The lambdas here and in the other factories keep the `field` pointer, not a copy of the text, so
// it must stay valid as long as they do; a string literal does.
QLineEdit *TFieldEdits::Text(QWidget *parent, const char *field)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(field));
    if (const TField *f = ds_.FindField(QLatin1String(field)); f && f->Def().size > 0)
        e->setMaxLength(f->Def().size);
    connect(e, &QLineEdit::textEdited, this, [this, field](const QString &t) {
        write(field, t.isEmpty() ? Variant() : Variant(t));
    });
    loaders_ << [this, e, field] { e->setText(ds_.FieldByName(QLatin1String(field))->AsString()); };
    return e;
}

QLineEdit *TFieldEdits::Number(QWidget *parent, const char *field)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(field));
    CommaAsPoint(e);
    connect(e, &QLineEdit::textEdited, this, [this, field](const QString &t) {
        bool ok = false;
        // Text that is not yet a number, such as a lone minus sign, writes nothing and the field
        // keeps its last value; emptied text stores null.
        const double v = t.trimmed().toDouble(&ok);
        if (ok || t.trimmed().isEmpty())
            write(field, ok ? Variant(v) : Variant());
    });
    loaders_ << [this, e, field] { e->setText(ds_.FieldByName(QLatin1String(field))->AsString()); };
    return e;
}

QSpinBox *TFieldEdits::Int(QWidget *parent, const char *field, int min, int max)
{
    auto *e = new QSpinBox(parent);
    e->setObjectName(QLatin1String(field));
    // A stored value outside the range is shown clamped: with 1 to 10, a 25 appears as 10, but the
    // field stays 25 until the user changes the box.
    e->setRange(min, max);
    connect(e, &QSpinBox::valueChanged, this, [this, field](int v) { write(field, Variant(v)); });
    loaders_ << [this, e, field] { e->setValue(int(ds_.FieldByName(QLatin1String(field))->AsInteger())); };
    return e;
}

QCheckBox *TFieldEdits::Check(QWidget *parent, const char *field, const QString &caption)
{
    auto *e = new QCheckBox(caption, parent);
    e->setObjectName(QLatin1String(field));
    connect(e, &QCheckBox::toggled, this, [this, field](bool on) { write(field, Variant(on)); });
    loaders_ << [this, e, field] { e->setChecked(ds_.FieldByName(QLatin1String(field))->AsBoolean()); };
    return e;
}

QComboBox *TFieldEdits::Choice(QWidget *parent, const char *field, const QList<QPair<QString, Variant>> &items,
                               bool editable)
{
    auto *e = new QComboBox(parent);
    e->setObjectName(QLatin1String(field));
    e->setEditable(editable);
    for (const auto &[text, value] : items)
        e->addItem(text);
    // Shared by the lambdas, because `items` belongs to the caller and may be gone when they run.
    auto values = std::make_shared<QList<Variant>>();
    for (const auto &i : items)
        *values << i.second;
    connect(e, &QComboBox::activated, this, [this, field, values](int i) {
        if (i >= 0 && i < values->size())
            write(field, values->at(i));
    });
    if (editable)
        connect(e, &QComboBox::editTextChanged, this, [this, field, e, values](const QString &t) {
            if (e->findText(t) < 0)
                write(field, t.isEmpty() ? Variant() : Variant(t));
            else
                write(field, values->at(e->findText(t)));
        });
    loaders_ << [this, e, field, values] {
        const Variant v = ds_.FieldByName(QLatin1String(field))->Value();
        int at = -1;
        // The null test keeps a null field from matching a non-null value that compares equal, and
        // the reverse. The loop does not stop at a match, so the last of several wins.
        for (int i = 0; i < values->size(); ++i)
            if (Variant::compare(values->at(i), v, false) == 0 && values->at(i).isNull() == v.isNull())
                at = i;
        if (at < 0 && e->isEditable())
            e->setEditText(v.toString());
        else
            e->setCurrentIndex(at);
    };
    return e;
}

QComboBox *TFieldEdits::CodeSet(QWidget *parent, const char *field, const QString &table)
{
    QList<QPair<QString, Variant>> items;
    // A set without a code field stores the shown text itself; an unknown table gives an empty
    // list.
    if (const TLookupTable *t = FindLookupTable(table))
        for (const TLookupRow &r : t->rows)
            items << qMakePair(r.text, t->codeField.isEmpty() ? Variant(r.text) : r.code);
    return Choice(parent, field, items);
}

} // namespace tv
