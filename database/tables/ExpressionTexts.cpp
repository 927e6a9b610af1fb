#include "database/tables/ExpressionTexts.h"
#include "database/Dm.h"
#include "database/tables/Rename.h"
#include "database/tables/RuleSupport.h"
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace tv {

namespace {

// The log the triggers fill; an empty `tbl` marks the last read (a rollback
// of that read takes the mark away with it).
const QString kLog = QStringLiteral("TvTextChanges");
const QString kTriggerPrefix = QStringLiteral("TvText_");
constexpr int kReadChunk = 400;   // IDs a statement

// Lower case for ASCII only, as SQLite's LIKE folds.
QString FoldAscii(QString s)
{
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

// The longest run LIKE matches literally (ASCII but its wildcards), folded.
QString LiteralRun(const QString &name)
{
    QString best, run;
    for (QChar c : name) {
        if (c.unicode() < 128 && c != QLatin1Char('%') && c != QLatin1Char('_')) {
            run += c;
            continue;
        }
        if (run.size() > best.size())
            best = run;
        run.clear();
    }
    if (run.size() > best.size())
        best = run;
    return FoldAscii(best);
}

// The pairs of neighbouring characters a text holds, as bits of a small
// set: a text lacking a pair of a run cannot hold the run, which is told
// without searching the text.
using TPairBits = std::array<quint64, 4>;

TPairBits PairBits(const QString &s)
{
    TPairBits bits{};
    for (qsizetype i = 1; i < s.size(); ++i) {
        const unsigned h = ((quint32(s[i - 1].unicode()) << 16 | s[i].unicode()) * 0x9E3779B1u) >> 24;
        bits[h >> 6] |= quint64(1) << (h & 63);
    }
    return bits;
}

bool HasPairs(const TPairBits &text, const TPairBits &run)
{
    return ((run[0] & ~text[0]) | (run[1] & ~text[1]) | (run[2] & ~text[2]) | (run[3] & ~text[3])) == 0;
}

struct TRowText {
    QString text;                        // the row's folded non-null texts
    TPairBits pairs;
};

struct TTexts {
    QStringList columns;                 // those the file has
    QHash<qint64, TRowText> rows;        // by ID
    bool loaded = false;
};

} // namespace

struct TExpressionTextCache {
    QString connection;                  // the Qt connection the triggers live on
    qint64 dataVersion = -1;
    qint64 mark = 0;                     // the last read's mark; 0: none yet
    QHash<QString, TTexts> tables;
    // ValuesSets: ID -> (block, name), and the IDs by folded "block\1name".
    QHash<qint64, std::pair<QString, QString>> names;
    QMultiHash<QString, qint64> byName;
    bool namesLoaded = false;
};

namespace {

void Exec(QSqlQuery &q)
{
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
}

void Run(TConnection *c, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = c->Prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    Exec(q);
}

qint64 Scalar(TConnection *c, const QString &sql, const QVariantList &params = {})
{
    return c->ScalarValue(sql, params).toInt();
}

// The texts of one row, folded, or empty when every column is null.
QString RowText(const QSqlQuery &q, int columns)
{
    QString text;
    for (int i = 1; i <= columns; ++i) {
        const QVariant v = q.value(i);
        if (v.isNull())
            continue;
        text += v.toString();
        text += QLatin1Char('\n');
    }
    return FoldAscii(text);
}

// The triggers of every table the list names, made again (the log emptied).
void MakeTriggers(TConnection *c, TExpressionTextCache &cache)
{
    Run(c, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + kLog
               + QStringLiteral(" (tbl TEXT NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (tbl, id))"));
    QSqlQuery old = c->Prepare(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE ?"));
    old.bindValue(0, kTriggerPrefix + QLatin1Char('%'));
    Exec(old);
    QStringList drop;
    while (old.next())
        drop << old.value(0).toString();
    old.finish();
    for (const QString &t : drop)
        Run(c, QStringLiteral("DROP TRIGGER IF EXISTS temp.\"") + t + QLatin1Char('"'));
    Run(c, QStringLiteral("DELETE FROM temp.") + kLog);
    cache.tables.clear();
    cache.names.clear();
    cache.byName.clear();
    cache.namesLoaded = false;
    for (const TExpressionColumns &e : ExpressionColumns()) {
        TTexts &t = cache.tables[e.table];
        const QStringList present = c->ColumnNames(e.table);
        for (const QString &col : e.columns)
            if (present.contains(col, Qt::CaseInsensitive))
                t.columns << col;
        if (t.columns.isEmpty())
            continue;
        const QString name = kTriggerPrefix + e.table;
        const QString body = QStringLiteral(" ON main.") + e.table + QStringLiteral(" BEGIN INSERT OR IGNORE INTO ") + kLog
                             + QStringLiteral(" VALUES ('") + e.table + QStringLiteral("', ");
        Run(c, QStringLiteral("CREATE TEMP TRIGGER ") + name + QStringLiteral("_i AFTER INSERT") + body
                   + QStringLiteral("NEW.ID); END"));
        Run(c, QStringLiteral("CREATE TEMP TRIGGER ") + name + QStringLiteral("_d AFTER DELETE") + body
                   + QStringLiteral("OLD.ID); END"));
        // The variables' names are followed too (VariableNameIDs).
        const QStringList watched = e.table == QLatin1String("ValuesSets")
                                        ? t.columns + QStringList{QStringLiteral("Block"), QStringLiteral("ValueName")}
                                        : t.columns;
        Run(c, QStringLiteral("CREATE TEMP TRIGGER ") + name + QStringLiteral("_u AFTER UPDATE OF ID, ")
                   + watched.join(QStringLiteral(", ")) + body + QStringLiteral("OLD.ID); INSERT OR IGNORE INTO ")
                   + kLog + QStringLiteral(" VALUES ('") + e.table + QStringLiteral("', NEW.ID); END"));
    }
}

int TriggerCount(const TExpressionTextCache &cache)
{
    int n = 0;
    for (const TTexts &t : cache.tables)
        n += t.columns.isEmpty() ? 0 : 3;
    return n;
}

// Runs `select` for all rows (ids null) or for the given IDs, a chunk a
// statement, handing each executed query to `store`.
template <class Store>
void ReadSome(TConnection *c, const QString &select, const QList<qint64> *ids, Store store)
{
    if (!ids) {
        QSqlQuery q = c->Prepare(select);
        store(q);
        return;
    }
    for (qsizetype from = 0; from < ids->size(); from += kReadChunk) {
        const qsizetype n = std::min<qsizetype>(kReadChunk, ids->size() - from);
        QStringList marks;
        for (qsizetype i = 0; i < n; ++i)
            marks << QStringLiteral("?");
        // Kept: a chunk holds at most kReadChunk marks, so the texts are few.
        TKeptQuery q = c->Kept(select + QStringLiteral(" WHERE ID IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (qsizetype i = 0; i < n; ++i)
            q->bindValue(int(i), (*ids)[from + i]);
        store(*q);
    }
}

void ReadRows(TConnection *c, const QString &table, TTexts &t, const QList<qint64> *ids)
{
    const QString select = QStringLiteral("SELECT ID, ") + t.columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table;
    auto store = [&](QSqlQuery &q) {
        q.setForwardOnly(true);
        Exec(q);
        while (q.next()) {
            QString text = RowText(q, int(t.columns.size()));
            if (!text.isEmpty()) {
                const TPairBits pairs = PairBits(text);
                t.rows.insert(q.value(0).toLongLong(), {std::move(text), pairs});
            }
        }
    };
    if (!ids)
        t.rows.clear();
    else
        for (qint64 id : *ids)
            t.rows.remove(id);   // a deleted row stays away
    ReadSome(c, select, ids, store);
    t.loaded = t.loaded || !ids;
}

QString NameKey(const QString &block, const QString &name)
{
    return block.toCaseFolded() + QChar(1) + name.toCaseFolded();
}

void ReadNames(TConnection *c, TExpressionTextCache &cache, const QList<qint64> *ids)
{
    auto drop = [&](qint64 id) {
        const auto it = cache.names.constFind(id);
        if (it == cache.names.constEnd())
            return;
        cache.byName.remove(NameKey(it->first, it->second), id);
        cache.names.erase(it);
    };
    auto store = [&](QSqlQuery &q) {
        q.setForwardOnly(true);
        Exec(q);
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            const QString block = q.value(1).toString(), name = q.value(2).toString();
            cache.names.insert(id, {block, name});
            cache.byName.insert(NameKey(block, name), id);
        }
    };
    if (!ids) {
        cache.names.clear();
        cache.byName.clear();
    } else {
        for (qint64 id : *ids)
            drop(id);
    }
    ReadSome(c, QStringLiteral("SELECT ID, Block, ValueName FROM ValuesSets"), ids, store);
    cache.namesLoaded = cache.namesLoaded || !ids;
}

// SQLite's `text LIKE pattern` for a pattern without "%": "_" takes one
// character, other characters match themselves, ASCII letters in either case.
bool LikeWhole(const QString &text, const QString &pattern)
{
    const QList<uint> t = text.toUcs4();
    if (t.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const ushort p = pattern[i].unicode();
        if (p == '_')
            continue;
        uint x = t[i];
        if (x >= 128)
            return false;
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (x != (p >= 'A' && p <= 'Z' ? p + 32u : p))
            return false;
    }
    return true;
}

// Brings the memory copy up to the file: the logged rows read again, or
// everything when the copy cannot be trusted.
void Follow(TConnection *c, TExpressionTextCache &cache)
{
    static qint64 marks = 0;   // one sequence for every data module
    const QString conn = c->Database().connectionName();
    // One statement asks everything the copy's trust rests on.
    bool trusted = cache.connection == conn && cache.mark != 0;
    qint64 version = -1;
    if (trusted) {
        // The pattern is the program's own constant, written into the text: a
        // bound LIKE pattern makes SQLite prepare the statement again at
        // every step.
        TKeptQuery q = c->Kept(QStringLiteral("SELECT (SELECT data_version FROM pragma_data_version()), "
                                              "(SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE '")
                               + kTriggerPrefix + QStringLiteral("%'), EXISTS (SELECT 1 FROM temp.") + kLog
                               + QStringLiteral(" WHERE tbl = '' AND id = ?)"));
        q->bindValue(0, cache.mark);
        Exec(*q);
        q->next();
        version = q->value(0).toLongLong();
        trusted = version == cache.dataVersion && q->value(1).toInt() == TriggerCount(cache) && q->value(2).toInt() == 1;
    } else {
        version = Scalar(c, QStringLiteral("PRAGMA data_version"));
    }
    if (!trusted) {
        cache.mark = 0;
        MakeTriggers(c, cache);
        cache.connection = conn;
        cache.dataVersion = version;
    } else {
        // The logged rows taken and the log emptied in one statement; the
        // new mark is written below in every case.
        QHash<QString, QList<qint64>> changed;
        {
            TKeptQuery q = c->Kept(QStringLiteral("DELETE FROM temp.") + kLog + QStringLiteral(" RETURNING tbl, id"));
            Exec(*q);
            while (q->next())
                if (!q->value(0).toString().isEmpty())
                    changed[q->value(0).toString()] << q->value(1).toLongLong();
        }
        for (auto it = changed.begin(); it != changed.end(); ++it) {
            auto t = cache.tables.find(it.key());
            if (t != cache.tables.end() && t->loaded)
                ReadRows(c, it.key(), *t, &it.value());
            if (it.key() == QLatin1String("ValuesSets") && cache.namesLoaded)
                ReadNames(c, cache, &it.value());
        }
    }
    cache.mark = ++marks;
    TKeptQuery q = c->Kept(QStringLiteral("INSERT INTO temp.") + kLog + QStringLiteral(" VALUES ('', ?)"));
    q->bindValue(0, cache.mark);
    Exec(*q);
}

} // namespace

namespace {

TExpressionTextCache *Cache(TDm &dm)
{
    TConnection *c = dm.Connection;
    if (!c || c->Dialect().kind() != SqlDialect::Kind::SQLite)
        return nullptr;
    auto &holder = dm.Rules().ExpressionTexts;
    if (!holder)
        holder = std::make_shared<TExpressionTextCache>();
    return holder.get();
}

} // namespace

std::optional<QList<qint64>> VariableNameIDs(TDm &dm, const QString &block, const QString &name)
{
    TExpressionTextCache *cache = Cache(dm);
    if (!cache)
        return std::nullopt;
    try {
        Follow(dm.Connection, *cache);
        if (!cache->namesLoaded)
            ReadNames(dm.Connection, *cache, nullptr);
        QString pattern = name;
        for (QChar &ch : pattern)
            if (ch.unicode() >= 128 || ch == QLatin1Char('%'))
                ch = QLatin1Char('_');
        QList<qint64> ids;
        for (auto it = cache->byName.constFind(NameKey(block, name)); it != cache->byName.constEnd() && it.key() == NameKey(block, name); ++it) {
            const auto &[b, n] = cache->names.value(it.value());
            if (LikeWhole(n, pattern) && n.compare(name, Qt::CaseInsensitive) == 0 && b.compare(block, Qt::CaseInsensitive) == 0)
                ids << it.value();
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    } catch (const std::exception &) {
        cache->mark = 0;
        return std::nullopt;
    }
}

std::optional<QList<qint64>> ExpressionTextCandidates(TDm &dm, const QString &table, const QStringList &columns,
                                                      const QString &name)
{
    const QString run = LiteralRun(name);
    TExpressionTextCache *holder = run.isEmpty() ? nullptr : Cache(dm);
    if (!holder)
        return std::nullopt;
    TConnection *c = dm.Connection;
    TExpressionTextCache &cache = *holder;
    try {
        Follow(c, cache);
        auto t = cache.tables.find(table);
        // The copy holds the columns the file has; the caller asks for those.
        if (t == cache.tables.end() || t->columns != columns)
            return std::nullopt;
        if (!t->loaded)
            ReadRows(c, table, *t, nullptr);
        const TPairBits runPairs = PairBits(run);
        QList<qint64> ids;
        for (auto it = t->rows.cbegin(); it != t->rows.cend(); ++it)
            if (HasPairs(it->pairs, runPairs) && it->text.contains(run))
                ids << it.key();
        std::sort(ids.begin(), ids.end());
        return ids;
    } catch (const std::exception &) {
        cache.mark = 0;   // read everything next time
        return std::nullopt;
    }
}

} // namespace tv
