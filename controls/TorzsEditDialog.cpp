/*
 * Builds a window for one record from the editor descriptions in a TTorzsEdit and moves values
 * between its widgets and the dataset's fields. The constructor makes a label and a widget per
 * description; MakeEditor ties the widget to its field and, for most kinds, queues a loader that
 * fills it. Start has to run before the window is shown, because it lets the logic prepare the row
 * and then runs the loaders. Closing goes through CloseOk or CloseCancel of the logic, and the
 * dialog result follows from that.
 */
#include "controls/TorzsEditDialog.h"
#include "common/DelphiFmt.h"
#include "common/UiHooks.h"
#include "controls/DbPathEdits.h"
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include "controls/ColorComboBox.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

namespace tv {

namespace {

// Writes into the field; a value the field refuses leaves it as it was.
template <class F> void Write(TField *f, F &&set)
{
    try {
        // Only a browsing dataset is switched to edit; a row already being inserted or edited
        // keeps its state.
        if (f->DataSet()->State() == DataSetState::Browse)
            f->DataSet()->Edit();
        set();
    } catch (const std::exception &) {
    }
}

} // namespace

// logic is held by reference and editors_ keeps pointers into logic.Editors, so the logic must
// outlive the dialog and its editor list must not change meanwhile.
TTorzsEditDialog::TTorzsEditDialog(TTorzsEdit &logic, QWidget *parent)
    : QDialog(parent), OkBtn(new QPushButton(QStringLiteral("Rendben"))), EscBtn(new QPushButton(QStringLiteral("Mégse"))),
      HelpBtn(new QPushButton(QStringLiteral("&Súgó"))), DBStatusLabel1(new QLabel), Panel(new QScrollArea),
      logic_(logic)
{
    setObjectName(QStringLiteral("TorzsEdit"));
    setWindowTitle(logic.Caption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    EscBtn->setObjectName(QStringLiteral("EscBtn"));
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->hide();
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &TTorzsEditDialog::accept);
    connect(EscBtn, &QPushButton::clicked, this, &TTorzsEditDialog::reject);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("Panel"));
    for (const TTorzsEditor &e : logic.Editors) {
        auto *label = new QLabel(e.Label, content);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(e.LabelLeft, e.LabelTop, e.LabelWidth, 17);
        label->setVisible(e.LabelVisible);
        QWidget *w = MakeEditor(e, content);
        w->setGeometry(e.Left, e.Top, e.Width, e.Height);
        // accept() finds the widget to focus by this object name. An editor without a name gets an
        // underscore and its field name, so a field ID gives _ID.
        w->setObjectName(e.Name.isEmpty() ? QStringLiteral("_") + e.Field->FieldName() : e.Name);
        // Only named editors become the buddy that a label's shortcut key jumps to.
        if (!e.Name.isEmpty())
            label->setBuddy(w);
        editors_.append({&e, w});
    }
    // The scroll area does not resize its content, so this size decides when scroll bars appear.
    // With ControlLeft 100 and ControlWidth 200 the content is at least 308 wide.
    content->setMinimumSize(logic.ControlLeft + logic.ControlWidth + 8, logic.ControlTop + 10);
    Panel->setWidget(content);
    Panel->setWidgetResizable(false);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(OkBtn);
    buttons->addWidget(EscBtn);
    buttons->addWidget(HelpBtn);
    buttons->addWidget(DBStatusLabel1);
    buttons->addStretch();
    // The buttons, the status label and the scroll area were made without a parent; installing the
    // layouts makes the dialog their owner.
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Panel, 1);
    layout->addLayout(buttons);
    resize(logic.Width, logic.ClientHeight);
}

// Field names are compared without regard to case. The earliest editor of the field wins, and null
// means the field has no editor here.
QWidget *TTorzsEditDialog::EditorOf(const QString &fieldName) const
{
    for (const auto &[e, w] : editors_)
        if (e->Field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

// Each case follows one pattern: make the widget, queue a loader from field to widget, connect the
// change signal to Write. The handlers test loading_ because many of these signals also fire when
// a loader sets the value. The lambdas hold the bare field pointer, so the fields must live as
// long as the dialog.
QWidget *TTorzsEditDialog::MakeEditor(const TTorzsEditor &e, QWidget *parent)
{
    TField *f = e.Field;
    switch (e.Kind) {
    case TTorzsEditorKind::Lookup: {
        auto *c = new QComboBox(parent);
        c->setMaxVisibleItems(25);
        // Row 0 is the blank choice and carries no key.
        c->addItem(QString(), QVariant());
        TDataSet *l = e.LookupDataSet;
        // A closed lookup dataset leaves the list with the blank row alone.
        if (l->Active()) {
            const int key = l->FieldByName(e.LookupKeyField)->Index();
            const int text = l->FieldByName(e.LookupResultField)->Index();
            for (int i = 0; i < l->RecordCount(); ++i)
                c->addItem(l->FieldValue(i, text).toString(), l->FieldValue(i, key).toQVariant());
        }
        // findData gives -1 for a key that is not in the list; max turns that into row 0, so an
        // unknown key shows as blank while the field keeps its value.
        loaders_ << [c, f] { c->setCurrentIndex(std::max(0, c->findData(f->Value().toQVariant()))); };
        // activated fires for the user's choices only, not for setCurrentIndex.
        connect(c, &QComboBox::activated, this, [this, c, f](int i) {
            if (!loading_)
                Write(f, [&] { f->SetValue(Variant::fromQVariant(c->itemData(i), f->DataType())); });
        });
        return c;
    }
    case TTorzsEditorKind::FileName:
    case TTorzsEditorKind::Directory: {
        // The cast gives both branches of the conditional one common pointer type.
        TDbPathEdit *p = e.Kind == TTorzsEditorKind::FileName ? static_cast<TDbPathEdit *>(new TDbFilenameEdit(parent))
                                                              : new TDbDirectoryEdit(parent);
        if (auto *fe = qobject_cast<TDbFilenameEdit *>(p))
            fe->Filter = e.Filter;
        // A path editor binds itself to the dataset by field name, so it adds no loader and no
        // Write handler.
        p->SetDataField(f->FieldName());
        p->SetDataSource(f->DataSet());
        return p;
    }
    case TTorzsEditorKind::Spin: {
        auto *s = new QSpinBox(parent);
        // The default range of a spin box is 0 to 99 and would clamp a loaded value such as 250.
        s->setRange(INT_MIN, INT_MAX);
        loaders_ << [s, f] { s->setValue(int(f->AsInteger())); };
        connect(s, &QSpinBox::valueChanged, this, [this, f](int v) {
            if (!loading_)
                Write(f, [&] { f->SetAsInteger(v); });
        });
        s->setReadOnly(e.ReadOnly);
        return s;
    }
    case TTorzsEditorKind::Color: {
        auto *c = new TColorComboBox(parent);
        // Null shows as no selection, which keeps it apart from the colour with value 0.
        loaders_ << [c, f] {
            if (f->IsNull())
                c->setCurrentIndex(-1);
            else
                c->SetValue(TColor(f->AsInteger()));
        };
        connect(c, &TColorComboBox::valueChanged, this, [this, f](TColor v) {
            if (!loading_)
                Write(f, [&] { f->SetAsInteger(qint64(v)); });
        });
        return c;
    }
    case TTorzsEditorKind::Check: {
        auto *c = new QCheckBox(e.Label, parent);
        loaders_ << [c, f] { c->setChecked(f->AsBoolean()); };
        connect(c, &QCheckBox::toggled, this, [this, f](bool on) {
            if (!loading_)
                Write(f, [&] { f->SetAsBoolean(on); });
        });
        // A check box has no read-only mode, so it is disabled instead.
        c->setEnabled(!e.ReadOnly);
        return c;
    }
    case TTorzsEditorKind::Date:
    case TTorzsEditorKind::DateTime:
    case TTorzsEditorKind::Time: {
        QDateTimeEdit *d = e.Kind == TTorzsEditorKind::Time   ? new QTimeEdit(parent)
                           : e.Kind == TTorzsEditorKind::Date ? static_cast<QDateTimeEdit *>(new QDateEdit(parent))
                                                              : new QDateTimeEdit(parent);
        if (e.Kind == TTorzsEditorKind::DateTime)
            d->setDisplayFormat(QStringLiteral("yyyy.MM.dd. HH:mm:ss"));
        // An empty value shows as an empty box (the minimum).
        d->setSpecialValueText(QStringLiteral(" "));
        d->setCalendarPopup(e.Kind != TTorzsEditorKind::Time);
        // The widget's minimum stands for null in both directions: the loader shows it for a null
        // field, and a change back to it clears the field.
        const QDateTime empty = d->minimumDateTime();
        loaders_ << [d, f, empty] { d->setDateTime(f->IsNull() ? empty : DateTimeToQ(f->AsDateTime())); };
        connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, f, empty, kind = e.Kind](const QDateTime &v) {
            if (loading_)
                return;
            // For a time editor the date part is replaced by 30 December 1899, day zero of
            // Delphi's date count, so the day the widget carries does not reach the field.
            Write(f, [&] {
                if (v == empty)
                    f->Clear();
                else if (kind == TTorzsEditorKind::Time)
                    f->SetAsDateTime(DateTimeFromQ(QDateTime(QDate(1899, 12, 30), v.time())));
                else
                    f->SetAsDateTime(DateTimeFromQ(v));
            });
        });
        d->setReadOnly(e.ReadOnly);
        return d;
    }
    case TTorzsEditorKind::Memo: {
        auto *m = new QPlainTextEdit(parent);
        loaders_ << [m, f] { m->setPlainText(f->EditText()); };
        // The signal brings no text, so the handler reads the whole memo again at each change.
        connect(m, &QPlainTextEdit::textChanged, this, [this, m, f] {
            if (!loading_)
                Write(f, [&] { f->SetAsString(m->toPlainText()); });
        });
        m->setReadOnly(e.ReadOnly);
        return m;
    }
    case TTorzsEditorKind::Calc:
    case TTorzsEditorKind::PlainInt:
    case TTorzsEditorKind::Plain:
    default: {
        auto *l = new QLineEdit(parent);
        // The length limit applies to string fields with a declared size; a size of 0 leaves the
        // line edit's own limit.
        if (e.Kind == TTorzsEditorKind::Calc)
            l->setValidator(new QDoubleValidator(l));
        else if (f->DataType() == FieldType::String && f->Def().size > 0)
            l->setMaxLength(f->Def().size);
        loaders_ << [l, f] { l->setText(f->EditText()); };
        // textEdited reports typing only, and each keystroke goes to the field at once.
        connect(l, &QLineEdit::textEdited, this, [this, f](const QString &t) {
            if (!loading_)
                Write(f, [&] { f->SetAsString(t); });
        });
        l->setReadOnly(e.ReadOnly);
        return l;
    }
    }
}

void TTorzsEditDialog::LoadValues()
{
    // While this is set the change handlers return early; otherwise filling the widgets would
    // write the values back and put the dataset into edit.
    loading_ = true;
    for (const auto &load : loaders_)
        load();
    loading_ = false;
}

void TTorzsEditDialog::Start()
{
    // FormShow comes first because it can change both the current row and the caption, which the
    // next two calls read.
    logic_.FormShow();
    setWindowTitle(logic_.Caption);
    LoadValues();
    if (!editors_.isEmpty())
        editors_.first().second->setFocus();
}

void TTorzsEditDialog::accept()
{
    // The editor in use hands its value to the field.
    OkBtn->setFocus();
    const TTorzsEdit::TCloseResult r = logic_.CloseOk();
    // A refused close leaves the window open with the user's input, and the focus moves to the
    // widget the logic names.
    if (!r.Close) {
        if (!r.Message.isEmpty())
            UserPrompt().ShowMessage(r.Message, TUserPrompt::Kind::Warning);
        if (QWidget *w = findChild<QWidget *>(r.FocusName))
            w->setFocus();
        return;
    }
    // OK with nothing posted counts as a rejection for the caller. The base class reject is called
    // so that CloseCancel does not run after CloseOk.
    if (r.Posted)
        QDialog::accept();
    else
        QDialog::reject();
}

// The Escape key and the window's close button arrive here too, so the logic hears of every cancel
// before the window closes.
void TTorzsEditDialog::reject()
{
    logic_.CloseCancel();
    QDialog::reject();
}

bool TWidgetRecordEditor::ShowRecordEditor(TTorzsEdit &editor)
{
    // The dialog lives on the stack, so editor has to last only for this call. True is returned
    // only when the record was posted.
    TTorzsEditDialog dialog(editor, QApplication::activeWindow());
    dialog.Start();
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tv
