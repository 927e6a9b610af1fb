#pragma once
// The mail sender's data module: the saved-data connection with the queue,
// the design connection with the settings row. It opens what exists and
// changes no table structure (the main program owns the tables).

#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include <QObject>

namespace tv::korvendel {

// State of the data module, set once by DataModuleCreate.
extern QString DbPath;       // folder of the databases, trailing "/"
extern QString DbName;       // design database file name
extern QString DataDbName;   // saved-data file name
extern bool MsSqlMode;       // saved data on SQL Server
extern QString SqlDbName;    // SQL Server database name

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    TConnection *ConnectData;   // saved-data database
    TConnection *Connection;    // design database
    TSqlTable *SettingsT;       // the one settings row
    TSqlQuery *SentEmailQ;      // the list of the main window

    // Ends the program when the administrator chooses to configure SQL
    // Server first. Unset: std::exit(0).
    std::function<void()> OnEndProgram;

    void DataModuleCreate();
    // Re-lists the mails sent since `since` (a day).
    void ListSentEmails(const QDate &since);
};

extern TDM *DM;

} // namespace tv::korvendel
