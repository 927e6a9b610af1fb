// Snapshots of the design tables and the steps between them. The history
// file is attached to the design connection, so a level row, its snapshot
// and the step's own rows commit or roll back together.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/ObjectTables.h"
#include "common/ProgramDir.h"
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tv {

namespace {

// The schema name of the attached history file on the design connection.
const QString kSchema = QStringLiteral("UndoDb");
// The nesting depth is appended, giving designstep1, designstep2 and so on, so a snapshot inside a
// step can be undone without touching the step around it.
const QString kSavepoint = QStringLiteral("designstep");

struct TKindNames {
    const char *live;       // table of the design database
    const char *templ;      // history template of the snapshot
    const char *levels;     // level table
};

// Values and Plc share one level table: a single level number stands for a pair of snapshots, one
// of each live table.
TKindNames namesOf(TDesignHistory::TKind kind)
{
    switch (kind) {
    case TDesignHistory::TKind::Values: return {"ValuesSets", "UndoValuesSets", "UndoValuesLevel"};
    case TDesignHistory::TKind::Plc: return {"Plc", "UndoPlc", "UndoValuesLevel"};
    default: return {"Controls", "Undo", "UndoLevel"};
    }
}

QString snapshotName(TDesignHistory::TKind kind, int level)
{
    switch (kind) {
    case TDesignHistory::TKind::Values: return UndoValuesTableName(level);
    case TDesignHistory::TKind::Plc: return UndoPlcTableName(level);
    default: return UndoTableName(level);
    }
}

// Looked up on each use instead of being stored. It is null without a data module, so the public
// entries check it or go through Open before the helpers below use it.
TConnection *design() { return Dm ? Dm->Connection : nullptr; }

QStringList columnsOf(const QString &schema, const QString &table)
{
    QStringList cols;
    QSqlQuery q(design()->Database());
    // Identifiers from the program's catalogue or integers only.
    if (!q.exec(QStringLiteral("PRAGMA ") + schema + QStringLiteral(".table_info(") + table + QStringLiteral(")")))
        throw EDatabaseError(q.lastError().text());
    while (q.next())
        cols << q.value(1).toString();
    return cols;
}

// The columns both tables hold, in the live table's order.
QStringList sharedColumns(const QString &live, const QString &snapshot)
{
    const QStringList snap = columnsOf(kSchema, snapshot);
    QStringList cols;
    for (const QString &c : columnsOf(QStringLiteral("main"), live))
        for (const QString &s : snap)
            if (c.compare(s, Qt::CaseInsensitive) == 0) {
                // The live spelling serves both tables, since SQLite compares column names without
                // case. A column held by only one of them is left out of the copy; on a restore
                // such a live column gets its default.
                cols << c;
                break;
            }
    // This also catches a missing table. In restoreIn it runs before the live rows are deleted, so
    // they are still there when it throws.
    if (cols.isEmpty())
        throw EDatabaseError(QStringLiteral("no shared columns: ") + snapshot);
    return cols;
}

bool snapshotExists(const QString &name)
{
    const Variant v = design()->ScalarValue(QStringLiteral("SELECT count(*) FROM ") + kSchema +
                                                QStringLiteral(".sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
                                            {name});
    return v.toInt() > 0;
}

// Snapshot tables of a kind numbered at or above `from`.
QList<int> snapshotLevelsFrom(TDesignHistory::TKind kind, int from)
{
    // Level 0's name without its last character is what stands before the number. This needs the
    // name functions to end in the plain level, without padding.
    const QString prefix = snapshotName(kind, 0).chopped(1);
    QSqlQuery q(design()->Database());
    if (!q.exec(QStringLiteral("SELECT name FROM ") + kSchema + QStringLiteral(".sqlite_master WHERE type='table'")))
        throw EDatabaseError(q.lastError().text());
    QList<int> levels;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(prefix.size()).toInt(&ok);
        // Other tables may begin with the same prefix, as the level tables and templates also
        // start with "Undo". What follows the prefix must be a whole number, or the table is
        // passed over and so never dropped by snapshotIn.
        if (ok && n >= from)
            levels << n;
    }
    // The levels are gathered before anything is dropped, because SQLite refuses a DROP TABLE
    // while a SELECT is still being read on the connection.
    return levels;
}

// The row with the highest ID carries the highest level, because snapshotIn deletes the levels
// from n up before it adds n. A null result counts as level 0.
int newestLevel(const char *levels)
{
    const Variant v = design()->ScalarValue(QStringLiteral("SELECT UndoLevel FROM ") + kSchema + QLatin1Char('.') +
                                            QLatin1String(levels) + QStringLiteral(" ORDER BY ID DESC LIMIT 1"));
    return v.isNull() ? 0 : v.toInt();
}

QString listOf(const QStringList &cols, const QString &alias = QString())
{
    QStringList l;
    for (const QString &c : cols)
        l << (alias.isEmpty() ? c : alias + QLatin1Char('.') + c);
    return l.join(QLatin1Char(','));
}

// "a.X IS b.X AND ..." over the columns.
QString sameOf(const QStringList &cols)
{
    QStringList l;
    // IS is used because it treats two nulls as equal. With "=" a null would make the whole
    // condition null, and NOT of that is null too, so changed rows with a null column would be
    // missed.
    for (const QString &c : cols)
        l << QStringLiteral("c.") + c + QStringLiteral(" IS u.") + c;
    // No columns means no difference: the condition "1" is true, and its negation selects nothing.
    return l.isEmpty() ? QStringLiteral("1") : l.join(QStringLiteral(" AND "));
}

// Field 0 is the control's ID and every further field a map ID. Maps are added once each and nulls
// skipped, so a control that goes from map 3 to map 5 reports both when the query selects both
// sides.
void collect(const QString &sql, QList<int> &ids, QList<int> &maps)
{
    QSqlQuery q(design()->Database());
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
    while (q.next()) {
        ids << q.value(0).toInt();
        for (int i = 1; i < q.record().count(); ++i)
            if (!q.value(i).isNull() && !maps.contains(q.value(i).toInt()))
                maps << q.value(i).toInt();
    }
}

// These four columns separate a control that was only moved or resized from one changed in some
// other way.
bool isGeometry(const QString &c)
{
    for (const char *g : {"Xpoz", "YPoz", "Width", "Height"})
        if (c.compare(QLatin1String(g), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TDesignHistory::TDesignHistory(TMainForm *core) : core_(core) {}
TDesignHistory::~TDesignHistory() { Close(); }

QString TDesignHistory::FilePath() { return ProgramDir() + HistoryDbName; }

// SQLite itself is asked, not attached_, because the flag would stay true after the connection was
// closed and opened again.
bool TDesignHistory::IsOpen() const
{
    if (!design() || !design()->Connected())
        return false;
    // The attachment lives as long as the design connection's session.
    QSqlQuery q(design()->Database());
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        return false;
    while (q.next())
        if (q.value(1).toString() == kSchema)
            return true;
    return false;
}

bool TDesignHistory::Open(QString *error)
{
    // Returning early also leaves the counters alone. Reading them again after an undo would throw
    // the position back to the newest level.
    if (IsOpen())
        return true;
    attached_ = false;
    if (!Dm || !design() || !design()->Connected()) {
        if (error)
            *error = QStringLiteral("nincs tervezési adatbázis");
        return false;
    }
    // The level tables (created when missing) and the counters.
    OpenUndos(Dm->UndoConnection, Dm->UndoLevelT, Dm->UndoValuesLevelT, core_->UndoLevel, core_->UndoValuesLevel);
    if (!Dm->UndoLevelT->Active() || !Dm->UndoValuesLevelT->Active()) {
        if (error)
            *error = QStringLiteral("a visszavonás adatbázis nem nyitható meg: ") + FilePath();
        return false;
    }
    try {
        design()->Execute(QStringLiteral("ATTACH DATABASE ? AS ") + kSchema, {FilePath()});
        attached_ = true;
        // The counters as the file holds them now.
        core_->UndoLevel = newestLevel("UndoLevel");
        core_->UndoValuesLevel = newestLevel("UndoValuesLevel");
    } catch (const std::exception &e) {
        // When the file is attached but its levels cannot be read, it is detached again. Otherwise
        // the next Open would find it attached and return true with counters that were never
        // loaded.
        if (attached_)
            Close();
        if (error)
            *error = ExceptionText(e);
        return false;
    }
    return true;
}

void TDesignHistory::Close()
{
    if (IsOpen()) {
        try {
            // A failed DETACH is swallowed, since the destructor comes through here too. SQLite
            // refuses one while a transaction is open, and the file then stays attached.
            design()->Execute(QStringLiteral("DETACH DATABASE ") + kSchema);
        } catch (const std::exception &) {
        }
    }
    attached_ = false;
}

// Writes one snapshot as level n and must run inside a savepoint of the caller, because the old
// tables are dropped before the new one is filled.
void TDesignHistory::snapshotIn(TKind kind, int n, const QString &Operation)
{
    const TKindNames names = namesOf(kind);
    const QString name = snapshotName(kind, n);
    const QString levels = kSchema + QLatin1Char('.') + QLatin1String(names.levels);
    // A reused level replaces its table; the levels above it are gone too.
    for (int m : snapshotLevelsFrom(kind, n))
        design()->Execute(QStringLiteral("DROP TABLE ") + kSchema + QLatin1Char('.') + snapshotName(kind, m));
    // Plc leaves the level table alone. takeSnapshot calls it with the same n right after Values,
    // and a second DELETE would remove the row Values has just written.
    if (kind != TKind::Plc) {
        design()->Execute(QStringLiteral("DELETE FROM ") + levels + QStringLiteral(" WHERE UndoLevel>=?"), {n});
        if (kind == TKind::Controls)
            design()->Execute(QStringLiteral("INSERT INTO ") + levels +
                                  QStringLiteral(" (UndoLevel, TableName, Operation, MapID) VALUES (?,?,?,?)"),
                              {n, name, Operation, core_->ActiveMapID ? core_->ActiveMapID() : 0});
        else
            design()->Execute(QStringLiteral("INSERT INTO ") + levels +
                                  QStringLiteral(" (UndoLevel, TableName, Operation) VALUES (?,?,?)"),
                              {n, name, Operation});
    }
    const TableDef *def = FindTableDef(TableHome::History, QLatin1String(names.templ));
    if (!def)
        throw EDatabaseError(QStringLiteral("no template: ") + QLatin1String(names.templ));
    // The table is built from the catalogue's template, and only the columns it shares with the
    // live table are filled.
    design()->Execute(CreateTableSql(kSchema + QLatin1Char('.') + name, def->fields, design()->Dialect()));
    // The live IDs go along, so a restore keeps every link between rows.
    const QString cols = listOf(sharedColumns(QLatin1String(names.live), name));
    design()->Execute(QStringLiteral("INSERT INTO ") + kSchema + QLatin1Char('.') + name + QStringLiteral(" (") + cols +
                      QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM main.") + QLatin1String(names.live));
}

// Replaces the whole live table by the snapshot and, for Controls, first records which rows
// differ. The caller must hold a savepoint, as the DELETE and the INSERT belong together.
void TDesignHistory::restoreIn(TKind kind, int level, TDesignTouched *touched)
{
    const TKindNames names = namesOf(kind);
    const QString name = snapshotName(kind, level);
    const QString live = QLatin1String(names.live);
    const QStringList cols = sharedColumns(live, name);
    // The comparison has to come before the DELETE, while both states can still be joined on ID.
    if (touched && kind == TKind::Controls) {
        const QString snap = kSchema + QLatin1Char('.') + name;
        // Live rows unknown to the snapshot will disappear; the next query finds the rows that
        // will come back.
        collect(QStringLiteral("SELECT c.ID, c.MapID FROM main.Controls c WHERE NOT EXISTS (SELECT 1 FROM ") + snap +
                    QStringLiteral(" u WHERE u.ID=c.ID)"),
                touched->Removed, touched->MapIDs);
        collect(QStringLiteral("SELECT u.ID, u.MapID FROM ") + snap +
                    QStringLiteral(" u WHERE NOT EXISTS (SELECT 1 FROM main.Controls c WHERE c.ID=u.ID)"),
                touched->Added, touched->MapIDs);
        QStringList geometry, others;
        // ID is the join key and goes in neither list. MapID is among the others, so a control put
        // on a different map counts as changed, not moved.
        for (const QString &c : cols)
            if (isGeometry(c))
                geometry << c;
            else if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
                others << c;
        const QString join = QStringLiteral(" FROM main.Controls c JOIN ") + snap + QStringLiteral(" u ON u.ID=c.ID WHERE ");
        collect(QStringLiteral("SELECT c.ID, c.MapID, u.MapID") + join + QStringLiteral("NOT (") + sameOf(others) +
                    QLatin1Char(')'),
                touched->Changed, touched->MapIDs);
        // Moved requires all other columns to be equal, so no control is in both lists. A new Xpoz
        // alone gives Moved; a new Xpoz together with a new ColorValue gives Changed.
        collect(QStringLiteral("SELECT c.ID, c.MapID") + join + sameOf(others) + QStringLiteral(" AND NOT (") +
                    sameOf(geometry) + QLatin1Char(')'),
                touched->Moved, touched->MapIDs);
    }
    // If the INSERT below fails, the caller's rollback brings these rows back.
    design()->Execute(QStringLiteral("DELETE FROM main.") + live);
    const QString list = listOf(cols);
    design()->Execute(QStringLiteral("INSERT INTO main.") + live + QStringLiteral(" (") + list + QStringLiteral(") SELECT ") +
                      list + QStringLiteral(" FROM ") + kSchema + QLatin1Char('.') + name);
}

void TDesignHistory::begin()
{
    // The depth grows only after the statement has succeeded, so a begin that throws must not be
    // followed by rollback. An outermost SAVEPOINT opens a transaction in SQLite.
    design()->Execute(QStringLiteral("SAVEPOINT ") + kSavepoint + QString::number(depth_ + 1));
    ++depth_;
}

void TDesignHistory::commit()
{
    // Releasing an inner savepoint only merges it into the one around it; the outermost release
    // commits. If it throws, depth_ is unchanged and rollback still names the same savepoint.
    design()->Execute(QStringLiteral("RELEASE ") + kSavepoint + QString::number(depth_));
    --depth_;
}

void TDesignHistory::rollback()
{
    // The depth goes down whatever happens next. SQLite can end the whole transaction itself on
    // some errors, and the savepoint is then gone, so failures below are swallowed.
    const QString name = kSavepoint + QString::number(depth_);
    --depth_;
    try {
        design()->Execute(QStringLiteral("ROLLBACK TO ") + name);
        // ROLLBACK TO undoes the changes but keeps the savepoint open, so it must be released as
        // well.
        design()->Execute(QStringLiteral("RELEASE ") + name);
    } catch (const std::exception &) {
    }
}

bool TDesignHistory::BeginStep(const QString &Operation) { return beginStep(Operation, TKind::Controls); }
bool TDesignHistory::BeginValuesStep(const QString &Operation) { return beginStep(Operation, TKind::Values); }

// Opens a savepoint for the caller's changes. After true the caller must end it with CommitStep or
// RollbackStep; after false nothing was opened. An empty Operation gives a step without a
// snapshot.
bool TDesignHistory::beginStep(const QString &Operation, TKind kind)
{
    if (!design() || !design()->Connected())
        return false;
    // The file is attached before the transaction: SQLite refuses an ATTACH inside one.
    if (!Operation.isEmpty())
        Open();
    try {
        begin();
    } catch (const std::exception &e) {
        core_->WErrorInfo(ExceptionText(e));
        return false;
    }
    // The counters are stored before takeSnapshot raises one of them. saved_ is a stack that runs
    // in step with the savepoints, so nested steps each find their own pair.
    saved_ << qMakePair(core_->UndoLevel, core_->UndoValuesLevel);
    // A snapshot failing alone is reported; the step goes ahead.
    if (!Operation.isEmpty())
        takeSnapshot(kind, Operation);
    return true;
}

void TDesignHistory::CommitStep()
{
    commit();
    // Reached only when the commit succeeded; after an exception the pair is still there for
    // RollbackStep.
    if (!saved_.isEmpty())
        saved_.removeLast();
}
void TDesignHistory::RollbackStep()
{
    rollback();
    // A snapshot of the step went with it: the counters are as before the step.
    if (!saved_.isEmpty()) {
        core_->UndoLevel = saved_.last().first;
        core_->UndoValuesLevel = saved_.last().second;
        saved_.removeLast();
    }
}

bool TDesignHistory::takeSnapshot(TKind kind, const QString &Operation)
{
    QString openError;
    // The variable commands may snapshot before designer mode opened the file.
    if (!Open(&openError)) {
        reportSnapshotFailure(openError);
        return false;
    }
    // The reference lets the rest of the method serve both counters. Values and Plc use the same
    // one.
    int &counter = kind == TKind::Controls ? core_->UndoLevel : core_->UndoValuesLevel;
    // The new level follows the current position, not the newest one. After going back to 3 with 7
    // levels stored, the next snapshot is 4 and snapshotIn discards 4 to 7, which ends any redo.
    const int n = ++counter;
    (kind == TKind::Controls ? atSnapshot_ : valuesAtSnapshot_) = false;
    try {
        // The snapshot has a savepoint of its own, so a failure here is taken back without losing
        // the step it is part of.
        begin();
    } catch (const std::exception &e) {
        counter = n - 1;
        reportSnapshotFailure(ExceptionText(e));
        return false;
    }
    try {
        snapshotIn(kind, n, Operation);
        // Both tables are copied under one savepoint and one number, so UndoValues never meets a
        // level with only half written.
        if (kind == TKind::Values)
            snapshotIn(TKind::Plc, n, Operation);
        commit();
        return true;
    } catch (const std::exception &e) {
        rollback();
        try {
            // The rollback has restored the level rows, so the counter is read from them; n - 1
            // serves only if that read fails too.
            counter = newestLevel(namesOf(kind).levels);
        } catch (const std::exception &) {
            counter = n - 1;
        }
        reportSnapshotFailure(ExceptionText(e));
        return false;
    }
}

void TDesignHistory::reportSnapshotFailure(const QString &text)
{
    core_->WErrorInfo(QStringLiteral("A visszavonás mentés nem sikerült. Nem lehet visszavonni a műveletet. Hiba:") + text);
}

bool TDesignHistory::MakeUndo(const QString &Operation) { return takeSnapshot(TKind::Controls, Operation); }
bool TDesignHistory::MakeUndoValues(const QString &Operation) { return takeSnapshot(TKind::Values, Operation); }

// Puts the tables of one level back under a single savepoint. When there is no snapshot at all it
// returns false and sets no error text, so a caller that needs to tell the cases apart must check
// for the tables first.
bool TDesignHistory::Restore(TKind kind, int level, TDesignTouched *touched, QString *error)
{
    if (!Open(error))
        return false;
    // A missing snapshot table leaves its live table as it is.
    bool main = false, plc = false;
    try {
        main = snapshotExists(snapshotName(kind, level));
        plc = kind == TKind::Values && snapshotExists(snapshotName(TKind::Plc, level));
        if (!main && !plc)
            return false;
        begin();
    } catch (const std::exception &e) {
        if (error)
            *error = ExceptionText(e);
        return false;
    }
    try {
        // For Values either table may be missing alone; the one that exists is still restored.
        if (main)
            restoreIn(kind, level, touched);
        if (plc)
            restoreIn(TKind::Plc, level, nullptr);
        commit();
    } catch (const std::exception &e) {
        rollback();
        // The lists may already be filled with differences that the rollback has undone, so they
        // are emptied before the caller can act on them.
        if (touched)
            *touched = TDesignTouched();
        if (error)
            *error = ExceptionText(e);
        return false;
    }
    return true;
}

// A snapshot holds the state before its operation. After three operations the counter is 3; the
// first undo saves the present state as level 4 and restores 3, and the second finds the newest at
// 4 and goes straight to 2.
bool TDesignHistory::Undo(TDesignTouched *touched)
{
    QString error;
    if (core_->UndoLevel <= 0 || !Open(&error)) {
        if (!error.isEmpty())
            reportSnapshotFailure(error);
        return false;
    }
    // The state now has no snapshot yet: take it, so that a redo returns here.
    int newest = 0;
    try {
        newest = newestLevel("UndoLevel");
    } catch (const std::exception &e) {
        reportSnapshotFailure(ExceptionText(e));
        return false;
    }
    // After a step back or forth the state is that level's snapshot already.
    if (newest == core_->UndoLevel && !atSnapshot_ && !MakeUndo(QStringLiteral("Visszavonás")))
        return false;
    return stepTo(core_->UndoLevel - 1, touched);
}

// Goes forward only while a newer level is stored. Once an operation has taken a new snapshot, the
// counter equals the newest level and there is nothing to redo.
bool TDesignHistory::Redo(TDesignTouched *touched)
{
    if (core_->UndoLevel < 0 || !Open())
        return false;
    try {
        if (core_->UndoLevel >= newestLevel("UndoLevel"))
            return false;
    } catch (const std::exception &) {
        return false;
    }
    return stepTo(core_->UndoLevel + 1, touched);
}

bool TDesignHistory::stepTo(int level, TDesignTouched *touched)
{
    const int was = core_->UndoLevel;
    // The counter moves first and is put back below if the restore fails, so it keeps naming the
    // state the live table is in.
    core_->UndoLevel = level;
    QString error;
    bool exists = false;
    try {
        exists = snapshotExists(UndoTableName(level));
    } catch (const std::exception &e) {
        error = ExceptionText(e);
    }
    // A level dropped as surplus only moves the counter.
    if (error.isEmpty() && !exists)
        return true;
    if (!error.isEmpty() || !Restore(TKind::Controls, level, touched, &error)) {
        core_->UndoLevel = was;
        core_->WErrorInfo(QStringLiteral("A visszavonás nem sikerült. Hiba:") + error);
        return false;
    }
    // The live rows now equal a stored snapshot. takeSnapshot clears the flag; while it is set,
    // Undo from the newest level does not store the same state twice.
    atSnapshot_ = true;
    return true;
}

// Works like Undo, with its own counter and flag, so variables and controls are stepped back
// independently. No touched rows are gathered here.
bool TDesignHistory::UndoValues()
{
    QString error;
    if (core_->UndoValuesLevel <= 0 || !Open(&error)) {
        if (!error.isEmpty())
            reportSnapshotFailure(error);
        return false;
    }
    int newest = 0;
    try {
        newest = newestLevel("UndoValuesLevel");
    } catch (const std::exception &e) {
        reportSnapshotFailure(ExceptionText(e));
        return false;
    }
    // The present state is saved only at the newest level and only if it is not stored yet; that
    // raises the counter by one, which the step below counts back from.
    if (newest == core_->UndoValuesLevel && !valuesAtSnapshot_ && !MakeUndoValues(QStringLiteral("Visszavonás")))
        return false;
    return stepValuesTo(core_->UndoValuesLevel - 1);
}

bool TDesignHistory::RedoValues()
{
    if (core_->UndoValuesLevel < 0 || !Open())
        return false;
    try {
        if (core_->UndoValuesLevel >= newestLevel("UndoValuesLevel"))
            return false;
    } catch (const std::exception &) {
        return false;
    }
    return stepValuesTo(core_->UndoValuesLevel + 1);
}

bool TDesignHistory::stepValuesTo(int level)
{
    const int was = core_->UndoValuesLevel;
    core_->UndoValuesLevel = level;
    QString error;
    bool exists = false;
    try {
        // One of the two tables is enough to go on, since Restore handles each separately.
        exists = snapshotExists(UndoValuesTableName(level)) || snapshotExists(UndoPlcTableName(level));
    } catch (const std::exception &e) {
        error = ExceptionText(e);
    }
    // Both tables dropped: only the counter moves.
    if (error.isEmpty() && !exists)
        return false;
    if (!error.isEmpty() || !Restore(TKind::Values, level, nullptr, &error)) {
        core_->UndoValuesLevel = was;
        core_->WErrorInfo(QStringLiteral("A visszavonás nem sikerült. Hiba:") + error);
        return false;
    }
    // Set only after a successful restore, for the check in UndoValues.
    valuesAtSnapshot_ = true;
    return true;
}

int TDesignHistory::ClearOld(int keep)
{
    (void)keep;
    if (!Dm)
        return 0;
    return ClearOldUndo(Dm->UndoConnection);
}

// --- the designer's entries ------------------------------------------------------

void TDesignerActions::MakeUndo(const QString &Operation) { history_->MakeUndo(Operation); }
void TDesignerActions::MakeUndoValues(const QString &Operation) { history_->MakeUndoValues(Operation); }

bool TDesignerActions::UndoValuesBtnClick() { return history_->UndoValues(); }
bool TDesignerActions::RedoValuesBtnClick() { return history_->RedoValues(); }
bool TDesignerActions::BeginValuesStep(const QString &Operation) { return history_->BeginValuesStep(Operation); }
// Variable steps end through the same calls as control steps: the savepoints and saved counters
// form one stack, so steps must be closed in the reverse order of opening.
void TDesignerActions::CommitValuesStep() { history_->CommitStep(); }
void TDesignerActions::RollbackValuesStep() { history_->RollbackStep(); }

// The screens follow only after a successful undo. When just the counter moved, touched is empty
// and FollowRows still reloads the rows but skips the map screens.
void TDesignerActions::UndoBtnClick()
{
    TDesignTouched touched;
    if (history_->Undo(&touched))
        FollowRows(touched);
}

void TDesignerActions::RedoBtnClick()
{
    TDesignTouched touched;
    if (history_->Redo(&touched))
        FollowRows(touched);
}

void TDesignerActions::FollowRows(const TDesignTouched &touched)
{
    // The selection goes first, as it may name controls that the restore has removed.
    view_->ClearSelection();
    // The restore wrote with plain SQL past this dataset, so it must be read again before the map
    // screens are told which rows to follow.
    if (Dm && Dm->ControlsT && Dm->ControlsT->Active())
        Dm->ControlsT->Requery();
    if (!touched.IsEmpty() && core_->MapScreens)
        core_->MapScreens->FollowControlRows(touched.Moved, touched.Changed, touched.Added, touched.Removed);
    core_->FindGrafikonIDs(true);
}

} // namespace tv
