/*
 * Creates and updates the tables whose names carry an object's number, and refills the lists that
 * tie charts to variables. For the log tables, CheckSavedTables reads the table list once into a
 * lower-case set and hands each row's need to CheckSavedTable, which adds the tables it creates to
 * that set. Form items go from rows through TUrlapItem to column definitions and report captions,
 * which MakeUrlapTable puts on two datasets before it binds the reports. The stack tables share
 * one dataset that is renamed for each stack in turn. Database failures are mostly caught here and
 * shown through ErrorInfo or passed over, so a caller learns of them only from a return value,
 * where there is one.
 */
#include "database/tables/ObjectTables.h"

#include "common/DelphiFmt.h"
#include "common/ErrorLine.h"
#include "common/Splash.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <utility>

namespace tv {

namespace {

QString Num(int n) { return QString::number(n); }

// Table names are compared in lower case throughout, so a lookup in this set must lower its key
// too, or an existing table looks missing.
QSet<QString> LowerNames(const QStringList &names)
{
    QSet<QString> s;
    for (const QString &n : names)
        s.insert(n.toLower());
    return s;
}

FieldDef WithLabel(FieldDef f, const QString &label)
{
    f.displayLabel = label;
    return f;
}

// Affects display only: the column is still part of the table and can still get a report caption.
FieldDef HiddenField(FieldDef f)
{
    f.visible = false;
    return f;
}

// The column of a form item: its type, or a text of FieldSize characters.
FieldDef UrlapItemField(const QString &name, const TUrlapItem &item, bool sizeRules)
{
    // sizeRules only affects how wide a long text is shown, not how it is stored: a size of 50
    // gives a 50-character column shown 30 wide. Negative sizes fall back to 20 characters like 0,
    // and a type without a case here becomes text.
    switch (item.fieldType) {
    case TUrlapFieldType::Bit: return BoolField(name);
    case TUrlapFieldType::Integer: return IntField(name);
    case TUrlapFieldType::Float: return FloatField(name);
    case TUrlapFieldType::DateTime: {
        FieldDef f = DateTimeField(name);
        f.tag = 1;   // the record editor's date-and-time edit
        return f;
    }
    default: break;
    }
    // A size of 0 would give a column that cannot hold anything (and that SQL
    // Server refuses), so 0 always means 20 characters.
    FieldDef f = TextField(name, item.fieldSize > 0 ? item.fieldSize : 20);
    if (sizeRules && f.size > 30)
        f.displayWidth = 30;
    return f;
}

// The report caption is passed apart from the field's display label because the two can differ:
// Idopont_StarT_ is labelled "Start Időpont" but captioned "Kezdő Idő". With null aliases only the
// field is added.
void AddAliased(QList<FieldDef> &fields, QStringList *aliases, const FieldDef &f, const QString &caption)
{
    fields << f;
    if (aliases)
        *aliases << f.name + QLatin1Char('=') + caption;
}

} // namespace

// --- names -------------------------------------------------------------------

QString SavedTableName(int varId) { return QStringLiteral("Saved") + Num(varId); }
QString StackTableName(int stackId) { return QStringLiteral("stackt") + Num(stackId); }
QString UrlapTableName(int formId) { return QStringLiteral("Urlap") + Num(formId); }
QString UrlapFilterTableName(int formId) { return QStringLiteral("UrlapFilter") + Num(formId); }
QString UndoTableName(int level) { return QStringLiteral("Undo") + Num(level); }
QString UndoValuesTableName(int level) { return QStringLiteral("UndoValues") + Num(level); }
QString UndoPlcTableName(int level) { return QStringLiteral("UndoPlc") + Num(level); }

// --- per-variable log tables ---------------------------------------------------

QList<FieldDef> SavedTableFields(const TSavedTableNeed &need)
{
    // The link columns keep the number of their link, so gaps are possible: saveLinkId {7, 0, 3}
    // gives Id, Idopont, AValue, LinkValue1 and LinkValue3.
    QList<FieldDef> f = {AutoIncField(QStringLiteral("Id")),
                         DateTimeField(QStringLiteral("Idopont"), true),
                         FloatField(QStringLiteral("AValue"))};
    for (int i = 0; i < 3; ++i)
        if (need.linkInUse(i))
            f << FloatField(QStringLiteral("LinkValue") + Num(i + 1));
    return f;
}

QString SavedTimeIndexName(int varId) { return SavedTableName(varId) + QStringLiteral("Idopont"); }

// For variable 12 this reads CREATE INDEX Saved12Idopont ON Saved12 (Idopont). It has no test for
// an existing index, so it is meant for tables known to lack one; a second run fails.
QString SavedTimeIndexSql(int varId)
{
    return QStringLiteral("CREATE INDEX ") + SavedTimeIndexName(varId) + QStringLiteral(" ON ")
           + SavedTableName(varId) + QStringLiteral(" (Idopont)");
}

namespace {

bool CreateSavedTimeIndex(TConnection *data, int varId)
{
    // A failure is reported and returned as false instead of thrown, so the caller can go on to
    // the link columns or to the next variable.
    try {
        data->Execute(SavedTimeIndexSql(varId));
        return true;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a mentés táblák ellenőrzése közben. ") + SavedTableName(varId)
                  + QStringLiteral("\r\n") + SavedTimeIndexSql(varId) + QStringLiteral("\r\n") + ExceptionText(e));
        return false;
    }
}

} // namespace

// Works in two branches. A missing table is created with its link columns already in the
// definition, so only the index is left to do. An existing table is first given its index if it is
// known to lack one, then each link column in use that it lacks. Nothing is ever removed: a column
// whose link is no longer in use stays with its data.
bool CheckSavedTable(TConnection *data, QSet<QString> &existingLower, const TSavedTableNeed &need,
                     const QHash<QString, unsigned> *linkColumns, const QSet<QString> *timeIndexed)
{
    const QString table = SavedTableName(need.varId);
    const SqlDialect &dialect = data->Dialect();
    if (!existingLower.contains(table.toLower())) {
        QString sql = CreateTableSql(table, SavedTableFields(need), dialect);
        // SQLite keeps an AUTOINCREMENT counter per table in sqlite_sequence,
        // which has no index: with thousands of log tables every insert would
        // scan it. A log row's key is never given to a variable, so the plain
        // row key (highest + 1) serves.
        if (!dialect.isSqlServer())
            sql.replace(QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT "), QStringLiteral(" INTEGER PRIMARY KEY "));
        try {
            data->Execute(sql);
            // Recorded only after the statement succeeded, so a later call with the same set takes
            // the branch for existing tables instead of creating the table again.
            existingLower.insert(table.toLower());
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("A táblát nem lehet létrehozni!\r\r") + ExceptionText(e)
                      + QStringLiteral("\r\r") + sql);
            return false;
        }
        return CreateSavedTimeIndex(data, need.varId);
    }

    // A null timeIndexed means the index state is unknown, not that the index is missing, so no
    // index is tried and the result stays true.
    bool indexed = true;
    if (timeIndexed && !timeIndexed->contains(table.toLower()))
        indexed = CreateSavedTimeIndex(data, need.varId);
    // Without links there is nothing to add, and leaving here saves the catalogue query for the
    // columns.
    if (!need.linkInUse(0) && !need.linkInUse(1) && !need.linkInUse(2))
        return indexed;
    QSet<QString> columns;
    try {
        if (linkColumns) {
            // Bit i stands for LinkValue(i + 1), so a mask of 5 (binary 101) means LinkValue1 and
            // LinkValue3 exist. A table absent from the hash yields 0, and every link column in
            // use is then added.
            const unsigned mask = linkColumns->value(table.toLower());
            for (int i = 0; i < 3; ++i)
                if (mask & (1u << i))
                    columns.insert(QStringLiteral("linkvalue") + Num(i + 1));
        } else {
            for (const DbColumn &c : ReadTableColumns(data, table))
                columns.insert(c.name.toLower());
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a mentés táblák ellenőrzése közben. ") + table
                  + QStringLiteral("\r\n") + ExceptionText(e));
        return false;
    }
    // Starts from the index result so that a failed index still makes the call return false,
    // although the columns are tried regardless. One failing column does not stop the next.
    bool ok = indexed;
    for (int i = 0; i < 3; ++i) {
        const QString column = QStringLiteral("LinkValue") + Num(i + 1);
        if (!need.linkInUse(i) || columns.contains(column.toLower()))
            continue;
        // No separator is written between the column name and its type, so the text from
        // FieldSqlType has to begin with its own space.
        const QString sql = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + column
                            + FieldSqlType(FloatField(column), dialect);
        try {
            data->Execute(sql);
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("Hiba a mentés táblák linkvalue ellenőrzése közben. ") + table
                      + QStringLiteral("\r\n") + sql + QStringLiteral("\r\n") + ExceptionText(e));
            ok = false;
        }
    }
    return ok;
}

// Lists the tables afresh on each call, which suits a single variable but not a loop. It passes no
// index list, so an existing table is not checked for its time index; a newly created one still
// gets it.
bool CheckSavedTable(TConnection *data, const TSavedTableNeed &need)
{
    if (!need.needed())
        return true;
    QStringList names;
    try {
        GetSavedDataTableNames(data, names);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a mentés táblák ellenőrzése közben. ") + SavedTableName(need.varId)
                  + QStringLiteral("\r\n") + ExceptionText(e));
        return false;
    }
    QSet<QString> existing = LowerNames(names);
    return CheckSavedTable(data, existing, need);
}

// Results of the single checks are not collected: a table that fails is reported by
// CheckSavedTable and the walk goes on. Errors from the dataset itself are passed on to the
// caller.
void CheckSavedTables(TConnection *data, TDataSet &valuesSets, QList<int> *unindexed)
{
    QStringList names;
    try {
        GetSavedDataTableNames(data, names);
    } catch (const std::exception &e) {
        // Without the list every existing table would look missing.
        ErrorInfo(QStringLiteral("Hiba a mentés táblák ellenőrzése közben. ") + ExceptionText(e));
        return;
    }
    QSet<QString> existing = LowerNames(names);
    // The link columns are read (one catalogue query over every table's
    // columns) only when some variable has a link in use.
    QHash<QString, unsigned> linkColumns;
    bool haveLinks = false, linksRead = false;
    auto readLinkColumns = [&]() -> const QHash<QString, unsigned> * {
        // The exchange sets the flag before the query runs, so a failing query is tried once and
        // not again for each linked variable. From then on the lambda returns null, and
        // CheckSavedTable lists the columns of each table itself.
        if (!std::exchange(linksRead, true)) {
            try {
                linkColumns = SavedLinkColumns(data);
                haveLinks = true;
            } catch (const std::exception &) {
                // Listed per table then.
            }
        }
        return haveLinks ? &linkColumns : nullptr;
    };
    QSet<QString> timeIndexed;
    bool haveIndexes = false;
    try {
        timeIndexed = SavedTablesWithTimeIndex(data);
        haveIndexes = true;
    } catch (const std::exception &) {
        // Without the list an existing index would look missing: none is made.
    }

    // Has to be matched by EnableControls on both ways out, which is why the catch block below
    // calls it before passing the exception on.
    valuesSets.DisableControls();
    try {
        // The field objects are looked up once and follow the current row, so they give new values
        // after each Next.
        TField *id = valuesSets.FieldByName(QStringLiteral("ID"));
        TField *saveFlag = valuesSets.FieldByName(QStringLiteral("SaveFlag"));
        TField *links[3] = {valuesSets.FieldByName(QStringLiteral("SaveLinkId1")),
                            valuesSets.FieldByName(QStringLiteral("SaveLinkId2")),
                            valuesSets.FieldByName(QStringLiteral("SaveLinkId3"))};
        const int total = valuesSets.RecordCount();
        int done = 0;
        for (valuesSets.First(); !valuesSets.Eof(); valuesSets.Next()) {
            // A first start creates thousands of tables: the splash counts them.
            if (++done % 500 == 0)
                SplashInfo(QStringLiteral("Mentés táblák ellenőrzése. ") + Num(done) + QStringLiteral(" / ")
                               + Num(total),
                           0);
            TSavedTableNeed need;
            need.varId = int(id->AsInteger());
            // A row without a saving period is not saved.
            need.saveFlag = saveFlag->IsNull() ? TSaveFlag::NotSaved : int(saveFlag->AsInteger());
            for (int i = 0; i < 3; ++i)
                need.saveLinkId[i] = links[i]->IsNull() ? 0 : int(links[i]->AsInteger());
            if (!need.needed())
                continue;
            const bool linked = need.linkInUse(0) || need.linkInUse(1) || need.linkInUse(2);
            const QHash<QString, unsigned> *columns = linked ? readLinkColumns() : nullptr;
            if (unindexed && haveIndexes) {
                const QString table = SavedTableName(need.varId).toLower();
                // Tested before CheckSavedTable runs, because that call may add the table to the
                // set. A table created just now already got its index there and must not be queued
                // for a second one.
                if (existing.contains(table) && !timeIndexed.contains(table))
                    unindexed->append(need.varId);
                // The index list is left out on purpose here: passing it would build the index at
                // once, besides queuing it for the worker.
                CheckSavedTable(data, existing, need, columns);
            } else {
                CheckSavedTable(data, existing, need, columns, haveIndexes ? &timeIndexed : nullptr);
            }
        }
    } catch (...) {
        valuesSets.EnableControls();
        throw;
    }
    valuesSets.EnableControls();
}

// --- stack tables ---------------------------------------------------------------

bool SyncStackTable(TSqlTable *stackValuesT, int stackId)
{
    // The dataset is shared by all stacks, so it is closed before its table name changes. Its
    // field definitions stay and serve as the pattern for each stack's table.
    stackValuesT->Close();
    stackValuesT->SetTableName(StackTableName(stackId));
    return SyncTableStructure(stackValuesT);
}

// Moves the cursor of stackT to its end and leaves the shared dataset named after the last stack
// visited. The result for a single stack is not passed on.
void SyncStackTables(TSqlTable *stackValuesT, TDataSet &stackT)
{
    TField *id = stackT.FieldByName(QStringLiteral("ID"));
    for (stackT.First(); !stackT.Eof(); stackT.Next())
        SyncStackTable(stackValuesT, int(id->AsInteger()));
}

// --- form tables -----------------------------------------------------------------

QList<FieldDef> UrlapRecordFields(const QList<TUrlapItem> &items, bool acknowledge, QStringList *aliases)
{
    // The order here is the column order of the definition and of the aliases. An item with ID 12
    // becomes UrlapList12, so renaming its header changes only label and caption, while stored
    // data stays under the same column.
    QList<FieldDef> f;
    AddAliased(f, aliases, HiddenField(AutoIncField(QStringLiteral("ID"))), QStringLiteral("ID"));
    AddAliased(f, aliases, DateTimeField(QStringLiteral("Idopont")), QStringLiteral("Időpont"));
    for (const TUrlapItem &item : items) {
        const FieldDef field = WithLabel(UrlapItemField(QStringLiteral("UrlapList") + Num(item.id), item, true),
                                         item.header);
        AddAliased(f, aliases, field, item.header);
    }
    if (acknowledge) {
        AddAliased(f, aliases, WithLabel(BoolField(QStringLiteral("Acknowledge")), QStringLiteral("Nyugtázva")),
                   QStringLiteral("Nyugtázva"));
        AddAliased(f, aliases, WithLabel(DateTimeField(QStringLiteral("AckTime")), QStringLiteral("Nyugta idő")),
                   QStringLiteral("Nyugta idő"));
    }
    AddAliased(f, aliases, HiddenField(IntField(QStringLiteral("UserID"))), QStringLiteral("UserID"));
    // The record editor's soft-delete mark.
    f << HiddenField(TextField(QStringLiteral("Rontott"), 1));
    AddAliased(f, aliases, HiddenField(DateTimeField(QStringLiteral("Created"))), QStringLiteral("Létrhozva"));
    AddAliased(f, aliases, HiddenField(DateTimeField(QStringLiteral("Modified"))), QStringLiteral("Módosítva"));
    return f;
}

QList<FieldDef> UrlapFilterFields(const QList<TUrlapItem> &items, QStringList *aliases)
{
    QList<FieldDef> f;
    AddAliased(f, aliases, HiddenField(AutoIncField(QStringLiteral("ID"))), QStringLiteral("ID"));
    AddAliased(f, aliases, WithLabel(DateTimeField(QStringLiteral("Idopont_StarT_")), QStringLiteral("Start Időpont")),
               QStringLiteral("Kezdő Idő"));
    AddAliased(f, aliases, WithLabel(DateTimeField(QStringLiteral("Idopont_EnD_")), QStringLiteral("End Időpont")),
               QStringLiteral("Vége Idő"));
    // A range item takes two columns, such as UrlapList12_Start_ and UrlapList12_EnD_; any other
    // positive filter takes one under the plain name, and the rest take none. Only the first
    // column of a range gets the limited display width.
    for (const TUrlapItem &item : items) {
        const QString base = QStringLiteral("UrlapList") + Num(item.id);
        if (item.filter == TUrlapFilter::Range) {
            const QString startLabel = QStringLiteral("Start_") + item.header;
            const QString endLabel = QStringLiteral("End_") + item.header;
            AddAliased(f, aliases, WithLabel(UrlapItemField(base + QStringLiteral("_Start_"), item, true), startLabel),
                       startLabel);
            AddAliased(f, aliases, WithLabel(UrlapItemField(base + QStringLiteral("_EnD_"), item, false), endLabel),
                       endLabel);
        } else if (item.filter > 0) {
            AddAliased(f, aliases, WithLabel(UrlapItemField(base, item, true), item.header), item.header);
        }
    }
    return f;
}

namespace {

QList<TUrlapItem> ReadUrlapItems(TDataSet &list)
{
    QList<TUrlapItem> items;
    TField *id = list.FieldByName(QStringLiteral("ID"));
    TField *type = list.FieldByName(QStringLiteral("FieldType"));
    TField *size = list.FieldByName(QStringLiteral("FieldSize"));
    TField *header = list.FieldByName(QStringLiteral("Header"));
    TField *filter = list.FieldByName(QStringLiteral("Filter"));
    // Reads whatever rows the dataset currently shows, so a detail dataset must already stand on
    // the right form. The cursor is left at the end.
    for (list.First(); !list.Eof(); list.Next()) {
        TUrlapItem item;
        item.id = int(id->AsInteger());
        item.fieldType = int(type->AsInteger());
        item.fieldSize = int(size->AsInteger());
        item.header = header->AsString();
        item.filter = int(filter->AsInteger());
        items << item;
    }
    return items;
}

void ResetTable(TSqlTable *t)
{
    // The dataset is closed before its definitions are emptied, so no open cursor still relies on
    // the old columns.
    if (t->Active())
        t->Close();
    t->SetFieldDefs({});
}

// A null report is accepted, so a caller without reports can use the same path. Initialized is
// cleared with the dataset, and Bind sets it again last.
void Unbind(TReportDataSet *r, bool clearAliases)
{
    if (!r)
        return;
    r->DataSet = nullptr;
    r->Initialized = false;
    if (clearAliases)
        r->FieldAliases.clear();
}

void Bind(TReportDataSet *r, TDataSet *ds, const QStringList *aliases)
{
    if (!r)
        return;
    r->DataSet = ds;
    if (aliases)
        r->FieldAliases = *aliases;
    r->Initialized = true;
}

} // namespace

// The steps depend on their order: the form row is chosen first because the item list follows it,
// the old columns and bindings are dropped, the tables are rebuilt, and the reports are bound
// last. If a step fails after the unbinding, the reports not yet bound stay without a dataset
// instead of showing the previous form.
void MakeUrlapTable(TConnection *data, int urlapId, TDataSet *urLapT, TDataSet *urlapListT,
                    TSqlTable *urlapTableT, TSqlTable *urlapFilterT, TReportDataSet *frxUrlapT,
                    TReportDataSet *frxUrlapTableT, TReportDataSet *frxUrlapFilterT)
{
    try {
        if (!urLapT->Active())
            OpenCheckedTable(urLapT);
        TField *formId = urLapT->FieldByName(QStringLiteral("ID"));
        if (formId->AsInteger() != urlapId)
            urLapT->Locate(QStringLiteral("ID"), Variant(urlapId));

        ResetTable(urlapTableT);
        ResetTable(urlapFilterT);
        // The captions of this report are kept because they are not built here; the matching Bind
        // below passes null for them as well.
        Unbind(frxUrlapT, false);
        Unbind(frxUrlapTableT, true);
        Unbind(frxUrlapFilterT, true);

        if (!urlapListT->Active())
            OpenCheckedTable(urlapListT);
        const QList<TUrlapItem> items = ReadUrlapItems(*urlapListT);
        const int id = int(formId->AsInteger());

        QStringList tableAliases;
        urlapTableT->SetConnection(data);
        urlapTableT->SetTableName(UrlapTableName(id));
        // Fields and captions come from one call, so they cannot drift apart. The record table is
        // only brought up to date here, whereas the filter table is also opened.
        urlapTableT->SetFieldDefs(UrlapRecordFields(
            items, urLapT->FieldByName(QStringLiteral("Acknowledge"))->AsBoolean(), &tableAliases));
        SyncTableStructure(urlapTableT);

        QStringList filterAliases;
        urlapFilterT->SetConnection(data);
        urlapFilterT->SetTableName(UrlapFilterTableName(id));
        urlapFilterT->SetFieldDefs(UrlapFilterFields(items, &filterAliases));
        OpenCheckedTable(urlapFilterT);

        Bind(frxUrlapT, urLapT, nullptr);
        Bind(frxUrlapTableT, urlapTableT, &tableAliases);
        Bind(frxUrlapFilterT, urlapFilterT, &filterAliases);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Űrlap táblázat hiba: ") + ExceptionText(e));
    }
}

// --- chart links of the variables ---------------------------------------------------

void FindGrafikonIDs(TConnection *design, TVars &vars, bool reset, const TChartLineVars &lineVars)
{
    if (reset) {
        for (int i = 0; i < vars.Count(); ++i) {
            TVar *v = vars.Items(i);
            // Runs backwards so that a removal does not shift entries still to be visited. The two
            // lists run in parallel and lose the same index: IDs {-3, 15, 22} with lines {1, 1, 2}
            // end as {-3} and {1}. The size test covers a line list shorter than the ID list.
            for (int k = v->GrafikonID.size() - 1; k >= 0; --k)
                if (v->GrafikonID[k] >= 0) {
                    v->GrafikonID.removeAt(k);
                    if (k < v->GrafikonLineID.size())
                        v->GrafikonLineID.removeAt(k);
                }
        }
    }
    // Comes after the reset, so a call without a connection or callback can still be used just to
    // clear the links.
    if (!design || !lineVars)
        return;
    try {
        QSqlQuery q = design->Prepare(QStringLiteral(
            "select id, mapid, alignment, captionvaluemax, displaycontent, VarsInBlock from controls "
            "where DisplayContent=3 and ControlType='8'"));
        if (!q.exec())
            return;
        while (q.next()) {
            try {
                TChartLinkRow row;
                row.ID = q.value(0).toInt();
                row.MapID = q.value(1).toInt();
                row.Alignment = Variant::fromQVariant(q.value(2), FieldType::Integer);
                row.LineCount = q.value(3).toString();
                // Index 5, not 4: displaycontent is also in the select list, at 4, and is not
                // read.
                row.InBlock = Variant::fromQVariant(q.value(5), FieldType::Boolean).toBool();
                // The callback runs before anything is appended, so a chart whose lines cannot be
                // worked out leaves no partial links.
                const QList<TVar *> lines = lineVars(row);
                for (int i = 0; i < lines.size(); ++i) {
                    lines[i]->GrafikonID << row.ID;
                    // Line numbers count from 1, and the sum is taken before the append. Both
                    // lists must grow together because they are matched by index.
                    lines[i]->GrafikonLineID << i + 1;
                }
            } catch (const std::exception &) {
                // This chart links nothing; the others still do.
            }
        }
    } catch (const std::exception &) {
    }
}

// --- undo store ---------------------------------------------------------------------

void OpenUndos(TConnection *undo, TSqlTable *undoLevelT, TSqlTable *undoValuesLevelT,
               int &undoLevel, int &undoValuesLevel)
{
    // An open failure is reported but does not end the function; the level tables are still tried,
    // and their failure gives a second message.
    try {
        undo->Open();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba UndoConnection megnyitása közben. ") + ExceptionText(e));
    }
    try {
        // The false result is turned into an exception so that both kinds of failure reach the
        // same message. If the first table fails, the second is not read and undoValuesLevel keeps
        // its value too.
        if (!OpenCheckedTable(undoLevelT))
            throw EDatabaseError(undoLevelT->Name());
        undoLevelT->Last();
        undoLevel = int(undoLevelT->FieldByName(QStringLiteral("UndoLevel"))->AsInteger());
        if (!OpenCheckedTable(undoValuesLevelT))
            throw EDatabaseError(undoValuesLevelT->Name());
        undoValuesLevelT->Last();
        undoValuesLevel = int(undoValuesLevelT->FieldByName(QStringLiteral("UndoLevel"))->AsInteger());
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (UndoLevel)") + ExceptionText(e));
    }
}

// Works from the number of snapshots, not from their highest level. With levels 1 to 250, count is
// 250 and the loop runs from 1 to 1 + 250 - 200 = 51, so 51 levels go and 199 stay. Where numbers
// are missing, the range can name levels that have no table.
QList<int> OldUndoLevels(const QStringList &tableNames)
{
    QList<int> levels;
    for (const QString &name : tableNames) {
        if (!name.startsWith(QLatin1String("Undo"), Qt::CaseInsensitive))
            continue;
        int n;
        // "UndoLevel", "UndoValues5" and "UndoPlc5" do not read as a number.
        if (TryStrToInt(name.mid(4, 12), n))
            levels << n;
    }
    const int count = int(levels.size());
    if (count <= 200)
        return {};
    const int lowest = *std::min_element(levels.cbegin(), levels.cend());
    QList<int> drop;
    for (int n = lowest; n <= lowest + count - 200; ++n)
        drop << n;
    return drop;
}

int ClearOldUndo(TConnection *undo)
{
    QStringList names;
    try {
        // Opens the connection only if needed and leaves it open. If opening or listing fails,
        // nothing is dropped and 0 is returned without a message.
        if (!undo->Connected())
            undo->Open();
        names = undo->TableNames();
    } catch (...) {
        return 0;
    }
    int run = 0;
    for (int level : OldUndoLevels(names)) {
        // Counted before the drop, so the result includes attempts that fail, for example on a
        // level number with no table behind it.
        ++run;
        try {
            // Only the designer snapshots are dropped; UndoValues and UndoPlc tables of the same
            // level are left alone.
            undo->Execute(QStringLiteral("Drop Table ") + UndoTableName(level));
        } catch (...) {
        }
    }
    return run;
}

} // namespace tv
