#pragma once
// Data logging: changed values of the variables into their log tables
// Saved<ID> (dense saving every pass, periodic saving by each variable's
// saving code), and the hourly stack rows (stackt<ID>). The main window owns
// one (TMainForm::AdatMentes, TMainForm::SaveStack).
//
// A pass writes all its rows in one transaction with bound values. A
// variable's saving state moves only when its rows are committed, its step
// row and its change row together; a failing row rolls the transaction back
// and the rest is written again without that variable, which is tried again
// in the next pass.
//
// While the saved-data file is compacted (its connection closed) the rows
// are held in memory, each variable's state moving as if written, and are
// written before the rows of the first pass after it.

#include "common/DelphiFmt.h"
#include "database/vars/VarValue.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>


namespace tv {

class TConnection;
class TVar;
class TVars;

struct TLoggerHooks {
    // A live chart point for the variable (periodic: the five-minute form).
    std::function<void(TVar &, bool periodic)> AddGrafikonPoint;
    // After a periodic run: the chart page reloads when it shows a trend
    // chart; the trend windows of map charts and pop-ups slide.
    std::function<void()> RefreshChartPage;
    std::function<void()> SlideTrendWindows;
    std::function<bool()> Closing;
    std::function<void(const QString &)> Error;
};

class TDataLogger {
public:
    TDataLogger();
    ~TDataLogger();

    TLoggerHooks Hooks;
    TVars *Vars = nullptr;
    TConnection *Data = nullptr;     // saved-data connection
    TConnection *Design = nullptr;   // StackT / StackFieldsT
    bool SavingPC = false;

    // State of the saving run (main window fields of the design).
    TDateTime SaveTime = 0;
    int OldMin = 0;
    TDateTime OldTime = 0;
    int OldHour = 0;
    int PendingSaveStatements = 0;
    int LastStackHour = -1;

    // One saving run (TMainForm.AdatMentes).
    void AdatMentes();
    // The hourly stack run (TMainForm.SaveStack).
    void SaveStack();
    // Writes the rows held during a compaction; true when none is left.
    bool FlushHeld();
    size_t HeldRows() const { return held_.size(); }

    // Whether a saving code is due in a periodic run at minute M, hour H.
    static bool Due(int saveFlag, int minute, int hour, bool newHour);
    // "INSERT INTO Saved<ID> (Idopont, AValue[, LinkValuek...]) VALUES (?, ...)"
    static QString InsertSql(int varId, unsigned linkMask);
    static QString StackKeySql(int stackId);
    static QString StackInsertSql(int stackId);

private:
    struct Row {
        unsigned linkMask = 0;
        QVariantList values;     // time, value, links in use
        bool step = false;
    };
    struct Plan {
        TVar *v = nullptr;
        std::vector<Row> rows;
        TDateTime time = 0;
        bool periodic = false;
    };
    // SaveVarValue: the rows a change of v needs; false when unchanged.
    bool PlanVar(TVar &v, TDateTime saveTime, bool periodic, std::vector<Plan> &plans);
    // Numbers bound as they are; a text that is no number is reported once.
    bool BindValue(TVar &owner, const TVarValue &value, QVariant &out);
    void LinkValues(TVar &v, bool current, Row &row);
    // The bound form of a row time; a pass binds one time for most rows.
    const QVariant &TimeValue(TDateTime t);
    TDateTime timeValueOf_ = -1;
    bool timeValueSqlServer_ = false;
    QVariant timeValue_;
    void Commit(std::vector<Plan> &plans, bool dense);
    // The state of a variable whose rows are written (or held).
    void Saved(Plan &p);
    struct HeldRow {
        int varId = 0;
        Row row;
    };
    std::vector<HeldRow> held_;
    // The insert's text per table and link set; the connection keeps the
    // statement prepared (TConnection::Kept).
    const QString &InsertText(int varId, unsigned linkMask);
    QHash<quint64, QString> insertTexts_;
    // Binds and runs one row; a failure is reported and its statement dropped.
    bool WriteRow(int varId, const Row &r);
    void Report(const QString &text);
    bool CanWrite() const;

    QSet<int> nonNumberReported_;
};

} // namespace tv
