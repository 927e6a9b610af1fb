// Maintenance of the SQLite database files: backups into BACKUP beside the
// file, the repair of a damaged file, the compaction of the saved-data file
// and its daily check. Everything works online through SQLite (the backup is
// VACUUM INTO, never a copy of a file being written), every failure is
// reported, and the original file is never lost.
#include "database/Maintenance.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/tables/RuleSupport.h"
#include "database/tables/SavedIndexWorker.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include <filesystem>

namespace tv {

// Two paths run through this code. At start, a check of the saved-data file gives a verdict, and a
// damaged file is rebuilt table by table into a new one that takes its place. NoteDamagedFile
// leaves a mark file beside the saved-data file, which turns the next start's quick check into a
// full one. Once a day an oversized file is backed up, thinned by age and vacuumed on a worker
// thread while ConnectData is closed; CompactFinished then reopens it. CompactBusy stays true from
// CompactDat until that reopening has been tried, so a second compaction cannot start meanwhile.
bool CompactBusy = false;

namespace {

// A private connection to a SQLite file; closed and removed with the object.
class TFileDb {
public:
    // The random name keeps connections apart when several files, or one file in several threads,
    // are open at once. Qt ties a connection to the thread that opened it, so each worker here
    // builds its own object. A failed open does not throw: the caller must look at ok() before
    // exec().
    explicit TFileDb(const QString &path, bool readOnly = false)
        : name_(QStringLiteral("maint_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        // Another process's lock is waited for a while, then reported.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000") + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        // SQLite opens a file without reading its content, so true here says little about its
        // state; damage shows up at the first statement. A read-only open also fails for a missing
        // file instead of creating it.
        ok_ = db.open();
        if (!ok_)
            error_ = db.lastError().text();
    }
    ~TFileDb()
    {
        {
            // The inner block ends the handle's life before removeDatabase, which warns about a
            // connection still in use. For the same reason a query returned by exec() has to be
            // gone before this object, so callers declare it after the object or in an inner
            // scope.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    // Runs a statement; throws EDatabaseError.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {}) const
    {
        QSqlQuery q(db());
        if (!q.prepare(sql))
            throw EDatabaseError(q.lastError().text());
        // Values are bound by position, counted from 0, to the question marks of the statement.
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        if (!q.exec())
            throw EDatabaseError(q.lastError().text());
        return q;
    }

private:
    QString name_;
    bool ok_ = false;
    QString error_;
};

// A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier in the
// statement built around it.
QString QuoteIdent(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// Tables of a file with their CREATE statements (SQLite's own tables left out).
QList<std::pair<QString, QString>> TableList(const TFileDb &db)
{
    QList<std::pair<QString, QString>> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// Tells a lock from damage by SQLite's message text, such as "database is locked". IsDamaged
// depends on it: without it, a file merely held by another process would be reported as damaged
// and sent to the repair.
bool Busy(const QString &message)
{
    const QString m = message.toLower();
    return m.contains(QLatin1String("locked")) || m.contains(QLatin1String("busy"));
}

} // namespace

// The number goes between base name and last suffix: /data/Saved.db with 3 gives
// /data/BACKUP/Saved3.db, and a name without a suffix just ends in the number.
QString BackupFileName(const QString &path, int n)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    return fi.absolutePath() + QStringLiteral("/BACKUP/") + fi.completeBaseName() + QString::number(n) + suffix;
}

// /data/Saved.db gives /data/TEMPSaved.db. Staying in the same folder lets the repair put the
// finished file in place with a plain rename.
QString RepairTempFileName(const QString &path)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/TEMP") + fi.fileName();
}

// The target is untouched until the last step. The copy is made under a hidden random name,
// closed, opened again and checked, and only then renamed over the target. On failure the
// temporary file is removed, `error` is filled when given, and an older target stays as it was.
bool CopyDatabaseFile(const QString &source, const QString &target, QString *error)
{
    const QFileInfo fi(target);
    // The temporary file sits in the target's own folder because a rename works only within one
    // file system.
    const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".")
                         + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    try {
        if (!QFileInfo(source).isFile())
            throw EDatabaseError(QStringLiteral("Could not find file '") + source + QStringLiteral("'."));
        QString made;
        if (!TConnection::CreatePrivateFile(temp, &made))
            throw EDatabaseError(made);
        {
            TFileDb db(source, true);
            if (!db.ok())
                throw EDatabaseError(db.error());
            db.exec(QStringLiteral("VACUUM INTO ?"), {temp});
        }
        {
            TFileDb copy(temp, true);
            if (!copy.ok())
                throw EDatabaseError(copy.error());
            // A sound file answers with the single row "ok"; otherwise the first row describes a
            // problem and goes into the error text.
            QSqlQuery q = copy.exec(QStringLiteral("PRAGMA integrity_check"));
            if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
                throw EDatabaseError(QStringLiteral("integrity_check: ") + q.value(0).toString());
        }
        // rename(2) replaces the target in one step
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(target).toStdString(), ec);
        if (ec)
            throw EDatabaseError(QString::fromStdString(ec.message()));
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = ExceptionText(e);
        QFile::remove(temp);
        return false;
    }
}

// Path is both input and output: it comes in as the file to back up and leaves as the name of the
// backup, or of the attempted one when the copy failed. A caller that still needs the original
// name must keep its own copy.
bool BackupFile(QString &Path, QString *error)
{
    const QString source = Path;
    try {
        const QString folder = QFileInfo(source).absolutePath() + QStringLiteral("/BACKUP");
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            throw EDatabaseError(QStringLiteral("A mentés mappa nem hozható létre: ") + folder);
        int n = 1;
        // The first free number is taken, so earlier backups are not overwritten. With Saved1.db
        // and Saved3.db present, the next one is Saved2.db.
        while (QFileInfo::exists(BackupFileName(source, n)))
            ++n;
        Path = BackupFileName(source, n);
        // VACUUM INTO takes an empty file and keeps its mode.
        QString made;
        if (!TConnection::CreatePrivateFile(Path, &made))
            throw EDatabaseError(made);
        TFileDb db(source, true);
        if (!db.ok())
            throw EDatabaseError(db.error());
        // A consistent copy even while another process writes the file.
        db.exec(QStringLiteral("VACUUM INTO ?"), {Path});
        return QFileInfo::exists(Path);
    } catch (const std::exception &e) {
        if (error)
            *error = ExceptionText(e);
        // A half-written copy is no backup.
        if (Path != source)
            QFile::remove(Path);
        return false;
    }
}

// The loop does not stop at the first hit, so the last match in the list wins: a table with both
// ATime and SendTime is judged by SendTime. An empty result means that the table has no time
// column and keeps its rows.
QString RetentionColumn(const QStringList &columns)
{
    QString column;
    for (const char *c : {"ATime", "Idopont", "SendTime"})
        if (columns.contains(QLatin1String(c), Qt::CaseInsensitive))
            column = QLatin1String(c);
    return column;
}

// Gives midnight of the same day `months` earlier. A day missing from that month falls back to its
// last one: 31 March less one month is 28 February, or 29 in a leap year.
TDateTime RetentionLimit(TDateTime today, int months)
{
    const QDate d = DateTimeToQ(today).date().addMonths(-months);
    return DateTimeFromQ(QDateTime(d, QTime(0, 0)));
}

namespace {

// True only for damage. A locked file gives false with the lock's message in the report, so false
// does not prove that the content was read.
bool IsDamaged(const TFileDb &db, QString *report, bool quick)
{
    if (!db.ok()) {
        if (report)
            *report = db.error();
        // A file that cannot even be opened as SQLite is damaged, unless it is busy.
        return !Busy(db.error());
    }
    try {
        // The quick check leaves out comparing the indexes with their tables, which makes it much
        // faster but lets a wrong index pass.
        QSqlQuery q = db.exec(quick ? QStringLiteral("PRAGMA quick_check") : QStringLiteral("PRAGMA integrity_check"));
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        if (report)
            *report = lines.join(QLatin1Char('\n'));
        // One row reading "ok" is the only good answer. No row, several rows or other text count
        // as damage.
        return !(lines.size() == 1 && lines.first() == QLatin1String("ok"));
    } catch (const std::exception &e) {
        if (report)
            *report = ExceptionText(e);
        return !Busy(ExceptionText(e));
    }
}

// The last row of the file's log tables whose variable ID is `part` modulo
// `parts`, 200 tables a statement; a chunk that fails is left out (its
// variables read their own). Stops when `stop` is set.
TLastSavedRows ReadLastSavedRows(const TFileDb &db, int part, int parts, const std::atomic<bool> &stop)
{
    static const QRegularExpression logTable(QStringLiteral("^saved([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    TLastSavedRows out;
    QList<int> ids;
    try {
        QSqlQuery t = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        // The remainder splits the work without any talk between the workers: with two parts,
        // saved8 goes to part 0 and saved7 to part 1. With one part, number 0 takes every table.
        while (t.next())
            if (const auto m = logTable.match(t.value(0).toString()); m.hasMatch())
                if (const int id = m.captured(1).toInt(); id % parts == part)
                    ids << id;
    } catch (const std::exception &) {
        return out;
    }
    for (qsizetype from = 0; from < ids.size() && !stop; from += 200) {
        const QList<int> chunk = ids.mid(from, 200);
        try {
            QSqlQuery q = db.exec(LastSavedRowsSql(chunk));
            while (q.next())
                out.rows.insert(q.value(0).toInt(), {q.value(1), q.value(2)});
            // The IDs are noted apart from the rows so that a table that was read but is empty can
            // be told from one that was not read.
            for (int id : chunk)
                out.tables.insert(id);
        } catch (const std::exception &) {
        }
    }
    return out;
}

// The shares hold different variable IDs, so joining them overwrites nothing. While nothing has
// been collected yet the part is moved in whole, which spares copying its rows.
void Merge(TLastSavedRows &into, TLastSavedRows &&part)
{
    if (into.tables.isEmpty()) {
        into = std::move(part);
        return;
    }
    into.rows.insert(part.rows);
    into.tables.unite(part.tables);
}

// The start's check: the quick one, or the full one when the repair mark is there.
TSavedDataVerdict CheckSavedData(const TFileDb &db, const QString &file)
{
    TSavedDataVerdict v;
    v.marked = QFileInfo::exists(RepairMarkFileName(file));
    v.damaged = IsDamaged(db, &v.report, !v.marked);
    return v;
}

} // namespace

bool DatabaseIsDamaged(const QString &path, QString *report, bool quick)
{
    return IsDamaged(TFileDb(path, true), report, quick);
}

int SavedDataRowWorkers()
{
    // Each row worker reads the whole schema first, beside the window
    // thread's, the check's and the design tables' read-ahead: it pays off
    // only on cores left idle. On a busy machine the extra schema reads slow
    // the window thread's own, so the check's connection reads the rows then.
    double load = 0;
    // Without a load figure no extra workers are started.
    if (getloadavg(&load, 1) != 1)
        return 0;
    const int idle = QThread::idealThreadCount() - int(std::ceil(load));
    // Three idle cores are set aside and half of the rest is used, two at most. Eight cores at
    // load 1.2 count as 6 idle, (6 - 3) / 2 gives 1 worker; at load 0.5 they count as 7 idle and
    // give 2. Four idle cores give none, and an overloaded machine's negative number is raised to
    // 0.
    return std::clamp((idle - 3) / 2, 0, 2);
}

// Returns at once with two futures. The verdict is ready as soon as the check ends, so a caller
// can act on it without waiting for the rows, which come later through lastRows. The promise is
// held by a shared pointer because the task outlives this call.
std::unique_ptr<TSavedDataStartRead> StartSavedDataRead(const QString &file, int rowWorkers)
{
    auto r = std::make_unique<TSavedDataStartRead>();
    auto verdict = std::make_shared<std::promise<TSavedDataVerdict>>();
    r->verdict = verdict->get_future();
    r->lastRows = std::async(std::launch::async, [file, verdict, rowWorkers] {
        // Set when the check finds damage: what the shares read is dropped.
        auto damaged = std::make_shared<std::atomic<bool>>(false);
        std::vector<std::future<TLastSavedRows>> shares;
        // The shares start before the check and run beside it, betting on a sound file. If the
        // check fails, the flag stops them before their next chunk and their rows are thrown away.
        for (int k = 0; k < rowWorkers; ++k)
            shares.push_back(std::async(std::launch::async, [file, k, rowWorkers, damaged] {
                TFileDb db(file, true);
                return db.ok() ? ReadLastSavedRows(db, k, rowWorkers, *damaged) : TLastSavedRows();
            }));
        TLastSavedRows rows;
        TFileDb db(file, true);
        TSavedDataVerdict v = CheckSavedData(db, file);
        // An open that failed on a lock is not counted as damage, so db.ok() is tested as well
        // before any row is trusted.
        const bool whole = db.ok() && !v.damaged;
        *damaged = !whole;
        // The verdict is published before the rows are read or gathered. It is moved away here,
        // which is why `whole` was worked out first.
        verdict->set_value(std::move(v));
        // With no row workers, the check's own connection reads every table, now that the file is
        // known to be whole.
        if (whole && shares.empty())
            rows = ReadLastSavedRows(db, 0, 1, *damaged);
        // Each share is waited for even when its rows will be dropped.
        for (std::future<TLastSavedRows> &share : shares)
            Merge(rows, share.get());
        return whole ? rows : TLastSavedRows();
    });
    return r;
}

namespace {

// Copies one table by rowid. A damaged page stops a scan; the next rowid a
// seek can read again is searched for (a seek into a damaged page fails, one
// past it succeeds), and the copy goes on from there. The skipped rowid
// ranges go to `lost`.
int CopyTableRows(const TFileDb &in, QSqlQuery &ins, const QString &name, const QStringList &columns,
                  QStringList &lost)
{
    // The rowid comes first as the position in the table; the wanted columns follow from index 1.
    // The ascending order matters, because the last rowid read is where the search for readable
    // data begins.
    const QString select = QStringLiteral("SELECT rowid, ") + columns.join(',') + QStringLiteral(" FROM ")
                           + QuoteIdent(name) + QStringLiteral(" WHERE rowid >= ? ORDER BY rowid");
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    enum class Probe { Damaged, End, Row };
    // Can a seek to `from` read the row found there?
    auto probe = [&](qint64 from, qint64 *found) {
        QSqlQuery q(in.db());
        q.setForwardOnly(true);
        if (!q.prepare(select + QStringLiteral(" LIMIT 1")))
            return Probe::Damaged;
        q.bindValue(0, from);
        if (!q.exec())
            return Probe::Damaged;
        if (q.next()) {
            *found = q.value(0).toLongLong();
            return Probe::Row;
        }
        // A query without a row has two meanings: with an error the page could not be read,
        // without one there is no row at or after `from`.
        return q.lastError().isValid() ? Probe::Damaged : Probe::End;
    };
    int rows = 0;
    qint64 from = kMin;
    // Each pass copies one readable stretch and then looks for the start of the next; the limit
    // bounds the number of damaged places handled in one table.
    for (int pass = 0; pass < 100000; ++pass) {
        QSqlQuery sel(in.db());
        sel.setForwardOnly(true);
        if (!sel.prepare(select))
            break;
        sel.bindValue(0, from);
        bool any = false;
        qint64 last = 0;
        if (sel.exec()) {
            while (sel.next()) {
                last = sel.value(0).toLongLong();
                any = true;
                for (int i = 0; i < columns.size(); ++i)
                    ins.bindValue(i, sel.value(i + 1));
                if (ins.exec())
                    ++rows;
            }
            if (!sel.lastError().isValid())
                break;   // the end of the table
        }
        // The first rowid not read; the search starts just after it.
        const qint64 bad = any ? last + 1 : from;
        if (any && last == kMax)
            break;
        // The distance doubles until a probe succeeds, then halving finds the edge. Say rowids 41
        // to 60 are unreadable: the scan ends at 40, so `bad` is 41; probes at 42, 43, 45, 49 and
        // 57 fail and 73 succeeds. Halving between 57 and 73 tries 65, 61, 59 and 60 and ends at
        // 61, where copying goes on.
        qint64 step = 1, failed = bad, found = 0;
        Probe p = Probe::Damaged;
        while (true) {
            const qint64 at = bad > kMax - step ? kMax : bad + step;
            p = probe(at, &found);
            if (p != Probe::Damaged || at == kMax) {
                if (p != Probe::Damaged) {
                    // The smallest readable seek between the last failing one and `at`.
                    qint64 lo = failed, hi = at;
                    while (quint64(hi) - quint64(lo) > 1) {
                        // The distance is taken unsigned because the rowids may lie on both sides
                        // of zero, and a signed difference could overflow.
                        const qint64 mid = qint64(quint64(lo) + (quint64(hi) - quint64(lo)) / 2);
                        qint64 f = 0;
                        const Probe m = probe(mid, &f);
                        if (m == Probe::Damaged) {
                            lo = mid;
                        } else {
                            hi = mid;
                            p = m;
                            // This is the rowid of the row reached, which can be larger than the
                            // one probed when there are gaps. Copying resumes at the real row.
                            found = f;
                        }
                    }
                }
                break;
            }
            failed = at;
            step = step > kMax / 2 ? kMax : step * 2;
        }
        const qint64 resume = p == Probe::Row ? found : kMax;
        // The lost ranges are meant for the user. Resuming at 61 after 41 gives "41..60" and at
        // most 20 rows; it is an upper bound, as deleted rowids in the range count too. A range
        // with no end means that no further row was reached.
        const QString first = bad == kMin ? QString() : QString::number(bad);
        if (p != Probe::Row)
            lost << name + QStringLiteral(": ") + first + QStringLiteral("..");
        else if (bad == kMin)
            lost << name + QStringLiteral(": ..") + QString::number(resume - 1);
        else
            lost << name + QStringLiteral(": ") + first + QStringLiteral("..") + QString::number(resume - 1)
                        + QStringLiteral(" (legfeljebb ") + QString::number(quint64(resume) - quint64(bad))
                        + QStringLiteral(" sor)");
        if (p != Probe::Row)
            break;
        from = resume;
    }
    return rows;
}

} // namespace

QString RepairMarkFileName(const QString &path) { return path + QStringLiteral("-repair"); }

// Reports a damaged file once per run, however many failing statements meet it. It may be called
// from any thread: the lock guards the list of names and is released before the log, the mark file
// and the message. No repair is done here, only asked for at the next start.
void NoteDamagedFile(const QString &file)
{
    static QMutex lock;
    static QSet<QString> noted;
    {
        QMutexLocker l(&lock);
        if (noted.contains(file))
            return;
        noted.insert(file);
    }
    const QString text = QStringLiteral("Az adatbázis sérült: ") + file + QStringLiteral(". Javítás a következő indításkor.");
    WriteLog(text);
    // Only the local saved-data file gets the mark, since that is the one CheckSavedData looks up
    // at start. The mark is an empty file; its existence is the whole message.
    if (!MsSqlMode && !DataDbName.isEmpty() && QFileInfo(file) == QFileInfo(DbPath + DataDbName)) {
        QFile mark(RepairMarkFileName(file));
        if (!mark.open(QIODevice::WriteOnly) || !mark.flush())
            WriteLog(QStringLiteral("A javítási jel nem írható: ") + mark.fileName());
    }
    // The message is shown only on the application's main thread; other threads leave just the log
    // entry.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ErrorInfo(text);
}

// Returns -1 when the new file cannot be made, otherwise the number of rows saved. Zero is still a
// success: when nothing of the old file can be read, the caller gets an empty database to put in
// its place. The damaged file is opened read-only, and an older target is deleted first.
int RebuildDatabaseFile(const QString &damaged, const QString &target, QString *error, QStringList *lost)
{
    QStringList lostHere;
    QStringList &lostRows = lost ? *lost : lostHere;
    QFile::remove(target);
    if (!TConnection::CreatePrivateFile(target, error))
        return -1;
    TFileDb out(target);
    if (!out.ok()) {
        if (error)
            *error = out.error();
        return -1;
    }
    TFileDb in(damaged, true);
    if (!in.ok())
        return 0;
    int rows = 0;
    QList<std::pair<QString, QString>> tables;
    try {
        tables = TableList(in);
    } catch (const std::exception &) {
        return 0;   // nothing readable: the new file stays empty
    }
    // One transaction for the whole copy; otherwise each inserted row would be its own transaction
    // with its own write to disk.
    out.db().transaction();
    for (const auto &[name, createSql] : tables) {
        try {
            out.exec(createSql);
        } catch (const std::exception &) {
            lostRows << name + QStringLiteral(": a tábla elveszett");
            continue;
        }
        QStringList columns;
        try {
            QSqlQuery c = in.exec(QStringLiteral("PRAGMA table_info(") + QuoteIdent(name) + QLatin1Char(')'));
            while (c.next())
                columns << QuoteIdent(c.value(1).toString());
        } catch (const std::exception &) {
        }
        // The table already exists in the new file by now, so it stays there empty and the list
        // reports its content as lost.
        if (columns.isEmpty()) {
            lostRows << name + QStringLiteral(": a tábla elveszett");
            continue;
        }
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery ins(out.db());
        ins.prepare(QStringLiteral("INSERT INTO ") + QuoteIdent(name) + QStringLiteral(" (") + columns.join(',')
                    + QStringLiteral(") VALUES (") + marks.join(',') + QLatin1Char(')'));
        rows += CopyTableRows(in, ins, name, columns, lostRows);
    }
    // Indexes, triggers and views after the rows, rebuilt from the copied data.
    try {
        // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have no SQL text and already
        // came with their tables. Creating the triggers this late also keeps them from firing on
        // the copied rows. A statement that fails is skipped, so one bad index does not cost the
        // others.
        QSqlQuery q = in.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index','trigger','view') "
                                             "AND sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
        while (q.next()) {
            try {
                out.exec(q.value(0).toString());
            } catch (const std::exception &) {
            }
        }
    } catch (const std::exception &) {
    }
    out.db().commit();
    return rows;
}

// The damaged file keeps its place until a rebuilt one is ready. Then two renames follow: the
// damaged file to a DAMAGED name, the new one to the real name. A failure before the first rename
// leaves the file where it was. The caller must have closed its own connection first.
bool RepairDatabaseFile(const QString &path, bool savedData)
{
    QString report;
    if (!QFileInfo::exists(path) || !DatabaseIsDamaged(path, &report)) {
        ErrorInfo(QStringLiteral("Az adatbázis nem sérült, nem javítható: ") + path + QStringLiteral("\r\r") + report);
        return false;
    }
    const QString temp = RepairTempFileName(path);
    QString error;
    QStringList lost;
    const int rows = RebuildDatabaseFile(path, temp, &error, &lost);
    if (rows < 0) {
        ErrorInfo(QStringLiteral("Hiba az adatbázis karbantartásakor!\r\r") + path + QStringLiteral("\r\r")
                  + QStringLiteral("Nincs meg a javított adatbázis. ") + error);
        return false;
    }
    // The damaged file stays beside the repaired one, under a free name.
    int n = 1;
    QString aside;
    do {
        // The first free number is used: /data/DAMAGED1Saved.db, then /data/DAMAGED2Saved.db, so
        // files from earlier repairs are kept.
        aside = QFileInfo(path).absolutePath() + QStringLiteral("/DAMAGED") + QString::number(n++) + QFileInfo(path).fileName();
    } while (QFileInfo::exists(aside));
    if (!QFile::rename(path, aside)) {
        QFile::remove(temp);
        ErrorInfo(QStringLiteral("Hiba az adatbázis karbantartásakor!\r\r") + path + QStringLiteral("\r\r")
                  + QStringLiteral("A sérült fájl nem nevezhető át."));
        return false;
    }
    // These side files belong to the damaged database. Left in place, SQLite could apply an old
    // journal or log to the repaired file, which now has the same name.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (!QFile::rename(temp, path)) {
        ErrorInfo(QStringLiteral("Hiba az adatbázis karbantartásakor!\r\r") + path + QStringLiteral("\r\r")
                  + QStringLiteral("Nincs meg a javított adatbázis."));
        RestartAfterRepair = savedData;   // the restart starts an empty file
        return false;
    }
    ErrorInfo(QStringLiteral("Az adatbázis sérült volt, javítva: ") + path + QStringLiteral(", sorok: ")
              + QString::number(rows) + QStringLiteral(", a sérült fájl: ") + aside
              + (lost.isEmpty() ? QString() : QStringLiteral("\rElveszett sorok: ") + lost.join(QStringLiteral("; "))));
    RestartAfterRepair = true;
    return true;
}

// Closes the connection and leaves it closed whatever the outcome, so reopening is up to the
// caller.
bool TDm::RepairDatabase(TConnection *conn)
{
    conn->Close();
    const QString cs = conn->ConnectionString();
    const qsizetype at = cs.indexOf(QStringLiteral("Source="));
    if (at < 0)
        return false;
    // 7 is the length of "Source=". From "Data Source=/data/Saved.db;X=1" the path is
    // /data/Saved.db; without a semicolon it runs to the end of the string.
    const qsizetype start = at + 7;
    const qsizetype end = cs.indexOf(QLatin1Char(';'), start);
    const QString path = end < 0 ? cs.mid(start) : cs.mid(start, end - start);
    return RepairDatabaseFile(path, conn == ConnectData);
}

TSavedDataVerdict CheckSavedDataFile(const QString &file) { return CheckSavedData(TFileDb(file, true), file); }

void TDm::CheckSavedDataAtStart()
{
    if (!MsSqlMode)
        CheckSavedDataAtStart(CheckSavedDataFile(DbPath + DataDbName));
}

void TDm::CheckSavedDataAtStart(const TSavedDataVerdict &v)
{
    if (MsSqlMode)
        return;
    const QString file = DbPath + DataDbName;
    if (v.damaged) {
        WriteLog(QStringLiteral("Az adatbázis sérült: ") + file + QStringLiteral("\r") + v.report);
        // The result is not needed: the connection was closed in either case, and the open below
        // is tried with whatever file is there now.
        RepairDatabase(ConnectData);
        try {
            ConnectData->Open();
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("A mentett adatokat tartalmazó adatbázis nem nyitható meg!\r\r")
                      + QString::fromUtf8(e.what()) + QStringLiteral("\r\r") + ConnectData->ConnectionString());
        }
    }
    // The mark asked for one full check, and this verdict comes from it, so later starts go back
    // to the quick one.
    if (v.marked)
        QFile::remove(RepairMarkFileName(file));
}

QString TDm::MaintenanceAlertRecipients() const
{
    return IniFile().ReadString(QStringLiteral("Database"), QStringLiteral("Alert e-mail"));
}

// Runs on the worker thread, so it gets what it needs as arguments and returns the outcome in the
// result instead of throwing for database errors. Without a backup nothing is deleted.
TCompactResult CompactDataFile(const QString &live, const QString &limitText,
                               const std::function<void(const QString &)> &progress)
{
    TCompactResult r;
    // BackupFile overwrites its argument with the backup's name, hence the copy; the work below
    // must go on with `live`.
    QString path = live;
    r.backupOk = BackupFile(path, &r.backupError);
    if (!r.backupOk)
        return r;
    // The retention and the VACUUM run in place on the live file, each in
    // SQLite's own transaction: the file is always whole, and another
    // process's lock makes them wait a while and then fail (reported, tried
    // again the next day).
    try {
        TFileDb work(live);
        if (!work.ok())
            throw EDatabaseError(work.error());
        const auto tables = TableList(work);
        // Takes the write lock at once, so another process's lock shows up here, before any row
        // has been deleted.
        work.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            int i = 0;
            for (const auto &[name, sql] : tables) {
                // Kept so that an error message can name the table at work; it is cleared before
                // the VACUUM, which concerns the whole file.
                r.table = name;
                progress(QStringLiteral("Compact database. Table:") + name + QStringLiteral(" - ")
                         + QString::number(qRound(i++ * 100.0 / tables.size())) + QStringLiteral("%"));
                QStringList columns;
                QSqlQuery c = work.exec(QStringLiteral("PRAGMA table_info(") + QuoteIdent(name) + QLatin1Char(')'));
                while (c.next())
                    columns << c.value(1).toString();
                const QString column = RetentionColumn(columns);
                if (column.isEmpty())
                    continue;   // chart definitions, weather codes, pop-up positions stay whole
                // Rows without a time go too, as does a row exactly at the limit. The limit is
                // compared as text, so it has to be written in the same form as the stored times.
                work.exec(QStringLiteral("DELETE FROM ") + QuoteIdent(name) + QStringLiteral(" WHERE ")
                              + QuoteIdent(column) + QStringLiteral(" IS NULL OR ") + QuoteIdent(column)
                              + QStringLiteral(" <= ?"),
                          {limitText});
            }
            work.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failing rollback is swallowed so that the first error, thrown again below, is the
            // one reported.
            try {
                work.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
        r.table.clear();
        // VACUUM cannot run inside a transaction, so it follows the commit. The deletes alone only
        // free pages within the file; this step makes the file smaller.
        work.exec(QStringLiteral("VACUUM"));
        r.done = true;
    } catch (const std::exception &e) {
        r.error = ExceptionText(e);
    }
    return r;
}

// Prepares everything on the calling thread, closes ConnectData and returns while the worker runs.
// The connection stays closed until CompactFinished.
void TDm::CompactDat()
{
    if (CompactBusy || MsSqlMode)
        return;
    CompactBusy = true;
    const TDateTime limit = RetentionLimit(TClock::Now(), MonthsAfterCompact);
    // The first and last characters, the quotes of the literal, are cut off because the text is
    // bound as a parameter.
    const QString limitText = SqlDialect::sqlite().dateTimeLiteral(limit).mid(1).chopped(1);
    const QString live = DbPath + DataDbName;
    // The worker's connection alone uses the file meanwhile: a statement of
    // this thread waiting for its lock would stall the window. The index
    // upgrade ends after its statement and goes on at the next start.
    indexWorker_->RequestStop();
    ConnectData->Close();
    // The worker and this object share the result, so it lives as long as either needs it.
    // compactResult_ also shows that a compaction still waits to be finished.
    auto result = std::make_shared<TCompactResult>();
    compactResult_ = result;
    QPointer<TDm> self(this);
    compactThread_ = QThread::create([live, limitText, result, self] {
        *result = CompactDataFile(live, limitText, [self](const QString &line) {
            QMetaObject::invokeMethod(
                self.data(), [line] { ErrorInfo(line); }, Qt::QueuedConnection);
        });
    });
    // Queued, so the end is handled on this object's thread. If the close has already taken the
    // result, compactResult_ no longer matches and the late signal does nothing, which keeps
    // CompactFinished to one call per run.
    connect(compactThread_, &QThread::finished, this, [this, result] {
        if (compactResult_ != result)
            return;   // already ended by the close
        compactResult_.reset();
        WaitForCompactWorker();
        CompactFinished(*result, true);
    }, Qt::QueuedConnection);
    compactThread_->start();
}

// Blocks until the worker has ended, then deletes the thread object. After it the result can be
// read without a lock.
void TDm::WaitForCompactWorker()
{
    if (!compactThread_)
        return;
    compactThread_->wait();
    delete compactThread_;
    compactThread_ = nullptr;
}

// For closing while a compaction runs: it waits for the worker, which may take as long as the
// backup and VACUUM need, and finishes without a restart. Taking the result first turns the queued
// finish into a no-op.
void TDm::EndCompactionForClose()
{
    if (!compactResult_)
        return;
    const auto result = std::exchange(compactResult_, nullptr);
    WaitForCompactWorker();
    CompactFinished(*result, false);
}

void TDm::CompactFinished(const TCompactResult &r, bool restart)
{
    if (!r.backupOk) {
        ErrorInfo(QStringLiteral("Hiba a mentett adatok mentésekor. ") + r.backupError);
        // The alert: an e-mail definition when there is none, then the mail.
        try {
            const QString to = MaintenanceAlertRecipients();
            // A definition is added only when the table is open and empty and a recipient is
            // configured; existing definitions are left alone. It has to exist before MakeEmail
            // below, which works from the current one.
            if (EmailT->Active() && EmailT->IsEmpty() && !to.isEmpty()) {
                EmailT->Append();
                rules::F(EmailT, "Uzenet")->SetAsString(QStringLiteral("A lemez megtelt ! ") + DbName);
                rules::F(EmailT, "ToAddr")->SetAsString(to);
                EmailT->Post();
            }
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
        }
    } else if (!r.done) {
        ErrorInfo(QStringLiteral("Hiba compact adatbázis létrehozásakor. ") + r.error + QStringLiteral("  TableName: ")
                  + r.table);
        WriteLog(QStringLiteral("Hiba compact adatbázis létrehozásakor. ") + r.error);
    }
    try {
        // Reopened after success and failure alike, since CompactDat closed it.
        ConnectData->Open();
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
    CompactBusy = false;
    if (!r.backupOk && MainWindow)
        MainWindow->MakeEmail(QStringLiteral("****************************************** \r\nA lemez megtelt. Vagy egyéb probléma miatt nem lehetett elészíteni az adatok karbantartását.**********************************************************"));
    // The restart comes last, once the connection and CompactBusy are back in order, and only
    // after a full success.
    if (r.done && restart && MainWindow)
        MainWindow->Restart();
}

bool TDm::DailyCompactCheck()
{
    if (MsSqlMode)
        return false;
    const QDate today = TClock::NowQ().date();
    // A stored date later than today also counts as done, so after the clock is set back the check
    // waits until that date has passed.
    if (rules_->LastCompactCheck.isValid() && rules_->LastCompactCheck >= today)
        return false;
    // Noted before the size is looked at and before the work starts, so a failed compaction is not
    // tried again until the next day.
    rules_->LastCompactCheck = today;
    const QFileInfo fi(DbPath + DataDbName);
    if (!fi.exists() || fi.size() <= MaxDbSize)
        return false;
    CompactDat();
    return true;
}

} // namespace tv
