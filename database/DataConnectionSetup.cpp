/*
 * Turns the [Database] section of the ini into the folder, file names and connection texts the
 * databases are opened with, and for SQL Server also creates and opens the saved-data database.
 * The functions keep no state of their own: settings live in the ini, which some of them fill with
 * defaults as they read. TDm's start-up takes the folder first, then the mode, then the derived
 * names, and in SQL Server mode hands SqlDbName to OpenSqlServerData.
 */
#include "database/DataConnectionSetup.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "common/SysUtils.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include <QDir>

namespace tv {

namespace {
const QString kDb = QStringLiteral("Database");
} // namespace

QString ResolveDbPath(TIniFile &ini)
{
    const QString defPath = ProgramDir() + QStringLiteral("ADAT/");
    QString path = NormalizeStoredPath(ini.ReadString(kDb, QStringLiteral("Path"), defPath));
    // Callers append the file name directly (DbPath + DbName), so the separator must be here.
    if (!path.endsWith('/'))
        path += '/';
    if (!QDir(path).exists())
        QDir().mkpath(path);
    // The folder is looked up again instead of relying on mkpath's result, so only a folder that
    // really exists passes.
    if (!QDir(path).exists()) {
        UserPrompt().ShowMessage(QStringLiteral("A tarvolin.ini fájlban megadott elérési utat nem lehet létrehozni.\r")
                                 + path + QStringLiteral("\r") + QStringLiteral("Az elérési út a következ?re lesz átírva.\r")
                                 + defPath, TUserPrompt::Kind::Warning);
        path = defPath;
        QDir().mkpath(path);
    }
    return path;
}

bool ReadMsSqlMode(TIniFile &ini, QString *connectionStr)
{
    const QString ms = ini.ReadString(kDb, QStringLiteral("MsSql adat szerver"));
    if (ms.isEmpty()) {
        ini.WriteString(kDb, QStringLiteral("MsSql adat szerver"), QStringLiteral("0"));
        return false;
    }
    // Text that is not an integer falls back to 0 and leaves the mode off; "1" or "-1" turns it
    // on.
    if (StrToIntDef(ms, 0) == 0)
        return false;
    QString cs = ini.ReadString(kDb, QStringLiteral("ConnectionStr"));
    if (cs.isEmpty()) {
        cs = QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Data Source=")
             + GetComputerNameStr() + QStringLiteral("\\SqlExpress");
        ini.WriteString(kDb, QStringLiteral("ConnectionStr"), cs);
    }
    // Reached only in SQL Server mode: on a false return *connectionStr is left as the caller had
    // it.
    if (connectionStr)
        *connectionStr = cs;
    return true;
}

TDataDbNames DataDbNames(const QString &dbName)
{
    // For "Tarvolin.accdb" the base is "Tarvolin", giving "TarvolinData.mdb" and
    // "Tarvolin_History.mdb".
    const QString base = ChangeFileExt(dbName, QString());
    TDataDbNames n;
    n.DataDbName = base + QStringLiteral("Data.mdb");
    n.HistoryDbName = base + QStringLiteral("_History.mdb");
    // The name is joined unquoted into CREATE DATABASE, so it must stay a plain identifier; a
    // folder in dbName is dropped here, while the two file names keep it.
    n.SqlDbName = QStringLiteral("ZorvanScadaData_") + SafeIdentifier(ExtractFileName(base));
    return n;
}

QString DesignConnectionString(const QString &dbPath, const QString &dbName)
{
    // The design file password is a setting of the installation; SQLite files
    // carry none, the text only keeps the stored connection string's shape.
    return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + dbPath + dbName
           + QStringLiteral(";Jet OLEDB:Engine Type=6") + QStringLiteral(";Jet OLEDB:Database Password=")
           + IniFile().ReadString(kDb, QStringLiteral("DbPassword"));
}

QString SqlServerConnectionString(const QString &saPwd, const QString &server, const QString &catalog)
{
    QString cs = QStringLiteral("Provider=SQLOLEDB.1;Password=") + saPwd + QStringLiteral(";")
                 + QStringLiteral("Persist Security Info=True;") + QStringLiteral("User ID=sa;");
    // Without a catalog the server puts the login in its default database, which allows connecting
    // before the target database exists.
    if (!catalog.isEmpty())
        cs += QStringLiteral("Initial Catalog=") + catalog + QStringLiteral(";");
    return cs + QStringLiteral("Data Source=") + server;
}

TSqlServerSetup OpenSqlServerData(TIniFile &ini, TConnection *connection, const QString &sqlDbName,
                                  bool writeSaPwd)
{
    QString server = ini.ReadString(kDb, QStringLiteral("SqlServerName"));
    const QString saPwd = ini.ReadString(kDb, QStringLiteral("SaPwd"));
    // Once the name is written, later starts skip this block and its question.
    if (server.isEmpty()) {
        server = GetComputerNameStr() + QStringLiteral("\\SqlExpress");
        ini.WriteString(kDb, QStringLiteral("SqlServerName"), server);
        if (writeSaPwd)
            ini.WriteString(kDb, QStringLiteral("SaPwd"), saPwd);
        // The ini is on disk already: the administrator fills SaPwd and restarts.
        if (UserPrompt().AskYesNo(QStringLiteral("A mentett adatokat tartalmazó adatbázis nincs konfigurálva. Beállítja előbb?"),
                                  TUserPrompt::Kind::Warning, false))
            return TSqlServerSetup::ConfigureFirst;
    }
    connection->Close();
    connection->SetConnectionString(SqlServerConnectionString(saPwd, server));
    try {
        // The first connection names no catalog because the database may not exist yet; the IF NOT
        // EXISTS test lets the same statement run at every start.
        connection->Open();
        // The name holds only "ZorvanScadaData_", digits, capitals and "_".
        connection->Execute(QStringLiteral(" IF NOT (EXISTS (SELECT name FROM master.dbo.sysdatabases    WHERE name = '")
                            + sqlDbName + QStringLiteral("'))") + QStringLiteral(" CREATE DATABASE ") + sqlDbName);
        connection->Close();
        // The database exists by now, so the text is rebuilt with it as Initial Catalog and
        // unqualified table names resolve there.
        connection->SetConnectionString(SqlServerConnectionString(saPwd, server, sqlDbName));
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Az adatbázis nem hozható létre.\r\r") + ExceptionText(e) + QStringLiteral("\r\r")
                  + HidePassword(connection->ConnectionString()));
    }
    try {
        connection->Open();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("A mentett adatokat tartalmazó adatbázis nem nyitható meg!\r\r") + ExceptionText(e)
                  + QStringLiteral("\r\r") + HidePassword(connection->ConnectionString()));
        // The error is already reported at this point; TDm::OpenDatabases acts only on
        // ConfigureFirst and otherwise carries on.
        return TSqlServerSetup::Failed;
    }
    return TSqlServerSetup::Opened;
}

} // namespace tv
