#pragma once
// The dataset layer: a cursor over rows held in memory, filled from a table,
// a query or nothing (memory tables). Table rules of the data module hang on
// its events; grids see it through TDataSetModel.

#include "database/dataset/FieldDef.h"
#include <QObject>
#include <QMap>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace tv {

class TConnection;
class TDataSet;
class TField;

// Database failures; what() is the UTF-8 text, message() the same as QString.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &msg)
        : std::runtime_error(msg.toStdString()), msg_(msg) {}
    QString message() const { return msg_; }
private:
    QString msg_;
};
// The text of any caught exception: a database error's own message, else
// what() read as UTF-8.
QString ExceptionText(const std::exception &e);
// Thrown by an event handler (Before*) to stop the operation silently: the
// dataset call passes it on to its caller unchanged (state as before), and the
// application's top-level handlers ignore it.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

// Answer of an OnPostError handler: raise the error, stop silently (EAbort)
// or try the write again.
enum class DataAction { Fail, Abort, Retry };

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

// OnGetText of a field: the text for a grid (displayText true) or for an
// editor (false). A handler taking the field alone serves both.
class TGetTextEvent {
public:
    TGetTextEvent() = default;
    template <class F>
        requires std::is_invocable_r_v<QString, F, const TField &, bool>
    TGetTextEvent(F f) : fn_(std::move(f)) {}
    template <class F>
        requires(!std::is_invocable_r_v<QString, F, const TField &, bool>
                 && std::is_invocable_r_v<QString, F, const TField &>)
    TGetTextEvent(F f) : fn_([g = std::move(f)](const TField &x, bool) { return g(x); }) {}
    explicit operator bool() const { return bool(fn_); }
    QString operator()(const TField &f, bool displayText) const { return fn_(f, displayText); }
private:
    std::function<QString(const TField &, bool)> fn_;
};

class TField {
public:
    TField(TDataSet *owner, int index, const FieldDef &def);

    const FieldDef &Def() const { return def_; }
    QString FieldName() const { return def_.name; }
    FieldType DataType() const { return def_.type; }
    int Index() const { return index_; }
    TDataSet *DataSet() const { return owner_; }
    QString DisplayLabel() const { return def_.label(); }
    // Presentation changed at run time (a window hides a field from its editor).
    void SetVisible(bool on) { def_.visible = on; }
    void SetReadOnly(bool on) { def_.readOnly = on; }
    bool Calculated() const { return def_.kind == FieldKind::Calculated; }
    bool IsLookup() const { return def_.kind == FieldKind::Lookup; }

    bool IsNull() const;
    Variant Value() const;
    void SetValue(const Variant &v);     // needs Edit/Insert state (or OnCalcFields)
    void Clear() { SetValue(Variant()); }

    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QString AsString() const;
    TDateTime AsDateTime() const;
    void SetAsInteger(qint64 v) { SetValue(Variant(v)); }
    void SetAsFloat(double v) { SetValue(Variant(v)); }
    void SetAsBoolean(bool v) { SetValue(Variant(v)); }
    void SetAsString(const QString &v);   // converted to the field's type
    void SetAsDateTime(TDateTime v) { SetValue(Variant::fromDateTime(v)); }

    // Display text: OnGetText when set, else the value in displayFormat.
    QString DisplayText() const;
    // Edit text: OnGetText for an editor when set, else the value as text.
    QString EditText() const;
    TGetTextEvent OnGetText;
    // Called after SetValue changed the value.
    std::function<void(TField &)> OnChange;

private:
    TDataSet *owner_;
    int index_;
    FieldDef def_;
};

using DataSetEvent = std::function<void(TDataSet &)>;

class TDataSet : public QObject {
    Q_OBJECT
public:
    using Row = std::vector<Variant>;

    explicit TDataSet(const QString &name, QObject *parent = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }

    // --- structure (set before Open) ----------------------------------------
    void SetFieldDefs(const QList<FieldDef> &defs);
    const QList<FieldDef> &FieldDefs() const { return defs_; }
    int FieldCount() const { return int(fields_.size()); }
    TField *Fields(int i) const { return fields_[size_t(i)].get(); }
    TField *FindField(const QString &name) const;   // case-insensitive; nullptr
    TField *FieldByName(const QString &name) const; // throws "<ds>: Field 'x' not found"
    TField *operator[](const QString &name) const { return FieldByName(name); }

    // --- open / close -------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    // Reloads the rows and keeps the current row by key where possible.
    void Requery();
    DataSetState State() const { return state_; }

    // --- navigation over the visible rows (filter, master range, sort) ------
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return view_.empty(); }
    int RecordCount() const { return int(view_.size()); }
    int RecNo() const { return cur_ + 1; }           // 1-based; 0 when empty
    void SetRecNo(int recNo);
    // keyFields "A;B"; values in the same order.
    bool Locate(const QString &keyFields, const QList<Variant> &values, int options = 0);
    bool Locate(const QString &keyField, const Variant &value, int options = 0) {
        return Locate(keyField, QList<Variant>{value}, options);
    }
    // Looks up without moving the cursor; null when not found.
    Variant Lookup(const QString &keyFields, const QList<Variant> &values,
                   const QString &resultField) const;

    // Bookmark: identity of the current row, stable across edits.
    using Bookmark = qint64;
    Bookmark GetBookmark() const;
    bool GotoBookmark(Bookmark b);

    // --- editing ------------------------------------------------------------
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    // In Edit or Insert state.
    bool IsEditing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    // False for datasets that cannot be written (a query without UpdateTable).
    virtual bool CanModify() const { return true; }
    // Appends and posts a row from field name/value pairs.
    void AppendRecord(const QList<QPair<QString, Variant>> &values);
    // Reloads the one row whose RowKeyField equals `key` from the database
    // (tables only): replaced, added or dropped as the database holds it, no
    // events, the current row kept. False when the dataset cannot do it.
    bool RefreshRow(const Variant &key);
    // Memory tables: drop every row (no delete events). Other datasets only
    // drop the rows they loaded; the database keeps them.
    virtual void EmptyTable();

    // --- filter and sort ----------------------------------------------------
    // ADO-style filter text: comparisons of a field with a constant
    // (=, <>, <, >, <=, >=, LIKE with * or %), joined by AND / OR, with
    // parentheses; constants are numbers, 'text', NULL, True/False.
    void SetFilter(const QString &filter);
    QString Filter() const { return filterText_; }
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }
    std::function<bool(TDataSet &)> OnFilterRecord;   // used while Filtered
    // "A;B DESC": order of the visible rows (stable).
    void SetSort(const QString &fields);
    QString Sort() const { return sort_; }

    // --- master-detail ------------------------------------------------------
    // The visible rows are those whose detailFields equal the master's current
    // masterFields; SQL tables re-query with a WHERE on the detail fields.
    void SetMaster(TDataSet *master, const QString &masterFields, const QString &detailFields);
    TDataSet *Master() const { return master_; }

    // --- paged loads --------------------------------------------------------
    // A dataset that loads in pages (TPartialQuery) holds the first rows of
    // its statement; its grids ask for more as they scroll, and a sort,
    // filter or search the rows held cannot serve reads the rest first.
    virtual bool CanFetchMore() const { return false; }
    virtual void FetchMore() {}
    virtual void FetchAll() {}

    // --- controls -----------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // --- events (table rules) -----------------------------------------------
    DataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    DataSetEvent BeforeInsert, AfterInsert, OnNewRecord;
    DataSetEvent BeforeEdit, AfterEdit;
    DataSetEvent BeforePost, AfterPost;
    DataSetEvent BeforeCancel, AfterCancel;
    DataSetEvent BeforeDelete, AfterDelete;
    DataSetEvent BeforeScroll, AfterScroll;
    DataSetEvent OnCalcFields;
    // A failed write of Post (the required-field check included); the
    // handler may repair the row and answer Retry, or Abort.
    std::function<void(TDataSet &, const EDatabaseError &, DataAction &)> OnPostError;

    // --- raw access for fast scans and the grid model -----------------------
    const Row &VisibleRow(int i) const;       // i in [0, RecordCount)
    Variant FieldValue(int visibleRow, int field) const;
    // Edit, one field's value and Post on the current row as one step. A
    // memory table's row is written in place when nothing could see the
    // edit between (no edit or post events, change handler, calculated
    // field, order, range, filter or detail): the same row, signals and
    // state as the three steps, without copying the row twice.
    void PostField(int field, const Variant &v);
    // The same for the fields from `firstField` on, one value each: as Edit,
    // a SetValue per field and Post.
    void PostFields(int firstField, std::span<const Variant> values);
    // TField::DisplayText of a visible row (OnGetText sees that row).
    QString DisplayTextAt(int visibleRow, int field) const;

signals:
    // Emitted unless controls are disabled (EnableControls emits once).
    void layoutChanged();              // rows added, removed, reordered, reopened
    void rowChanged(int visibleRow);   // one row's values changed
    void currentChanged(int visibleRow);
    void stateChanged();
    // Visible rows first..last came in at the end of the view (a page read).
    void rowsAppended(int first, int last);

protected:
    // Backends: fill `rows` with every row (in FieldDefs order, calculated and
    // lookup columns null); `masterValues` holds the detail key values when a
    // master link is set.
    virtual void LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues) = 0;
    // Persist a posted row; InsertRow may fill the auto-increment value.
    virtual void InsertRow(Row &row) { Q_UNUSED(row); }
    virtual void UpdateRow(const Row &oldRow, const Row &newRow) { Q_UNUSED(oldRow); Q_UNUSED(newRow); }
    virtual void DeleteRow(const Row &row) { Q_UNUSED(row); }
    // Reads the row whose key field holds `key`; false when there is none.
    // Throws when the backend cannot read single rows.
    virtual bool LoadRowByKey(const QString &keyField, const Variant &key, Row &row);
    // True when a master scroll needs LoadRows again (SQL tables) rather than
    // a re-filter of the rows in memory.
    virtual bool ReloadOnMasterChange() const { return false; }

    QList<Variant> MasterValues() const;
    // Field names of the master link on this (detail) side; empty when unlinked.
    QStringList DetailFields() const { return master_ ? detailFields_ : QStringList(); }
    // Memory tables hold their rows themselves: LoadRows is not asked for them.
    virtual bool HoldsOwnRows() const { return false; }
    virtual bool KeepsRowsOnClose() const { return false; }
    // Field that finds the current row again after Requery; default "ID" when present.
    virtual QString RowKeyField() const;
    // A sort or filter is about to order or narrow the view again.
    virtual void BeforeViewChange() {}
    // Rows of a page read after the others (browse state only): the grids
    // hear of rows appended when the view only grew at its end.
    void AppendLoadedRows(std::vector<Row> &&rows);

private:
    friend class TField;
    struct Impl;
    const Variant &CurrentRef(int field) const;
    void SetCurrentValue(int field, const Variant &v);
    void RebuildView(bool keepCurrent);
    // The row with bookmark `keep` current, else the position `old` clamped.
    void PlaceCurrent(Bookmark keep, int old);
    // The view rebuilt and on its first row, the grids told.
    void RebuildAtFirst();
    void SetCurrent(int visibleRow);
    // Makes a found visible row current; false when pos is -1.
    bool ScrollToFound(int pos);
    void FireScroll(bool moved);
    void Fire(const DataSetEvent &e);
    void MasterScrolled();
    void CheckActive() const;
    void CheckBrowse();
    void CheckCanModify() const;
    void ComputeCalculated(Row &row) const;
    void RefreshCurrentCalc();
    void NotifyLayout();
    void NotifyRow(int visibleRow);
    void EmitState();
    void EmitCurrent();
    void NotifyDetails();
    void BeginInsert(bool append);
    // Post and Cancel: false when there is no edit to end, before or after
    // the handler `e` ran.
    bool FireBeforeEditEnds(const DataSetEvent &e);
    // Back to browse with the edit buffer dropped.
    void DropEdit();
    bool RefreshRowDrop(int keyIndex, const Variant &key);
    void WriteBuffer();
    void CheckRequired() const;
    void Refilter();
    void CompileFilterAndSort();
    void ResolveLinks();
    void AdoptRows(std::vector<Row> &&rows);
    bool RowVisible(const Row &row) const;
    bool RangeActive() const;
    int CompareKeys(const Row &a, const Row &b) const;
    int SortedPosition(int physical) const;
    int FindVisible(const QString &keyFields, const QList<Variant> &values, int options) const;
    // The key index of Impl: the physical row holding `key` in integer field
    // `field`, -1 when no row does, -2 when only a scan can tell.
    int IndexedRow(int field, qint64 key) const;
    // The view position of physical row p, -1 when hidden.
    int ViewPosOf(int physical) const;
    void DropKeyIndex();
    // Row p was added at the end of rows_.
    void KeyIndexAppended(int p);
    // Row p was replaced in place: the view follows it alone (RebuildView's
    // result for the same rows, without filtering the others again).
    void ViewFollowRow(int p);

    QList<FieldDef> defs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<Row> rows_;                  // every loaded row (deleted rows removed)
    std::vector<qint64> rowIds_;             // bookmark per row
    std::vector<int> view_;                  // visible rows -> index in rows_
    qint64 nextRowId_ = 1;
    int cur_ = -1;                           // index in view_
    bool eof_ = true, bof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    Row editBuf_;
    int editRow_ = -1;                       // rows_ index being edited; -1 for insert
    int insertPos_ = -1;                     // view position of a pending insert
    bool modified_ = false;
    QString filterText_;
    std::function<bool(const Row &)> filterFn_;
    bool filtered_ = false;
    QString sort_;
    QPointer<TDataSet> master_;
    QStringList masterFields_, detailFields_;
    int disableCount_ = 0;
    bool pendingLayout_ = false;
    bool hasCalculated_ = false;
    std::unique_ptr<Impl> d_;
};

// Rows that live only in memory.
class TMemTable : public TDataSet {
    Q_OBJECT
public:
    using TDataSet::TDataSet;
    // Memory tables keep their rows across Close/Open only while this is set.
    bool KeepRowsOnClose = false;
protected:
    void LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues) override;
    bool HoldsOwnRows() const override { return true; }
    bool KeepsRowsOnClose() const override { return KeepRowsOnClose; }
};

// A table of a connection. Opening loads every row (or the master's detail
// rows); Post and Delete write through at once with parameters, finding the
// row by its key only (never by the other columns), so several PCs can edit
// one project.
class TSqlTable : public TDataSet {
    Q_OBJECT
public:
    TSqlTable(const QString &name, TConnection *conn, const QString &tableName,
              QObject *parent = nullptr);
    TConnection *Connection() const { return conn_; }
    void SetConnection(TConnection *c) { conn_ = c; }
    QString TableName() const { return table_; }
    void SetTableName(const QString &t) { table_ = t; }
    // Key of the key-only UPDATE/DELETE; default: the AutoInc field, else "ID".
    QString KeyField() const;
    void SetKeyField(const QString &f) { key_ = f; }
    // ORDER BY of the load (field names of the declaration, "A;B DESC").
    void SetOrderBy(const QString &fields) { order_ = fields; }
protected:
    void LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues) override;
    void InsertRow(Row &row) override;
    void UpdateRow(const Row &oldRow, const Row &newRow) override;
    void DeleteRow(const Row &row) override;
    bool LoadRowByKey(const QString &keyField, const Variant &key, Row &row) override;
    bool ReloadOnMasterChange() const override { return true; }
    QString RowKeyField() const override { return KeyField(); }
private:
    TConnection *conn_;
    QString table_;
    QString key_;
    QString order_;
};

// A SELECT with named parameters (:name). Read-only unless UpdateTable is
// set, which makes it post like a TSqlTable on that table. Field defs may be
// declared; otherwise they are taken from the result's columns.
class TSqlQuery : public TDataSet {
    Q_OBJECT
public:
    TSqlQuery(const QString &name, TConnection *conn, QObject *parent = nullptr);
    TConnection *Connection() const { return conn_; }
    void SetConnection(TConnection *c) { conn_ = c; }
    void SetSQL(const QString &sql) { sql_ = sql; }
    QString SQL() const { return sql_; }
    void SetParam(const QString &name, const Variant &v) { params_[name] = v; }
    Variant Param(const QString &name) const { return params_.value(name); }
    void ClearParams() { params_.clear(); }
    // Runs a statement that returns no rows; the number of rows affected.
    int ExecSQL();
    QString UpdateTable;
    QString UpdateKey = QStringLiteral("ID");
    bool CanModify() const override { return !UpdateTable.isEmpty(); }
protected:
    void LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues) override;
    void InsertRow(Row &row) override;
    void UpdateRow(const Row &oldRow, const Row &newRow) override;
    void DeleteRow(const Row &row) override;
    QString RowKeyField() const override { return UpdateKey; }
    // Runs `sql` with the parameters and `extra` and appends the rows, in
    // FieldDefs order, while `take` accepts them: the first row refused ends
    // the read and is left out (true returned then).
    bool ReadWhile(const QString &sql, const QMap<QString, Variant> &extra, std::vector<Row> &rows,
                   const std::function<bool(const Row &)> &take);
private:
    TConnection *conn_;
    QString sql_;
    QMap<QString, Variant> params_;
    bool autoFields_ = false;   // fields taken from the result's columns
};

} // namespace tv
