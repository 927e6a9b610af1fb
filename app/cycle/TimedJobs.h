#pragma once
// The clock gates of the main cycle (acting tick, per second, per minute,
// hourly), the schedules of form records and e-mails, and the writing of a
// scheduled form record. All times come from the caller (the injectable
// program clock).

#include "common/DelphiFmt.h"
#include "database/dataset/Variant.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tv {

class TConnection;
class TDataSet;
class TVars;

// State of the main window's unit used only by the cycle.
// (LastTick and AfterScanForced are the main window's, shared with the scan
// start.)
struct TCycleState {
    int LastSecond = -1;
    TDateTime LastMinuteTime = 0;
    int AlarmStartDelay = 5;
    bool RestartRequested = false;
    int RestartWaitMinutes = 0;

    // A new second since the last per-second pass; notes it.
    bool TakeSecond(const QDateTime &now);
    // The per-minute jobs may run: a new minute, logging started, and 15
    // minutes past leaving designer mode.
    bool MinuteDue(TDateTime now, int skipSave, TDateTime tervezoModLastTime) const;
    // After-scan steps 3 and 4: whether the alarm engine runs this pass.
    bool AlarmPassDue();
};

// Whole hours between the planned restart moment (start + restartHours)
// and now, as an absolute value (what PcRebootHourLabel shows).
int HoursFromPlannedRestart(TDateTime startUpTime, int restartHours, TDateTime now);
// The hourly restart check: the run time since the process start has
// reached RestartHours (0 or less: never).
bool RestartCheckDue(TDateTime startUpTime, int restartHours, TDateTime now);
// The watchdog interval: at least 10 s and three scan periods.
int WatchdogInterval(int scanTime);

// The communication statistics average; false with no PLC.
bool StatisticsAverage(const QList<double> &percents, double &average);

// Schedule time column Index (1: Idopont, 2..6: Idopont2..6, other: Idopont)
// of the current row matches now (minute only, or hour and minute). An empty
// column never matches.
bool UrlapTimeMatches(const TDataSet &urlapTimeT, int index, bool minuteOnly, const QDateTime &now);
// The current UrlapTimeT row is due now (FrequencyOf 0 hourly, 1 daily, 2
// weekly on the ticked days).
bool UrlapDue(const TDataSet &urlapTimeT, const QDateTime &now);
// The current EmailTimeT row is due in the minute of lastMinuteTime.
bool EmailDue(const TDataSet &emailTimeT, const QDateTime &lastMinuteTime);

// One scheduled record of form formId into its table in the saved-data
// database; values are bound as parameters. Throws EDatabaseError (the
// caller reports it with the statement text in `sql`).
void WriteFormRecord(TConnection &design, TConnection &data, int formId, const Variant &userId,
                     const TVars &vars, TDateTime now, QString &sql);

} // namespace tv
