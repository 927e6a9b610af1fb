#pragma once
// The saved-data and design connection set-up both programs of the
// installation share (the main program's data module and the mail sender):
// the project folder, the dialect switch of the ini, the derived names, the
// design connection text and SQL Server's create-then-open.

#include <QString>

namespace tv {

class TConnection;
class TIniFile;

// [Database] Path (default: program folder + "ADAT/") with a trailing "/",
// created when missing; a folder that cannot be created is reported and the
// program folder's ADAT/ is used instead.
QString ResolveDbPath(TIniFile &ini);

// [Database] "MsSql adat szerver": a missing or empty key is written as "0"
// (off); otherwise non-zero integer text means SQL Server. With SQL Server
// on, an empty ConnectionStr gets the default integrated-login text, which is
// returned in *connectionStr.
bool ReadMsSqlMode(TIniFile &ini, QString *connectionStr = nullptr);

struct TDataDbNames {
    QString DataDbName;      // "<design base>Data.mdb"
    QString HistoryDbName;   // "<design base>_History.mdb"
    QString SqlDbName;       // "ZorvanScadaData_" + SafeIdentifier(base)
};
TDataDbNames DataDbNames(const QString &dbName);

// The design database's connection text; its password is [Database] DbPassword.
QString DesignConnectionString(const QString &dbPath, const QString &dbName);
// The SQL Server login text as "sa"; with a catalog it names the database.
QString SqlServerConnectionString(const QString &saPwd, const QString &server,
                                  const QString &catalog = {});

enum class TSqlServerSetup { Opened, Failed, ConfigureFirst };
// Reads SqlServerName and SaPwd; an unset server gets the computer's
// SqlExpress written (with writeSaPwd also SaPwd as read) and the question
// whether to configure first (then ConfigureFirst: the caller ends). Creates
// the database when missing and opens it; failures go to the error line with
// the password left out of the connection text.
TSqlServerSetup OpenSqlServerData(TIniFile &ini, TConnection *connection, const QString &sqlDbName,
                                  bool writeSaPwd);

} // namespace tv
