#pragma once
// The property dialogs' field maps as data, and the binder that edits one
// row through them.
//
// Usage: a dialog lists its editors as TFieldSpec rows (editor name, column,
// kind, codes, range, length, live validation, written at once). The frame
// view (designer/PropertyFrame.h) builds one editor per row and binds it;
// tests read the same table to drive the editors by name. A TRowBinder reads
// and writes the current row of one dataset: it writes a column only when
// the value differs, puts a browsing row into edit first, and never posts or
// cancels. Every editor of a column follows the binder's changed() signal,
// so editors on one column stay in step.

#include "database/dataset/DataSet.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tv {

enum class TFieldKind {
    Text,        // one-line text
    Memo,        // several lines
    Expression,  // one-line expression edit with the builder
    Integer,
    Float,
    Bool,        // check box on a Boolean column (a text column: "True"/"False",
                 // read as the figures read it: T, t, Y or y first)
    Flag90,      // check box on a text column: "90" ticked, "0" not
    CodeList,    // drop-down list storing its items' codes
    Color,       // colour combo storing a colour code
    FontName,
    LookUp,      // rows of a data module dataset by ID (LookUpTable, LookUpFields)
};

struct TFieldCode {
    QString Item;
    int Code = 0;
};

struct TFieldSpec {
    QString Editor{};           // the editor's object name
    QString Column{};           // the column it edits
    TFieldKind Kind = TFieldKind::Text;
    QString Caption{};          // its label
    QList<TFieldCode> Codes{};  // CodeList: items in list order with their codes
    double Min = 0, Max = -1;   // numbers: the range (Max < Min: none)
    int Decimals = 0;           // Float: decimals shown
    int Length = 0;             // texts: the longest accepted (0: the column's)
    bool Live = false;          // expressions: validated on every change
    bool AtOnce = false;        // edits: written on every change, not on leaving
    int Row = 0;                // 0: the control's row; 1: the second binder's
    QString LookUpTable{};      // LookUp: the dataset's name ("MapsT")
    QString LookUpFields{};     // LookUp: the columns shown, ";" between
};

// A code list from UTF-8 item texts.
QList<TFieldCode> MakeCodes(std::initializer_list<std::pair<const char *, int>> items);
// A field map row (Live on for expressions).
TFieldSpec FieldRow(const char *editor, const char *column, TFieldKind kind, const char *caption);

// The list position of a stored code; -1 when no item carries it (the list
// shows empty and the stored value stays).
int CodeIndex(const QList<TFieldCode> &codes, const Variant &stored);

// A number typed into a field: "." and "," both read as the decimal point,
// never the locale. Error: "Érvénytelen szám: " + the text when it does not
// parse or lies outside the range (or is not whole for Integer).
struct TNumberInput {
    bool Ok = false;
    double Value = 0;
    QString Error;
};
TNumberInput ParseFieldNumber(const TFieldSpec &spec, const QString &text);
// The text a number editor shows for a stored value (empty for null).
QString FieldNumberText(const TFieldSpec &spec, const Variant &stored);

// The jump target list of every dialog but the button's: item order and
// ClickOperation codes ("Nincs ugrás" 0 ... "URL megnyitása" 3); code 5
// (next picture) has no item.
const QList<TFieldCode> &JumpTargetCodes();
// The target editor a ClickOperation code shows.
enum class TJumpTarget { None, Map, Chart, PopupChart, Url };
TJumpTarget JumpTargetOf(const Variant &clickOperation);
// Its label ("Térkép", "Grafikon", "Változó", "URL"; empty for none) and the
// column its look-up stores into (PopupMap, GrafikonID, PopupGrafikonID;
// URL for the memo).
QString JumpTargetLabel(TJumpTarget t);
QString JumpTargetColumn(TJumpTarget t);

// TextAlignment handled as one byte: the low (header) or high (value) four
// bits replaced by `nibble`, the other half kept.
int SetAlignmentNibble(int textAlignment, bool high, int nibble);
// The stored nibble (1 left, 2 centre, 3 right; others press nothing).
int AlignmentNibble(int textAlignment, bool high);

class TRowBinder : public QObject {
    Q_OBJECT
public:
    explicit TRowBinder(TDataSet *ds = nullptr, QObject *parent = nullptr);
    // nullptr unbinds (the editors of its fields empty and disabled).
    void SetDataSet(TDataSet *ds);
    TDataSet *DataSet() const { return ds_; }
    bool Bound() const { return ds_ != nullptr; }
    // True after this binder put a browsing row into edit (the caller that
    // owns the row cancels or posts it).
    bool StartedEdit() const { return startedEdit_; }

    Variant Value(const QString &column) const;
    QString Text(const QString &column) const;
    // Writes when the value differs; false when unbound, equal or refused.
    bool Write(const QString &column, const Variant &v);

    // An editor's text into the column by its field row; the error text, empty
    // on success (an unchanged value writes nothing).
    QString WriteText(const TFieldSpec &spec, const QString &text);
    // The text an edit shows for the column.
    QString EditorText(const TFieldSpec &spec) const;
    // A list's item into its code (index -1 writes nothing).
    bool WriteCodeIndex(const TFieldSpec &spec, int index);
    int CodeIndexOf(const TFieldSpec &spec) const;
    bool Checked(const TFieldSpec &spec) const;
    bool WriteChecked(const TFieldSpec &spec, bool on);

signals:
    // The row's values changed (by an editor, code, or another binder).
    void changed();

private:
    bool ensureEditing();
    QPointer<TDataSet> ds_;
    QMetaObject::Connection conn_, conn2_;
    bool startedEdit_ = false;
};

} // namespace tv
