/*
 * Shows the stored duplication parameters in a dialog, turns the widgets back into a parameter
 * record and writes that record when the dialog is accepted. The constructor builds the widgets
 * first and loads the values into them last. Closing goes through done(), which takes the record
 * from Params() and may still turn OK into a rejection. Radio button ids tie captions to stored
 * values, so their order matters. OpenDuplikalForm returns at once and the outcome reaches the
 * caller through the finished signal.
 */
#include "designer/DuplikalForm.h"

#include "common/ErrorLine.h"
#include "controls/DialogButtons.h"
#include "database/dataset/DataSet.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tv {

namespace {
// Indexed by the button id of WithVar, so the order must match the captions passed to radios() in
// the constructor.
const char *const kWithVarCodes[] = {"N", "V", "C"};

// setValue clamps to this range: with min 1, a stored 0 shows as 1 and is written back as 1 on OK.
QSpinBox *spin(QWidget *parent, const char *name, int min)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, 9999);
    return s;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A button's id is its index in items. Nothing is checked here, so checkedId() stays -1 until a
// button is chosen.
QButtonGroup *radios(QWidget *parent, QVBoxLayout *lay, const QString &title, const QStringList &items,
                     const char *name)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto *v = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        v->addWidget(r);
    }
    lay->addWidget(box);
    return group;
}
} // namespace

TDuplikalForm::TDuplikalForm(TConnection *design, QWidget *parent) : QDialog(parent), design_(design)
{
    setObjectName(QStringLiteral("DuplikalForm"));
    setWindowTitle(QStringLiteral("Duplikálás"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Col = spin(this, "Col", 1);
    Row = spin(this, "Row", 1);
    // Gaps may be negative, unlike the counts above, which start at 1.
    XGap = spin(this, "XGap", -9999);
    YGap = spin(this, "YGap", -9999);
    form->addRow(QStringLiteral("Oszlopok száma"), Col);
    form->addRow(QStringLiteral("Sorok száma"), Row);
    form->addRow(QStringLiteral("Rés vízszintesen"), XGap);
    form->addRow(QStringLiteral("Rés függőlegesen"), YGap);
    lay->addLayout(form);
    LeftToRight = radios(this, lay, QStringLiteral("Változó nevek növelése"), {kRowByRow, kColumnByColumn},
                         "LeftToRight");
    IncMain = check(this, "IncMain", QStringLiteral("Fő változó növelése"));
    IncMin = check(this, "IncMin", QStringLiteral("Min változó növelése"));
    IncMax = check(this, "IncMax", QStringLiteral("Max változó növelése"));
    for (QCheckBox *c : {IncMain, IncMin, IncMax})
        lay->addWidget(c);
    WithVar = radios(this, lay, QStringLiteral("Változók léztrhozása"),
                     {QStringLiteral("Ne hozzon létre változókat"), QStringLiteral("Változók létrehozása mindig"),
                      QStringLiteral("Csak akkor ha nem létezik")},
                     "WithVar");
    lay->addWidget(OkCancelButtons(this));

    TDuplaParams p;
    try {
        p = ReadDuplaParams(design_);
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));   // the defaults stand in
    }
    Col->setValue(p.Col);
    Row->setValue(p.Row);
    XGap->setValue(p.XGap);
    YGap->setValue(p.YGap);
    // Any stored value other than kColumnByColumn falls back to button 0.
    if (QAbstractButton *b = LeftToRight->button(p.LeftToRight == kColumnByColumn ? 1 : 0))
        b->setChecked(true);
    // A code outside the table leaves all three buttons unchecked; Params() then sees id -1 and
    // returns an empty WithVar instead of indexing the table.
    for (int i = 0; i < 3; ++i)
        if (p.WithVar == QLatin1String(kWithVarCodes[i]))
            WithVar->button(i)->setChecked(true);
    IncMain->setChecked(p.IncMain);
    IncMin->setChecked(p.IncMin);
    IncMax->setChecked(p.IncMax);
}

TDuplaParams TDuplikalForm::Params() const
{
    TDuplaParams p;
    p.Col = Col->value();
    p.Row = Row->value();
    p.XGap = XGap->value();
    p.YGap = YGap->value();
    p.LeftToRight = LeftToRight->checkedId() == 1 ? kColumnByColumn : kRowByRow;
    const int w = WithVar->checkedId();
    p.WithVar = w >= 0 ? QLatin1String(kWithVarCodes[w]) : QString();
    p.IncMain = IncMain->isChecked();
    p.IncMin = IncMin->isChecked();
    p.IncMax = IncMax->isChecked();
    return p;
}

// The write must come before QDialog::done, which emits finished: listeners then find the
// parameters already stored. If the write throws, the error is reported and the dialog still
// closes, but as Rejected.
void TDuplikalForm::done(int r)
{
    if (r == QDialog::Accepted) {
        try {
            WriteDuplaParams(design_, Params());
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
            r = QDialog::Rejected;
        }
    }
    QDialog::done(r);
}

void TDuplikalForm::keyPressEvent(QKeyEvent *e)
{
    // F1 is consumed even when Help is empty; the other keys go to QDialog, which handles Escape
    // and Enter.
    if (e->key() == Qt::Key_F1) {
        if (Help)
            Help(QStringLiteral("objektumduplikálás"));
        return;
    }
    QDialog::keyPressEvent(e);
}

// The dialog deletes itself on closing, so its pointer must not be kept. Whatever the two
// callbacks capture has to live until then.
void OpenDuplikalForm(TConnection *design, QWidget *parent, std::function<void(const QString &)> help,
                      std::function<void(bool ok)> done)
{
    auto *f = new TDuplikalForm(design, parent);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->Help = std::move(help);
    QObject::connect(f, &QDialog::finished, f, [done = std::move(done)](int r) {
        if (done)
            done(r == QDialog::Accepted);
    });
    f->open();
}

} // namespace tv
