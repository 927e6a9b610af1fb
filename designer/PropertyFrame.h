#pragma once
// TPropertyFrame: the one frame of the designer's property dialogs.
//
// Usage (a dialog's view derives from it):
//   TShapeFormView(const TPropertyDialogContext &c)
//       : TPropertyFrame(c, "TShapeForm", "Alakzat tulajdonságok")
//   {
//       AddField({"FillEdit", "CaptionValue", TFieldKind::Expression, "Kitöltés (0..100)"}, form);
//       form->addRow(JumpTargetEditor(page));   // "Ugrás" and its target editor
//       form->addRow(ColorSchemaPicker(page));  // ColorSchema and "Színséma"
//       form->addRow("Súgó", HintMemo(page));   // Hint; double click: THintEditForm
//       SetTabs(tabs);                          // active tab kept with the placement
//       layout->addLayout(OkCancel());          // "OKÉ" / "Mégse"
//   }
//   QList<QLineEdit *> UjValueEdits() override;  // the edits checked on OK, in order
//   bool OkWork() override;                     // the dialog's own closing; false keeps it open
// and is opened with OpenPropertyFrame(view, done).
//
// Every field editor is bound through Binder (the control's row) or Binder2
// (a second row, a variable's ValuesSets row) by its TFieldSpec; editors on
// one column follow each other, bad numbers show "Érvénytelen szám: " and
// write nothing, unknown codes show an empty list and stay. Closing commits
// the focused editor; on OK each red edit of UjValueEdits starts the
// new-variable command with its text, one after another, then OkWork runs.
// Nothing here posts or cancels the control's row, nor moves its cursor.

#include "designer/PropertyDialogs.h"
#include "designer/runtime/PropertyFields.h"
#include <QDialog>
#include <QHash>
#include <QPointer>

class QAbstractItemModel;
class QBoxLayout;
class QComboBox;
class QCompleter;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tv {

class TVar;

// The expression edit: a line edit with an ellipsis button; the button and
// a double click open the builder on the edit's column.
class TExpressionEdit : public QWidget {
    Q_OBJECT
public:
    explicit TExpressionEdit(QWidget *parent = nullptr);
    QLineEdit *Edit;
    QToolButton *Button;
signals:
    void builderRequested();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

class TPropertyFrame : public QDialog {
    Q_OBJECT
public:
    TPropertyFrame(const TPropertyDialogContext &ctx, const QString &className, const QString &caption);
    ~TPropertyFrame() override;

    TRowBinder Binder;    // the control's row
    TRowBinder Binder2;   // an optional second row (unbound by default)

    const TPropertyDialogContext &Context() const { return ctx_; }
    TMainForm *Core() const { return ctx_.Core; }
    QString ClassName() const { return className_; }
    QString HelpKeyword() const;

    // --- field editors ------------------------------------------------------
    // The editor of a spec, labelled in `form` (no label for Bool); returns
    // the editor (for Expression the line edit's TExpressionEdit).
    QWidget *AddField(const TFieldSpec &spec, QFormLayout *form);
    // The editor alone, for a layout of the dialog's own.
    QWidget *MakeField(const TFieldSpec &spec, QWidget *parent);
    QWidget *Editor(const QString &name) const;
    QLineEdit *LineEdit(const QString &name) const;   // a text, number or expression edit
    const TFieldSpec *Spec(const QString &name) const;
    QList<TFieldSpec> Fields() const;
    // The error text beside a number editor (empty when valid).
    QString FieldError(const QString &name) const;
    void RefreshEditors();
    // Pending edits of text and number editors into their rows.
    void CommitEditors();

    // Checks an expression edit (red when it does not evaluate); the label,
    // when given, shows the outcome. True when red.
    bool CheckEdit(QLineEdit *edit, QLabel *label = nullptr);
    bool EditRed(QLineEdit *edit) const;
    // The label every check of the dialog writes into (nullptr: none).
    QLabel *ResultLabel = nullptr;
    // Labels that show whatever ResultLabel shows.
    QList<QPointer<QLabel>> MirrorLabels;
    // Opens the builder on a spec's column (only-one mode for variables).
    void OpenBuilder(const TFieldSpec &spec, bool onlyOne);

    // --- shared pieces ------------------------------------------------------
    // "Ugrás" list on ClickOperation and its target editor (Térkép, Grafikon,
    // Változó look-ups, URL memo).
    QWidget *JumpTargetEditor(QWidget *parent, const QList<TFieldCode> &codes = JumpTargetCodes());
    void ApplyJumpTarget();
    QComboBox *JumpList = nullptr;
    QLabel *JumpTargetLabelW = nullptr;
    QComboBox *JumpLookUp = nullptr;
    QPlainTextEdit *UrlMemo = nullptr;
    // The read-only switch: read-only shows "Ugrás" and its target editor
    // and hides `rights`; writable hides them, the target label reads
    // "Jogok" and `rights` shows.
    void ApplyReadOnlySwitch(bool readOnly, QWidget *rights);
    QLabel *JumpLabel = nullptr;

    // ColorSchema look-up and "Színséma" (TColorSchemaForm, opened with open()).
    QWidget *ColorSchemaPicker(QWidget *parent);
    QComboBox *ColorSchemaCombo = nullptr;
    QPushButton *ColorSchemaBtn = nullptr;
    void ColorSchemaBtnClick();
    void ReloadColorSchemas();

    // "Súgó" on Hint; a double click opens THintEditForm with open().
    QPlainTextEdit *HintMemo(QWidget *parent);

    // CaptionToColor: CaptionValue into ColorValue; CaptionToPopup:
    // PopupGrafikonID the first variable the text names (kept when none).
    void CopyCaptionValue();
    // A caption schema chosen: its Caption into Caption, its ColorSchemaID
    // (when not null) into ColorSchema.
    void ApplyCaptionSchema();
    // Three toggle buttons (left, centre, right) on one half of TextAlignment.
    QWidget *NibbleButtons(QWidget *parent, bool high, const QString &namePrefix);
    void PressNibbleButtons();
    // A picture file through the prompt hook: starts in `startFolder`
    // (missing: "KÉPEK" of the program folder, then the program folder);
    // `chosen` gets the stored path, not called when cancelled.
    void ChoosePicture(const QString &startFolder, const QString &proposal,
                       const std::function<void(const QString &)> &chosen);
    // The ValuesSets row of a plain variable name ("Block.Name" or the name
    // alone), through LocValuesSetsT; null when none.
    Variant PlainVariableID(const QString &text) const;
    // The "Block.Name" suggestions of every variable: one model for every
    // edit and dialog, kept in step with ValuesSets.
    QCompleter *VariableCompleter(QLineEdit *edit);
    static QAbstractItemModel *VariableNamesModel();
    // A form layout on `w` whose fields take the width left.
    static QFormLayout *GrowingForm(QWidget *w);
    // The look-up of the variables showing LongName (the eight interpolation
    // combos), over the shared model.
    QComboBox *VariableLookUp(const TFieldSpec &spec, QWidget *parent);

    // False: the dialog keeps no placement of its own (nothing stored).
    bool KeepPlacement = true;
    // The tab control whose active tab is kept with the placement.
    void SetTabs(QTabWidget *tabs);
    QTabWidget *Tabs() const { return tabs_; }
    // "OKÉ" and "Mégse".
    QBoxLayout *OkCancel();
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // --- closing ------------------------------------------------------------
    // On OK, before the edits are checked (a dialog's own earlier steps).
    virtual void BeforeUjValues() {}
    virtual QList<QLineEdit *> UjValueEdits() { return {}; }
    // The dialog's own work after the new-variable commands; false keeps it open.
    virtual bool OkWork() { return true; }
    // Runs once when the dialog has finished: true after OK.
    std::function<void(bool ok)> Finished;
    void done(int r) override;
    // The new-variable command for a red edit's text (default: the main
    // window's UjValueBtnClick); `next` runs after its dialog closed.
    std::function<void(const QString &text, std::function<void()> next)> NewVariable;

protected:
    // Before the first show: the dialog's editors by the stored row.
    virtual void Showing() {}
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void reportBuiltin(const QString &text);

private:
    struct Bound {
        TFieldSpec spec;
        QPointer<QWidget> editor;
        QPointer<QLabel> error;
        bool dirty = false;
    };
    TRowBinder &binderOf(const TFieldSpec &spec) { return spec.Row == 1 ? Binder2 : Binder; }
    void bindEditor(Bound &b);
    void showEditor(Bound &b);
    void commit(Bound &b);
    void fillLookUp(QComboBox *combo, const QString &sql);
    void runUjValues(QList<QPointer<QLineEdit>> edits, std::function<void()> then);
    void finish(bool ok);
    void savePlacement();

    TPropertyDialogContext ctx_;
    QString className_;
    QList<Bound> bound_;
    QHash<QString, int> byName_;
    QTabWidget *tabs_ = nullptr;
    QList<QPair<QPointer<QWidget>, int>> nibbles_;   // button, (high << 8) | nibble
    bool loading_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool shownOnce_ = false;
};

// Shows the dialog with open() and reports its end through `done` once; the
// dialog deletes itself when closed.
void OpenPropertyFrame(TPropertyFrame *frame, std::function<void(bool ok)> done);

} // namespace tv
