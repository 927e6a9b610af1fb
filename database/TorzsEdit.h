#pragma once
// The generic record editor: an edit form built at run time from a
// dataset's fields. TTorzsEdit holds the form's logic (editor choice and
// layout, captions, the required check, post and cancel); the window layer
// shows it (controls/TorzsEditDialog.h) through the installed record editor
// hook. TorzsDeleteRecord asks through the user prompt.

#include "database/dataset/DataSet.h"
#include <QList>
#include <QString>
#include <functional>

namespace tv {

enum class TTorzsEditorKind {
    Lookup,      // lookup combo box over the lookup dataset
    FileName,    // TDbFilenameEdit
    Directory,   // TDbDirectoryEdit
    Spin,        // integer, Tag 0
    Color,       // integer, Tag 2
    PlainInt,    // integer, other Tag: a plain edit not linked to its label
    Check,       // Boolean: its caption is the label
    Calc,        // float
    Date,        // date-time with a Tag other than 1 and 2
    DateTime,    // date-time, Tag 1
    Time,        // date-time, Tag 2
    Memo,
    Plain,
};

// One label and editor of the form, in pixels of the original layout.
struct TTorzsEditor {
    TField *Field = nullptr;
    TTorzsEditorKind Kind = TTorzsEditorKind::Plain;
    QString Label;
    bool LabelVisible = true;
    int LabelLeft = 8, LabelTop = 0, LabelWidth = 100;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int MemoLines = 0;
    QString Name;                 // field name made an identifier; empty when not linked
    QString Filter;               // file-name edits: the file dialog's filter
    TDataSet *LookupDataSet = nullptr;
    QString LookupKeyField, LookupResultField;
    bool ReadOnly = false;
};

class TTorzsEdit {
public:
    // Default sizes of the original editors.
    static constexpr int EditHeight = 21;
    static constexpr int CheckBoxWidth = 97;
    static constexpr int CheckBoxHeight = 17;
    static constexpr int DateEditWidth = 121;
    static constexpr int BtnPanelWidth = 89;
    static constexpr int HelpBtnBottom = 97;

    TDataSet *FTabTable = nullptr;
    bool FReadOnly = false;
    int ControlLeft = 112, ControlTop = 8, ControlWidth = 0;
    int LabelLeft = 8, LabelWidth = 100, LabelTop = 0;
    int MezokSzama = 0;
    bool UjAdat = false;
    QString TablaName;            // empty: the dataset's name without its last character
    QString Caption = QStringLiteral("TorzsEdit");
    int Width = 0, ClientHeight = 0;
    QList<TTorzsEditor> Editors;
    // Finds a lookup dataset by name; default: a dataset of that name among
    // the children of the edited dataset's owner.
    std::function<TDataSet *(const QString &)> FindDataSet;

    // Builds the editors of the dataset's visible data fields.
    void SetTabTable(TDataSet *ds);
    // The form shows: a new row appended or the current row put into edit.
    void FormShow();
    // Closing with OK. Close false keeps the form open; Message (when not
    // empty) is shown and FocusName is the editor to focus.
    struct TCloseResult {
        bool Close = true;
        bool Posted = false;
        QString Message;
        QString FocusName;
    };
    TCloseResult CloseOk();
    // Closing any other way: the row is cancelled.
    void CloseCancel();

    // The field name made an editor name (upper case, A-Z, 0-9 and "_").
    static QString EditorName(const QString &fieldName);
};

// Shows a prepared record editor modally; true when it closed with OK.
class TRecordEditorHook {
public:
    virtual ~TRecordEditorHook() = default;
    virtual bool ShowRecordEditor(TTorzsEdit &editor) = 0;
};
// The window layer installs it; without one no editor is shown (false).
void SetRecordEditorHook(TRecordEditorHook *hook);
TRecordEditorHook *RecordEditorHook();

bool TorzsNewRecord(TDataSet *ds);
bool TorzsEditRecord(TDataSet *ds);
// Asks, then deletes the current row, or marks it "Rontott" where the table
// has that column; true when it did.
bool TorzsDeleteRecord(TDataSet *ds);
// The text of a field's value in the delete question.
QString TorzsFieldDisplayText(TField *field);
// The delete question of the current row.
QString TorzsDeleteQuestion(TDataSet *ds);

} // namespace tv
