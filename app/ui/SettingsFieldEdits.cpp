/*
 * Makes line edits, check boxes, combo boxes, sliders and spin boxes that are each bound to a
 * Settings field by name. Every factory method adds a loader to loaders_ and connects a handler
 * that writes through PostSetting and then calls Changed, if set. Refresh() runs the loaders with
 * loading_ set, so the handlers ignore values that come from the row itself. A new widget holds no
 * stored value until Refresh() is called. The loaders keep plain pointers, so Refresh() must not
 * run once a bound widget is gone.
 */
#include "app/ui/SettingsFieldEdits.h"
#include "database/Dm.h"
#include <QSignalBlocker>

namespace tv {

void PostSetting(const QString &field, const QVariant &value)
{
    TDataSet *s = SettingsRowOrNull();
    // Without a settings row the value is dropped silently.
    if (!s)
        return;
    // A row already in edit is left so; its waiting changes are then posted together with this
    // field.
    if (s->State() == DataSetState::Browse)
        s->Edit();
    TField *f = s->FieldByName(field);
    // Booleans go through SetAsBoolean, because toString() would hand the field the word "true" or
    // "false".
    if (value.typeId() == QMetaType::Bool)
        f->SetAsBoolean(value.toBool());
    else
        f->SetAsString(value.toString());
    s->Post();
}

namespace {
TField *FieldOf(const QString &name)
{
    TDataSet *s = SettingsRowOrNull();
    return s ? s->FindField(name) : nullptr;
}
} // namespace

QLineEdit *TSettingsBinding::Text(QWidget *parent, const QString &field, bool masked)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(field);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    loaders_.push_back([e, field] {
        TField *f = FieldOf(field);
        e->setText(f ? f->AsString() : QString());
    });
    connect(e, &QLineEdit::editingFinished, this, [this, e, field] {
        TField *f = FieldOf(field);
        // editingFinished also comes when the field is left untouched; the comparison avoids a
        // post and a Changed call for that.
        if (loading_ || !f || f->AsString() == e->text())
            return;
        PostSetting(field, e->text());
        if (Changed)
            Changed(field);
    });
    return e;
}

QCheckBox *TSettingsBinding::Check(QWidget *parent, const QString &field, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(field);
    loaders_.push_back([c, field] {
        TField *f = FieldOf(field);
        QSignalBlocker b(c);
        // A missing row or field shows as unchecked.
        c->setChecked(f && f->AsBoolean());
    });
    connect(c, &QCheckBox::toggled, this, [this, field](bool on) {
        if (loading_)
            return;
        PostSetting(field, on);
        if (Changed)
            Changed(field);
    });
    return c;
}

QComboBox *TSettingsBinding::Combo(QWidget *parent, const QString &field, const QStringList &choices)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(field);
    c->setEditable(true);
    c->addItems(choices);
    loaders_.push_back([c, field] {
        TField *f = FieldOf(field);
        QSignalBlocker b(c);
        c->setEditText(f ? f->AsString() : QString());
    });
    auto post = [this, c, field] {
        TField *f = FieldOf(field);
        // The box is editable, so this runs for typed characters as well as for a chosen item.
        // Each new text is posted at once, and a text equal to the stored one is not.
        if (loading_ || !f || f->AsString() == c->currentText())
            return;
        PostSetting(field, c->currentText());
        if (Changed)
            Changed(field);
    };
    connect(c, &QComboBox::currentTextChanged, this, post);
    return c;
}

// Shared by Slider and Spin, which set the range before calling it. A minimum of 20 moves a new
// spin box from 0 to 20, and as no handler is connected yet, that move posts nothing.
template <class W, class Signal>
W *TSettingsBinding::Integer(W *w, const QString &field, Signal changed)
{
    w->setObjectName(field);
    loaders_.push_back([w, field] {
        TField *f = FieldOf(field);
        QSignalBlocker b(w);
        // A missing field gives 0, which the widget then pulls into its range.
        w->setValue(f ? int(f->AsInteger()) : 0);
    });
    connect(w, changed, this, [this, field](int v) {
        if (loading_)
            return;
        PostSetting(field, QString::number(v));
        if (Changed)
            Changed(field);
    });
    return w;
}

QSlider *TSettingsBinding::Slider(QWidget *parent, const QString &field, int min, int max, int step)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setPageStep(step);
    return Integer(s, field, &QSlider::valueChanged);
}

QSpinBox *TSettingsBinding::Spin(QWidget *parent, const QString &field, int min, int max)
{
    auto *s = new QSpinBox(parent);
    s->setRange(min, max);
    return Integer(s, field, &QSpinBox::valueChanged);
}

void TSettingsBinding::Refresh()
{
    loading_ = true;
    for (auto &l : loaders_)
        l();
    loading_ = false;
}

} // namespace tv
