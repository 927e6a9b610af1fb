#pragma once
// The data monitor's export: the recent history of its logged variables as
// one table (a row per logged moment, a column per variable, gaps carried
// forward) written into the monitor's folder as CSV or xlsx.

#include "charts/runtime/GrafikonExport.h"
#include "common/DelphiFmt.h"
#include <QList>
#include <QString>

namespace tv {

class TConnection;
class TVars;

struct TMonitorDef {
    int ID = 0;
    QString MonitorName;
    QString Mappa;
    int Intervall = 0;     // days before today 0:00
    QString Formatum;      // read as a number
    QList<int> ValueIDs;   // the lines' variables in the lines' order
};

// The Monitor row and its lines; false when there is no such monitor.
bool ReadMonitorDef(TConnection &design, int monitorId, TMonitorDef &out);

// 0 ";"-separated CSV, 1 TAB-separated CSV, anything else an Excel file;
// a text that is no number counts 0.
int MonitorFormat(const QString &formatum);

// The folder files go to: empty = the program folder, "\" read as "/", a
// relative one under the program folder; made when missing. False with
// "A monitor mentési mappája nem írható: " + folder unless it is then a
// directory a file can be made in.
bool MonitorFolder(const QString &mappa, QString &folder, QString &error);

// Steps 1-4 of the export: every line whose variable is in the list (its
// full name into `names`) reads its rows since today 0:00 minus the
// interval, else its newest row alone; merged by exact time and carried
// forward. Throws the query's error.
TTimeRows MonitorRows(TConnection &data, const TMonitorDef &m, const TVars &vars, TDateTime now, QStringList &names);

// Writes the monitor's file at `now` (a temporary file renamed over the
// target); the full name, or empty with `error` set (no such monitor, a
// query's message, the folder, the write).
QString SaveMonitorFile(TConnection &design, TConnection &data, const TVars &vars, int monitorId, TDateTime now,
                        QString &error);

} // namespace tv
