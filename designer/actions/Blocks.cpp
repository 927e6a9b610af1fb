// Block files: what a save collects, the file written whole and replaced
// only when complete, and a load's reading and checks.
#include "designer/actions/Blocks.h"
#include "app/core/MainForm.h"
#include "app/cycle/ProgramNames.h"
#include "common/Log.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/CodeSets.h"
#include "database/tables/Rename.h"
#include "database/vars/Var.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

namespace tv {

namespace {

// The file path is appended directly to this text, so "Data Source=" has to stay its last part.
const QString kBlockSource = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
// The order is a contract: index t in WriteBlockFile and ReadBlockFile picks a table here and the
// matching list (Controls, Vars, Exps) there. Index 2 also gets special treatment in both
// functions, so a reordering has to touch all of these places.
const char *const kTables[] = {"ClipBoard", "ValuesSets", "BlockExpression"};

QString upper(const QString &s) { return s.toUpper(); }

// Throws when the declaration is missing, so callers use the reference without a test of their
// own.
const TableDef &blockTable(const char *name)
{
    const TableDef *def = FindTableDef(TableHome::Clipboard, QLatin1String(name));
    if (!def)
        throw EDatabaseError(QStringLiteral("no declaration: ") + QLatin1String(name));
    return *def;
}

// The order of this list fixes both the column list of the INSERT and the order of its bound
// values; fields that are not stored appear in neither.
QStringList storedColumns(const TableDef &def)
{
    QStringList cols;
    for (const FieldDef &f : def.fields)
        if (f.stored())
            cols << f.name;
    return cols;
}

// An SQL error is thrown, so an empty list means the query gave no rows. Keys are spelled as the
// result set reports them, which is why lookups go through BlockValue.
QList<TBlockRow> readRows(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw EDatabaseError(q.lastError().text());
    // The column names once: a record per row costs more than its values.
    QStringList names;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    QList<TBlockRow> rows;
    while (q.next()) {
        TBlockRow r;
        r.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            r.insert(names[i], q.value(i));
        rows << r;
    }
    return rows;
}

// A value that fits its declared column; the reason otherwise.
QString checkValue(const FieldDef &f, const QVariant &v)
{
    // Null passes for every type. Columns that must hold something are tested in checkCodes
    // instead.
    if (v.isNull())
        return {};
    bool ok = true;
    switch (f.type) {
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word: case FieldType::Byte:
    case FieldType::LargeInt: case FieldType::AutoInc: {
        // Whole numbers are tested through their text, so it does not matter how the file stored
        // them: "12.0" passes, while "12.5" fails because it truncates to 12, and "abc" fails in
        // the conversion.
        const double d = v.toString().toDouble(&ok);
        ok = ok && d == double(qint64(d));
        break;
    }
    case FieldType::Float: case FieldType::Currency: v.toString().toDouble(&ok); break;
    case FieldType::Boolean: {
        const QString t = v.toString().toLower();
        ok = t == QLatin1String("0") || t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("false")
             || t == QLatin1String("-1");
        break;
    }
    // A declared size of 0 or less means no length limit.
    case FieldType::String: ok = f.size <= 0 || v.toString().size() <= f.size; break;
    default: break;
    }
    return ok ? QString() : QStringLiteral("hibás érték: ") + f.name + QStringLiteral("=") + v.toString().left(40);
}

// Checks what the declared type alone cannot: codes within their known set and names that must be
// present. The result is empty when the row passes, and BlockExpression rows have no codes to
// test.
QString checkCodes(const char *table, const TBlockRow &r)
{
    const auto bad = [&](const char *c) { return QStringLiteral("hibás kód: ") + QLatin1String(c) + QLatin1Char('=') + BlockValue(r, QLatin1String(c)).toString(); };
    if (qstrcmp(table, "ClipBoard") == 0) {
        const QString t = BlockValue(r, QStringLiteral("ControlType")).toString();
        // Exactly one character from 1 to 8, so "10" fails on its length and a null, which reads
        // as empty text, is refused as well.
        if (t.size() != 1 || t[0] < QLatin1Char('1') || t[0] > QLatin1Char('8'))
            return bad("ControlType");
    } else if (qstrcmp(table, "ValuesSets") == 0) {
        // FCode and TypeI may be null; only a value that is present has to be a known code.
        const QVariant f = BlockValue(r, QStringLiteral("FCode"));
        const int fc = f.toInt();
        if (!f.isNull() && fc != TFCode::Coils && fc != TFCode::Inputs && fc != TFCode::HoldingRegs && fc != TFCode::InputRegs
            && fc != TFCode::MD && fc != TFCode::MF)
            return bad("FCode");
        const QVariant t = BlockValue(r, QStringLiteral("TypeI"));
        if (!t.isNull() && (t.toInt() < TValueTypeCode::Bit || t.toInt() > TValueTypeCode::Bit32))
            return bad("TypeI");
        if (BlockValue(r, QStringLiteral("ValueName")).toString().isEmpty())
            return bad("ValueName");
    }
    return {};
}

} // namespace

// Tries the exact spelling first by hash, then scans all keys without regard to case. A column the
// row lacks gives an invalid QVariant, whose isNull() is true, so callers handle missing and null
// alike.
QVariant BlockValue(const TBlockRow &row, const QString &column)
{
    const auto it = row.constFind(column);
    if (it != row.cend())
        return it.value();
    for (auto i = row.cbegin(); i != row.cend(); ++i)
        if (i.key().compare(column, Qt::CaseInsensitive) == 0)
            return i.value();
    return QVariant();
}

// --- the design database's variables -----------------------------------------

void TVarIndex::Load()
{
    // ORDER BY ID decides which variable a bare name means: byBare_ keeps the first one met, which
    // is the lowest ID. A failed read throws before anything is replaced, so the previous index
    // stays whole.
    rows_ = readRows(Dm->Connection->Database(), QStringLiteral("SELECT * FROM ValuesSets ORDER BY ID"));
    byId_.clear();
    byFull_.clear();
    byBare_.clear();
    for (int i = 0; i < rows_.size(); ++i) {
        const TBlockRow &r = rows_[i];
        const int id = BlockValue(r, QStringLiteral("ID")).toInt();
        const QString name = upper(BlockValue(r, QStringLiteral("ValueName")).toString());
        // byId_ holds positions in rows_, while the two name maps hold variable IDs.
        byId_.insert(id, i);
        byFull_.insert(upper(BlockValue(r, QStringLiteral("Block")).toString()) + QLatin1Char('.') + name, id);
        if (!byBare_.contains(name))
            byBare_.insert(name, id);
    }
}

// A dot anywhere selects the full-name map. For example "b1.temp" is looked up as "B1.TEMP", and
// "temp" gives the lowest ID among all blocks that have a TEMP.
int TVarIndex::Find(const QString &name) const
{
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? byFull_.value(upper(name), -1) : byBare_.value(upper(name), -1);
}

// The pointer leads into rows_ and is valid only until the next Load. An unknown ID gives null.
const TBlockRow *TVarIndex::Row(int id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.cend() ? nullptr : &rows_[*it];
}

// Builds the key just as Load does; a variable without a block is therefore found under ".NAME".
bool TVarIndex::NameUsed(const QString &block, const QString &name) const
{
    return byFull_.contains(upper(block) + QLatin1Char('.') + upper(name));
}

// --- what a save takes ------------------------------------------------------------

void TBlockCollector::CollectBlockVariables(const QString &text)
{
    try {
        for (const QString &name : CollectNames(text))
            AddBlockVariable(name);
    } catch (const std::exception &e) {
        // A text that fails to parse is reported and skipped, so the save goes on with the
        // variables gathered so far.
        core_.WErrorInfo(QStringLiteral("Hiba változók keresésekor! ") + ExceptionText(e));
    }
}

void TBlockCollector::AddBlockVariable(const QString &name)
{
    // Functions and system variables are sorted out before the index is asked, so a design
    // variable with the same name is not collected through a text. Names the index does not know
    // are dropped silently.
    if (TProgramNames::IsFunction(name))
        return;
    for (const QString &s : core_.SysVars())
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return;
    const int id = vars_.Find(name);
    if (id >= 0)
        AddVariableID(id);
}

void TBlockCollector::AddVariableID(int id)
{
    // One row per variable, however its references are written.
    if (ids_.contains(id))
        return;
    if (const TBlockRow *r = vars_.Row(id)) {
        // The ID is noted only once its row is found, so ids_ matches Content.Vars. AddConditions
        // relies on that.
        ids_.insert(id);
        Content.Vars << *r;
    }
}

void TBlockCollector::AddControl(const TBlockRow &row)
{
    // The row is stored unchanged, and its variables are then gathered from three sources:
    // expression texts, gradient IDs and, for type 8, the chart's own list. AddVariableID removes
    // the overlaps.
    Content.Controls << row;
    for (const QString &c : ExpressionColumnsOf(QStringLiteral("Controls")))
        CollectBlockVariables(BlockValue(row, c).toString());
    // Variables named by ID: the gradient corners, the lines of charts and tables.
    for (const char *g : {"Gradient0", "Gradient45", "Gradient90", "Gradient135", "Gradient180", "Gradient225",
                          "Gradient270", "Gradient315"}) {
        const QVariant v = BlockValue(row, QLatin1String(g));
        // Zero and negative values count as no variable.
        if (!v.isNull() && v.toInt() > 0)
            AddVariableID(v.toInt());
    }
    // For type 8 the variables come from MapChartVars, which takes its first argument from
    // Alignment; with a null there the chart adds none.
    if (BlockValue(row, QStringLiteral("ControlType")).toString() == QLatin1String("8")) {
        const QVariant first = BlockValue(row, QStringLiteral("Alignment"));
        if (!first.isNull())
            for (TVar *v : core_.MapChartVars(Variant::fromQVariant(first),
                                              BlockValue(row, QStringLiteral("CaptionValueMax")).toString(),
                                              BlockValue(row, QStringLiteral("Name")).toString(),
                                              BlockValue(row, QStringLiteral("VarsInBlock")).toBool()))
                AddVariableID(v->ID);
    }
}

// Call it after the last AddControl, since it compares with the variables collected so far. It
// adds no variables itself: a condition naming one collected and one other variable is taken, but
// the other stays out of the block.
void TBlockCollector::AddConditions(const QList<TBlockRow> &eventExp)
{
    for (const TBlockRow &e : eventExp) {
        // One hit is enough. Both loops stop there, so a condition that names several collected
        // variables is still added once.
        bool names = false;
        for (const QString &c : ExpressionColumnsOf(QStringLiteral("EventExp"))) {
            for (const QString &n : CollectNames(BlockValue(e, c).toString()))
                if (ids_.contains(vars_.Find(n))) {
                    names = true;
                    break;
                }
            if (names)
                break;
        }
        if (names)
            Content.Exps << e;
    }
}

// --- the file -----------------------------------------------------------------------

bool WriteBlockFile(const QString &file, const TBlockContent &content, QString *error)
{
    const QFileInfo target(file);
    // The temporary file lies in the target's own folder because a rename cannot replace a file
    // across file systems. The random part keeps two saves of the same name apart.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    TConnection *c = Dm->BlockConnection;
    bool ok = false;
    try {
        // The connection is shared with ReadBlockFile and may still point at another file, so it
        // is closed before it gets a new path.
        c->Close();
        c->SetConnectionString(kBlockSource + temp);
        QString why;
        if (!TConnection::CreateDatabaseFile(c->ConnectionString(), &why))
            throw EDatabaseError(why);
        c->Open();
        const QList<TBlockRow> *rows[] = {&content.Controls, &content.Vars, &content.Exps};
        // One transaction covers the structure and rows of all three tables.
        c->BeginTrans();
        for (int t = 0; t < 3; ++t) {
            const TableDef &def = blockTable(kTables[t]);
            if (!SyncTableStructure(c, def.name, def.fields))
                throw EDatabaseError(QStringLiteral("a tábla nem hozható létre: ") + def.name);
            // Columns and marks are built from the same list, so three stored columns A, B, C give
            // "(A,B,C) VALUES (?,?,?)". A value the row lacks is bound as null.
            const QStringList cols = storedColumns(def);
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            const QString sql = QStringLiteral("INSERT INTO ") + def.name + QStringLiteral(" (") + cols.join(QLatin1Char(',')) +
                                QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            for (const TBlockRow &r : *rows[t]) {
                QVariantList values;
                for (const QString &col : cols)
                    // A condition's own ID goes into Id; the others keep their IDs.
                    values << (t == 2 && col == QLatin1String("Id") ? BlockValue(r, QStringLiteral("ID")) : BlockValue(r, col));
                c->Execute(sql, values);
            }
        }
        c->CommitTrans();
        // The database has to be closed before the rename, so that the file which takes the
        // target's name is finished and no longer open.
        c->Close();
        // Complete: the new file takes the name; the old one stays until then.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw EDatabaseError(QStringLiteral("a fájl nem írható: ") + file);
        // Set only after the rename, so a failure there also leads to the removal of the temporary
        // file.
        ok = true;
    } catch (const std::exception &e) {
        if (error)
            *error = ExceptionText(e);
    }
    // On an error the transaction may still be open. Closing first releases the file that is then
    // deleted, so nothing half written remains beside the target.
    c->Close();
    if (!ok)
        QFile::remove(temp);
    return ok;
}

// All or nothing: content is emptied at the start and again on any error, so the caller never sees
// part of a block.
bool ReadBlockFile(const QString &file, TBlockContent &content, QString *reason)
{
    content = TBlockContent();
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/TempBlock.tvblk");
    TConnection *c = Dm->BlockConnection;
    QString why;
    try {
        if (!dir.isValid() || !QFile::copy(file, copy))
            throw EDatabaseError(QStringLiteral("a fájl nem másolható"));
        c->Close();
        c->SetConnectionString(kBlockSource + copy);
        c->Open();
        QSqlQuery check(c->Database());
        if (!check.exec(QStringLiteral("PRAGMA integrity_check")))
            throw EDatabaseError(check.lastError().text());
        // SQLite answers a sound database with the single row "ok"; otherwise the first row
        // describes the damage and goes into the message.
        if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
            throw EDatabaseError(QStringLiteral("sérült fájl: ") + check.value(0).toString());
        // Ends the statement, so it does not stay active while the tables are read on the same
        // connection.
        check.finish();
        QList<TBlockRow> *rows[] = {&content.Controls, &content.Vars, &content.Exps};
        for (int t = 0; t < 3; ++t) {
            const TableDef &def = blockTable(kTables[t]);
            if (!c->TableExists(def.name)) {
                if (t == 2)
                    continue;   // older files: no conditions
                throw EDatabaseError(QStringLiteral("hiányzó tábla: ") + def.name);
            }
            const QList<DbColumn> have = ReadTableColumns(c, def.name);
            QStringList cols;
            for (const FieldDef &f : def.fields) {
                if (!f.stored())
                    continue;
                bool found = false;
                // Column names are matched without regard to case, as SQLite itself treats them. A
                // missing stored column refuses the whole file; extra columns in the file are
                // ignored.
                for (const DbColumn &h : have)
                    found = found || h.name.compare(f.name, Qt::CaseInsensitive) == 0;
                if (!found)
                    throw EDatabaseError(QStringLiteral("hiányzó oszlop: ") + def.name + QLatin1Char('.') + f.name);
                cols << f.name;
            }
            // Only declared columns are read.
            *rows[t] = readRows(c->Database(), QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) +
                                                   QStringLiteral(" FROM ") + def.name + QStringLiteral(" ORDER BY 1"));
            // Each value is tested against its declared type before checkCodes interprets it, and
            // the first bad one ends the load.
            for (const TBlockRow &r : *rows[t]) {
                for (const FieldDef &f : def.fields)
                    if (f.stored()) {
                        const QString bad = checkValue(f, BlockValue(r, f.name));
                        if (!bad.isEmpty())
                            throw EDatabaseError(def.name + QStringLiteral(": ") + bad);
                    }
                const QString bad = checkCodes(kTables[t], r);
                if (!bad.isEmpty())
                    throw EDatabaseError(def.name + QStringLiteral(": ") + bad);
            }
        }
    } catch (const std::exception &e) {
        why = ExceptionText(e);
    }
    // Done outside the try block, so it also runs after an error. The queries are gone by then,
    // and the copy is closed before dir deletes its folder on return.
    c->Close();
    if (!why.isEmpty()) {
        content = TBlockContent();
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

} // namespace tv
