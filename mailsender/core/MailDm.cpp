/*
 * Opens the two databases of the mail sender and lists the sent mails. DataModuleCreate fills the
 * shared names from the ini file, then opens the saved data, the design database and the settings
 * table, in that order. Apart from the SQL Server branch that ends the program, a database that
 * will not open is reported and start-up goes on, so later code can meet closed connections or a
 * closed SettingsT.
 */
#include "mailsender/core/MailDm.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/UiHooks.h"
#include "database/DataConnectionSetup.h"
#include "database/schema/TableCatalog.h"
#include <QDate>
#include <QFileInfo>
#include <cstdlib>

namespace tv::korvendel {

QString DbPath;
QString DbName;
QString DataDbName;
bool MsSqlMode = false;
QString SqlDbName;
TDM *DM = nullptr;

namespace {
const QString kDb = QStringLiteral("Database");
const QString kJet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

// A table the catalog does not know gives an empty list, not an error.
QList<FieldDef> FieldsOf(TableHome home, const QString &table)
{
    const TableDef *d = FindTableDef(home, table);
    return d ? d->fields : QList<FieldDef>();
}
} // namespace

TDM::TDM(QObject *parent)
    : QObject(parent),
      ConnectData(new TConnection(QStringLiteral("ConnectData"), this)),
      Connection(new TConnection(QStringLiteral("Connection"), this)),
      SettingsT(new TSqlTable(QStringLiteral("SettingsT"), Connection, QStringLiteral("Settings"), this)),
      SentEmailQ(new TSqlQuery(QStringLiteral("SentEmailQ"), ConnectData, this))
{
    setObjectName(QStringLiteral("DM"));
    // The first instance becomes DM; a later one leaves it alone, and the destructor clears it
    // only for the instance it points to.
    if (!DM)
        DM = this;
    SettingsT->SetFieldDefs(FieldsOf(TableHome::Design, QStringLiteral("Settings")));
    SentEmailQ->SetFieldDefs(FieldsOf(TableHome::SavedData, QStringLiteral("SentEmail")));
}

TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

void TDM::DataModuleCreate()
{
    TIniFile &ini = IniFile();
    // 1. Folder of the databases.
    DbPath = ResolveDbPath(ini);
    // 2. Dialect. This program always logs in as below; the integrated-login
    // text is only kept for the main program.
    MsSqlMode = ReadMsSqlMode(ini);
    // 3. Names.
    DbName = ini.ReadString(kDb, QStringLiteral("Name"), QStringLiteral("Tarvolin.accdb"));
    // An empty name gets the default too. This has to be settled first, because DataDbNames
    // derives both saved-data names from DbName.
    if (DbName.isEmpty())
        DbName = QStringLiteral("Tarvolin.accdb");
    const TDataDbNames names = DataDbNames(DbName);
    DataDbName = names.DataDbName;
    SqlDbName = names.SqlDbName;

    if (MsSqlMode) {
        // 4. SQL Server.
        if (OpenSqlServerData(ini, ConnectData, SqlDbName, true) == TSqlServerSetup::ConfigureFirst) {
            if (OnEndProgram)
                OnEndProgram();
            else
                std::exit(0);
            // OnEndProgram may come back, unlike std::exit, so the return keeps the steps below
            // from running with no saved-data connection.
            return;
        }
    } else {
        // 5. Saved data in a file: created empty when missing, opened twice at most.
        ConnectData->SetConnectionString(kJet + DbPath + DataDbName);
        if (!QFileInfo::exists(DbPath + DataDbName))
            TConnection::CreateDatabaseFile(ConnectData->ConnectionString());
        // The first failure is swallowed and the same open tried again; only the second one is
        // shown, together with the connection string.
        try {
            ConnectData->Open();
        } catch (const std::exception &) {
            try {
                ConnectData->Open();
            } catch (const std::exception &e) {
                ErrorInfo(QStringLiteral("A mentett adatokat tartalmazó adatbázis nem nyitható meg!\r\r") + ExceptionText(e)
                          + QStringLiteral("\r\r") + ConnectData->ConnectionString());
            }
        }
    }

    // 6. Design database.
    Connection->SetConnectionString(DesignConnectionString(DbPath, DbName));
    if (!QFileInfo::exists(DbPath + DbName)) {
        UserPrompt().ShowMessage(QStringLiteral("A tarvolin.ini fájlban megadott adatbázis nem létezik.\r") + DbPath + DbName
                                 + QStringLiteral("\rLétrehozásra kerül."));
        TConnection::CreateDatabaseFile(Connection->ConnectionString());
    }
    try {
        Connection->Open();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Az adatbázis nem nyitható meg!\r") + ExceptionText(e));
    }

    // 7. The settings row.
    try {
        // A failure here is only logged. TMainForm::SendNextEmail tests Active() before it reads
        // the row.
        SettingsT->Open();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("A beállításokat tartalmazó táblát nem sikerült megnyitni. ") + ExceptionText(e));
    }
}

void TDM::ListSentEmails(const QDate &since)
{
    // The query is closed before its text and parameter change. The bound value is a date without
    // a time of day, so with 7 May mails sent at any hour of that day are listed too.
    SentEmailQ->Close();
    SentEmailQ->SetSQL(QStringLiteral("select * from SentEmail where SendTime>= :since"));
    SentEmailQ->SetParam(QStringLiteral("since"), Variant::fromDateTime(EncodeDate(since.year(), since.month(), since.day())));
    try {
        SentEmailQ->Open();
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
}

} // namespace tv::korvendel
