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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace tv {

bool CompactBusy = false;

namespace {

// A private connection to a SQLite file; closed and removed with the object.
class TFileDb {
public:
    explicit TFileDb(const QString &path, bool readOnly = false)
        : name_(QStringLiteral("maint_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        // Another process's lock is waited for a while, then reported.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000") + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        ok_ = db.open();
        if (!ok_)
            error_ = db.lastError().text();
    }
    ~TFileDb()
    {
        {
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

bool Busy(const QString &message)
{
    const QString m = message.toLower();
    return m.contains(QLatin1String("locked")) || m.contains(QLatin1String("busy"));
}

} // namespace

QString BackupFileName(const QString &path, int n)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    return fi.absolutePath() + QStringLiteral("/BACKUP/") + fi.completeBaseName() + QString::number(n) + suffix;
}

QString RepairTempFileName(const QString &path)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/TEMP") + fi.fileName();
}

bool BackupFile(QString &Path, QString *error)
{
    const QString source = Path;
    try {
        const QString folder = QFileInfo(source).absolutePath() + QStringLiteral("/BACKUP");
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            throw EDatabaseError(QStringLiteral("A mentés mappa nem hozható létre: ") + folder);
        int n = 1;
        while (QFileInfo::exists(BackupFileName(source, n)))
            ++n;
        Path = BackupFileName(source, n);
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

QString RetentionColumn(const QStringList &columns)
{
    QString column;
    for (const char *c : {"ATime", "Idopont", "SendTime"})
        if (columns.contains(QLatin1String(c), Qt::CaseInsensitive))
            column = QLatin1String(c);
    return column;
}

TDateTime RetentionLimit(TDateTime today, int months)
{
    const QDate d = DateTimeToQ(today).date().addMonths(-months);
    return DateTimeFromQ(QDateTime(d, QTime(0, 0)));
}

bool DatabaseIsDamaged(const QString &path, QString *report)
{
    TFileDb db(path, true);
    if (!db.ok()) {
        if (report)
            *report = db.error();
        // A file that cannot even be opened as SQLite is damaged, unless it is busy.
        return !Busy(db.error());
    }
    try {
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA integrity_check"));
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        if (report)
            *report = lines.join(QLatin1Char('\n'));
        return !(lines.size() == 1 && lines.first() == QLatin1String("ok"));
    } catch (const std::exception &e) {
        if (report)
            *report = ExceptionText(e);
        return !Busy(ExceptionText(e));
    }
}

int RebuildDatabaseFile(const QString &damaged, const QString &target, QString *error)
{
    QFile::remove(target);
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
    out.db().transaction();
    for (const auto &[name, createSql] : tables) {
        try {
            out.exec(createSql);
        } catch (const std::exception &) {
            continue;
        }
        // Row by row in rowid order: a page that cannot be read ends this
        // table's copy, the rows before it are kept.
        QStringList columns;
        try {
            QSqlQuery c = in.exec(QStringLiteral("PRAGMA table_info(") + QuoteIdent(name) + QLatin1Char(')'));
            while (c.next())
                columns << QuoteIdent(c.value(1).toString());
        } catch (const std::exception &) {
            continue;
        }
        if (columns.isEmpty())
            continue;
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery ins(out.db());
        ins.prepare(QStringLiteral("INSERT INTO ") + QuoteIdent(name) + QStringLiteral(" (") + columns.join(',')
                    + QStringLiteral(") VALUES (") + marks.join(',') + QLatin1Char(')'));
        qint64 last = std::numeric_limits<qint64>::min();
        for (int attempt = 0; attempt < 64; ++attempt) {
            QSqlQuery sel(in.db());
            sel.setForwardOnly(true);
            if (!sel.prepare(QStringLiteral("SELECT rowid, ") + columns.join(',') + QStringLiteral(" FROM ")
                             + QuoteIdent(name) + QStringLiteral(" WHERE rowid > ? ORDER BY rowid")))
                break;
            sel.bindValue(0, last);
            if (!sel.exec())
                break;
            bool progressed = false;
            while (sel.next()) {
                last = sel.value(0).toLongLong();
                progressed = true;
                for (int i = 0; i < columns.size(); ++i)
                    ins.bindValue(i, sel.value(i + 1));
                if (ins.exec())
                    ++rows;
            }
            if (!sel.lastError().isValid())
                break;
            // A damaged page: go on after it.
            if (!progressed)
                break;
        }
    }
    out.db().commit();
    return rows;
}

bool RepairDatabaseFile(const QString &path, bool savedData)
{
    QString report;
    if (!QFileInfo::exists(path) || !DatabaseIsDamaged(path, &report)) {
        ErrorInfo(QStringLiteral("Az adatbázis nem sérült, nem javítható: ") + path + QStringLiteral("\r\r") + report);
        return false;
    }
    const QString temp = RepairTempFileName(path);
    QString error;
    const int rows = RebuildDatabaseFile(path, temp, &error);
    if (rows < 0) {
        ErrorInfo(QStringLiteral("Hiba az adatbázis karbantartásakor!\r\r") + path + QStringLiteral("\r\r")
                  + QStringLiteral("Nincs meg a javított adatbázis. ") + error);
        return false;
    }
    // The damaged file stays beside the repaired one, under a free name.
    int n = 1;
    QString aside;
    do {
        aside = QFileInfo(path).absolutePath() + QStringLiteral("/DAMAGED") + QString::number(n++) + QFileInfo(path).fileName();
    } while (QFileInfo::exists(aside));
    if (!QFile::rename(path, aside)) {
        QFile::remove(temp);
        ErrorInfo(QStringLiteral("Hiba az adatbázis karbantartásakor!\r\r") + path + QStringLiteral("\r\r")
                  + QStringLiteral("A sérült fájl nem nevezhető át."));
        return false;
    }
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
              + QString::number(rows) + QStringLiteral(", a sérült fájl: ") + aside);
    RestartAfterRepair = true;
    return true;
}

bool TDm::RepairDatabase(TConnection *conn)
{
    conn->Close();
    const QString cs = conn->ConnectionString();
    const qsizetype at = cs.indexOf(QStringLiteral("Source="));
    if (at < 0)
        return false;
    const qsizetype start = at + 7;
    const qsizetype end = cs.indexOf(QLatin1Char(';'), start);
    const QString path = end < 0 ? cs.mid(start) : cs.mid(start, end - start);
    return RepairDatabaseFile(path, conn == ConnectData);
}

QString TDm::MaintenanceAlertRecipients() const
{
    return IniFile().ReadString(QStringLiteral("Database"), QStringLiteral("Alert e-mail"));
}

void TDm::CompactDat()
{
    if (CompactBusy)
        return;
    CompactBusy = true;
    struct Clear { ~Clear() { CompactBusy = false; } } clear;
    if (MsSqlMode)
        return;
    const QString live = DbPath + DataDbName;
    QString path = live;
    QString error;
    if (!BackupFile(path, &error)) {
        ErrorInfo(QStringLiteral("Hiba a mentett adatok mentésekor. ") + error);
        // The alert: an e-mail definition when there is none, then the mail.
        try {
            const QString to = MaintenanceAlertRecipients();
            if (EmailT->Active() && EmailT->IsEmpty() && !to.isEmpty()) {
                EmailT->Append();
                rules::F(EmailT, "Uzenet")->SetAsString(QStringLiteral("A lemez megtelt ! ") + DbName);
                rules::F(EmailT, "ToAddr")->SetAsString(to);
                EmailT->Post();
            }
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
        }
        if (MainWindow)
            MainWindow->MakeEmail(QStringLiteral("****************************************** \r\nA lemez megtelt. Vagy egyéb probléma miatt nem lehetett elészíteni az adatok karbantartását.**********************************************************"));
        return;
    }
    // The retention and the VACUUM run in place on the live file, each in
    // SQLite's own transaction: the file is always whole, and another
    // process's lock makes them wait a while and then fail (reported, tried
    // again the next day).
    QString table;
    ConnectData->Close();
    bool done = false;
    try {
        TFileDb work(live);
        if (!work.ok())
            throw EDatabaseError(work.error());
        const TDateTime limit = RetentionLimit(TClock::Now(), MonthsAfterCompact);
        const QString limitText = SqlDialect::sqlite().dateTimeLiteral(limit).mid(1).chopped(1);
        const auto tables = TableList(work);
        work.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            int i = 0;
            for (const auto &[name, sql] : tables) {
                table = name;
                ErrorInfo(QStringLiteral("Compact database. Table:") + name + QStringLiteral(" - ")
                          + QString::number(qRound(i++ * 100.0 / tables.size())) + QStringLiteral("%"));
                QStringList columns;
                QSqlQuery c = work.exec(QStringLiteral("PRAGMA table_info(") + QuoteIdent(name) + QLatin1Char(')'));
                while (c.next())
                    columns << c.value(1).toString();
                const QString column = RetentionColumn(columns);
                if (column.isEmpty())
                    continue;   // chart definitions, weather codes, pop-up positions stay whole
                work.exec(QStringLiteral("DELETE FROM ") + QuoteIdent(name) + QStringLiteral(" WHERE ")
                              + QuoteIdent(column) + QStringLiteral(" IS NULL OR ") + QuoteIdent(column)
                              + QStringLiteral(" <= ?"),
                          {limitText});
            }
            work.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                work.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
        table.clear();
        work.exec(QStringLiteral("VACUUM"));
        done = true;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba compact adatbázis létrehozásakor. ") + ExceptionText(e)
                  + QStringLiteral("  TableName: ") + table);
        WriteLog(QStringLiteral("Hiba compact adatbázis létrehozásakor. ") + ExceptionText(e));
    }
    try {
        ConnectData->Open();
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
    if (done && MainWindow)
        MainWindow->Restart();
}

bool TDm::DailyCompactCheck()
{
    if (MsSqlMode)
        return false;
    const QDate today = TClock::NowQ().date();
    if (rules_->LastCompactCheck.isValid() && rules_->LastCompactCheck >= today)
        return false;
    rules_->LastCompactCheck = today;
    const QFileInfo fi(DbPath + DataDbName);
    if (!fi.exists() || fi.size() <= MaxDbSize)
        return false;
    CompactDat();
    return true;
}

} // namespace tv
