/*
 * Edits two rows in one dialog: the control's through Binder and, when the caption names a known
 * variable, that variable's row in Dm->ValuesSetsT through Binder2. Typing in the caption copies
 * the value and moves Binder2 to the matching variable or unbinds it. On OK, done commits the
 * editors and storeVariable either posts the variable and copies its settings to the control or
 * drops its edit. The frame's own done runs after that, so the control already holds the copied
 * settings by then.
 */
#include "designer/ValueFormView.h"

#include "app/core/MainForm.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/runtime/ValueForm.h"
#include "maps/runtime/MapRuntime.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace tv {

TValueFormView::TValueFormView(const TPropertyDialogContext &ctx)
    : TPropertyFrame(ctx, QStringLiteral("TValueForm"), QStringLiteral("Érték kijelző"))
{
    auto *lay = new QVBoxLayout(this);
    MainTabs = new QTabWidget(this);
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    // applyGradient addresses the last tab by the constant InterpolationTab, so the order of these
    // calls must agree with it.
    MainTabs->addTab(buildWorkTab(), QStringLiteral("Működés"));
    MainTabs->addTab(buildColorsTab(), QStringLiteral("Színek"));
    MainTabs->addTab(buildInterpolationTab(), QStringLiteral("Interpoláció"));
    lay->addWidget(MainTabs, 1);
    lay->addLayout(OkCancel());
    SetTabs(MainTabs);
    // Needs the tabs to exist. It runs again in Showing, when the final row state counts.
    applyGradient();
}

QWidget *TValueFormView::buildWorkTab()
{
    auto *page = new QWidget;
    auto *form = TPropertyFrame::GrowingForm(page);
    auto field = [this](const char *name) { return TValueForm::Field(QString::fromLatin1(name)); };

    QLineEdit *caption = static_cast<QLineEdit *>(AddField(field("CaptionValueEdit"), form));
    VariableCompleter(caption);
    CaptionResult = new QLabel(QStringLiteral("..."), page);
    CaptionResult->setObjectName(QStringLiteral("CaptionResult"));
    CaptionResult->setWordWrap(true);
    form->addRow(CaptionResult);
    // Runs at each keystroke but not when the row is loaded, so Showing makes the same two calls
    // itself.
    connect(caption, &QLineEdit::textEdited, this, [this, caption] {
        CheckEdit(caption, CaptionResult);
        bindVariable();
    });
    AddField(field("CaptionToColorBox"), form);
    AddField(field("CaptionToPopupBox"), form);

    LimitsTabs = new QTabWidget(page);
    LimitsTabs->setObjectName(QStringLiteral("LimitsTabs"));
    auto *varPage = new QWidget;
    auto *varForm = TPropertyFrame::GrowingForm(varPage);
    for (const char *n : {"VarMinimumEdit", "VarMaximumEdit", "VarFormatList", "VarPrefixEdit", "VarSuffixEdit",
                          "VarReadOnlyBox", "VarRightsEdit"})
        AddField(field(n), varForm);
    auto *ownPage = new QWidget;
    auto *ownForm = TPropertyFrame::GrowingForm(ownPage);
    for (const char *n : {"MinimumEdit", "MaximumEdit", "ValueFormatList", "EloTagEdit", "UtoTagEdit", "ReadOnlyBox"})
        AddField(field(n), ownForm);
    // The order gives the indexes that VariablePage and OwnPage stand for in bindVariableRow,
    // Showing and storeVariable.
    LimitsTabs->addTab(varPage, QStringLiteral("Változóhoz tartozó értékek"));
    LimitsTabs->addTab(ownPage, QStringLiteral("Egyedi értékek"));
    form->addRow(LimitsTabs);
    // Both boxes lead to the same check, which reads ReadOnly from the control's row, not from the
    // variable's.
    for (const char *n : {"VarReadOnlyBox", "ReadOnlyBox"})
        connect(static_cast<QCheckBox *>(Editor(QString::fromLatin1(n))), &QCheckBox::clicked, this,
                [this] { applyReadOnly(); });

    AddField(field("FejlecEdit"), form);
    AddField(field("Font2SizeEdit"), form);
    form->addRow(QStringLiteral("Igazítás fej"), NibbleButtons(page, false, QStringLiteral("HeaderAlign")));
    form->addRow(QStringLiteral("Igazítás érték"), NibbleButtons(page, true, QStringLiteral("ValueAlign")));
    AddField(field("ShapeList"), form);
    auto *gradient = static_cast<QComboBox *>(AddField(field("GradientList"), form));
    connect(gradient, &QComboBox::activated, this, [this] { applyGradient(); });

    form->addRow(JumpTargetEditor(page));
    // Writable: the control's "Jogok" stands where the jump target would.
    RightsBox = new QWidget(page);
    RightsBox->setObjectName(QStringLiteral("RightsBox"));
    auto *rl = new QHBoxLayout(RightsBox);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(MakeField(field("RightsEdit"), RightsBox), 1);
    form->addRow(RightsBox);
    form->addRow(QStringLiteral("Súgó"), HintMemo(page));
    AddField(field("AllPageBox"), form);
    return page;
}

QWidget *TValueFormView::buildColorsTab()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    // Returns the form so that rows which are no fields, such as the schema picker, can be added
    // to the group.
    auto group = [&](const QString &title, std::initializer_list<const char *> names) {
        auto *g = new QGroupBox(title, page);
        auto *f = TPropertyFrame::GrowingForm(g);
        for (const char *n : names)
            AddField(TValueForm::Field(QString::fromLatin1(n)), f);
        lay->addWidget(g);
        return f;
    };
    group(QStringLiteral("Láthatóság"), {"VisibleEdit", "BlinkEdit", "TransparentBox", "NoFrameBox"});
    group(QStringLiteral("Betűtípus"), {"FontNameList", "FontSizeEdit", "BoldBox", "ItalicBox", "RotationBox"});
    group(QStringLiteral("Alap színek"), {"Color1Combo", "Color3Combo", "Color2Combo"});
    QFormLayout *anim = group(QStringLiteral("Szín animáció"), {});
    anim->addRow(QStringLiteral("Színséma"), ColorSchemaPicker(anim->parentWidget()));
    for (const char *n : {"ColorValueEdit", "ColorValueMinEdit", "ColorValueMaxEdit"})
        AddField(TValueForm::Field(QString::fromLatin1(n)), anim);
    group(QStringLiteral("Pozíció és méret"), {"XpozEdit", "YPozEdit", "WidthEdit", "HeightEdit"});
    lay->addStretch(1);
    return page;
}

QWidget *TValueFormView::buildInterpolationTab()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // Compass points clockwise from the top: 0, 45, ... 315.
    static const QPoint at[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}};
    const QStringList &columns = TValueForm::GradientColumns();
    // The points hold x as column and y as row, while addWidget wants the row first. Index 2 is
    // {2, 1}, so it goes to row 1, column 2, the right side. GradientColumns must not have more
    // than the eight entries that at provides.
    for (int i = 0; i < columns.size(); ++i)
        grid->addWidget(VariableLookUp(TValueForm::Field(columns[i] + QStringLiteral("List")), page), at[i].y(),
                        at[i].x());
    auto *rect = new QFrame(page);
    rect->setFrameShape(QFrame::Box);
    rect->setMinimumSize(120, 80);
    grid->addWidget(rect, 1, 1);
    return page;
}

// bindVariable has to come before the page choice, since it decides whether Binder2 is bound at
// all.
void TValueFormView::Showing()
{
    ApplyJumpTarget();
    applyReadOnly();
    CheckEdit(LineEdit(QStringLiteral("CaptionValueEdit")), CaptionResult);
    for (const char *n : {"MinimumEdit", "MaximumEdit", "VisibleEdit", "BlinkEdit", "ColorValueEdit"})
        CheckEdit(LineEdit(QString::fromLatin1(n)));
    bindVariable();
    PressNibbleButtons();
    // The own values are the default. The variable's page comes to the front when the control's
    // settings equal the variable's, and the Bound test ensures there is a second dataset to
    // compare with.
    LimitsTabs->setCurrentIndex(OwnPage);
    if (Binder2.Bound() && TValueForm::SameAsVariable(*Binder.DataSet(), *Binder2.DataSet()))
        LimitsTabs->setCurrentIndex(VariablePage);
    applyGradient();
}

void TValueFormView::bindVariable()
{
    // CopyCaptionValue changes the control's row, so nothing is done unless that row is being
    // edited.
    if (!(Binder.DataSet() && Binder.DataSet()->IsEditing()))
        return;
    CopyCaptionValue();
    bindVariableRow(TValueForm::VariableOf(Binder.Text(QStringLiteral("CaptionValue"))));
}

// Points Binder2 at the variable with this ID, or at nothing when the ID is null or not found, and
// shows the variable's page to match.
void TValueFormView::bindVariableRow(const Variant &id)
{
    TDataSet *vs = Dm ? Dm->ValuesSetsT : nullptr;
    // Nothing changes when a null ID meets an unbound binder or when the same ID is bound already.
    // This keeps what was typed for the variable: with 12 bound, a caption edit that still yields
    // 12 stops here, while one that yields 13 goes on and cancels the edit.
    if (id.isNull() ? !Binder2.Bound() : Binder2.Bound() && boundID_ == id) {
        LimitsTabs->setTabVisible(VariablePage, Binder2.Bound());
        return;
    }
    // A variable left behind keeps nothing of what was typed for it.
    if (Binder2.StartedEdit() && Binder2.DataSet() && Binder2.DataSet()->IsEditing())
        Binder2.DataSet()->Cancel();
    // Unbound before Locate moves the dataset's cursor, so the editors aren't attached to a row
    // that changes under them.
    Binder2.SetDataSet(nullptr);
    boundID_ = Variant();
    bool found = false;
    // Locate is tried in Browse state only. If the dataset is still in an edit that Binder2 didn't
    // start, it keeps its position and the variable counts as not found.
    if (!id.isNull() && vs && vs->Active() && vs->State() == DataSetState::Browse)
        found = vs->Locate(QStringLiteral("ID"), id);
    if (found) {
        boundID_ = id;
        Binder2.SetDataSet(vs);
    }
    LimitsTabs->setTabVisible(VariablePage, found);
    // Otherwise the hidden page could remain the current one.
    if (!found)
        LimitsTabs->setCurrentIndex(OwnPage);
    RefreshEditors();
}

void TValueFormView::applyReadOnly() { ApplyReadOnlySwitch(Binder.Value(QStringLiteral("ReadOnly")).toBool(), RightsBox); }

void TValueFormView::applyGradient()
{
    const Variant g = Binder.Value(QStringLiteral("Alignment"));
    // A null Alignment hides the tab without being converted to a number first.
    MainTabs->setTabVisible(InterpolationTab, !g.isNull() && g.toInt() == TValueForm::Interpolated);
}

QList<QLineEdit *> TValueFormView::UjValueEdits()
{
    QList<QLineEdit *> edits;
    // Disabled edits are left out along with names that have no editor.
    for (const QString &n : TValueForm::UjValueEditors())
        if (QLineEdit *e = LineEdit(n); e && e->isEnabled())
            edits << e;
    return edits;
}

// Settles the variable's row before the control is stored. True means OK may go on, also when no
// variable is bound; false keeps the dialog open.
bool TValueFormView::storeVariable()
{
    TDataSet *vs = Binder2.DataSet();
    TDataSet *c = Binder.DataSet();
    if (!vs || !c)
        return true;
    const bool fromVariablePage = LimitsTabs->isTabVisible(VariablePage) && LimitsTabs->currentIndex() == VariablePage;
    if (!fromVariablePage) {
        // With the own values in front the variable must stay unchanged, so an edit begun through
        // this dialog is cancelled. One begun elsewhere is left alone.
        if (Binder2.StartedEdit() && vs && vs->IsEditing())
            vs->Cancel();
        return true;
    }
    try {
        if (vs && vs->IsEditing()) {
            // One designer step with the control: the same title.
            const QString title = c->State() == DataSetState::Insert
                                      ? QStringLiteral("Új objektum")
                                      : QStringLiteral("Objektum módosítása: ") + ControlName(*c).left(3);
            // The undo values are made before Post, while the variable's change isn't stored yet.
            if (Core())
                Core()->MakeUndoValues(title);
            vs->Post();
        }
        // Also runs when nothing was typed for the variable: having its page in front is enough
        // for the control to take over its settings.
        TValueForm::CopyVariableSettings(*c, *vs);
    } catch (const std::exception &e) {
        // Tested again because the exception may come from the copy, after Post has already ended
        // the edit.
        if (vs && vs->IsEditing())
            vs->Cancel();
        reportBuiltin(ExceptionText(e));
        RefreshEditors();
        return false;
    }
    RefreshEditors();
    return true;
}

// A cancel goes straight to the frame. On OK the editors are committed first, so that
// storeVariable sees the last text typed.
void TValueFormView::done(int r)
{
    if (r == QDialog::Accepted && !variableStored_) {
        CommitEditors();
        if (!storeVariable())
            return;
        // Set after success only: a failed store is tried again at the next OK, while a further OK
        // after a successful one doesn't post the variable twice.
        variableStored_ = true;
    }
    TPropertyFrame::done(r);
}

// Registers the factory for the value dialog; each opening gets a new one.
void RegisterValueDialog()
{
    RegisterPropertyDialog(TPropertyDialog::Value, [](const TPropertyDialogContext &c, std::function<void(bool)> done) {
        OpenPropertyFrame(new TValueFormView(c), std::move(done));
    });
}

} // namespace tv
