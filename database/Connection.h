#pragma once
// A database connection configured by an ADO connection string, the text the
// project's ini files and messages keep. The providers map to Qt SQL drivers:
//   Microsoft.ACE.OLEDB.* / Microsoft.Jet.OLEDB.*  -> QSQLITE on "Data Source"
//   SQLOLEDB*                                      -> QODBC with FreeTDS
// The file databases keep their names (.accdb, .mdb) but hold SQLite data.

#include "database/SqlDialect.h"
#include "database/dataset/Variant.h"
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace tv {

class TConnection;
struct TKeptStatement;

// A statement of TConnection::Kept for one use: bind every placeholder, run,
// read. When it goes the statement is reset (no read lock or active
// statement stays behind) and, after a failed run, dropped from the cache.
class TKeptQuery {
public:
    TKeptQuery(TKeptQuery &&other) noexcept = default;
    TKeptQuery &operator=(TKeptQuery &&) = delete;
    ~TKeptQuery();
    QSqlQuery &operator*() const;
    QSqlQuery *operator->() const { return &**this; }

private:
    friend class TConnection;
    TKeptQuery(TConnection *owner, std::shared_ptr<TKeptStatement> kept, std::unique_ptr<QSqlQuery> own);
    TConnection *owner_ = nullptr;
    std::shared_ptr<TKeptStatement> kept_;   // null: a statement of this use alone
    std::unique_ptr<QSqlQuery> own_;
};

struct ConnectionSpec {
    QString driver;             // "QSQLITE" or "QODBC"
    QString databaseName;       // file path or ODBC connection string
    SqlDialect::Kind dialect = SqlDialect::Kind::SQLite;
    QString filePath;           // file databases: the Data Source
};

// Parses "Key=Value;..." (keys case-insensitive, values may be quoted).
QMap<QString, QString> ParseConnectionString(const QString &cs);
// Maps an ADO connection string; throws EDatabaseError for an unknown provider.
ConnectionSpec MapConnectionString(const QString &cs);
// The text with the value of every Password / Pwd key left out.
QString HidePassword(const QString &cs);
// Replaces the value of the first `key`= (case-sensitive); unchanged when absent.
QString ReplaceConnectionParam(const QString &cs, const QString &key, const QString &value);

// True when SQLite reports the file itself damaged (SQLITE_CORRUPT,
// SQLITE_NOTADB), not a lock or a bad statement.
bool IsDamagedFileError(const QSqlError &e);
// Reports a failed query on a connection of a TConnection: a damaged file
// goes to TConnection::OnDamagedFile with the file's path.
void NoteSqlError(const QSqlQuery &q);

class TConnection : public QObject {
    Q_OBJECT
public:
    explicit TConnection(const QString &name, QObject *parent = nullptr);
    ~TConnection() override;

    QString Name() const { return name_; }
    QString ConnectionString() const { return cs_; }
    void SetConnectionString(const QString &cs);   // closes first

    void Open();                 // throws EDatabaseError with the driver's message
    void Close();
    bool Connected() const;

    const SqlDialect &Dialect() const;
    QSqlDatabase Database() const;   // the open Qt connection

    // Runs one statement with positional (?) or named (:x) bindings; throws
    // EDatabaseError. Returns the number of rows affected.
    int Execute(const QString &sql, const QVariantList &params = {});
    // Runs a query and returns the first column of the first row (null when none).
    Variant ScalarValue(const QString &sql, const QVariantList &params = {});
    QSqlQuery Prepare(const QString &sql);   // throws on a prepare error
    // The statement prepared once for this opening of this connection and
    // kept: later uses only bind and run. Reopening (or another connection)
    // prepares again; SQLite prepares a kept statement again itself when the
    // schema under it changed (a table dropped and made again). A statement
    // still in use (a nested call) and one not to keep (keep false: a batch
    // of several results) are prepared for that use alone. Only for texts
    // from a bounded set (no values written into the text). Throws on a
    // prepare error.
    TKeptQuery Kept(const QString &sql, bool keep = true);
    // Statements kept now (for tests and benchmarks).
    int KeptCount() const { return int(kept_.size()); }
    bool TableExists(const QString &table);
    // The table's columns as the file has them now (none: no such table);
    // on SQLite through a kept statement, which follows a changed table.
    QStringList ColumnNames(const QString &table);
    QStringList TableNames();

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // ADOX CreateDatabase: creates the file database named by the string
    // (an empty SQLite file); false when it cannot be created.
    static bool CreateDatabaseFile(const QString &connectionString, QString *error = nullptr);
    // An empty file of the program's database mode (owner read-write, group
    // read); false when the file exists or cannot be made.
    static bool CreatePrivateFile(const QString &path, QString *error = nullptr);

    // Called with the file's path whenever a statement of a file connection
    // reports the file damaged (from any thread).
    static std::function<void(const QString &file)> OnDamagedFile;

private:
    QString name_;
    QString qtName_;
    QString cs_;
    ConnectionSpec spec_;
    SqlDialect dialect_;
    friend class TKeptQuery;
    QHash<QString, std::shared_ptr<TKeptStatement>> kept_;
    void DropKept(const TKeptStatement *k);
};

} // namespace tv
