/*
 * Edits one Maps row in a modal-style form. The constructor copies the row's fields into widgets
 * once, without live binding, and the widgets are written back only on OK. Both OK and Cancel end
 * in done(): on acceptance store() fills the row if the dataset is in edit or insert state, then
 * Logic.FormClose decides whether the dialog may close; on rejection FormClose is just told so.
 * The caller has to put the dataset into one of those states first, and the dataset must outlive
 * the dialog, which keeps a reference to it.
 */
#include "designer/MapFormView.h"
#include "common/UiHooks.h"
#include "controls/Abra.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tv {

namespace {
TField *F(TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }

// The range is set before the value because a new QSpinBox allows 0 to 99 and clamps: a width of
// 800 set first would end up as 99. A stored number outside 0 to 100000 shows as the nearest
// limit, and store() then writes that limit back.
QSpinBox *spin(QWidget *parent, const char *name, TField *f)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 100000);
    s->setValue(int(f->AsInteger()));
    return s;
}
} // namespace

TMapFormView::TMapFormView(TDataSet &maps, QWidget *parent) : QDialog(parent), Logic(maps), maps_(maps)
{
    setObjectName(QStringLiteral("MapForm"));
    setWindowTitle(QStringLiteral("Térkép oldal adatai"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    lay->addLayout(form);

    MapName = new QLineEdit(F(maps, "MapName")->AsString(), this);
    MapName->setObjectName(QStringLiteral("MapName"));
    MapName->setMaxLength(50);
    form->addRow(QStringLiteral("Fejléc"), MapName);

    Color = new QComboBox(this);
    Color->setObjectName(QStringLiteral("Color"));
    // The codes hold red in the lowest byte, so Piros is 0x0000FF and Kék is 0xFF0000. They are
    // unsigned because 0xFF000005 does not fit a signed 32-bit int.
    static const std::pair<const char *, unsigned> colors[] = {
        {"Fehér", 0xFFFFFF}, {"Ablak", 0xFF000005}, {"Gomb", 0xFF00000F}, {"Ezüst", 0xC0C0C0}, {"Szürke", 0x808080},
        {"Fekete", 0x000000}, {"Piros", 0x0000FF}, {"Zöld", 0x008000}, {"Kék", 0xFF0000}, {"Sárga", 0x00FFFF},
        {"Világoskék", 0xF0CAA6}, {"Krém", 0xF0FBFF}, {"Menta", 0xC0DCC0}, {"Sötétkék", 0x800000}};
    for (const auto &[name, code] : colors)
        Color->addItem(QString::fromUtf8(name), QVariant::fromValue<qlonglong>(qlonglong(code)));
    if (!F(maps, "Color")->IsNull()) {
        // Going through unsigned turns a negative field value into the form used by the table:
        // -16777211 becomes 4278190085, which is 0xFF000005, and findData() then hits "Ablak".
        const qlonglong code = qlonglong(unsigned(F(maps, "Color")->AsInteger()));
        int i = Color->findData(code);
        // A colour outside the table gets an item of its own, named by its hex code: 0x123456
        // appears as "$123456". Without it nothing would be selected and store() would clear the
        // field on OK.
        if (i < 0) {
            Color->addItem(QStringLiteral("$") + QString::number(code, 16).toUpper(), code);
            i = Color->count() - 1;
        }
        Color->setCurrentIndex(i);
    } else {
        // No selection stands for a null colour. Without this line the combo would stay on its
        // first item and OK would write white into the row.
        Color->setCurrentIndex(-1);
    }
    form->addRow(QStringLiteral("Háttérszín"), Color);

    Rights = new QLineEdit(F(maps, "Rights")->AsString(), this);
    Rights->setObjectName(QStringLiteral("Rights"));
    form->addRow(QStringLiteral("Jogosultság"), Rights);

    UserGroup = new QComboBox(this);
    UserGroup->setObjectName(QStringLiteral("UserGroup"));
    UserGroup->setEditable(true);
    UserGroup->setToolTip(QStringLiteral(
        "Felhasználók szűrése az oldalhoz. Csak egy felhasználó csoport engedélyezése. Ha üresern marad, bármelyik "
        "felhasználó csoportthoz tartozó felhasználó beléphet."));
    // The blank item lets the user go back to no group, which store() turns into null.
    UserGroup->addItem(QString());
    if (Dm && Dm->Connection) {
        try {
            TSqlQuery q(QStringLiteral("GroupsQ"), Dm->Connection);
            q.SetSQL(QStringLiteral("select UserGroup from UserGroups order by UserGroup"));
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                UserGroup->addItem(q.Fields(0)->AsString());
        } catch (const std::exception &) {
            // No group list: the text can still be typed.
        }
    }
    // As the combo is editable, the stored group goes into its edit line even if the query did not
    // return it, so an untouched name survives OK.
    UserGroup->setCurrentText(F(maps, "UserGroup")->AsString());
    form->addRow(QStringLiteral("Felhasználók"), UserGroup);

    cxDBCheckBox1 = new QCheckBox(QStringLiteral("Csak felbukkanó, térkép lapon nem látszik"), this);
    cxDBCheckBox1->setObjectName(QStringLiteral("OnlyPopup"));
    cxDBCheckBox1->setChecked(F(maps, "OnlyPopup")->AsBoolean());
    NoClosePopup = new QCheckBox(QStringLiteral("Ne lehessen bezárni, mindig kint legyen"), this);
    NoClosePopup->setObjectName(QStringLiteral("NoClosePopup"));
    NoClosePopup->setChecked(F(maps, "NoClosePopup")->AsBoolean());
    cxDBCheckBox3 = new QCheckBox(QStringLiteral("Csak a térképfában, nincs hozzá térkép"), this);
    cxDBCheckBox3->setObjectName(QStringLiteral("OnlyTreeRoot"));
    cxDBCheckBox3->setChecked(F(maps, "OnlyTreeRoot")->AsBoolean());
    lay->addWidget(cxDBCheckBox1);
    lay->addWidget(NoClosePopup);
    lay->addWidget(cxDBCheckBox3);
    // Connected once all three boxes exist and are filled, since checkRules() reads two of them
    // and also sets NoClosePopup. The setChecked() calls above therefore trigger nothing; the call
    // at the end of the constructor sets the first state.
    connect(cxDBCheckBox1, &QCheckBox::toggled, this, &TMapFormView::checkRules);
    connect(cxDBCheckBox3, &QCheckBox::toggled, this, &TMapFormView::checkRules);

    auto *geo = new QFormLayout;
    lay->addLayout(geo);
    Width = spin(this, "Width", F(maps, "Width"));
    Height = spin(this, "Height", F(maps, "Height"));
    X = spin(this, "X", F(maps, "X"));
    Y = spin(this, "Y", F(maps, "Y"));
    geo->addRow(QStringLiteral("Szélesség"), Width);
    geo->addRow(QStringLiteral("Magasság"), Height);
    geo->addRow(QStringLiteral("X pozíció"), X);
    geo->addRow(QStringLiteral("Y pozíció"), Y);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OKÉ"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkBtn"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Mégse"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    checkRules();
}

// Changes only whether the boxes can be clicked. A box that becomes disabled keeps its tick, and
// store() still writes it.
void TMapFormView::checkRules()
{
    const TMapForm::TBoxes b = TMapForm::CheckBoxRules(cxDBCheckBox1->isChecked(), cxDBCheckBox3->isChecked());
    cxDBCheckBox1->setEnabled(b.OnlyPopupEnabled);
    NoClosePopup->setEnabled(b.NoClosePopupEnabled);
}

void TMapFormView::store()
{
    F(maps_, "MapName")->SetAsString(MapName->text());
    if (Color->currentIndex() >= 0)
        F(maps_, "Color")->SetAsInteger(qint64(TColor(Color->currentData().toLongLong())));
    else
        F(maps_, "Color")->Clear();
    // Blanks alone count as empty and clear the field; any other text is stored as typed,
    // untrimmed.
    Rights->text().trimmed().isEmpty() ? F(maps_, "Rights")->Clear() : F(maps_, "Rights")->SetAsString(Rights->text());
    UserGroup->currentText().isEmpty() ? F(maps_, "UserGroup")->Clear()
                                       : F(maps_, "UserGroup")->SetAsString(UserGroup->currentText());
    F(maps_, "OnlyPopup")->SetAsBoolean(cxDBCheckBox1->isChecked());
    F(maps_, "NoClosePopup")->SetAsBoolean(NoClosePopup->isChecked());
    F(maps_, "OnlyTreeRoot")->SetAsBoolean(cxDBCheckBox3->isChecked());
    F(maps_, "Width")->SetAsInteger(Width->value());
    F(maps_, "Height")->SetAsInteger(Height->value());
    F(maps_, "X")->SetAsInteger(X->value());
    F(maps_, "Y")->SetAsInteger(Y->value());
}

// Returning before QDialog::done() keeps the dialog open with the user's input, which is how a
// failed write or a refused close is handled.
void TMapFormView::done(int r)
{
    if (r == Accepted) {
        const bool editing = maps_.State() == DataSetState::Edit || maps_.State() == DataSetState::Insert;
        if (editing) {
            try {
                store();
            } catch (const std::exception &e) {
                // Fields set before the failing one already hold their new values in the row; the
                // next OK writes all of them again.
                UserPrompt().ShowMessage(QString::fromUtf8(e.what()), TUserPrompt::Kind::Error);
                return;
            }
        }
        // This runs even when store() was skipped because the dataset is not being edited. A
        // refusal without a message just leaves the dialog open.
        if (!Logic.FormClose(true)) {
            if (!Logic.Message.isEmpty())
                UserPrompt().ShowMessage(Logic.Message, TUserPrompt::Kind::Warning);
            return;
        }
    } else {
        Logic.FormClose(false);
    }
    QDialog::done(r);
}

void TMapFormView::keyPressEvent(QKeyEvent *e)
{
    // F1 is consumed even when no Help callback is set; other keys go on to QDialog, which handles
    // Escape and Enter.
    if (e->key() == Qt::Key_F1) {
        if (Help)
            Help(QString::fromUtf8(TMapForm::HelpKeyword));
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tv
