/*
 * Runs SQL through Qt for callers that describe their database with an ADO-style connection
 * string. Open parses the string, maps it to the SQLite or ODBC driver with the matching dialect,
 * and registers a Qt connection under a name of its own. Prepare, Kept, Execute and the other
 * query methods need that open connection and throw EDatabaseError on failure. Statements meant
 * for reuse stay in kept_ until Close, and a TKeptQuery borrows one at a time. Query errors that
 * mean a damaged file are also reported through OnDamagedFile.
 */
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <sqlite3.h>

namespace tv {

// Keys come out trimmed and in lower case, and a repeated key keeps its last value. Data
// Source="a;b";Mode=Read gives data source = a;b and mode = Read.
QMap<QString, QString> ParseConnectionString(const QString &cs)
{
    QMap<QString, QString> out;
    int i = 0;
    const int n = int(cs.size());
    while (i < n) {
        int eq = cs.indexOf('=', i);
        if (eq < 0)
            break;
        const QString key = cs.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        while (j < n && cs[j] == ' ')
            ++j;
        QString value;
        if (j < n && (cs[j] == '"' || cs[j] == '\'')) {
            const QChar q = cs[j];
            int end = cs.indexOf(q, j + 1);
            // Without a closing quote the value runs to the end of the string.
            if (end < 0)
                end = n;
            value = cs.mid(j + 1, end - j - 1);
            // The search for the separator starts at the closing quote, so semicolons inside the
            // quotes do not split the value.
            i = cs.indexOf(';', end);
            i = i < 0 ? n : i + 1;
        } else {
            int end = cs.indexOf(';', j);
            if (end < 0)
                end = n;
            value = cs.mid(j, end - j).trimmed();
            i = end + 1;
        }
        if (!key.isEmpty())
            out.insert(key, value);
    }
    return out;
}

namespace {

QString odbcValue(const QString &v)
{
    // These characters would end or confuse an ODBC attribute, so the value goes into braces with
    // closing braces doubled: a}b;c becomes {a}}b;c}.
    if (v.contains(';') || v.contains('{') || v.contains('}') || v.contains('=')) {
        QString e = v;
        e.replace('}', "}}");
        return '{' + e + '}';
    }
    return v;
}

} // namespace

ConnectionSpec MapConnectionString(const QString &cs)
{
    const auto kv = ParseConnectionString(cs);
    const QString provider = kv.value(QStringLiteral("provider"));
    ConnectionSpec s;
    // Access providers are served by SQLite, with the data source taken as the file path.
    // Comparing only the start accepts any version suffix.
    if (provider.startsWith(QStringLiteral("Microsoft.ACE.OLEDB"), Qt::CaseInsensitive)
        || provider.startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)) {
        s.driver = QStringLiteral("QSQLITE");
        s.filePath = kv.value(QStringLiteral("data source"));
        s.databaseName = s.filePath;
        s.dialect = SqlDialect::Kind::SQLite;
        return s;
    }
    if (provider.startsWith(QStringLiteral("SQLOLEDB"), Qt::CaseInsensitive)) {
        s.driver = QStringLiteral("QODBC");
        s.dialect = SqlDialect::Kind::SqlServer;
        QString odbc = QStringLiteral("DRIVER={FreeTDS};SERVER=") + odbcValue(kv.value(QStringLiteral("data source")))
                       + QStringLiteral(";TDS_Version=7.3");
        // Catalog, login and password are added only when the source string has them.
        if (kv.contains(QStringLiteral("initial catalog")))
            odbc += QStringLiteral(";DATABASE=") + odbcValue(kv.value(QStringLiteral("initial catalog")));
        if (kv.value(QStringLiteral("integrated security")).compare(QStringLiteral("SSPI"), Qt::CaseInsensitive) == 0)
            odbc += QStringLiteral(";Trusted_Connection=yes");
        if (kv.contains(QStringLiteral("user id")))
            odbc += QStringLiteral(";UID=") + odbcValue(kv.value(QStringLiteral("user id")));
        if (kv.contains(QStringLiteral("password")))
            odbc += QStringLiteral(";PWD=") + odbcValue(kv.value(QStringLiteral("password")));
        s.databaseName = odbc;
        return s;
    }
    // A string without a provider ends here as well.
    throw EDatabaseError(QStringLiteral("Provider cannot be found. It may not be properly installed. (")
                         + provider + ')');
}

QString HidePassword(const QString &cs)
{
    QString out;
    const QStringList parts = cs.split(';');
    for (int i = 0; i < parts.size(); ++i) {
        QString p = parts[i];
        const int eq = p.indexOf('=');
        if (eq > 0) {
            const QString key = p.left(eq).trimmed();
            // The suffix test also catches longer keys such as Jet OLEDB:Database Password.
            if (key.endsWith(QStringLiteral("Password"), Qt::CaseInsensitive)
                || key.compare(QStringLiteral("Pwd"), Qt::CaseInsensitive) == 0)
                p = p.left(eq + 1);
        }
        out += p;
        if (i + 1 < parts.size())
            out += ';';
    }
    return out;
}

// The key is matched with its case, and a string without it comes back unchanged. Replacing Data
// Source in Data Source=a.db;Mode=Read by b.db gives Data Source=b.db;Mode=Read.
QString ReplaceConnectionParam(const QString &cs, const QString &key, const QString &value)
{
    const int k = cs.indexOf(key + '=');
    if (k < 0)
        return cs;
    const int start = k + int(key.size()) + 1;
    int end = cs.indexOf(';', start);
    if (end < 0)
        end = int(cs.size());
    return cs.left(start) + value + cs.mid(end);
}

namespace {
// SQLite counts every allocation under one process-wide mutex. The start
// reads the saved-data file's schema on two threads at once (ConnectData and
// the file's check), mostly allocating, and that mutex made them take turns.
// Set before SQLite's first use; nothing here reads its memory statistics.
[[maybe_unused]] const int g_sqliteMemStatusOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// Numbers the Qt connection names, which must be unique in the process; atomic because connections
// can be made on several threads.
std::atomic<int> g_counter{0};

// The Qt driver of each open file connection, to name the file of a failed query.
QMutex g_filesLock;
QHash<const QSqlDriver *, QString> g_files;

void noteDamaged(const QSqlError &e, const QSqlDriver *driver)
{
    if (!driver || !IsDamagedFileError(e))
        return;
    QString file;
    {
        // The lock ends before the callback runs, since the callback may open or close a
        // connection, which takes the same non-recursive lock.
        QMutexLocker lock(&g_filesLock);
        file = g_files.value(driver);
    }
    // A driver that is not in g_files, such as an ODBC one, gives an empty name and no report.
    if (!file.isEmpty() && TConnection::OnDamagedFile)
        TConnection::OnDamagedFile(file);
}

// Builds the exception for the caller to throw. Without a driver no damage is reported; Open uses
// it that way, since its caller gets the exception directly.
EDatabaseError sqlError(const QSqlError &e, const QString &sql = {}, const QSqlDriver *driver = nullptr)
{
    noteDamaged(e, driver);
    QString msg = e.text().trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("Database error");
    Q_UNUSED(sql);
    return EDatabaseError(msg);
}
} // namespace

// Runs on the thread whose query failed; it may stay unset.
std::function<void(const QString &file)> TConnection::OnDamagedFile;

bool IsDamagedFileError(const QSqlError &e)
{
    // The driver gives SQLite's result code; the low byte is the primary code.
    bool ok = false;
    // Extended codes carry the primary code in the low byte: 267 & 0xff is 11. Text that is not a
    // number clears ok.
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);   // SQLITE_CORRUPT, SQLITE_NOTADB
}

// Reports damage only; it throws nothing, so the caller still handles the error.
void NoteSqlError(const QSqlQuery &q) { noteDamaged(q.lastError(), q.driver()); }

// Objects may share a name, so the counter makes the Qt name unique: the first connection, named
// main, becomes main#1.
TConnection::TConnection(const QString &name, QObject *parent)
    : QObject(parent), name_(name), qtName_(name + '#' + QString::number(++g_counter))
{
    setObjectName(name);
}

TConnection::~TConnection()
{
    Close();
    if (QSqlDatabase::contains(qtName_))
        QSqlDatabase::removeDatabase(qtName_);
}

void TConnection::SetConnectionString(const QString &cs)
{
    // The open connection belongs to the old string; the new one takes effect at the next Open.
    Close();
    cs_ = cs;
}

void TConnection::Open()
{
    if (Connected())
        return;
    // An unknown provider throws here, before anything is registered with Qt.
    spec_ = MapConnectionString(cs_);
    dialect_ = SqlDialect(spec_.dialect);
    if (QSqlDatabase::contains(qtName_))
        QSqlDatabase::removeDatabase(qtName_);
    // SQLite would create a missing file and go on with an empty database, so absence is turned
    // into an error first.
    if (spec_.driver == QStringLiteral("QSQLITE") && !QFileInfo::exists(spec_.filePath))
        throw EDatabaseError(QStringLiteral("Could not find file '") + spec_.filePath + QStringLiteral("'."));
    QSqlDatabase db = QSqlDatabase::addDatabase(spec_.driver, qtName_);
    db.setDatabaseName(spec_.databaseName);
    if (spec_.driver == QStringLiteral("QSQLITE")) {
        // ADO's "Mode=Read": a source opened only to be read
        const QString mode = ParseConnectionString(cs_).value(QStringLiteral("mode")).trimmed();
        const bool readOnly = mode.compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0;
        // A locked file is retried for up to 5 seconds before a statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                             + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    }
    else
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
    if (!db.open()) {
        // The error is copied first because it goes with the connection. The handle must be
        // emptied before removeDatabase, which expects no user of the connection to remain.
        const QSqlError e = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(qtName_);
        throw sqlError(e);
    }
    if (spec_.driver == QStringLiteral("QSQLITE")) {
        // A file that is not a SQLite database opens lazily: touch it now so
        // a damaged file fails here, where the caller can repair it.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            // Same order as above with the query added: it has to let go before the connection is
            // closed and removed.
            const QSqlError e = q.lastError();
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName_);
            throw sqlError(e);
        }
        QMutexLocker lock(&g_filesLock);
        // Entered only once the probe has passed; Close takes it out before the driver is deleted,
        // so a later driver at the same address cannot inherit the file name.
        g_files.insert(db.driver(), spec_.filePath);
    }
}

void TConnection::Close()
{
    // Kept statements belong to this opening; one a live TKeptQuery still
    // holds goes when that does (the driver voids it on close).
    kept_.clear();
    if (QSqlDatabase::contains(qtName_)) {
        {
            // The handle lives in its own block so that it is gone when removeDatabase runs. The
            // false argument keeps Qt from opening the connection just to close it.
            QSqlDatabase db = QSqlDatabase::database(qtName_, false);
            {
                QMutexLocker lock(&g_filesLock);
                g_files.remove(db.driver());
            }
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(qtName_);
    }
}

bool TConnection::Connected() const
{
    // contains is asked first, as database() would otherwise be called with an unregistered name.
    return QSqlDatabase::contains(qtName_) && QSqlDatabase::database(qtName_, false).isOpen();
}

const SqlDialect &TConnection::Dialect() const { return dialect_; }

// The handle returned shares this connection, so callers should not hold it past Close.
QSqlDatabase TConnection::Database() const
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Connection ") + name_ + QStringLiteral(" is not open"));
    return QSqlDatabase::database(qtName_, false);
}

QSqlQuery TConnection::Prepare(const QString &sql)
{
    QSqlQuery q(Database());
    // Forward-only results are not cached: rows can be read once, in order, with next().
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw sqlError(q.lastError(), sql, q.driver());
    return q;
}

// One reusable prepared statement; busy is set while a TKeptQuery is using it.
struct TKeptStatement {
    QString sql;
    QSqlQuery query;
    bool busy = false;
};

// Exactly one of kept and own is set: a borrowed statement, or a one-off query that is deleted
// with this object.
TKeptQuery::TKeptQuery(TConnection *owner, std::shared_ptr<TKeptStatement> kept, std::unique_ptr<QSqlQuery> own)
    : owner_(owner), kept_(std::move(kept)), own_(std::move(own))
{
}

QSqlQuery &TKeptQuery::operator*() const { return kept_ ? kept_->query : *own_; }

TKeptQuery::~TKeptQuery()
{
    if (!kept_)
        return;
    // The statement is free for the next caller again. finish() below resets it, which ends its
    // read on the database but keeps it prepared. DropKept goes through owner_, so the connection
    // must outlive this object.
    kept_->busy = false;
    QSqlQuery &q = kept_->query;
    // A run that went well leaves the query active; a failed one (a table
    // gone, a lock) prepares afresh next time. lastError() copies, so only
    // an inactive query is asked.
    if (q.isActive())
        q.finish();
    else if (q.lastError().isValid())
        owner_->DropKept(kept_.get());
}

void TConnection::DropKept(const TKeptStatement *k)
{
    const auto it = kept_.constFind(k->sql);
    // The pointer is compared as well as the text, because after a Close and a new Open another
    // statement may be stored under the same SQL.
    if (it != kept_.constEnd() && it->get() == k)
        kept_.erase(it);
}

// Lends the stored statement for this SQL, preparing it at first use. The loan ends when the
// returned object is destroyed.
TKeptQuery TConnection::Kept(const QString &sql, bool keep)
{
    if (!keep)
        return TKeptQuery(this, nullptr, std::make_unique<QSqlQuery>(Prepare(sql)));
    auto it = kept_.find(sql);
    if (it == kept_.end()) {
        auto k = std::make_shared<TKeptStatement>();
        k->sql = sql;
        // If Prepare throws, nothing has been stored yet, so a failing text leaves no entry.
        k->query = Prepare(sql);
        it = kept_.insert(sql, std::move(k));
    } else if (it.value()->busy) {
        // A nested use of the same SQL gets its own query; sharing the busy one would reset the
        // rows the outer user is still reading.
        return TKeptQuery(this, nullptr, std::make_unique<QSqlQuery>(Prepare(sql)));
    }
    it.value()->busy = true;
    return TKeptQuery(this, it.value(), nullptr);
}

namespace {
void bindAll(QSqlQuery &q, const QVariantList &params)
{
    // Parameters go by position: the first value to the first placeholder.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
}
} // namespace

int TConnection::Execute(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    bool ok;
    // Without parameters the text runs directly and skips the separate prepare step.
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        if (!q.prepare(sql))
            throw sqlError(q.lastError(), sql, q.driver());
        bindAll(q, params);
        ok = q.exec();
    }
    if (!ok)
        throw sqlError(q.lastError(), sql, q.driver());
    // The driver gives -1 when it cannot tell the number of rows.
    return q.numRowsAffected();
}

Variant TConnection::ScalarValue(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw sqlError(q.lastError(), sql, q.driver());
    bindAll(q, params);
    if (!q.exec())
        throw sqlError(q.lastError(), sql, q.driver());
    // Only the first column of the first row is used; no row at all gives an empty Variant.
    if (!q.next())
        return Variant();
    return Variant::fromQVariant(q.value(0));
}

bool TConnection::TableExists(const QString &table)
{
    // Kept: the structure checks ask for one table after another.
    TKeptQuery q = Kept(dialect_.tableExistsQuery());
    // The dialect's query has to use the placeholder :name, and a returned row means the table
    // exists.
    q->bindValue(QStringLiteral(":name"), table);
    if (!q->exec())
        throw sqlError(q->lastError(), {}, q->driver());
    return q->next();
}

// The names come in table order; an unknown table gives an empty list rather than an error.
QStringList TConnection::ColumnNames(const QString &table)
{
    QStringList out;
    if (dialect_.kind() != SqlDialect::Kind::SQLite) {
        const QSqlRecord rec = Database().record(table);
        for (int i = 0; i < rec.count(); ++i)
            out << rec.fieldName(i);
        return out;
    }
    // The driver's record() prepares this pragma at every call.
    // The name is bound, so one statement serves every table.
    TKeptQuery q = Kept(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    q->bindValue(0, table);
    if (!q->exec())
        throw sqlError(q->lastError(), {}, q->driver());
    while (q->next())
        out << q->value(0).toString();
    return out;
}

QStringList TConnection::TableNames()
{
    // Views and system tables are not included.
    return Database().tables(QSql::Tables);
}

// Transactions do not nest: on SQLite a second begin fails and throws.
void TConnection::BeginTrans()
{
    QSqlDatabase db = Database();
    if (!db.transaction())
        throw sqlError(db.lastError(), {}, db.driver());
}

void TConnection::CommitTrans()
{
    QSqlDatabase db = Database();
    // Some databases refuse a commit while a SELECT is still being read, so queries should be
    // finished before this.
    if (!db.commit())
        throw sqlError(db.lastError(), {}, db.driver());
}

void TConnection::RollbackTrans()
{
    QSqlDatabase db = Database();
    // This can throw too, which matters to a caller rolling back while it handles another error.
    if (!db.rollback())
        throw sqlError(db.lastError(), {}, db.driver());
}

bool TConnection::CreatePrivateFile(const QString &path, QString *error)
{
    // The files hold password hashes and keys: never readable by every local
    // user, a group share keeps working. SQLite gives its journals the mode
    // of the file and takes an empty file as a new database.
    QFile f(path);
    // NewOnly fails when the file exists, so nothing is overwritten. The mode, owner read and
    // write plus group read, is given at creation, so the file never has wider rights for a
    // moment.
    if (!f.open(QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Failures come back as false with a text in error, which may be null; a bad connection string is
// caught here instead of passed on.
bool TConnection::CreateDatabaseFile(const QString &connectionString, QString *error)
{
    ConnectionSpec spec;
    try {
        spec = MapConnectionString(connectionString);
    } catch (const EDatabaseError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    if (spec.driver != QStringLiteral("QSQLITE")) {
        if (error)
            *error = QStringLiteral("Only file databases can be created");
        return false;
    }
    if (QFileInfo::exists(spec.filePath)) {
        if (error)
            *error = QStringLiteral("Database already exists.");
        return false;
    }
    // The result is not tested: if the folder could not be made, creating the file fails next and
    // gives the message.
    QDir().mkpath(QFileInfo(spec.filePath).absolutePath());
    // A file that appeared since the check above is refused here.
    if (!CreatePrivateFile(spec.filePath, error))
        return false;
    const QString name = QStringLiteral("create#") + QString::number(++g_counter);
    bool ok;
    {
        // The block ends the handle and the query before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(spec.filePath);
        ok = db.open();
        if (ok) {
            // An empty SQLite file is only written at the first change.
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA user_version = 1"));
            if (!ok && error)
                *error = q.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Only a file still empty is removed; left behind, it would make the next try fail with
    // "Database already exists."
    if (!ok && QFileInfo(spec.filePath).size() == 0)
        QFile::remove(spec.filePath);
    return ok && QFileInfo::exists(spec.filePath);
}

} // namespace tv
