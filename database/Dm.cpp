#include "database/Dm.h"
#include "database/dataset/ReadAhead.h"
#include "database/tables/RuleSupport.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "common/Splash.h"
#include "common/SysUtils.h"
#include "common/UiHooks.h"
#include "database/DataConnectionSetup.h"
#include "database/Maintenance.h"
#include "database/tables/SavedIndexWorker.h"
#include <utility>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cstdlib>

namespace tv {

QString DbPath;
QString DbName;
QString DataDbName;
QString HistoryDbName;
QString SqlDataDbName;
bool MsSqlMode = false;
qint64 MaxDbSize = 536870912;
int MonthsAfterCompact = 3;
QString SqlDateFormat = QStringLiteral("YYYY-MM-DD HH:NN:SS");
QString SqlDateTimeMsFormat = QStringLiteral("YYYY-MM-DD HH:NN:SS.ZZZ");
QString JetDateFormat = QStringLiteral("YYYY.MM.DD. HH:NN:SS");
bool RestartAfterRepair = false;
quint8 EditionType = 1;

TDm *Dm = nullptr;

namespace {
const QString kDb = QStringLiteral("Database");
const QString kJet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
} // namespace

const SqlDialect &DataDialect()
{
    return MsSqlMode ? SqlDialect::sqlServer() : SqlDialect::sqlite();
}

QString SqlDateTimeLiteral(TDateTime dt) { return DataDialect().dateTimeLiteral(dt); }

void SetConnectionParam(const QString &key, TConnection *connection, const QString &value)
{
    connection->Close();
    connection->SetConnectionString(ReplaceConnectionParam(connection->ConnectionString(), key, value));
}

void ShowDbError(const QString &text) { ErrorInfo(text); }

QString EditionDbName(int edition)
{
    switch (edition) {
    case 2: return QStringLiteral("MelquorPlc.accdb");
    case 3: return QStringLiteral("Lumefra.accdb");
    case 4: return QStringLiteral("PendraxHVAC.accdb");
    case 5: return QStringLiteral("Kavelo.accdb");
    default: return QStringLiteral("Tarvolin.accdb");
    }
}

bool ParseMaxDbSize(const QString &text, qint64 &bytes)
{
    const QString t = text.toUpper();
    qint64 mul = 1;
    if (t.contains(QStringLiteral("GB")))
        mul = qint64(1) << 30;
    if (t.contains(QStringLiteral("MB")))
        mul = qint64(1) << 20;
    if (t.contains(QStringLiteral("KB")))
        mul = qint64(1) << 10;
    QString digits;
    for (QChar c : t)
        if (c >= '0' && c <= '9')
            digits += c;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    if (!ok)
        return false;
    bytes = n * mul;
    return true;
}

TDm::TDm(QObject *parent)
    : QObject(parent),
      Connection(new TConnection(QStringLiteral("Connection"), this)),
      ConnectData(new TConnection(QStringLiteral("ConnectData"), this)),
      ClipConnection(new TConnection(QStringLiteral("ClipConnection"), this)),
      UndoConnection(new TConnection(QStringLiteral("UndoConnection"), this)),
      BlockConnection(new TConnection(QStringLiteral("BlockConnection"), this)),
      ConnectGraph(new TConnection(QStringLiteral("ConnectGraph"), this))
{
    setObjectName(QStringLiteral("Dm"));
    indexWorker_ = std::make_unique<TSavedIndexWorker>();
    if (!Dm)
        Dm = this;
    CreateDesignDataSets(this, Connection);
    CreateSavedDataSets(this, ConnectData, UndoConnection, ClipConnection, BlockConnection);
    CreateMemoryDataSets(this);
    AttachTableRules();
    TConnection::OnDamagedFile = NoteDamagedFile;
}

TDm::~TDm()
{
    indexWorker_->Stop();
    WaitForCompactWorker();
    if (Dm == this)
        Dm = nullptr;
}

QString TDm::DesignConnectionString() const { return tv::DesignConnectionString(DbPath, DbName); }

void TDm::DataModuleCreate()
{
    StartingUp = true;
    struct End { bool &f; ~End() { f = false; } } end{StartingUp};
    OpeningBlock();
    OpenDatabases();
    StartupTables();
    TakeSavedDataVerdict();   // when the steps stopped before it
    startRead_.reset();
    if (!unindexed_.isEmpty())
        StartSavedIndexWorker();
}

void TDm::StartSavedIndexWorker()
{
    QPointer<TDm> self(this);
    indexWorker_->OnError = [self](const QString &text) {
        QMetaObject::invokeMethod(
            self.data(),
            [text] { ErrorInfo(QStringLiteral("Hiba a mentés táblák ellenőrzése közben. ") + text); },
            Qt::QueuedConnection);
    };
    indexWorker_->Start(ConnectData->ConnectionString(), std::exchange(unindexed_, {}));
}

void TDm::OpeningBlock()
{
    TIniFile &ini = IniFile();
    try {
        // 1. The date format of the user's locale.
        const TFormatSettings &fs = DotFormatSettings();
        JetDateFormat = fs.ShortDateFormat + ' ' + fs.LongTimeFormat;

        // 2. Project folder.
        DbPath = ResolveDbPath(ini);

        // 3. Version.
        const QString oldVersion = ini.ReadString(QStringLiteral("Version"), QStringLiteral("Number"));
        const QString version = GetVersionString();
        ini.WriteString(QStringLiteral("Version"), QStringLiteral("Number"), version);
        VersionChanged = oldVersion != version;
        PreviousVersion = oldVersion;

        // 4. Size limit of the saved-data file. A value without digits keeps
        // the default and is reported; it must not stop the start-up.
        const QString maxSize = ini.ReadString(kDb, QStringLiteral("Maximum size")).toUpper();
        if (maxSize.isEmpty()) {
            ini.WriteString(kDb, QStringLiteral("Maximum size"), QStringLiteral("512MB"));
        } else {
            qint64 bytes;
            if (ParseMaxDbSize(maxSize, bytes))
                MaxDbSize = bytes;
            else
                ErrorInfo(QStringLiteral("Hibás \"Maximum size\" érték a tarvolin.ini fájlban: ") + maxSize
                          + QStringLiteral(". Marad 512MB."));
        }

        // 5. Months kept by compaction.
        const QString months = ini.ReadString(kDb, QStringLiteral("Months After Compact"));
        if (months.isEmpty()) {
            ini.WriteString(kDb, QStringLiteral("Months After Compact"), QStringLiteral("3"));
        } else {
            bool ok = false;
            const int m = months.trimmed().toInt(&ok);
            if (ok) {
                MonthsAfterCompact = m;
            } else {
                MonthsAfterCompact = 3;
                ini.WriteString(kDb, QStringLiteral("Months After Compact"), QStringLiteral("3"));
            }
        }

        // 6. Design database name. The database chooser acts only for a
        // logged-in administrator, and nobody is logged in yet.
        DbName = ini.ReadString(kDb, QStringLiteral("Name"), EditionDbName(EditionType));
        if (DbName.isEmpty())
            DbName = EditionDbName(EditionType);

        // 7. Saved data on SQL Server?
        QString cs;
        MsSqlMode = ReadMsSqlMode(ini, &cs);
        if (MsSqlMode)
            ConnectData->SetConnectionString(cs);

        // 8. Names derived from the design database.
        const TDataDbNames names = DataDbNames(DbName);
        DataDbName = names.DataDbName;
        HistoryDbName = names.HistoryDbName;
        SqlDataDbName = names.SqlDbName;

        // 9. Design database.
        if (Connection->Connected()) {
            Connection->Close();
            UserPrompt().ShowMessage(QStringLiteral("Connection nyitva!"));
        }
        Connection->SetConnectionString(DesignConnectionString());
        if (!QFileInfo::exists(DbPath + DbName)) {
            UserPrompt().ShowMessage(QStringLiteral("A tarvolin.ini fájlban megadott adatbázis nem létezik.\r") + DbPath
                                     + DbName + QStringLiteral("\rLétrehozásra kerül."));
            TConnection::CreateDatabaseFile(Connection->ConnectionString());
        }

        // 10. Saved data.
        if (ConnectData->Connected()) {
            ConnectData->Close();
            UserPrompt().ShowMessage(QStringLiteral("ConnectData nyitva!"));
        }
        if (!MsSqlMode) {
            ConnectData->SetConnectionString(kJet + DbPath + DataDbName);
            if (!QFileInfo::exists(DbPath + DataDbName))
                TConnection::CreateDatabaseFile(ConnectData->ConnectionString());
        }

        // 11. Clipboard.
        if (ClipConnection->Connected()) {
            ClipConnection->Close();
            UserPrompt().ShowMessage(QStringLiteral("Connection nyitva!"));
        }
        ClipConnection->SetConnectionString(kJet + ProgramDir() + QStringLiteral("ClipBoard.mdb"));
        if (!QFileInfo::exists(ProgramDir() + QStringLiteral("ClipBoard.mdb")))
            TConnection::CreateDatabaseFile(ClipConnection->ConnectionString());

        // 12. History.
        UndoConnection->SetConnectionString(kJet + ProgramDir() + HistoryDbName);
        if (!QFileInfo::exists(ProgramDir() + HistoryDbName))
            TConnection::CreateDatabaseFile(UndoConnection->ConnectionString());
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a DMU.CREATE elején!\r") + QString::fromUtf8(e.what()));
    }
}

void TDm::OpenDatabases()
{
    TIniFile &ini = IniFile();
    // The start's check of the saved-data file reads all of it on a
    // connection of its own; with thousands of log tables its schema read
    // alone takes as long as ConnectData's, so the two run side by side, and
    // the same worker then reads the last logged rows for LoadVariables.
    if (!MsSqlMode)
        startRead_ = StartSavedDataRead(DbPath + DataDbName);
    // 13. Design database.
    SplashInfo(QStringLiteral("Adatbázis megnyitása"), 3);
    try {
        Connection->Open();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Az adatbázis nem nyitható meg!\r") + QString::fromUtf8(e.what()));
    }
    // The design tables of a row per variable are read on workers while
    // this thread reads the saved-data file's schema (ConnectData below).
    ReadTableAhead(ValuesSetsT);
    ReadTableAhead(SavedFieldsT);

    if (MsSqlMode) {
        // 14. SQL Server.
        if (OpenSqlServerData(ini, ConnectData, SqlDataDbName, false) == TSqlServerSetup::ConfigureFirst)
            std::exit(0);
        return;
    }

    // 15. Saved data in a file: one repair and one more attempt.
    bool reopened = false;
    try {
        ConnectData->Open();
    } catch (const std::exception &) {
        // The repair replaces the file: the worker must be done with it
        // first, and what it read is of the file before the repair.
        startRead_.reset();
        reopened = true;
        try {
            RepairDatabase(ConnectData);
            try {
                ConnectData->Open();
            } catch (const std::exception &e2) {
                ErrorInfo(QStringLiteral("A mentett adatokat tartalmazó adatbázis tömörítés után sem nyitható meg!\r\r")
                          + QString::fromUtf8(e2.what()) + QStringLiteral("\r\r") + ConnectData->ConnectionString());
            }
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("A mentett adatokat tartalmazó adatbázis nem nyitható meg!\r\r")
                      + QString::fromUtf8(e.what()) + QStringLiteral("\r\r") + ConnectData->ConnectionString());
        }
    }
    // A file damaged inside a table's pages opens all the same.
    if (!ConnectData->Connected()) {
        startRead_.reset();
        return;
    }
    if (reopened) {
        CheckSavedDataAtStart();
        return;
    }
    // The design tables open while the worker's check runs on; its verdict
    // is taken before ConnectData's first statement (StartupTables).
}

void TDm::TakeSavedDataVerdict()
{
    // Once: a verdict taken leaves its future empty.
    if (!startRead_ || !startRead_->verdict.valid())
        return;
    const TSavedDataVerdict verdict = startRead_->verdict.get();
    if (verdict.damaged)
        startRead_.reset();   // done with the file before its repair
    CheckSavedDataAtStart(verdict);
}

} // namespace tv
