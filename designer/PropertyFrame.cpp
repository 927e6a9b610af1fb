/*
 * Builds a property dialog from field descriptions and keeps its editors in step with the row of a
 * dataset. MakeField turns a description into a widget, records it in bound_ and byName_, connects
 * its user signals to a binder and loads the current value. A change reported by a binder comes
 * back through RefreshEditors, which skips editors holding text not yet written, while loading_
 * stops the loading itself from being taken for user input. Closing goes through done: pending
 * text is committed, then on OK the red expressions are offered one after another as new variables
 * before OkWork decides whether the dialog may finish. Several steps are asynchronous, so their
 * callbacks hold a QPointer to the dialog and stop if it is gone.
 */
#include "designer/PropertyFrame.h"

#include "app/core/MainForm.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "common/FormPlacement.h"
#include "common/HelpKeywords.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include "controls/ColorComboBox.h"
#include "database/Dm.h"
#include "database/vars/Var.h"
#include "designer/HintEditForm.h"
#include "designer/runtime/VariableNames.h"
#include "maps/ColorSchemaForm.h"
#include "maps/runtime/Navigation.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace tv {

namespace {

// A QPointer turns null when the dialog is destroyed, so CurrentPropertyDialog cannot hand out a
// dangling pointer.
QPointer<QDialog> g_current;

// Changes the text colour in a copy of the widget's own palette, leaving its other colours alone.
// The normal colour is taken from the default palette, so red can be undone without remembering
// the former colour.
void setRed(QWidget *w, bool red)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, red ? Qt::red : QPalette().color(QPalette::Text));
    w->setPalette(p);
}

// Finds a table by object name among the direct children of the data module. No data module, an
// empty name or an unknown name gives null, which callers have to check.
TDataSet *dmDataSet(const QString &name)
{
    return Dm && !name.isEmpty() ? Dm->findChild<TDataSet *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

// --- TExpressionEdit ----------------------------------------------------------

TExpressionEdit::TExpressionEdit(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    Edit = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setText(QStringLiteral("..."));
    lay->addWidget(Edit, 1);
    lay->addWidget(Button);
    // The line edit receives its own mouse events, so the box needs a filter to see a double click
    // there. The click and the button end in the same signal.
    Edit->installEventFilter(this);
    connect(Button, &QToolButton::clicked, this, &TExpressionEdit::builderRequested);
}

bool TExpressionEdit::eventFilter(QObject *o, QEvent *e)
{
    if (o == Edit && e->type() == QEvent::MouseButtonDblClick) {
        emit builderRequested();
        // Consuming the event keeps the line edit from also selecting the word under the mouse.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// --- TPropertyFrame -------------------------------------------------------------

TPropertyFrame::TPropertyFrame(const TPropertyDialogContext &ctx, const QString &className, const QString &caption)
    : QDialog(ctx.Parent), ctx_(ctx), className_(className)
{
    // The class name serves as object name here and also as the key for the stored placement, the
    // active tab and the help keyword.
    setObjectName(className);
    setWindowTitle(caption);
    Binder.SetDataSet(ctx.Controls);
    // A change in either row refreshes the editors of both, because RefreshEditors does not ask
    // which binder sent the signal.
    connect(&Binder, &TRowBinder::changed, this, &TPropertyFrame::RefreshEditors);
    connect(&Binder2, &TRowBinder::changed, this, &TPropertyFrame::RefreshEditors);
    // Default way to offer an unknown expression as a new variable. The continuation runs whatever
    // the answer was, since the bool is dropped, and without a core it runs at once; a replacement
    // has to call next as well or the OK sequence stops there.
    NewVariable = [core = ctx.Core](const QString &text, std::function<void()> next) {
        if (!core) {
            next();
            return;
        }
        core->UjValueBtnClick(text, [next = std::move(next)](bool) { next(); });
    };
    if (const QRect r = ReadFormPlacement(className_); r.isValid())
        setGeometry(r);
}

TPropertyFrame::~TPropertyFrame() = default;

QString TPropertyFrame::HelpKeyword() const { return tv::HelpKeyword(className_); }

void TPropertyFrame::reportBuiltin(const QString &text)
{
    if (Core())
        Core()->WErrorInfo(text);
}

// --- field editors ----------------------------------------------------------------

QWidget *TPropertyFrame::AddField(const TFieldSpec &spec, QFormLayout *form)
{
    QWidget *host = form->parentWidget();
    QWidget *w = MakeField(spec, host);
    // For an expression MakeField returns the inner line edit, but the layout needs the box around
    // it, which also holds the button.
    QWidget *shown = spec.Kind == TFieldKind::Expression ? w->parentWidget() : w;
    // MakeField has just registered the editor under this name, so the lookup finds it. The
    // reference must not be kept past another MakeField, which can move the list's elements.
    const Bound &b = bound_[byName_.value(spec.Editor)];
    QWidget *row = shown;
    // Numeric fields carry a hidden error label, which has to share a row with the editor to
    // appear beside it.
    if (b.error) {
        row = new QWidget(host);
        auto *lay = new QHBoxLayout(row);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(shown, 1);
        lay->addWidget(b.error);
    }
    // Check boxes already show the caption as their own text; a form label would repeat it.
    if (spec.Kind == TFieldKind::Bool || spec.Kind == TFieldKind::Flag90 || spec.Caption.isEmpty())
        form->addRow(row);
    else
        form->addRow(spec.Caption, row);
    return w;
}

QWidget *TPropertyFrame::MakeField(const TFieldSpec &spec, QWidget *parent)
{
    // The entry is filled in locally and appended to bound_ near the end, where its index goes
    // into byName_. Editor names must be unique within a dialog, because a second insert under the
    // same name would send the first editor's handlers to the second one.
    Bound b;
    b.spec = spec;
    QWidget *w = nullptr;
    switch (spec.Kind) {
    case TFieldKind::Text:
    case TFieldKind::Integer:
    case TFieldKind::Float: {
        auto *e = new QLineEdit(parent);
        if (spec.Length > 0)
            e->setMaxLength(spec.Length);
        w = e;
        if (spec.Kind != TFieldKind::Text) {
            b.error = new QLabel(parent);
            b.error->setObjectName(spec.Editor + QStringLiteral("Error"));
            b.error->setStyleSheet(QStringLiteral("color: red"));
            b.error->hide();
        }
        break;
    }
    case TFieldKind::Expression: {
        auto *x = new TExpressionEdit(parent);
        x->setObjectName(spec.Editor + QStringLiteral("Box"));
        x->Button->setObjectName(spec.Editor + QStringLiteral("Btn"));
        // The registered editor is the inner QLineEdit, so later code treats an expression like
        // other text. With the editor name X, the box is XBox, the button XBtn and the line edit
        // X.
        w = x->Edit;
        // The description is captured by value because the caller's object may be gone when the
        // builder is opened.
        connect(x, &TExpressionEdit::builderRequested, this, [this, spec] { OpenBuilder(spec, false); });
        break;
    }
    case TFieldKind::Memo: {
        auto *m = new QPlainTextEdit(parent);
        // Tab moves on to the next field instead of inserting a tab character into the text.
        m->setTabChangesFocus(true);
        m->setMaximumHeight(110);   // a dialog wanting more lifts it
        w = m;
        break;
    }
    case TFieldKind::Bool:
    case TFieldKind::Flag90:
        w = new QCheckBox(spec.Caption, parent);
        break;
    case TFieldKind::CodeList: {
        auto *c = new QComboBox(parent);
        // Items keep the order of spec.Codes, which lets the handler pass the chosen index
        // straight to WriteCodeIndex.
        for (const TFieldCode &code : spec.Codes)
            c->addItem(code.Item, code.Code);
        w = c;
        break;
    }
    case TFieldKind::Color:
        w = new TColorComboBox(parent);
        break;
    case TFieldKind::FontName: {
        auto *f = new QFontComboBox(parent);
        f->setEditable(true);
        w = f;
        break;
    }
    case TFieldKind::LookUp: {
        auto *c = new QComboBox(parent);
        // Sized by a fixed length: measuring thousands of rows per open is what a long list costs.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(16);
        if (spec.LookUpTable == QLatin1String("ValuesSetsT")) {
            // The variable list uses one shared model instead of copying its rows into the combo.
            // Column 1 is what the user sees, while the ID is read from column 0 when a row is
            // chosen.
            c->setModel(VariableNamesModel());
            c->setModelColumn(1);
        } else {
            fillLookUp(c, spec.LookUpTable + QLatin1Char(':') + spec.LookUpFields);
        }
        w = c;
        break;
    }
    }
    w->setObjectName(spec.Editor);
    byName_.insert(spec.Editor, int(bound_.size()));
    b.editor = w;
    bound_ << b;
    // The entry has to be in the list before this call, because the handlers look it up by name.
    // Loading comes last, under loading_, so the initial value is not written back.
    bindEditor(bound_.back());
    showEditor(bound_.back());
    return w;
}

// Fills a combo from a source such as "SavedFieldsT:ValueName;Block;Plc;WordNo": the table stands
// before the colon and the shown fields after it, joined by spaces in the item text. The row's ID
// becomes the item data. Unknown field names are skipped.
void TPropertyFrame::fillLookUp(QComboBox *combo, const QString &source)
{
    // Clearing comes first, so a missing or closed table leaves an empty list rather than old
    // rows. The selection is lost too, and callers have to restore it.
    combo->clear();
    const int colon = int(source.indexOf(QLatin1Char(':')));
    TDataSet *ds = dmDataSet(source.left(colon));
    if (!ds || !ds->Active())
        return;
    const TField *id = ds->FindField(QStringLiteral("ID"));
    QList<const TField *> shown;
    for (const QString &f : source.mid(colon + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const TField *x = ds->FindField(f))
            shown << x;
    if (!id)
        return;
    for (int r = 0; r < ds->RecordCount(); ++r) {
        QStringList parts;
        for (const TField *f : shown)
            parts << ds->FieldValue(r, f->Index()).toString();
        combo->addItem(parts.join(QLatin1Char(' ')), ds->FieldValue(r, id->Index()).toInt());
    }
}

void TPropertyFrame::bindEditor(Bound &b)
{
    const QString name = b.spec.Editor;
    QWidget *w = b.editor;
    // Handlers look the entry up by name each time instead of keeping a reference, since bound_
    // grows as fields are added and its elements can move.
    auto find = [this, name]() -> Bound * {
        const int i = byName_.value(name, -1);
        return i >= 0 ? &bound_[i] : nullptr;
    };
    // Qt does not support exceptions leaving a slot, so failures while writing are caught here and
    // reported as a message.
    auto guarded = [this](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const std::exception &e) {
            reportBuiltin(ExceptionText(e));
        }
    };
    // The order of these tests matters: a QFontComboBox is also a QComboBox, and tested later it
    // would be handled as a lookup list.
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // textEdited comes from user input and not from setText, so loading a value does not mark
        // the field dirty.
        connect(e, &QLineEdit::textEdited, this, [this, find, guarded] {
            guarded([&] {
                Bound *b = find();
                // Until the text has been written successfully, this flag keeps RefreshEditors
                // from replacing what the user typed.
                b->dirty = true;
                auto *e = static_cast<QLineEdit *>(b->editor.data());
                if (b->error) {
                    // Blank text counts as a valid number here and clears the error; other text
                    // has to pass ParseFieldNumber.
                    const TNumberInput n = e->text().trimmed().isEmpty() ? TNumberInput{true, 0, {}}
                                                                          : ParseFieldNumber(b->spec, e->text());
                    b->error->setText(n.Error);
                    b->error->setVisible(!n.Ok);
                    setRed(e, !n.Ok);
                }
                if (b->spec.Kind == TFieldKind::Expression && b->spec.Live)
                    CheckEdit(e, ResultLabel);
                // Fields marked AtOnce are written on each edit. The others wait for
                // editingFinished, or for a caller that commits earlier, such as done.
                if (b->spec.AtOnce)
                    commit(*b);
            });
        });
        connect(e, &QLineEdit::editingFinished, this, [this, find, guarded] {
            guarded([&] {
                if (Bound *b = find())
                    commit(*b);
            });
        });
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        connect(m, &QPlainTextEdit::textChanged, this, [this, find, guarded] {
            // Unlike textEdited, textChanged also fires when showEditor sets the text, so loading
            // has to be filtered out here.
            if (loading_)
                return;
            guarded([&] {
                Bound *b = find();
                b->dirty = true;
                commit(*b);
            });
        });
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
        // clicked is not emitted by setChecked, so showing a value does not write it back. The
        // write happens at once, without the dirty flag.
        connect(c, &QCheckBox::clicked, this, [this, find, guarded](bool on) {
            guarded([&] {
                Bound *b = find();
                binderOf(b->spec).WriteChecked(b->spec, on);
            });
        });
    } else if (auto *cc = qobject_cast<TColorComboBox *>(w)) {
        connect(cc, &TColorComboBox::valueChanged, this, [this, find, guarded](TColor col) {
            guarded([&] {
                Bound *b = find();
                // The colour is stored as a signed number: 0x80000005 is written as -2147483643,
                // and the quint32 cast in showEditor brings back the same bits.
                binderOf(b->spec).Write(b->spec.Column, Variant(qint64(qint32(col))));
            });
        });
    } else if (auto *f = qobject_cast<QFontComboBox *>(w)) {
        connect(f, &QComboBox::currentTextChanged, this, [this, find, guarded](const QString &t) {
            // Setting the edit text from showEditor raises this signal too; without the test,
            // loading would write to the row.
            if (loading_)
                return;
            guarded([&] {
                Bound *b = find();
                binderOf(b->spec).WriteText(b->spec, t);
            });
        });
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // activated reports a choice made by the user and not setCurrentIndex, so no loading test
        // is needed.
        connect(combo, &QComboBox::activated, this, [this, find, guarded](int index) {
            if (index < 0)
                return;
            guarded([&] {
                Bound *b = find();
                if (b->spec.Kind == TFieldKind::CodeList) {
                    binderOf(b->spec).WriteCodeIndex(b->spec, index);
                } else {
                    auto *c = static_cast<QComboBox *>(b->editor.data());
                    // itemData reads the displayed column, which for the shared variable model is
                    // column 1. The variable's ID is therefore fetched from column 0 explicitly.
                    const QVariant id = c->model()->index(index, 0).data(Qt::UserRole);
                    const QVariant data = c->itemData(index);
                    const qint64 v = c->model() == VariableNamesModel() ? id.toLongLong() : data.toLongLong();
                    binderOf(b->spec).Write(b->spec.Column, Variant(v));
                }
            });
        });
    }
}

// Loads one editor from its binder without regard to the dirty flag; RefreshEditors makes that
// check before calling.
void TPropertyFrame::showEditor(Bound &b)
{
    QWidget *w = b.editor;
    if (!w)
        return;
    TRowBinder &binder = binderOf(b.spec);
    // The former state is restored at the end instead of false, so a nested call does not end the
    // loading state of an outer one.
    const bool wasLoading = loading_;
    loading_ = true;
    w->setEnabled(binder.Bound());
    switch (b.spec.Kind) {
    case TFieldKind::Text:
    case TFieldKind::Integer:
    case TFieldKind::Float:
    case TFieldKind::Expression: {
        auto *e = static_cast<QLineEdit *>(w);
        const QString t = binder.EditorText(b.spec);
        // Equal text is left alone, because setText would move the cursor. An error mark is
        // removed when the text is really replaced, so it stays beside the rejected input it
        // belongs to.
        if (e->text() != t) {
            e->setText(t);
            if (b.error) {
                b.error->hide();
                setRed(e, false);
            }
        }
        break;
    }
    case TFieldKind::Memo: {
        auto *m = static_cast<QPlainTextEdit *>(w);
        const QString t = binder.EditorText(b.spec);
        // setPlainText resets the cursor and the undo history, so it is called just for a real
        // difference.
        if (m->toPlainText() != t)
            m->setPlainText(t);
        break;
    }
    case TFieldKind::Bool:
    case TFieldKind::Flag90:
        static_cast<QCheckBox *>(w)->setChecked(binder.Checked(b.spec));
        break;
    case TFieldKind::CodeList:
        static_cast<QComboBox *>(w)->setCurrentIndex(binder.CodeIndexOf(b.spec));
        break;
    case TFieldKind::Color: {
        const Variant v = binder.Value(b.spec.Column);
        if (!v.isNull())
            static_cast<TColorComboBox *>(w)->SetValue(TColor(quint32(v.toInt())));
        break;
    }
    case TFieldKind::FontName:
        static_cast<QFontComboBox *>(w)->setEditText(binder.Text(b.spec.Column));
        break;
    case TFieldKind::LookUp: {
        auto *c = static_cast<QComboBox *>(w);
        const Variant v = binder.Value(b.spec.Column);
        // A null column or an ID missing from the list ends as -1, which shows the combo without a
        // selection.
        int index = -1;
        if (!v.isNull()) {
            if (c->model() == VariableNamesModel())
                index = VariableNames().RowOfID(v.toInt());
            else
                index = c->findData(QVariant(qint64(v.toInt())));
            // The search is repeated with an int variant, so a match does not depend on which
            // integer type the item data holds. A variable that RowOfID does not find passes
            // through here as well.
            if (index < 0)
                index = c->findData(QVariant(int(v.toInt())));
        }
        c->setCurrentIndex(index);
        break;
    }
    }
    loading_ = wasLoading;
}

void TPropertyFrame::commit(Bound &b)
{
    // Editors other than line edits and memos are not marked dirty; their handlers write directly,
    // so there is nothing left to commit for them.
    if (!b.dirty || !b.editor)
        return;
    TRowBinder &binder = binderOf(b.spec);
    QString text;
    if (auto *e = qobject_cast<QLineEdit *>(b.editor.data()))
        text = e->text();
    else if (auto *m = qobject_cast<QPlainTextEdit *>(b.editor.data()))
        text = m->toPlainText();
    else
        return;
    // A memo's lines are stored with CR LF, as their readers split them.
    if (b.spec.Kind == TFieldKind::Memo)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The flag is cleared after the write and just when there is no error. A refresh raised by the
    // write therefore skips this editor, and refused text stays visible and is tried again at the
    // next commit.
    const QString err = binder.WriteText(b.spec, text);
    if (err.isEmpty())
        b.dirty = false;
}

// Gives null for an unknown name and also for an editor that has been destroyed. For an expression
// field the result is the inner line edit, not its box.
QWidget *TPropertyFrame::Editor(const QString &name) const
{
    const int i = byName_.value(name, -1);
    return i >= 0 ? bound_[i].editor.data() : nullptr;
}

QLineEdit *TPropertyFrame::LineEdit(const QString &name) const { return qobject_cast<QLineEdit *>(Editor(name)); }

// The pointer leads into bound_ and is good until the next MakeField, which may move the entries.
const TFieldSpec *TPropertyFrame::Spec(const QString &name) const
{
    const int i = byName_.value(name, -1);
    return i >= 0 ? &bound_[i].spec : nullptr;
}

QList<TFieldSpec> TPropertyFrame::Fields() const
{
    QList<TFieldSpec> l;
    for (const Bound &b : bound_)
        l << b.spec;
    return l;
}

QString TPropertyFrame::FieldError(const QString &name) const
{
    const int i = byName_.value(name, -1);
    // isHidden asks whether the label itself was hidden, not whether it is on screen, so an error
    // on a tab that is not in front is still reported.
    return i >= 0 && bound_[i].error && !bound_[i].error->isHidden() ? bound_[i].error->text() : QString();
}

void TPropertyFrame::RefreshEditors()
{
    // Writes made while an editor is being loaded must not start another round of loading.
    if (loading_)
        return;
    for (Bound &b : bound_)
        if (!b.dirty)
            showEditor(b);
    PressNibbleButtons();
}

// Writes the text still waiting in line edits and memos. Code that is about to read the row, such
// as the hint editor or done, needs this first.
void TPropertyFrame::CommitEditors()
{
    for (int i = 0; i < bound_.size(); ++i)
        commit(bound_[i]);
}

// --- expressions -------------------------------------------------------------------

bool TPropertyFrame::CheckEdit(QLineEdit *edit, QLabel *label)
{
    if (!edit)
        return false;
    // The check comes from the dialog's context; without one, no expression counts as red.
    const bool red = ctx_.CheckEdit ? ctx_.CheckEdit(edit, label) : false;
    // The result is kept on the widget itself, so EditRed can answer later without evaluating the
    // expression again.
    edit->setProperty("expressionRed", red);
    // Mirror labels follow the main result label in text, font and palette; a check shown in
    // another label leaves them unchanged.
    if (label && label == ResultLabel)
        for (QLabel *m : MirrorLabels)
            if (m) {
                m->setText(label->text());
                m->setFont(label->font());
                m->setPalette(label->palette());
            }
    return red;
}

bool TPropertyFrame::EditRed(QLineEdit *edit) const { return edit && edit->property("expressionRed").toBool(); }

void TPropertyFrame::OpenBuilder(const TFieldSpec &spec, bool onlyOne)
{
    Bound *b = nullptr;
    if (const int i = byName_.value(spec.Editor, -1); i >= 0)
        b = &bound_[i];
    // The builder works on the dataset column, so text typed but not yet written has to go there
    // first or the builder would start from the old expression.
    if (b)
        commit(*b);
    TRowBinder &binder = binderOf(spec);
    if (!binder.Bound())
        return;
    QPointer<TPropertyFrame> self(this);
    const QString editor = spec.Editor;
    // The callback carries the editor's name, not its entry, and a weak pointer to the dialog,
    // because both can change before the builder closes. The editor is reloaded before the check,
    // so the new expression is the one judged.
    EditExpression(binder.DataSet(), spec.Column, onlyOne, [self, editor](bool) {
        if (!self)
            return;
        self->RefreshEditors();
        if (QLineEdit *e = self->LineEdit(editor))
            self->CheckEdit(e, self->ResultLabel);
    });
}

// --- shared pieces ---------------------------------------------------------------------

QWidget *TPropertyFrame::JumpTargetEditor(QWidget *parent, const QList<TFieldCode> &codes)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("JumpTargetBox"));
    auto *form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    TFieldSpec spec = FieldRow("JumpList", "ClickOperation", TFieldKind::CodeList, "Ugrás");
    spec.Codes = codes;
    // MakeField is used without AddField because this row needs its own label, JumpLabel, which
    // ApplyReadOnlySwitch hides together with the list.
    JumpList = static_cast<QComboBox *>(MakeField(spec, box));
    JumpLabel = new QLabel(QStringLiteral("Ugrás"), box);
    JumpLabel->setObjectName(QStringLiteral("JumpLabel"));
    form->addRow(JumpLabel, JumpList);
    JumpTargetLabelW = new QLabel(box);
    JumpTargetLabelW->setObjectName(QStringLiteral("JumpTargetLabel"));
    // This combo is not registered as a field, since its column depends on the chosen kind of
    // jump. RefreshEditors does not touch it; ApplyJumpTarget fills it and selects the row.
    JumpLookUp = new QComboBox(box);
    JumpLookUp->setObjectName(QStringLiteral("JumpLookUp"));
    JumpLookUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    JumpLookUp->setMinimumContentsLength(16);
    UrlMemo = static_cast<QPlainTextEdit *>(
        MakeField(FieldRow("UrlMemo", "URL", TFieldKind::Memo, "URL"), box));
    auto *targets = new QWidget(box);
    auto *tl = new QVBoxLayout(targets);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(JumpLookUp);
    tl->addWidget(UrlMemo);
    form->addRow(JumpTargetLabelW, targets);
    // Slots run in the order they were connected. The handler from MakeField comes first and has
    // already written ClickOperation when ApplyJumpTarget reads it.
    connect(JumpList, &QComboBox::activated, this, [this] { ApplyJumpTarget(); });
    connect(JumpLookUp, &QComboBox::activated, this, [this](int index) {
        // The column is worked out at the moment of the choice, so it matches the kind of jump
        // then stored in the row.
        const QString column = JumpTargetColumn(JumpTargetOf(Binder.Value(QStringLiteral("ClickOperation"))));
        if (!column.isEmpty() && index >= 0)
            Binder.Write(column, Variant(JumpLookUp->itemData(index).toLongLong()));
    });
    ApplyJumpTarget();
    return box;
}

void TPropertyFrame::ApplyJumpTarget()
{
    if (!JumpList)
        return;
    const TJumpTarget t = JumpTargetOf(Binder.Value(QStringLiteral("ClickOperation")));
    // isHidden also works before the dialog is on screen, where isVisible would still be false.
    // When ApplyReadOnlySwitch has hidden the list and its label, the target widgets stay hidden
    // as well.
    const bool listShown = !JumpList->isHidden() || !JumpLabel->isHidden();
    JumpTargetLabelW->setText(JumpTargetLabel(t));
    JumpTargetLabelW->setVisible(t != TJumpTarget::None && listShown);
    JumpLookUp->setVisible(t != TJumpTarget::None && t != TJumpTarget::Url && listShown);
    UrlMemo->setVisible(t == TJumpTarget::Url && listShown);
    JumpLookUp->clear();
    const QString column = JumpTargetColumn(t);
    switch (t) {
    case TJumpTarget::Map: fillLookUp(JumpLookUp, QStringLiteral("MapsT:MapName")); break;
    case TJumpTarget::Chart: fillLookUp(JumpLookUp, QStringLiteral("GrafikonT:Grafikon")); break;
    case TJumpTarget::PopupChart: {
        fillLookUp(JumpLookUp, QStringLiteral("SavedFieldsT:ValueName;Block;Plc;WordNo"));
        // Not a logged variable: cleared; empty: the first variable the
        // caption's expression names.
        const Variant stored = Binder.Value(column);
        // The list must already be filled for this test. Suppose 17 is stored but not listed: it
        // is cleared, the next test finds null, and if the caption's expression yields variable
        // 42, then 42 is written.
        if (!stored.isNull() && JumpLookUp->findData(QVariant(int(stored.toInt()))) < 0)
            Binder.Write(column, Variant());
        if (Binder.Value(column).isNull() && Core() && Core()->Vars)
            if (const TVar *v = Core()->Vars->GetVarByExp(Binder.Text(QStringLiteral("CaptionValue"))))
                Binder.Write(column, Variant(qint64(v->ID)));
        break;
    }
    case TJumpTarget::Url:
    case TJumpTarget::None: break;
    }
    if (t != TJumpTarget::None && t != TJumpTarget::Url) {
        // The column is read again because the popup chart case may just have changed it.
        const Variant v = Binder.Value(column);
        JumpLookUp->setCurrentIndex(v.isNull() ? -1 : JumpLookUp->findData(QVariant(int(v.toInt()))));
    }
}

// Switches one form row between two uses: the jump target when read-only, or the label for the
// rights widget otherwise. It can be called without a jump editor or without a rights widget.
void TPropertyFrame::ApplyReadOnlySwitch(bool readOnly, QWidget *rights)
{
    if (JumpList) {
        JumpList->setVisible(readOnly);
        JumpLabel->setVisible(readOnly);
        if (readOnly) {
            // Has to follow the two setVisible calls, because ApplyJumpTarget takes its own
            // visibility from the list and its label.
            ApplyJumpTarget();
        } else {
            JumpLookUp->hide();
            UrlMemo->hide();
            JumpTargetLabelW->setText(QStringLiteral("Jogok"));
            JumpTargetLabelW->show();
        }
    }
    if (rights)
        rights->setVisible(!readOnly);
}

QWidget *TPropertyFrame::ColorSchemaPicker(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    TFieldSpec spec = FieldRow("ColorSchemaCombo", "ColorSchema", TFieldKind::LookUp, "Színséma");
    spec.LookUpTable = QStringLiteral("ColorSchemaT");
    spec.LookUpFields = QStringLiteral("SchemaName");
    ColorSchemaCombo = static_cast<QComboBox *>(MakeField(spec, box));
    ColorSchemaBtn = new QPushButton(QStringLiteral("Színséma"), box);
    ColorSchemaBtn->setObjectName(QStringLiteral("ColorSchemaBtn"));
    lay->addWidget(ColorSchemaCombo, 1);
    lay->addWidget(ColorSchemaBtn);
    connect(ColorSchemaBtn, &QPushButton::clicked, this, &TPropertyFrame::ColorSchemaBtnClick);
    return box;
}

void TPropertyFrame::ReloadColorSchemas()
{
    if (!ColorSchemaCombo)
        return;
    fillLookUp(ColorSchemaCombo, QStringLiteral("ColorSchemaT:SchemaName"));
    // Refilling the combo dropped its selection; the refresh selects the row's schema again.
    RefreshEditors();
}

void TPropertyFrame::ColorSchemaBtnClick()
{
    if (!Dm || !Dm->ColorSchemaT)
        return;
    try {
        TDataSet &schemas = *Dm->ColorSchemaT;
        if (!schemas.Active())
            schemas.Open();
        const Variant stored = Binder.Value(QStringLiteral("ColorSchema"));
        // Moves the table to the row's present schema, so the form is handed the table at that
        // record.
        if (!stored.isNull())
            schemas.Locate(QStringLiteral("ID"), stored);
        if (schemas.IsEmpty())
            return;
        auto *f = new TColorSchemaForm(schemas, Core() ? Core()->ColorSchemaList : nullptr, this);
        f->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TPropertyFrame> self(this);
        // open returns at once, so the result is handled here. The table's current record at
        // acceptance is taken as the choice, and it is written before the reload so that the
        // refreshed combo selects it.
        connect(f, &QDialog::finished, this, [self](int r) {
            if (!self || r != QDialog::Accepted || !Dm || !Dm->ColorSchemaT)
                return;
            self->Binder.Write(QStringLiteral("ColorSchema"), Dm->ColorSchemaT->FieldByName(QStringLiteral("ID"))->Value());
            self->ReloadColorSchemas();
        });
        f->open();
    } catch (const std::exception &e) {
        reportBuiltin(ExceptionText(e));
    }
}

QPlainTextEdit *TPropertyFrame::HintMemo(QWidget *parent)
{
    TFieldSpec spec = FieldRow("HintMemo", "Hint", TFieldKind::Memo, "Súgó");
    spec.Length = 250;
    auto *m = static_cast<QPlainTextEdit *>(MakeField(spec, parent));
    // Mouse events of a QPlainTextEdit go to its viewport, so the filter is installed there. This
    // is why eventFilter looks at the parent of the object it receives.
    m->viewport()->installEventFilter(this);
    // Marks this memo for eventFilter, which lets double clicks in other memos through.
    m->setProperty("hintMemo", true);
    return m;
}

bool TPropertyFrame::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        auto *m = qobject_cast<QPlainTextEdit *>(o->parent());
        if (m && m->property("hintMemo").toBool() && Binder.Bound()) {
            // The hint form edits the same dataset, so typed text is written before it opens; the
            // refresh on finishing brings its result back.
            CommitEditors();
            auto *f = new THintEditForm(*Binder.DataSet(), this);
            f->setAttribute(Qt::WA_DeleteOnClose);
            connect(f, &QDialog::finished, this, [this] { RefreshEditors(); });
            f->open();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Copies the caption's expression to the colour and popup settings whose flags are set. The popup
// needs a variable: if the expression yields none, the stored ID stays as it was.
void TPropertyFrame::CopyCaptionValue()
{
    const QString caption = Binder.Text(QStringLiteral("CaptionValue"));
    if (Binder.Value(QStringLiteral("CaptionToColor")).toBool())
        Binder.Write(QStringLiteral("ColorValue"), Variant(caption));
    if (Binder.Value(QStringLiteral("CaptionToPopup")).toBool() && Core() && Core()->Vars)
        if (const TVar *v = Core()->Vars->GetVarByExp(caption))
            Binder.Write(QStringLiteral("PopupGrafikonID"), Variant(qint64(v->ID)));
}

// Takes over caption and colour schema from the first row whose ID matches. A schema row without a
// colour leaves the present ColorSchema unchanged.
void TPropertyFrame::ApplyCaptionSchema()
{
    const Variant id = Binder.Value(QStringLiteral("CaptionSchemaID"));
    TDataSet *ds = Dm ? Dm->CaptionSchemaT : nullptr;
    if (id.isNull() || !ds || !ds->Active())
        return;
    const TField *idF = ds->FindField(QStringLiteral("ID"));
    const TField *cap = ds->FindField(QStringLiteral("Caption"));
    const TField *col = ds->FindField(QStringLiteral("ColorSchemaID"));
    if (!idF)
        return;
    for (int r = 0; r < ds->RecordCount(); ++r) {
        if (ds->FieldValue(r, idF->Index()).toInt() != id.toInt())
            continue;
        if (cap)
            Binder.Write(QStringLiteral("Caption"), Variant(ds->FieldValue(r, cap->Index()).toString()));
        if (col && !ds->FieldValue(r, col->Index()).isNull())
            Binder.Write(QStringLiteral("ColorSchema"), ds->FieldValue(r, col->Index()));
        return;
    }
}

QWidget *TPropertyFrame::NibbleButtons(QWidget *parent, bool high, const QString &namePrefix)
{
    auto *box = new QWidget(parent);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    static const char *names[] = {"Left", "Center", "Right"};
    static const char *texts[] = {"Balra", "Középre", "Jobbra"};
    for (int n = 1; n <= 3; ++n) {
        auto *b = new QToolButton(box);
        b->setObjectName(namePrefix + QLatin1String(names[n - 1]));
        b->setText(QString::fromUtf8(texts[n - 1]));
        b->setCheckable(true);
        lay->addWidget(b);
        // Stores which half and which value a button stands for in one number: the high half with
        // n = 2 gives 0x102, which PressNibbleButtons splits back into 1 and 2.
        nibbles_ << qMakePair(QPointer<QWidget>(b), (int(high) << 8) | n);
        connect(b, &QToolButton::clicked, this, [this, high, n] {
            const int cur = int(Binder.Value(QStringLiteral("TextAlignment")).toInt());
            Binder.Write(QStringLiteral("TextAlignment"), Variant(qint64(SetAlignmentNibble(cur, high, n))));
            // A click toggles a checkable button by itself. Setting the states from the row again
            // keeps the chosen button pressed when it is clicked a second time.
            PressNibbleButtons();
        });
    }
    PressNibbleButtons();
    return box;
}

void TPropertyFrame::PressNibbleButtons()
{
    const int cur = int(Binder.Value(QStringLiteral("TextAlignment")).toInt());
    for (const auto &[w, code] : nibbles_)
        if (auto *b = qobject_cast<QToolButton *>(w.data()))
            b->setChecked(AlignmentNibble(cur, code >> 8) == (code & 0xFF));
}

void TPropertyFrame::ChoosePicture(const QString &startFolder, const QString &proposal,
                                   const std::function<void(const QString &)> &chosen)
{
    // Falls back step by step: the given folder if it exists, then KÉPEK below the program folder
    // in whatever letter case it is found, then the program folder itself.
    QString folder = startFolder;
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = FindFileNoCase(PathJoin(ProgramDir(), QStringLiteral("KÉPEK")));
        if (folder.isEmpty())
            folder = ProgramDir();
    }
    QString file = PathJoin(folder, proposal);
    // file goes in as the proposed path and comes back as the chosen one. If the prompt is
    // cancelled, the callback is not called.
    if (!UserPrompt().OpenFileName(QString(), QStringLiteral("Képek (*.bmp *.png *.jpg *.jpeg *.gif *.ico);;Minden (*)"),
                                   file))
        return;
    chosen(NormalizeStoredPath(file));
}

Variant TPropertyFrame::PlainVariableID(const QString &text) const
{
    // A successful search is expected to leave the table on the matching row, whose ID is then
    // read. Blank text, a missing table or no match gives a null variant.
    if (!Dm || !Dm->ValuesSetsT || text.trimmed().isEmpty() || !LocValuesSetsT(text.trimmed(), *Dm->ValuesSetsT))
        return {};
    return Dm->ValuesSetsT->FieldByName(QStringLiteral("ID"))->Value();
}

QAbstractItemModel *TPropertyFrame::VariableNamesModel() { return &VariableNames(); }

QCompleter *TPropertyFrame::VariableCompleter(QLineEdit *edit)
{
    // The line edit is the completer's parent, so the completer is destroyed with it; the shared
    // model is not.
    auto *c = new QCompleter(VariableNamesModel(), edit);
    c->setCompletionColumn(0);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    edit->setCompleter(c);
    return c;
}

QComboBox *TPropertyFrame::VariableLookUp(const TFieldSpec &spec, QWidget *parent)
{
    // Works on a copy, so the caller's description keeps its own kind. The table name set here is
    // what makes MakeField choose the shared variable model.
    TFieldSpec s = spec;
    s.Kind = TFieldKind::LookUp;
    s.LookUpTable = QStringLiteral("ValuesSetsT");
    s.LookUpFields = QStringLiteral("LongName");
    return static_cast<QComboBox *>(MakeField(s, parent));
}

void TPropertyFrame::SetTabs(QTabWidget *tabs)
{
    tabs_ = tabs;
    if (!tabs_)
        return;
    // Call this after the pages have been added: a stored index outside the present page count is
    // ignored, and the current tab stays.
    const int i = IniFile().ReadInteger(className_, QStringLiteral("ActivePage"), 0);
    if (i >= 0 && i < tabs_->count())
        tabs_->setCurrentIndex(i);
}

QBoxLayout *TPropertyFrame::OkCancel()
{
    // The layout is returned without a parent; the caller has to add it to the dialog's layout.
    auto *lay = new QHBoxLayout;
    lay->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("OKÉ"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    lay->addWidget(OkBtn);
    lay->addWidget(CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    return lay;
}

// --- showing and closing ---------------------------------------------------------------

void TPropertyFrame::showEvent(QShowEvent *e)
{
    // Showing runs before the first display and is not repeated when the dialog is hidden and
    // shown again.
    if (!shownOnce_) {
        shownOnce_ = true;
        try {
            Showing();
        } catch (const std::exception &x) {
            reportBuiltin(ExceptionText(x));
        }
    }
    QDialog::showEvent(e);
}

void TPropertyFrame::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1) {
        // F1 is consumed even without a core, so it does not travel on to a parent widget.
        if (Core())
            Core()->HH(HelpKeyword());
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TPropertyFrame::closeEvent(QCloseEvent *e)
{
    // The close button takes the same path as Cancel. The event is ignored so that done, reached
    // through reject, does the closing and its clean-up.
    e->ignore();
    reject();
}

void TPropertyFrame::done(int r)
{
    // closing_ is set while the questions about new variables are running, so a second OK or a
    // Cancel during that time has no effect. finished_ does the same once the dialog has ended.
    if (finished_ || closing_)
        return;
    try {
        // Pending text is written for either result, before the paths for OK and Cancel part.
        CommitEditors();
    } catch (const std::exception &x) {
        reportBuiltin(ExceptionText(x));
    }
    if (r != QDialog::Accepted) {
        finish(false);
        return;
    }
    closing_ = true;
    try {
        BeforeUjValues();
    } catch (const std::exception &x) {
        reportBuiltin(ExceptionText(x));
    }
    // The edits are held weakly because the questions are asynchronous and a widget may be
    // destroyed between two of them.
    QList<QPointer<QLineEdit>> edits;
    for (QLineEdit *e : UjValueEdits())
        edits << e;
    QPointer<TPropertyFrame> self(this);
    runUjValues(edits, [self] {
        if (!self)
            return;
        // Released before OkWork, so that a false result or an exception leaves the dialog open
        // and a later OK or Cancel is accepted again.
        self->closing_ = false;
        bool ok = false;
        try {
            ok = self->OkWork();
        } catch (const std::exception &x) {
            self->reportBuiltin(ExceptionText(x));
        }
        if (ok)
            self->finish(true);
    });
}

// Goes through the expressions and stops at the first red, non-blank one to offer it as a
// variable; the answer resumes with the rest. With A, B and C and just B red, A is passed, B is
// offered, and the callback continues with C alone. B is not checked again, so a declined offer
// cannot repeat endlessly. An empty list leads directly to then.
void TPropertyFrame::runUjValues(QList<QPointer<QLineEdit>> edits, std::function<void()> then)
{
    while (!edits.isEmpty()) {
        QPointer<QLineEdit> e = edits.takeFirst();
        if (!e)
            continue;
        if (CheckEdit(e, ResultLabel) && !e->text().trimmed().isEmpty() && NewVariable) {
            QPointer<TPropertyFrame> self(this);
            NewVariable(e->text().trimmed(), [self, edits, then] {
                if (self)
                    self->runUjValues(edits, then);
            });
            return;
        }
    }
    then();
}

void TPropertyFrame::finish(bool ok)
{
    // Set first, so that a call to done arising from the steps below returns at once.
    finished_ = true;
    savePlacement();
    // A second row this dialog put into edit is not left half edited.
    if (Binder2.StartedEdit() && Binder2.DataSet() &&
        (Binder2.DataSet()->State() == DataSetState::Edit || Binder2.DataSet()->State() == DataSetState::Insert) && !ok)
        Binder2.DataSet()->Cancel();
    // From here on, changes to the rows must not refresh the editors of a dialog that is closing.
    disconnect(&Binder, nullptr, this, nullptr);
    disconnect(&Binder2, nullptr, this, nullptr);
    QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected);
    // The callback is moved into a local before the call, so it stays alive even if the dialog and
    // its member go away while it runs.
    if (auto f = std::move(Finished))
        f(ok);
}

void TPropertyFrame::savePlacement()
{
    if (!KeepPlacement)
        return;
    // The key is the class name, so dialogs created with the same one share their stored geometry
    // and tab.
    WriteFormPlacement(className_, geometry());
    if (tabs_)
        IniFile().WriteInteger(className_, QStringLiteral("ActivePage"), tabs_->currentIndex());
}

// Shows the dialog without blocking and reports the result through done. The frame must be
// allocated with new, because it deletes itself on closing; callers must not keep a plain pointer
// beyond that.
void OpenPropertyFrame(TPropertyFrame *frame, std::function<void(bool ok)> done)
{
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->Finished = std::move(done);
    g_current = frame;
    frame->open();
}

QDialog *CurrentPropertyDialog() { return g_current.data(); }

QFormLayout *TPropertyFrame::GrowingForm(QWidget *w)
{
    auto *f = new QFormLayout(w);
    // Without this policy some platform styles keep the editors at their preferred width instead
    // of filling the row.
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return f;
}

} // namespace tv
