/*
 * Supplies the shared building blocks from which derived scale dialogs assemble their tabs: a
 * field is looked up by editor name in fields_, and the frame makes its editor. Every change that
 * Binder reports is passed on to the virtual RowChanged. Showing checks the expressions, sets the
 * read-only state and then calls RowChanged once, so a derived dialog starts in step with its row.
 * On OK, BeforeUjValues has to run before OkWork, because it leaves its answer in keepOpen_ for
 * OkWork to return.
 */
#include "designer/ScaleFormView.h"

#include "common/UiHooks.h"
#include "designer/runtime/BarGraphForm.h"
#include "designer/runtime/DialogFields.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tv {

// fields_ is a reference, so the list passed in must outlive the dialog. The two tab pages get no
// layout here and ValueResult is put in none; the derived form does both.
TScaleFormView::TScaleFormView(const TPropertyDialogContext &ctx, const QString &className, const QString &caption,
                               const QList<TFieldSpec> &fields)
    : TPropertyFrame(ctx, className, caption), fields_(fields)
{
    TabsW = new QTabWidget(this);
    TabsW->setObjectName(QStringLiteral("PageControl"));
    General = new QWidget(TabsW);
    Colors = new QWidget(TabsW);
    TabsW->addTab(General, QStringLiteral("Általános"));
    TabsW->addTab(Colors, QStringLiteral("Színek"));
    ValueResult = new QLabel(QStringLiteral("................"), General);
    ValueResult->setObjectName(QStringLiteral("ValueResult"));
    ValueResult->setWordWrap(true);
    // The virtual call happens when the signal arrives, not during construction, so the derived
    // override is reached.
    connect(&Binder, &TRowBinder::changed, this, [this] { RowChanged(); });
}

// Returns null when the list has no such field, which lets a dialog leave a row out without an
// error.
QWidget *TScaleFormView::Add(const QString &editor, QFormLayout *form)
{
    const TFieldSpec &s = FindFieldSpec(fields_, editor);
    return s.Editor.isEmpty() ? nullptr : AddField(s, form);
}

QWidget *TScaleFormView::Place(const QString &editor, QWidget *parent)
{
    const TFieldSpec &s = FindFieldSpec(fields_, editor);
    if (s.Editor.isEmpty())
        return nullptr;
    QWidget *w = MakeField(s, parent);
    // For an expression MakeField returns the inner line edit. Its parent holds the edit and its
    // button, and that is what a layout must take, or the button would stay behind.
    return s.Kind == TFieldKind::Expression ? w->parentWidget() : w;
}

// Needs all nine editor names in fields_. With between set, colour i sits in row 2*i and limit i
// in row 2*i + 1: "Felső" (i = 1) is in row 2 and SectorHiEdit in row 3. Otherwise colour i shares
// row i with limit i - 1, so "Felső" stands beside SectorHiHiEdit.
QWidget *TScaleFormView::SectorBox(QWidget *parent, const QString &title, bool between)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    static const char *colours[] = {"SectorColorHiHiCombo", "SectorColorHiCombo", "SectorColorMedCombo",
                                    "SectorColorLowCombo", "SectorColorLoLoCombo"};
    static const char *limits[] = {"SectorHiHiEdit", "SectorHiEdit", "SectorLowEdit", "SectorLoLoEdit"};
    static const char *names[] = {"Legfelső", "Felső", "Középső", "Alsó", "Legalsó"};
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        if (between) {
            // Colour, switch point, colour ... from the top.
            grid->addWidget(new QLabel(name, box), 2 * i, 0);
            grid->addWidget(Place(QString::fromLatin1(colours[i]), box), 2 * i, 1);
            // Five colours have four gaps, so the last colour gets no limit below it.
            if (i < 4) {
                if (i == 0)
                    grid->addWidget(new QLabel(QStringLiteral("Váltó pontok"), box), 1, 0);
                grid->addWidget(Place(QString::fromLatin1(limits[i]), box), 2 * i + 1, 1);
            }
        } else {
            // Each colour but the top one beside the upper limit of its sector.
            grid->addWidget(new QLabel(name, box), i, 0);
            grid->addWidget(Place(QString::fromLatin1(colours[i]), box), i, 1);
            if (i > 0)
                grid->addWidget(Place(QString::fromLatin1(limits[i - 1]), box), i, 2);
        }
    }
    return box;
}

void TScaleFormView::WireValueEdit()
{
    QLineEdit *value = LineEdit(QStringLiteral("ValueEdit"));
    // textEdited fires for typing but not for setText, so refreshing the editor from the row
    // doesn't count as typed.
    connect(value, &QLineEdit::textEdited, this, [this, value] {
        valueTyped_ = true;
        CheckEdit(value, ValueResult);
    });
    // Taken over after typing: the colour animation and the pop-up chart
    // follow the value when their boxes say so.
    connect(value, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the focus merely leaves the edit; without the flag that
        // would copy an unchanged value again.
        if (!valueTyped_)
            return;
        valueTyped_ = false;
        CopyCaptionValue();
    });
}

QWidget *TScaleFormView::Group(const QString &title, QWidget *parent, std::initializer_list<const char *> editors)
{
    auto *box = new QGroupBox(title, parent);
    auto *form = new QFormLayout(box);
    for (const char *n : editors)
        Add(QString::fromLatin1(n), form);
    return box;
}

QWidget *TScaleFormView::AnimationGroup(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("Szín animáció"), parent);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("Színséma"), ColorSchemaPicker(box));
    for (const char *n : {"ColorValueEdit", "ColorMinEdit", "ColorMaxEdit"})
        Add(QString::fromLatin1(n), form);
    return box;
}

// Sets rights_, which ApplyReadOnly hands to the frame, so this has to run before the dialog is
// shown. The jump editor and the rights row share one container without margins, so they can take
// turns in the same place.
void TScaleFormView::AddAccessRows(QFormLayout *form, QWidget *parent)
{
    Add(QStringLiteral("ReadOnlyBox"), form);
    auto *box = new QWidget(parent);
    auto *lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(JumpTargetEditor(box));
    auto *rightsRow = new QWidget(box);
    auto *rf = new QFormLayout(rightsRow);
    rf->setContentsMargins(0, 0, 0, 0);
    Add(QStringLiteral("RightsEdit"), rf);
    rights_ = rightsRow;
    lay->addWidget(rightsRow);
    // Editor finds the box only after the Add above. clicked doesn't fire for setChecked, so the
    // state on opening comes from Showing instead.
    connect(static_cast<QCheckBox *>(Editor(QStringLiteral("ReadOnlyBox"))), &QCheckBox::clicked, this,
            [this] { ApplyReadOnly(); });
    form->addRow(box);
    form->addRow(QStringLiteral("Súgó"), HintMemo(parent));
    Add(QStringLiteral("AllPageBox"), form);
}

void TScaleFormView::ApplyReadOnly()
{
    ApplyReadOnlySwitch(RowFlag(QStringLiteral("ReadOnly")), rights_);
}

// Builds a throwaway Bool field so that Binder.Checked reads the column by the same rule as for a
// check box.
bool TScaleFormView::RowFlag(const QString &column) const
{
    TFieldSpec s;
    s.Column = column;
    s.Kind = TFieldKind::Bool;
    return Binder.Checked(s);
}

// The names come from TBarGraphForm for whichever dialog derives from here, so it has to create
// those editors before this is called.
QList<QLineEdit *> TScaleFormView::UjValueEdits()
{
    QList<QLineEdit *> l;
    for (const QString &n : TBarGraphForm::UjValueEditors())
        l << LineEdit(n);
    return l;
}

void TScaleFormView::Showing()
{
    for (QLineEdit *e : UjValueEdits())
        CheckEdit(e, e == LineEdit(QStringLiteral("ValueEdit")) ? ValueResult : nullptr);
    ApplyReadOnly();
    RowChanged();
}

void TScaleFormView::BeforeUjValues()
{
    // Cleared on each OK, so a Yes given last time doesn't block this one.
    keepOpen_ = false;
    const QString value = Binder.Text(QStringLiteral("CaptionValue"));
    if (!RowFlag(QStringLiteral("ReadOnly")) && PlainVariableID(value).isNull())
        keepOpen_ = UserPrompt().AskYesNo(WritableExpressionWarning(value), TUserPrompt::Kind::Warning);
}

} // namespace tv
