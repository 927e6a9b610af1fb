#pragma once
// The data module: owns every database connection, table, query and memory
// table of the main program, and opens them at start-up.

#include "database/Connection.h"
#include "database/MainWindowLink.h"
#include "database/dataset/DataSet.h"
#include "database/tables/DesignDataSets.h"
#include "database/tables/SavedDataSets.h"
#include <QObject>
#include <QString>
#include <memory>

class QThread;

namespace tv {

struct TCompactResult;
struct TSavedDataVerdict;
struct TSavedDataStartRead;
class TSavedIndexWorker;

class TVars;
struct TRuleState;

// State of the data module shared with other subsystems; set once at start-up.
extern QString DbPath;            // project folder, with a trailing "/"
extern QString DbName;            // design database file name
extern QString DataDbName;        // saved-data file name
extern QString HistoryDbName;     // undo store file name
extern QString SqlDataDbName;     // SQL Server database name
extern bool MsSqlMode;            // saved data on SQL Server
extern qint64 MaxDbSize;          // size limit of the saved-data file, bytes
extern int MonthsAfterCompact;
extern QString SqlDateFormat;       // "YYYY-MM-DD HH:NN:SS"
extern QString SqlDateTimeMsFormat; // "YYYY-MM-DD HH:NN:SS.ZZZ"
extern QString JetDateFormat;
extern bool RestartAfterRepair;
extern quint8 EditionType;

// Date-time literal of the saved-data database's dialect.
QString SqlDateTimeLiteral(TDateTime dt);
// The dialect of the saved-data database.
const SqlDialect &DataDialect();
// Closes the connection and replaces the value of `key` in its string.
void SetConnectionParam(const QString &key, TConnection *connection, const QString &value);
// The data module's report of a database failure (the error line).
void ShowDbError(const QString &text);

// Default design database file name of an edition (1..5).
QString EditionDbName(int edition);
// Parses the "Maximum size" ini text ("512MB", "2GB", "500"); false when it
// holds no digit.
bool ParseMaxDbSize(const QString &text, qint64 &bytes);

class TDm : public QObject, public TDesignDataSets, public TSavedDataSets, public TMemoryDataSets {
    Q_OBJECT
public:
    explicit TDm(QObject *parent = nullptr);
    ~TDm() override;

    TConnection *Connection;       // design database
    TConnection *ConnectData;      // saved-data database
    TConnection *ClipConnection;   // designer clipboard
    TConnection *UndoConnection;   // undo store
    TConnection *BlockConnection;  // map block files (set up by the designer)
    TConnection *ConnectGraph;     // never opened

    // The main window's variable list, filled at the end of the start-up.
    TVars *Vars = nullptr;
    // The main window's colour schemas, filled by the start-up.
    class TColorSchemaList *ColorSchemaList = nullptr;
    bool VersionChanged = false;
    // The version text the ini held before this start (empty on a first start).
    QString PreviousVersion;

    // Window metrics the default screen sizes are computed with; the window
    // layer may set the real ones before the start-up.
    struct TScreenMetrics {
        int FrameWidth = 4;       // sizing frame of a window
        int CaptionHeight = 23;   // title bar
    } ScreenMetrics;

    // Ends the process after a start-up failure the program cannot run with
    // (the message is shown first). Unset: std::exit(1).
    std::function<void()> OnEndProcess;

    // The computer's name as the SetByPC table holds it.
    static QString SetByPcName();
    // --- table rules (database/rules/) ---------------------------------------
    // The main window the rules reach; null: those steps are skipped.
    TDmMainWindow *MainWindow = nullptr;
    // The row being posted to ValuesSets is a new row (suppresses the rename).
    bool NewValues = false;
    // True while DataModuleCreate runs: the zoom of the pages waits for the
    // main window's first activation.
    bool StartingUp = false;
    // Renumbers Prioritas 1, 2, 3 ... within each telephone group (TelefonT
    // in group, priority order); only changed rows are written.
    void TelefonPrioritas();
    // The runtime copies (variables, current values, simulator, conditions)
    // follow rows that a transaction added to or removed from ValuesSets and
    // EventExp after it committed; log tables of new variables as a post makes them.
    void FollowStoredVariables(const QList<int> &added, const QList<int> &removed);
    void FollowStoredConditions(const QList<int> &added, const QList<int> &removed);
    // Carries a variable's new name into every stored expression.
    void NameChange(const QString &OldBlock, const QString &OldName, const QString &NewBlock,
                    const QString &NewName);
    // Lowest / highest Zorder of a map's controls (0 when none).
    int MinMapZOrder(int MapID);
    int MaxMapZOrder(int MapID);
    // The chart tabs from GrafikonT (WM_GRAFIKONRENDEZES).
    void GrafikonRendezes();
    // The edit-conflict recovery of the project's datasets (OnPostError).
    void EventsTPostError(TDataSet &DataSet, const EDatabaseError &E, DataAction &Action);
    TRuleState &Rules() { return *rules_; }

    // --- addresses and names (database/VarNames.cpp) -----------------------------
    int GetNewAddress(int PlcID, int FCode);
    int GetMinAddress(int PlcID, const QString &Block, int FCode);
    bool BlockExists(const QString &Block);
    // After ValuesSets and Plc changed past the rules (a restore, a rolled
    // back command): both reread, the variable list and the two mirrors
    // rebuilt, the PLC list marked for rebuilding.
    void ReloadVariables();

    // --- maintenance (database/Maintenance.cpp) ----------------------------------
    // Compacts the saved-data file on a worker thread and returns at once;
    // ConnectData is closed meanwhile. At the end, on this thread, it is
    // reopened and the program restarts when it succeeded.
    void CompactDat();
    // The worker that gives older log tables their time index after the
    // start (started by it when some lack it; stopped with the data module).
    TSavedIndexWorker &SavedIndexWorker() { return *indexWorker_; }
    // Waits for a running compaction's worker (not its end on this thread).
    void WaitForCompactWorker();
    // The close's end of a running compaction: waits for its worker, reports
    // and reopens ConnectData as at its own end, but never restarts; the
    // worker's queued end then does nothing.
    void EndCompactionForClose();
    // The daily check of the main cycle: once per calendar day, SQLite
    // saved-data file only, compacts when the file is larger than MaxDbSize.
    // True when a compaction was started.
    bool DailyCompactCheck();
    // E-mail alert recipients of a failed backup (ini [Database] "Alert e-mail").
    QString MaintenanceAlertRecipients() const;

    // The start-up: reads the ini, opens or creates every database.
    void DataModuleCreate();

    // Rebuilds a damaged SQLite file behind the connection (database/Maintenance.cpp);
    // false when nothing was repaired.
    bool RepairDatabase(TConnection *conn);
    // The start's check of the open saved-data file (quick_check, or the full
    // check when a statement found it damaged last time); repairs and
    // reopens it when damaged.
    void CheckSavedDataAtStart();
    // The same with the check's verdict, taken elsewhere (on a worker).
    void CheckSavedDataAtStart(const TSavedDataVerdict &verdict);

private:
    void OpeningBlock();
    void OpenDatabases();
    void StartupTables();
    QString DesignConnectionString() const;

    // Start-up steps after the databases are open, in their order.
    bool UpgradePlcAndValuesSets();
    void UpgradeSavedDataColumns();
    void UpgradeDesignColumns();
    bool OpenDesignStartupTables();
    void TakeSavedDataVerdict();
    void OpenStartupTables();
    void UpgradeControlsAndValuesSets();
    void OpenSchemaTables();
    void CheckLogTables();
    void FillMemoryTablesAndDefaults();
    void AddDefaultScreenSizes();
    void MigrateLegacyAccount();
    void OpenUserTables();
    void CheckCharts();
    void CheckSettings();
    void LoadColorSchemas();
    void CheckMaps();
    void CheckUrlapListOrder();
    void LoadVariables();
    void AddDefaultPlcAndVariable();
    void LinkTelefonGroups();
    void AddDefaultMap();
    void SortStartupTables();
    void EndProcess(const QString &text);
    void AttachTableRules();
    void CompactFinished(const TCompactResult &r, bool restart);
    std::unique_ptr<TRuleState> rules_;
    QThread *compactThread_ = nullptr;
    std::shared_ptr<TCompactResult> compactResult_;   // of the running compaction
    std::unique_ptr<TSavedIndexWorker> indexWorker_;
    // The start's worker on the saved-data file, until LoadVariables took its rows.
    std::unique_ptr<TSavedDataStartRead> startRead_;
    QList<int> unindexed_;   // variables whose log table the start found without its time index
    void StartSavedIndexWorker();
};

extern TDm *Dm;

} // namespace tv
