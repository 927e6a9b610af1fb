// The event condition dialog's window.
#include "app/ui/events/EventExpFormView.h"
#include "app/core/MainForm.h"
#include "app/core/events/EventExpForm.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv {

namespace {

// Returns the widget with its own type, so naming can be nested in the assignment that creates it.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The rows of a table as "shown text" -> ID in a combo box.
void fillCombo(QComboBox *box, TDataSet *ds, const char *shown, bool withNone)
{
    box->clear();
    // The blank first item carries a null value and stands for "no choice"; choosing it stores
    // null in the field.
    if (withNone)
        box->addItem(QString(), QVariant());
    // A missing or closed table leaves the box empty, or with the blank item alone.
    if (!ds || !ds->Active())
        return;
    // The column positions are looked up once and the rows are then read by number.
    const int id = ds->FieldByName(QStringLiteral("ID"))->Index();
    const int text = ds->FieldByName(QLatin1String(shown))->Index();
    for (int i = 0; i < ds->RecordCount(); ++i)
        box->addItem(ds->FieldValue(i, text).toString(), ds->FieldValue(i, id).toQVariant());
}

void selectData(QComboBox *box, const QVariant &v)
{
    // A null value selects the blank first item if the box has one and otherwise nothing (-1).
    // With a filled group list, which has no blank item, a null EventGroupID gives -1, while a
    // null MapID gives 0. An ID that is not in the list also ends at -1, because findData returns
    // that.
    const int i = v.isNull() ? (box->itemData(0).isNull() ? 0 : -1) : box->findData(v.toInt());
    box->setCurrentIndex(i);
}

} // namespace

TEventExpFormView::TEventExpFormView(TEventExpForm *logic, QWidget *parent) : QDialog(parent), logic_(logic)
{
    // The dialog takes ownership of the logic object, which is deleted with it.
    logic_->setParent(this);
    setObjectName(QStringLiteral("EventExpForm"));
    setWindowTitle(QStringLiteral("Esemény feltétel adatai"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    EventGroupID = named(new QComboBox(this), "EventGroupID");
    top->addRow(QStringLiteral("Esemény csoport"), EventGroupID);
    lay->addLayout(top);

    // Builds one expression line: editor and "…" button. Both pointers are passed by reference, so
    // the members are set while the row is made. The event filter on the editor is what lets a
    // double click open the expression editor.
    auto expRow = [this](QLineEdit *&edit, QToolButton *&btn, const char *name, const char *btnName) {
        edit = named(new QLineEdit(this), name);
        edit->installEventFilter(this);
        btn = named(new QToolButton(this), btnName);
        btn->setText(QStringLiteral("…"));
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(btn);
        return row;
    };
    auto *on = new QGroupBox(this);
    auto *onl = new QVBoxLayout(on);
    onl->addWidget(new QLabel(QStringLiteral("Bekapcsolás feltétel"), on));
    onl->addLayout(expRow(ExpOn, ExpOnBtn, "ExpOn", "ExpOnBtn"));
    onl->addWidget(new QLabel(QStringLiteral("Esemény szöveg. Kapcsos zárójelek közti kifejezés {valtozo1+valtozo2} helyett a "
                                             "kifejezés értéke lesz kiírva."),
                              on));
    StrOn = named(new QPlainTextEdit(on), "StrOn");
    StrOn->setMaximumHeight(60);
    onl->addWidget(StrOn);
    AlarmOn = named(new QCheckBox(QStringLiteral("Riaszt?"), on), "AlarmOn");
    AlarmOnPhone = named(new QCheckBox(QStringLiteral("Telefonon is riaszt?"), on), "AlarmOnPhone");
    auto *checks = new QHBoxLayout;
    checks->addWidget(AlarmOn);
    checks->addWidget(AlarmOnPhone);
    onl->addLayout(checks);
    AlarmOnScan = named(new QSpinBox(on), "AlarmOnScan");
    AlarmOnScan->setRange(0, 1000);
    auto *onScan = new QFormLayout;
    onScan->addRow(QStringLiteral("Riaszt ha a bekapcsolás feltétel ennyi plc lekérdezés alatt teljesül"), AlarmOnScan);
    onl->addLayout(onScan);
    lay->addWidget(on);

    auto *off = new QGroupBox(this);
    auto *offl = new QVBoxLayout(off);
    offl->addWidget(new QLabel(QStringLiteral("Kikapcsolás feltétel (ha nincs megadva, akkor a bekapcsolási feltétel negáltja lesz)"), off));
    offl->addLayout(expRow(ExpOff, ExpOffBtn, "ExpOff", "ExpOffBtn"));
    offl->addWidget(new QLabel(QStringLiteral("Kikapcsoláshoz üzenet (ha nincs megadva, akkor ugyanaz mint a bekapcsoláskor)"), off));
    StrOff = named(new QLineEdit(off), "StrOff");
    offl->addWidget(StrOff);
    AlarmOff = named(new QCheckBox(QStringLiteral("Riaszt?"), off), "AlarmOff");
    AlarmOffPhone = named(new QCheckBox(QStringLiteral("Telefonon is riaszt?"), off), "AlarmOffPhone");
    EventOff = named(new QCheckBox(QStringLiteral("A kikapcsolás esemény naplózva lesz."), off), "EventOff");
    auto *offChecks = new QHBoxLayout;
    offChecks->addWidget(AlarmOff);
    offChecks->addWidget(AlarmOffPhone);
    offChecks->addWidget(EventOff);
    offl->addLayout(offChecks);
    AlarmOffScan = named(new QSpinBox(off), "AlarmOffScan");
    AlarmOffScan->setRange(0, 1000);
    auto *offScan = new QFormLayout;
    offScan->addRow(QStringLiteral("Riaszt ha a kikapcsolási feltétel ennyi scan alatt teljesül, és a bekapcsolási riasztás aktív."),
                    AlarmOffScan);
    offl->addLayout(offScan);
    lay->addWidget(off);

    auto *bottom = new QFormLayout;
    MapID = named(new QComboBox(this), "MapID");
    bottom->addRow(QStringLiteral("Felugró térképlap"), MapID);
    ReCanAlarmMin = named(new QSpinBox(this), "ReCanAlarmMin");
    // -1 stands for a null field: load() shows null as -1, and the spin handler below turns a
    // negative value back into null. 0 remains a real value of its own.
    ReCanAlarmMin->setRange(-1, 1000);
    // A space, because Qt treats an empty special text as none and would show -1.
    ReCanAlarmMin->setSpecialValueText(QStringLiteral(" "));   // not filled in
    bottom->addRow(QStringLiteral("A Riasztás után ennyi percnek kell eltenie hogy újra riasszon. \r\nHa nincs kitöltve, akkor ez az idő 60 perc."),
                   ReCanAlarmMin);
    Inactive = named(new QCheckBox(QStringLiteral("Inaktív esemény feltétel"), this), "Inactive");
    bottom->addRow(Inactive);
    lay->addLayout(bottom);

    auto *buttons = new QDialogButtonBox(this);
    OkBtn = named(buttons->addButton(QStringLiteral("OKÉ"), QDialogButtonBox::AcceptRole), "OkBtn");
    CancelBtn = named(buttons->addButton(QStringLiteral("Mégse"), QDialogButtonBox::RejectRole), "CancelBtn");
    lay->addWidget(buttons);

    // The lists must be filled before load(), which selects items by their ID. The handlers are
    // connected after both: filling a box changes its current index, and a connected handler would
    // store the first row's ID in the record.
    fillCombo(EventGroupID, Dm ? Dm->EventGroupT : nullptr, "EventGroup", false);
    fillCombo(MapID, Dm ? Dm->MapsT : nullptr, "MapName", true);
    load();

    // The handler keeps the field name as a pointer, so these helpers are to be called with string
    // literals.
    auto combo = [this](QComboBox *box, const char *field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, field] { store(field, box->currentData()); });
    };
    combo(EventGroupID, "EventGroupID");
    combo(MapID, "MapID");
    // Texts apply when their editor is left or OK is pressed, not per keystroke.
    connect(ExpOn, &QLineEdit::editingFinished, this, [this] { store("ExpOn", ExpOn->text()); });
    connect(ExpOff, &QLineEdit::editingFinished, this, [this] { store("ExpOff", ExpOff->text()); });
    connect(StrOff, &QLineEdit::editingFinished, this, [this] { store("StrOff", StrOff->text()); });
    auto spin = [this](QSpinBox *s, const char *field) {
        // Only a box whose minimum is below 0 can store null. ReCanAlarmMin at -1 stores null and
        // at 15 stores 15; the two scan counts start at 0 and so store a number each time.
        connect(s, &QSpinBox::valueChanged, this,
                [this, s, field](int v) { store(field, s->minimum() < 0 && v < 0 ? QVariant() : QVariant(v)); });
    };
    spin(AlarmOnScan, "AlarmOnScan");
    spin(AlarmOffScan, "AlarmOffScan");
    spin(ReCanAlarmMin, "ReCanAlarmMin");
    // part picks the rule that runs after the change: 1 calls AlarmOnChanged, 2 calls
    // AlarmOffChanged. Inactive belongs to part 1, although it stands outside both groups.
    auto check = [this](QCheckBox *c, const char *field, int part) {
        connect(c, &QCheckBox::toggled, this, [this, field, part](bool on) {
            // store() has the same test, but without this one load() would set off the rule and
            // another load() from inside itself for each box it changes.
            if (loading_)
                return;
            store(field, on);
            // The rule runs after store(), so it finds the new state in the record; load() then
            // shows what the record holds afterwards.
            part == 1 ? logic_->AlarmOnChanged() : part == 2 ? logic_->AlarmOffChanged() : void();
            load();
        });
    };
    check(AlarmOn, "AlarmOn", 1);
    check(AlarmOnPhone, "AlarmOnPhone", 1);
    check(Inactive, "Inactive", 1);
    check(AlarmOff, "AlarmOff", 2);
    check(AlarmOffPhone, "AlarmOffPhone", 2);
    check(EventOff, "EventOff", 2);
    connect(ExpOnBtn, &QToolButton::clicked, this, [this] { editExp("ExpOn"); });
    connect(ExpOffBtn, &QToolButton::clicked, this, [this] { editExp("ExpOff"); });
    connect(OkBtn, &QPushButton::clicked, this, &TEventExpFormView::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TEventExpFormView::load()
{
    // Fills every editor from the record in MemExpT, which has to exist by now.
    TDataSet &m = *logic_->MemExpT;
    // Setting the editors fires their change signals; the flag keeps store() from writing those
    // values back.
    loading_ = true;
    const auto v = [&m](const char *f) { return m.FieldByName(QLatin1String(f))->Value(); };
    selectData(EventGroupID, v("EventGroupID").toQVariant());
    selectData(MapID, v("MapID").toQVariant());
    ExpOn->setText(v("ExpOn").toString());
    ExpOff->setText(v("ExpOff").toString());
    StrOn->setPlainText(v("StrOn").toString());
    StrOff->setText(v("StrOff").toString());
    AlarmOn->setChecked(v("AlarmOn").toBool());
    AlarmOnPhone->setChecked(v("AlarmOnPhone").toBool());
    AlarmOff->setChecked(v("AlarmOff").toBool());
    AlarmOffPhone->setChecked(v("AlarmOffPhone").toBool());
    EventOff->setChecked(v("EventOff").toBool());
    Inactive->setChecked(v("Inactive").toBool());
    AlarmOnScan->setValue(int(v("AlarmOnScan").toInt()));
    AlarmOffScan->setValue(int(v("AlarmOffScan").toInt()));
    // Null becomes -1, the minimum, which the box shows as blank. Without this case an unset field
    // could not be told from a stored 0.
    ReCanAlarmMin->setValue(v("ReCanAlarmMin").isNull() ? -1 : int(v("ReCanAlarmMin").toInt()));
    loading_ = false;
}

// Writes one field as an Edit and Post of its own, so the record is not left in edit between two
// changes. An empty QVariant is the way to pass null.
void TEventExpFormView::store(const char *field, const QVariant &value)
{
    if (loading_)
        return;
    TDataSet &m = *logic_->MemExpT;
    m.Edit();
    m.FieldByName(QLatin1String(field))->SetValue(Variant::fromQVariant(value));
    m.Post();
}

void TEventExpFormView::editExp(const char *field)
{
    // Both expressions are stored first, since the button can be pressed before their editors
    // report a finished edit. The load() in the callback would otherwise put the older text back
    // over what was typed.
    store("ExpOn", ExpOn->text());
    store("ExpOff", ExpOff->text());
    // The callback may come after this window has closed and been deleted; the QPointer is null by
    // then and the reload is skipped. The result is ignored, so the editors are reloaded after a
    // cancel too.
    QPointer<TEventExpFormView> self(this);
    logic_->EditExp(QLatin1String(field), [self](bool) {
        if (self)
            self->load();
    });
}

bool TEventExpFormView::eventFilter(QObject *o, QEvent *e)
{
    // The field name is chosen by the editor that was hit. Returning true consumes the double
    // click, so the line edit does not select a word as well.
    if (e->type() == QEvent::MouseButtonDblClick && (o == ExpOn || o == ExpOff)) {
        editExp(o == ExpOn ? "ExpOn" : "ExpOff");
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TEventExpFormView::OkBtnClick()
{
    // The texts are stored once more because OK can be pressed while an editor has not yet
    // reported a finished edit. StrOn has no such handler at all, so its text reaches the record
    // here.
    store("ExpOn", ExpOn->text());
    store("ExpOff", ExpOff->text());
    store("StrOn", StrOn->toPlainText());
    store("StrOff", StrOff->text());
    QString reason;
    // The window closes only if the logic object accepts the record. Otherwise the reason is shown
    // and the dialog stays open with its contents, ready for correction.
    if (logic_->Ok(&reason)) {
        accept();
        return;
    }
    UserPrompt().ShowMessage(reason, TUserPrompt::Kind::Warning);
}

void InstallEventExpForm(TMainForm *core)
{
    // Installs the function that opens this dialog on the event settings object of the main form.
    // It keeps the core pointer, so the main form must exist whenever the function is called.
    core->EventSettings()->EventExpForm = [core](TEventExpFormMode mode, TDataSet *target, std::function<void(bool)> done) {
        auto *logic = new TEventExpForm(core, mode, target);
        // If FormShow() refuses, no dialog exists yet to own the logic object, so it is deleted
        // here. The caller gets false, and done is not called.
        if (!logic->FormShow()) {
            delete logic;
            return false;
        }
        // From here on the dialog owns the logic object, and it deletes itself on closing.
        auto *dialog = new TEventExpFormView(logic, QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // finished comes for OK, Cancel and closing the window alike, and done receives true only
        // for OK.
        QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) {
            if (done)
                done(result == QDialog::Accepted);
        });
        dialog->open();
        // open() does not wait, so true means that the dialog was opened, not that the user
        // accepted it; that answer comes through done.
        return true;
    };
}

} // namespace tv
