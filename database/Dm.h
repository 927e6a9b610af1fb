#pragma once
// The data module: owns every database connection, table, query and memory
// table of the main program, and opens them at start-up.

#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/DesignDataSets.h"
#include "database/tables/SavedDataSets.h"
#include <QObject>
#include <QString>

namespace tv {

class TVars;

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
    bool VersionChanged = false;

    // The start-up: reads the ini, opens or creates every database.
    void DataModuleCreate();

    // Repairs the saved-data file and re-points the connection.
    void RepairDatabase(TConnection *conn);

private:
    void OpeningBlock();
    void OpenDatabases();
    void StartupTables();
    QString DesignConnectionString() const;
};

extern TDm *Dm;

} // namespace tv
