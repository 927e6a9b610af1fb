/*
 * Builds the PLC, variable and block move dialogs as forms of editors that TFieldEdits ties to the
 * row of a logic object. An edit comes back through edits_->Changed; the view hands it to the
 * matching logic method and calls Load() where the editors have to show what the logic did to the
 * row. OK and Cancel both pass through TAdminDialog, where the closing callback can refuse an OK.
 * InstallAdminDialogs puts factories for the three in place, and each factory call makes a new
 * dialog and opens it without blocking.
 */
#include "settings/AdminDialogViews.h"
#include "controls/DialogButtons.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "settings/FieldEdits.h"
#include "settings/runtime/MoveValsForm.h"
#include "settings/runtime/PlcEditForm.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tv {

namespace {

using TItems = QList<QPair<QString, Variant>>;

// Pairs of shown name and stored Plc ID for a Choice editor. The query runs on each call, so a
// newly opened dialog lists the PLCs of that moment; if it fails, next() is false at once and the
// list is empty.
TItems PlcItems()
{
    TItems items;
    QSqlQuery q(Dm->Connection->Database());
    q.exec(QStringLiteral("SELECT ID, Name FROM Plc ORDER BY Name"));
    while (q.next())
        items << qMakePair(q.value(1).toString(), Variant(q.value(0).toLongLong()));
    return items;
}

// The variables a log table may take along: long name (else block.name) and PLC.
TItems VariableItems()
{
    // The first entry has no text and an empty value, so a link can be left unset.
    TItems items{qMakePair(QString(), Variant())};
    QSqlQuery q(Dm->Connection->Database());
    // The LEFT JOIN keeps a variable whose PlcID matches no Plc row; its label then ends in empty
    // brackets, as in "Temp ()".
    q.exec(QStringLiteral("SELECT v.ID, v.LongName, v.Block, v.ValueName, p.Name FROM ValuesSets v "
                          "LEFT JOIN Plc p ON p.ID = v.PlcID ORDER BY v.Block, v.ValueName"));
    while (q.next()) {
        QString name = q.value(1).toString();
        // Block "Boiler" with ValueName "Temp" on PLC "P1" gives "Boiler.Temp (P1)"; with an empty
        // Block the dot goes too and it reads "Temp (P1)".
        if (name.isEmpty())
            name = (q.value(2).toString().isEmpty() ? QString() : q.value(2).toString() + QLatin1Char('.')) +
                   q.value(3).toString();
        items << qMakePair(name + QStringLiteral(" (") + q.value(4).toString() + QLatin1Char(')'),
                           Variant(q.value(0).toLongLong()));
    }
    return items;
}

// Number choices whose label is the decimal text of the stored value: 9600 is shown as "9600" and
// stored as the int 9600.
TItems Ints(const QList<int> &values)
{
    TItems items;
    for (int v : values)
        items << qMakePair(QString::number(v), Variant(v));
    return items;
}

// Shared start of the three dialogs. WA_DeleteOnClose makes the dialog delete itself once closed,
// so code that may run later has to hold it through a QPointer. The layout is installed on the
// dialog here, so call this once per dialog.
QVBoxLayout *DialogLayout(QDialog *d, const QString &title)
{
    d->setWindowTitle(title);
    d->setAttribute(Qt::WA_DeleteOnClose);
    return new QVBoxLayout(d);
}

} // namespace

TAdminDialog::TAdminDialog(TDialogClosing closing, QWidget *parent) : QDialog(parent), closing_(std::move(closing)) {}

// A closing callback that answers false keeps the dialog open; the editors are then loaded again
// so that they show the row as the logic left it. Without a callback OK simply closes.
void TAdminDialog::accept()
{
    if (!closing_ || closing_(true))
        QDialog::accept();
    else if (edits_)
        edits_->Load();
}

// The callback is told about the cancel before the dialog closes, but its answer is not used:
// Cancel can't be refused. Esc and the window's close button arrive here as well, through QDialog.
void TAdminDialog::reject()
{
    if (closing_)
        closing_(false);
    QDialog::reject();
}

// --- "Plc adatai" ----------------------------------------------------------------------

TPlcEditFormView::TPlcEditFormView(TPlcEditForm &logic, TDialogClosing closing, QWidget *parent)
    : TAdminDialog(std::move(closing), parent), logic_(logic)
{
    // The logic is held by reference and open() returns at once, so the caller has to keep the
    // TPlcEditForm alive until the dialog is gone.
    setObjectName(QStringLiteral("PlcEditForm"));
    QVBoxLayout *lay = DialogLayout(this, QStringLiteral("Plc adatai"));
    edits_ = new TFieldEdits(logic.Row(), this);
    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Plc neve"), edits_->Text(this, "Name"));
    top->addRow(QStringLiteral("Kommunikáció"), edits_->CodeSet(this, "CommTypeI", QStringLiteral("CommTypeT")));
    lay->addLayout(top);
    // Stands before the page loop because the Serial choice reads logic_.Ports() once, while its
    // editor is being made; ports that turn up later are not added to the list.
    logic_.FormShow(TPlcEditForm::SerialPortsPresent());

    // Row captions by field name. A field without an entry is shown under its own name, see the
    // captions.value(name, name) fallback below.
    static const QHash<QString, QString> captions = {
        {"IP", "IP cím"}, {"Port", "IP Port(502)"}, {"Address", "Slave Address"}, {"Manufacturer", "Gyártó"},
        {"RegOffs", "Regiszter bázis cím"}, {"MerkerOffs", "Mem.bit bázis cím"}, {"InputBitOffs", "Inputbit bázis cím"},
        {"InputRegOffs", "Input reg. bázis cím"}, {"TimeOut", "TimeOut(ms)"}, {"ClockRegister", "Idő feltöltés MW"},
        {"BellRegister", "Hiba feltöltés MW"}, {"ALarmOut", "Riasztás idő (mp)"}, {"MaxRegNo", "Max.reg.szám"},
        {"DWordOrderLH", "DWord sorrend"}, {"SingleOrderLH", "Float sorrend"}, {"Serial", "Soros port"},
        {"Baudrate", "Baudrate"}, {"Parity", "Parity"}, {"DataBits", "DataBits"}, {"Stopbits", "Stopbits"}};
    // A field listed here becomes a check box that carries its own text, whatever the tests
    // further down say about its name.
    static const QHash<QString, QString> checks = {{"ClockBCD", "Idő BCDben"}, {"Master", "A Plc a mester"},
                                                   {"ClockAllMinutes", "Idő feltöltés minden percben"},
                                                   {"MDHalf", "MD cím fele az MW-nek"},
                                                   {"ClockWithHolidays", "Munkanap+Hétnapja is"}};
    // Upper limits of the spin boxes that have a FinsLabel text beside them; the lower limit is 0.
    // Being in this table is also what selects that kind of row.
    static const QHash<QString, int> finsMax = {{"DNA", 127}, {"DA1", 126}, {"DA2", 255}, {"SNA", 127},
                                                {"SA1", 255}, {"SA2", 255}, {"GCT", 127}};
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Pages are added in enum order because showPage() and Page() use the number of a TPlcEditPage
    // directly as the stack index. This holds while Empty is 0 and the values up to PcomTcp have
    // no gaps, so a new page has to go inside this range.
    for (int page = int(TPlcEditPage::Empty); page <= int(TPlcEditPage::PcomTcp); ++page) {
        auto *w = new QWidget(PageControl);
        w->setObjectName(QStringLiteral("PlcPage%1").arg(page));
        auto *form = new QFormLayout(w);
        for (const QString &name : TPlcEditForm::PageFields(TPlcEditPage(page))) {
            const QByteArray key = name.toLatin1();
            // key ends with this pass of the loop, so the editor gets a heap copy of the name; the
            // lambda on the next line frees that copy when the dialog emits destroyed.
            const char *f = qstrdup(key.constData());   // the editors keep the name for their lifetime
            connect(this, &QObject::destroyed, [f] { delete[] f; });
            QWidget *editor = nullptr;
            if (checks.contains(name)) {
                form->addRow(edits_->Check(w, f, checks.value(name)));
                continue;
            }
            if (name == QLatin1String("Serial")) {
                TItems ports;
                for (const QString &p : logic_.Ports())
                    ports << qMakePair(p, Variant(p));
                editor = edits_->Choice(w, f, ports, true);
            } else if (name == QLatin1String("Baudrate")) {
                editor = edits_->Choice(w, f, Ints(TPlcEditForm::Baudrates()));
            } else if (name == QLatin1String("Parity")) {
                // The stored value is the position in ParityTexts(), so reordering those texts
                // would change the meaning of saved rows.
                TItems items;
                for (int i = 0; i < TPlcEditForm::ParityTexts().size(); ++i)
                    items << qMakePair(TPlcEditForm::ParityTexts()[i], Variant(i));
                editor = edits_->Choice(w, f, items);
            } else if (name == QLatin1String("DataBits")) {
                editor = edits_->Choice(w, f, Ints({7, 8}));
            } else if (name == QLatin1String("Stopbits")) {
                editor = edits_->Choice(w, f, Ints({1, 2}));
            } else if (name == QLatin1String("Manufacturer")) {
                // Here the text itself is stored, not its position, so the order of Makes() is
                // free but a renamed make no longer matches saved rows.
                TItems items;
                for (const QString &m : TPlcEditForm::Makes())
                    items << qMakePair(m, Variant(m));
                editor = edits_->Choice(w, f, items);
            } else if (name == QLatin1String("DWordOrderLH") || name == QLatin1String("SingleOrderLH")) {
                // Both fields offer the same two texts but store different types: the first text
                // is true for DWordOrderLH and 1 for SingleOrderLH, the second is false and 0.
                const bool dword = name == QLatin1String("DWordOrderLH");
                editor = edits_->Choice(w, f,
                                        {qMakePair(TPlcEditForm::OrderTexts()[0], dword ? Variant(true) : Variant(1)),
                                         qMakePair(TPlcEditForm::OrderTexts()[1], dword ? Variant(false) : Variant(0))});
            } else if (name == QLatin1String("IP") || name == QLatin1String("Port")) {
                editor = edits_->Text(w, f);
            } else if (name == QLatin1String("Address")) {
                editor = edits_->Int(w, f, 1, 255);
            } else if (finsMax.contains(name)) {
                auto *row = new QWidget(w);
                auto *h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                QSpinBox *spin = edits_->Int(row, f, 0, finsMax.value(name));
                auto *label = new QLabel(row);
                label->setObjectName(name + QStringLiteral("Label"));
                // Rewrites the text beside the spin box from its current value. The label is the
                // context object of the connection, so the link ends with the label.
                auto show = [label, spin] { label->setText(TPlcEditForm::FinsLabel(Variant(spin->value()))); };
                connect(spin, &QSpinBox::valueChanged, label, show);
                // valueChanged fires only when the value changes, so the text for the starting
                // value is set by hand.
                show();
                h->addWidget(spin);
                h->addWidget(label);
                form->addRow(name, row);
                continue;
            } else {
                // Fields with no case of their own are plain numbers from 0 to 9999999; a field
                // that needs another range or a list must be caught by a test above.
                editor = edits_->Int(w, f, 0, 9999999);
            }
            form->addRow(captions.value(name, name), editor);
        }
        PageControl->addWidget(w);
    }
    lay->addWidget(PageControl);
    lay->addWidget(OkCancelButtons(this));
    // Only two fields have side effects here. A new CommTypeI is applied by the logic, which then
    // names the page to show; a new Manufacturer may alter other fields of the row, so the editors
    // are loaded again.
    edits_->Changed = [this](const QString &field) {
        if (field == QLatin1String("CommTypeI")) {
            logic_.ApplyCommType();
            showPage();
        } else if (field == QLatin1String("Manufacturer")) {
            logic_.ManufacturerChanged();
            edits_->Load();
        }
    };
    // Loading waits until the editors of the whole stack exist; the page is then chosen from the
    // communication type already in the row.
    edits_->Load();
    showPage();
}

// Gives null for a number outside the stack, as QStackedWidget::widget does.
QWidget *TPlcEditFormView::Page(int page) const { return PageControl->widget(page); }

void TPlcEditFormView::showPage() { PageControl->setCurrentIndex(int(logic_.Page())); }

// --- "Változó adatai" ------------------------------------------------------------------

TNewValueFormView::TNewValueFormView(std::shared_ptr<TNewValueForm> logic, TDialogClosing closing, QWidget *parent)
    : TAdminDialog(std::move(closing), parent), logic_(std::move(logic))
{
    // The view shares ownership of the logic, so the logic lives at least as long as the dialog
    // and the button handlers below can use it.
    setObjectName(QStringLiteral("NewValueForm"));
    QVBoxLayout *lay = DialogLayout(this, QStringLiteral("Változó adatai"));
    edits_ = new TFieldEdits(logic_->Row(), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("PLC"), edits_->Choice(this, "PLCID", PlcItems()));
    form->addRow(QStringLiteral("Block"), edits_->Text(this, "Block"));
    form->addRow(QStringLiteral("Változó neve"), edits_->Text(this, "ValueName"));
    QComboBox *type = edits_->CodeSet(this, "TypeI", QStringLiteral("ValueTypeT"));
    // Appended at the end of the list with no item data, only its text.
    type->addItem(QStringLiteral("String"));
    form->addRow(QStringLiteral("Változó tipus"), type);
    form->addRow(QStringLiteral("Címtér"), edits_->CodeSet(this, "FCode", QStringLiteral("FCodeT")));
    form->addRow(QStringLiteral("Cím"), edits_->Int(this, "WordNo", 0, 65536));
    form->addRow(QStringLiteral("Bit, ha bites"), edits_->Int(this, "BitNo", 0, 31));
    auto *wr = new QWidget(this);
    auto *wrLay = new QHBoxLayout(wr);
    wrLay->setContentsMargins(0, 0, 0, 0);
    wrLay->addWidget(edits_->Number(wr, "WrAddr"));
    // The two buttons differ only in direction: the logic changes the write address and Load()
    // brings the result into the editors. The init capture "up = up" is there because C++17
    // lambdas can't capture a structured binding by name.
    for (auto [name, text, up] : {std::tuple{"WrAddrUp", "▲", true}, std::tuple{"WrAddrDown", "▼", false}}) {
        auto *b = new QPushButton(QString::fromUtf8(text), wr);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [this, up = up] {
            up ? logic_->WrAddrUp() : logic_->WrAddrDown();
            edits_->Load();
        });
        wrLay->addWidget(b);
    }
    form->addRow(QStringLiteral("Írás cím, ha más"), wr);
    QSpinBox *multi = edits_->Int(this, "Multi", 1, 100000);
    multi->setToolTip(QStringLiteral("Több változót hozhat létre, a címet/bitet, nevet növekvően számozva"));
    // The label is made by hand instead of by addRow so that it can be hidden with its field;
    // hiding only the spin box would leave the caption standing.
    auto *multiLabel = new QLabel(QStringLiteral("Sokszorozás"), this);
    multiLabel->setObjectName(QStringLiteral("MultiLabel"));
    form->addRow(multiLabel, multi);
    // Asked once, while the dialog is built, so the logic must already know whether this is a new
    // variable: SetUjAdat() has to come before this constructor.
    multi->setVisible(logic_->MultiVisible());
    multiLabel->setVisible(logic_->MultiVisible());
    QLineEdit *scale = edits_->Number(this, "Scale");
    scale->setToolTip(QStringLiteral("A Plcből beolvasott értéket megszorozza az itt megadott konstanssal, ha számítás "
                                     "kifejezés nincs megadva."));
    form->addRow(QStringLiteral("Skála"), scale);
    form->addRow(QStringLiteral("Mentés"), edits_->CodeSet(this, "SaveFlag", QStringLiteral("SaveFlagT")));
    form->addRow(QStringLiteral("Hosszú neve"), edits_->Text(this, "LongName"));
    // The builder on Expression, Minimum and Maximum ("..." and a double click).
    for (auto [field, caption] : {std::pair{"Expression", "Számítás kifejezés"}, std::pair{"Minimum", "Minimum érték"},
                                  std::pair{"Maximum", "Maximum érték"}}) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edits_->Text(row, field));
        auto *b = new QPushButton(QStringLiteral("…"), row);
        b->setObjectName(QLatin1String(field) + QStringLiteral("Btn"));
        // EditExpression is assigned after construction, so it is tested at click time; while it
        // is empty the button does nothing. The captured field is a string literal and stays
        // valid.
        connect(b, &QPushButton::clicked, this, [this, field = field] {
            // The builder may answer after this dialog has deleted itself, hence the QPointer. The
            // ok flag is ignored: reloading after a cancel just shows the row again.
            if (EditExpression)
                EditExpression(QLatin1String(field), [self = QPointer<TNewValueFormView>(this)](bool) {
                    if (self)
                        self->edits_->Load();
                });
        });
        h->addWidget(b);
        form->addRow(QString::fromUtf8(caption), row);
    }
    form->addRow(edits_->Check(this, "WriteToPlc", QStringLiteral("A számított érték beírása a plcbe")));
    form->addRow(QStringLiteral("Életjel"), edits_->Int(this, "LifeSign", 0, 999));
    form->addRow(QStringLiteral("Kijelzés formátum"), edits_->CodeSet(this, "VarType", QStringLiteral("TableFormatT")));
    form->addRow(QStringLiteral("Előtag"), edits_->Text(this, "Prefix"));
    form->addRow(QStringLiteral("Utótag"), edits_->Text(this, "Suffix"));
    form->addRow(edits_->Check(this, "ReadOnly", QStringLiteral("Csak olvasható")));
    form->addRow(QStringLiteral("Jogok"), edits_->Int(this, "Rights", 0, 100));
    form->addRow(new QLabel(QStringLiteral("A változó mentés táblázatába tehet más változókat is."), this));
    // Queried once and used for the three link choices below.
    const TItems vars = VariableItems();
    for (const char *f : {"SaveLinkId1", "SaveLinkId2", "SaveLinkId3"})
        form->addRow(QString(), edits_->Choice(this, f, vars));
    lay->addLayout(form);
    lay->addWidget(OkCancelButtons(this));
    // Only these three fields make the logic adjust others. Any other edit returns early, without
    // loading the editors again.
    edits_->Changed = [this](const QString &field) {
        if (field == QLatin1String("PLCID"))
            logic_->PlcChanged();
        else if (field == QLatin1String("FCode"))
            logic_->FCodeChanged();
        else if (field == QLatin1String("TypeI"))
            logic_->TypeChanged();
        else
            return;
        follow();
    };
    // Runs the same step once for the opening state, so the bit editor starts with the right limit
    // and enabled state.
    follow();
}

// Brings the editors in line with the logic after a change. The bit editor is found by its object
// name, and without a match its part is skipped. Lowering the maximum also pulls down the shown
// value: with BitMax() at 15, a shown 20 becomes 15.
void TNewValueFormView::follow()
{
    edits_->Load();
    if (auto *bit = findChild<QSpinBox *>(QStringLiteral("BitNo"))) {
        bit->setEnabled(logic_->BitEnabled());
        bit->setMaximum(logic_->BitMax());
    }
}

// --- block move and copy --------------------------------------------------------------

TMoveValsFormView::TMoveValsFormView(TMoveValsForm &logic, TDialogClosing closing, QWidget *parent)
    : TAdminDialog(std::move(closing), parent)
{
    // The logic is not stored, but edits_ works on its MoveDataT() and the closing callback is
    // called later, so the TMoveValsForm has to outlive the dialog.
    setObjectName(QStringLiteral("MoveValsForm"));
    QVBoxLayout *lay = DialogLayout(this, logic.Caption());
    edits_ = new TFieldEdits(logic.MoveDataT(), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("PLC"), edits_->Choice(this, "PlcID", PlcItems()));
    form->addRow(QStringLiteral("Block"), edits_->Text(this, "Block"));
    // Three parallel arrays: index k ties an address space to its address field and its offset
    // field, so they must keep the same order and length. k = 2 gives the row for %MW with WordNo3
    // and Offset3.
    static const char *const spaces[] = {"%M", "%I", "%MW", "%IW"};
    static const char *const words[] = {"WordNo1", "WordNo2", "WordNo3", "WordNo4"};
    static const char *const offsets[] = {"Offset1", "Offset2", "Offset3", "Offset4"};
    for (int k = 0; k < 4; ++k) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edits_->Int(row, words[k], -1, 65536));
        h->addWidget(new QLabel(QStringLiteral("Offset"), row));
        // The range covers the distance between any two values the address editor accepts: from -1
        // to 65536 is 65537, and the same downwards.
        h->addWidget(edits_->Int(row, offsets[k], -65537, 65537));
        form->addRow(QStringLiteral("Új Kezdő cím (") + QLatin1String(spaces[k]) + QStringLiteral("?)"), row);
    }
    form->addRow(QStringLiteral("Skála"), edits_->Number(this, "Scale"));
    form->addRow(QStringLiteral("Változó tipus"), edits_->CodeSet(this, "TypeI", QStringLiteral("ValueTypeT")));
    form->addRow(edits_->Check(this, "ScaleRewrite", QStringLiteral("ScaleRewrite")));
    form->addRow(edits_->Check(this, "TypeRewrite", QStringLiteral("TypeRewrite")));
    lay->addLayout(form);
    lay->addWidget(OkCancelButtons(this));
    // The offsets follow the addresses in the logic.
    edits_->Changed = [this](const QString &) { edits_->Load(); };
    edits_->Load();
}

// --- installation -------------------------------------------------------------------------

void InstallAdminDialogs(QWidget *parent, std::function<TAdminHost()> host,
                         std::function<void(bool UjAdat, std::function<void(bool)> closed)> *newValueForm,
                         TEditExpressionField editExpression)
{
    // The factories may be called after the parent window is gone; the QPointer is then null and
    // the dialog opens without a parent.
    QPointer<QWidget> owner(parent);
    AdminDialogs().PlcEditForm = [owner](TPlcEditForm &f, TDialogClosing c) {
        (new TPlcEditFormView(f, std::move(c), owner))->open();
    };
    AdminDialogs().MoveValsForm = [owner](TMoveValsForm &f, TDialogClosing c) {
        (new TMoveValsFormView(f, std::move(c), owner))->open();
    };
    // The caller may pass null here when it has no use for the variable dialog; the other two
    // factories are installed all the same.
    if (newValueForm)
        *newValueForm = [owner, host, editExpression](bool ujAdat, std::function<void(bool)> closed) {
            // host() is called on each opening, so the logic works with a host made for that
            // dialog.
            auto logic = std::make_shared<TNewValueForm>(host());
            logic->SetUjAdat(ujAdat);
            // The callback and the view each hold the logic. FormClose() decides first: if it
            // answers false, closed is not called and an OK leaves the dialog open; otherwise
            // closed learns whether it was OK or Cancel.
            auto *d = new TNewValueFormView(logic, [logic, closed](bool ok) {
                if (!logic->FormClose(ok))
                    return false;
                if (closed)
                    closed(ok);
                return true;
            }, owner);
            d->EditExpression = editExpression;
            d->open();
        };
}

} // namespace tv
