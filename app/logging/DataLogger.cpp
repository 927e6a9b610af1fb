/*
 * Logs variable values into one table per variable, and stack records once an hour. AdatMentes
 * compares each due variable with its last saved value, PlanVar turns a change into a plan with
 * its rows, and Commit writes the plans in one transaction. Only then does Saved move the
 * variable's remembered value and times on, so a variable whose write failed still counts as
 * changed. While a compaction runs, finished rows wait in held_ and go out before newer ones.
 * SaveStack works apart from this, inserting directly without plans.
 */
#include "app/logging/DataLogger.h"

#include "common/Clock.h"
#include "common/Log.h"
#include "database/Connection.h"
#include "database/Maintenance.h"
#include "database/SqlDialect.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace tv {

namespace {

// A null that still carries the type double, so the database driver knows what kind of parameter
// it binds.
QVariant NullDouble() { return QVariant(QMetaType::fromType<double>()); }

// The link mask fills the low three bits and the ID sits above them, so no two pairs share a key:
// ID 5 with mask 3 gives 5 * 8 + 3 = 43.
quint64 QueryKey(int varId, unsigned linkMask) { return (quint64(quint32(varId)) << 3) | linkMask; }

int MinuteOf(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return m;
}
int HourOf(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return h;
}
// Both "no value" states compare equal: empty (never set) and null.
bool SameValue(const TVarValue &a, const TVarValue &b)
{
    // When just one side has a value the two differ, so losing or regaining a value is logged as a
    // change.
    if (!a.HasValue() || !b.HasValue())
        return !a.HasValue() && !b.HasValue();
    return a == b;
}

} // namespace

TDataLogger::TDataLogger() = default;

TDataLogger::~TDataLogger() = default;

void TDataLogger::Report(const QString &text)
{
    if (Hooks.Error)
        Hooks.Error(text);
    else
        WriteLog(text);
}

// During a compaction the rows are built and held.
bool TDataLogger::CanWrite() const { return SavingPC && Data && (Data->Connected() || CompactBusy); }

// Flags 8 to 15 need newHour because their hour test alone would hold in every minute of that
// hour. Flag 9 at 06:00 passes on the first periodic pass of the hour (6 % 3 == 0) and not at
// 06:01. Flags 2 to 7 look at the minute only.
bool TDataLogger::Due(int saveFlag, int m, int h, bool newHour)
{
    switch (saveFlag) {
    case 1: return true;
    case 2: return m % 2 == 0;
    case 3: return m % 5 == 0;
    case 4: return m % 10 == 0;
    case 5: return m % 15 == 0;
    case 6: return m % 30 == 0;
    case 7: return m == 0;
    case 8: return newHour && h % 2 == 0;
    case 9: return newHour && h % 3 == 0;
    case 10: return newHour && h % 6 == 0;
    case 11: return newHour && h % 12 == 0;
    case 12: return newHour && h == 6;
    case 13: return newHour && h == 8;
    case 14: return newHour && h == 12;
    case 15: return newHour && h == 0;
    default: return false;   // 0 is the dense saving; -1 and others never
    }
}

QString TDataLogger::InsertSql(int varId, unsigned linkMask)
{
    QString cols = QStringLiteral("Idopont, AValue");
    QString vals = QStringLiteral("?, ?");
    // The marks follow the order in which LinkValues appends its values. Mask 5 (bits 0 and 2)
    // gives Idopont, AValue, LinkValue1, LinkValue3 and four marks.
    for (int k = 0; k < 3; ++k)
        if (linkMask & (1u << k)) {
            cols += QStringLiteral(", LinkValue") + QString::number(k + 1);
            vals += QStringLiteral(", ?");
        }
    return QStringLiteral("INSERT INTO ") + SavedTableName(varId) + QStringLiteral(" (") + cols
           + QStringLiteral(") VALUES (") + vals + QLatin1Char(')');
}

const QString &TDataLogger::InsertText(int varId, unsigned linkMask)
{
    const quint64 key = QueryKey(varId, linkMask);
    auto it = insertTexts_.constFind(key);
    if (it == insertTexts_.constEnd())
        it = insertTexts_.insert(key, InsertSql(varId, linkMask));
    return *it;
}

// Turns a value into a bindable number. No value becomes a null and counts as success; false is
// returned only for a text that is not a number, and out is then left as it was.
bool TDataLogger::BindValue(TVar &owner, const TVarValue &value, QVariant &out)
{
    if (!value.HasValue()) {
        out = NullDouble();
        return true;
    }
    if (value.IsNumber()) {
        out = value.Number();
        return true;
    }
    double d = 0;
    if (TryStrToFloat(value.Text().trimmed(), d, DotFormatSettings())) {
        out = d;
        return true;
    }
    // Reported for the first such text of a variable only, otherwise the message would return each
    // time the variable is handled.
    if (!nonNumberReported_.contains(owner.ID)) {
        nonNumberReported_.insert(owner.ID);
        Report(QStringLiteral("Az aktuális adatmentés nem sikerült.\r\r") + QStringLiteral("Nem szám érték: ")
               + value.Text() + QStringLiteral("\r\r") + SavedTableName(owner.ID));
    }
    return false;
}

const QVariant &TDataLogger::TimeValue(TDateTime t)
{
    // Keeps the last converted time, as the rows of one pass mostly share it. The server kind is
    // part of the test because the converted form depends on the dialect. The reference holds only
    // until the next call with another time.
    const bool ms = Data->Dialect().isSqlServer();
    if (t != timeValueOf_ || ms != timeValueSqlServer_ || !timeValue_.isValid()) {
        timeValue_ = Data->Dialect().dateTimeValue(t);
        timeValueOf_ = t;
        timeValueSqlServer_ = ms;
    }
    return timeValue_;
}

void TDataLogger::LinkValues(TVar &v, bool current, Row &row)
{
    // Called after the time and value are in the row, so the link values land behind them. IDs 7,
    // 0 and 9, both variables present, set bits 0 and 2 and append two values.
    const int ids[3] = {v.SaveLinkId1, v.SaveLinkId2, v.SaveLinkId3};
    for (int k = 0; k < 3; ++k) {
        if (ids[k] <= 0)
            continue;
        TVar *l = Vars->GetVarByID(ids[k]);
        if (!l)
            continue;
        row.linkMask |= 1u << k;
        // The step row takes the links' last saved values, the change row their present ones.
        // Saved runs only after all planning, so the order of the variables does not matter here.
        const TVarValue &val = current ? l->Value : l->LastSavedValue;
        QVariant b;
        // The mask bit is already set, so a null has to fill the place; skipping it would leave
        // fewer values than marks.
        if (!BindValue(*l, val, b))
            b = NullDouble();
        row.values << b;
    }
}

// Returns true when a plan was added, even one without rows. Such a plan arises when this program
// may not write or the value is not a number; Commit still passes it to Saved, so the remembered
// value and the chart move on.
bool TDataLogger::PlanVar(TVar &v, TDateTime saveTime, bool periodic, std::vector<Plan> &plans)
{
    if (SameValue(v.Value, v.LastSavedValue)) {
        // No row is written for an unchanged value; the time noted here becomes the time of the
        // step row once the value changes.
        v.LastSameValueTime = saveTime;
        return false;
    }
    Plan plan;
    plan.v = &v;
    plan.time = saveTime;
    plan.periodic = periodic;
    if (CanWrite()) {
        QVariant now, prev;
        if (!BindValue(v, v.Value, now)) {
            // Not written; the state follows so the text is not tried every pass.
            plans.push_back(std::move(plan));
            return true;
        }
        // The step row keeps the curve a step at the moment of change.
        if (v.LastSavedTime != v.LastSameValueTime && BindValue(v, v.LastSavedValue, prev)) {
            // Example: 5 saved at 10:00, seen unchanged until 10:09, then 8 at 10:10 gives a step
            // row 10:09 with 5 and a change row 10:10 with 8. When the value changes on the very
            // next look, both times are still equal and no step row is made.
            Row step;
            step.step = true;
            step.values << TimeValue(v.LastSameValueTime) << prev;
            LinkValues(v, false, step);
            plan.rows.push_back(std::move(step));
        }
        Row change;
        change.values << TimeValue(saveTime) << now;
        LinkValues(v, true, change);
        plan.rows.push_back(std::move(change));
    }
    plans.push_back(std::move(plan));
    return true;
}

void TDataLogger::Saved(Plan &p)
{
    TVar &v = *p.v;
    // Reads the value again instead of taking it from the row, so v.Value must not change between
    // PlanVar and this call.
    v.LastSavedValue = v.Value;
    v.LastSavedTime = p.time;
    v.LastSameValueTime = p.time;
    if (Hooks.AddGrafikonPoint)
        Hooks.AddGrafikonPoint(v, false);
}

// Inserts one row inside the caller's transaction. Errors from the statement and standard
// exceptions are reported here and come back as false, leaving the rollback to the caller.
bool TDataLogger::WriteRow(int varId, const Row &r)
{
    QString error;
    try {
        // A failing statement (its table dropped) leaves the connection's cache.
        TKeptQuery q = Data->Kept(InsertText(varId, r.linkMask));
        for (int k = 0; k < r.values.size(); ++k)
            q->bindValue(k, r.values[k]);
        if (q->exec())
            return true;
        NoteSqlError(*q);
        error = q->lastError().text();
    } catch (const std::exception &e) {
        error = ExceptionText(e);
    }
    Report((r.step ? QStringLiteral("A korábbi adatmentés nem sikerült.\r\r")
                   : QStringLiteral("Az aktuális adatmentés nem sikerült.\r\r"))
           + error + QStringLiteral("\r\rLekérdezés: ") + InsertText(varId, r.linkMask));
    return false;
}

// Writes the held rows in one transaction, oldest first. True means nothing is left waiting, which
// is also the answer for an empty list; false tells Commit to queue its new rows behind the old
// ones.
bool TDataLogger::FlushHeld()
{
    // Bounded: each round writes everything or drops the failing row.
    for (size_t round = 0; !held_.empty() && round <= held_.size(); ++round) {
        if (CompactBusy || !Data || !Data->Connected())
            return false;
        try {
            Data->BeginTrans();
        } catch (const std::exception &e) {
            Report(QStringLiteral("Hiba az adatok mentésekor! ") + ExceptionText(e));
            return false;
        }
        size_t failed = 0;
        while (failed < held_.size() && WriteRow(held_[failed].varId, held_[failed].row))
            ++failed;
        // The rollback also undoes the rows written before the failing one. They are still in
        // held_, so only the failing row is removed and the next round writes the rest from the
        // start.
        if (failed < held_.size()) {
            try {
                Data->RollbackTrans();
            } catch (const std::exception &) {
            }
            held_.erase(held_.begin() + qsizetype(failed));
            continue;
        }
        try {
            Data->CommitTrans();
        } catch (const std::exception &e) {
            Report(QStringLiteral("Hiba az adat commit-kor! ") + ExceptionText(e));
            try {
                Data->RollbackTrans();
            } catch (const std::exception &) {
            }
            return false;   // all kept for the next pass
        }
        held_.clear();
    }
    return held_.empty();
}

void TDataLogger::Commit(std::vector<Plan> &plans, bool dense)
{
    // Marks the plans that must not reach Saved. Their variables keep the old saved value and so
    // are planned again when next due.
    std::vector<char> excluded(plans.size(), 0);
    bool any = false;
    for (const Plan &p : plans)
        any = any || !p.rows.empty();
    // Rows held from a compaction go first; while they wait, so do these.
    if (CompactBusy || !FlushHeld()) {
        for (Plan &p : plans) {
            for (Row &r : p.rows)
                held_.push_back({p.v->ID, std::move(r)});
            // The state moves on although the row is only queued; otherwise the next pass would
            // plan the same change again and hold it twice.
            Saved(p);
        }
        return;
    }
    // Plans without rows need no transaction and go straight to Saved at the end.
    if (any) {
        // Each repeat leaves out one more variable, so the loop ends. With plans A, B and C where
        // B fails, the rollback undoes A too, and the second round writes A and C.
        while (true) {
            // Reset for each attempt, so the count covers only the statements of the last one.
            PendingSaveStatements = 0;
            try {
                Data->BeginTrans();
            } catch (const std::exception &e) {
                Report(QStringLiteral("Hiba az adatok mentésekor! ") + ExceptionText(e));
                // Nothing written: only the plans without rows move on.
                for (size_t i = 0; i < plans.size(); ++i)
                    if (!plans[i].rows.empty())
                        excluded[i] = 1;
                break;
            }
            bool failed = false;
            for (size_t i = 0; i < plans.size() && !failed; ++i) {
                if (excluded[i])
                    continue;
                for (const Row &r : plans[i].rows) {
                    if (WriteRow(plans[i].v->ID, r)) {
                        ++PendingSaveStatements;
                        continue;
                    }
                    excluded[i] = 1;
                    failed = true;
                    break;
                }
            }
            if (failed) {
                try {
                    Data->RollbackTrans();
                } catch (const std::exception &) {
                }
                continue;   // again without the failing variable
            }
            try {
                Data->CommitTrans();
            } catch (const std::exception &e) {
                Report((dense ? QStringLiteral("Hiba az adatok sűrű mentése commitkor! ")
                              : QStringLiteral("Hiba az adat commit-kor! "))
                       + ExceptionText(e));
                try {
                    Data->RollbackTrans();
                } catch (const std::exception &) {
                }
                // A failed commit leaves none of the rows certain, so every plan that had rows is
                // kept back and tried again.
                for (size_t i = 0; i < plans.size(); ++i)
                    if (!plans[i].rows.empty())
                        excluded[i] = 1;
            }
            break;
        }
    }
    for (size_t i = 0; i < plans.size(); ++i)
        if (!excluded[i])
            Saved(plans[i]);
}

// One logging pass: variables with SaveFlag 0 are checked on every call, the others only when the
// minute has changed. Both kinds go into the same plan list and thus one transaction.
void TDataLogger::AdatMentes()
{
    if (!Vars)
        return;
    SaveTime = TClock::Now();
    const int H = HourOf(SaveTime);
    PendingSaveStatements = 0;
    std::vector<Plan> plans;
    bool dense = false;
    const int n = Vars->Count();
    for (int i = 0; i < n; ++i) {
        TVar *v = Vars->Items(i);
        // PlanVar stands before the || on purpose: the other way round, the first change found
        // would stop the planning of all later variables.
        if (v->SaveFlag == 0)
            dense = PlanVar(*v, SaveTime, false, plans) || dense;
    }
    const bool closing = Hooks.Closing && Hooks.Closing();
    bool periodicRan = false;
    // OldTime < SaveTime holds the periodic part back after the clock is set back, until it passes
    // the last periodic run again.
    if (!closing && MinuteOf(SaveTime) != OldMin && OldTime < SaveTime) {
        periodicRan = true;
        // The clock is read anew and SaveTime is cut from this reading to whole seconds:
        // 12:30:05.700 is 45005700 ms into the day, giving 45005 s.
        const TDateTime now = TClock::Now();
        OldMin = MinuteOf(now);
        OldTime = now;
        // Whole seconds.
        SaveTime = std::floor(now) + double(qint64(std::round((now - std::floor(now)) * 86400000.0)) / 1000)
                                         / 86400.0;
        // OldHour still holds the hour of the previous periodic pass; it is updated only after
        // Commit.
        const bool newHour = OldHour != H;
        for (int i = 0; i < n; ++i) {
            TVar *v = Vars->Items(i);
            if (v->SaveFlag > 0 && Due(v->SaveFlag, OldMin, H, newHour))
                PlanVar(*v, SaveTime, true, plans);
            // These chart points come every five minutes whether or not the value changed or is
            // saved at all.
            if (OldMin % 5 == 0 && !v->GrafikonID.isEmpty() && v->Value.HasValue() && Hooks.AddGrafikonPoint)
                Hooks.AddGrafikonPoint(*v, true);
        }
    }
    // Called even with no plans, so that rows held from a compaction are still flushed.
    Commit(plans, dense);
    if (periodicRan) {
        OldHour = HourOf(SaveTime);
        // The charts are refreshed after Commit, when Saved has already added the new points.
        if (Hooks.RefreshChartPage)
            Hooks.RefreshChartPage();
        if (Hooks.SlideTrendWindows)
            Hooks.SlideTrendWindows();
    }
}

// --- stacks -----------------------------------------------------------------------

QString TDataLogger::StackKeySql(int stackId)
{
    return QStringLiteral("select id from ") + StackTableName(stackId) + QStringLiteral(" where KeyValue=?");
}

QString TDataLogger::StackInsertSql(int stackId)
{
    return QStringLiteral("insert into ") + StackTableName(stackId)
           + QStringLiteral(" ( idopont, keyvalue, value0, value1, value2, value3, value4, value5, value6, value7, "
                            "value8, value9) Values ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");
}

void TDataLogger::SaveStack()
{
    const TDateTime now = TClock::Now();
    const int h = HourOf(now);
    if (h == LastStackHour)
        return;
    // Noted before the connections are checked, so there is one attempt per hour whatever its
    // outcome.
    LastStackHour = h;
    if (!Design || !Design->Connected() || !Data || !Data->Connected() || !Vars)
        return;
    // The column order matters below: 0 is the stack, 1 the key field and 2 to 11 the ten value
    // fields.
    QSqlQuery defs = Design->Prepare(QStringLiteral(
        "SELECT f.StackID, f.KeyField, f.ValueField0, f.ValueField1, f.ValueField2, f.ValueField3, f.ValueField4, "
        "f.ValueField5, f.ValueField6, f.ValueField7, f.ValueField8, f.ValueField9 "
        "FROM StackT s JOIN StackFieldsT f ON f.StackID = s.ID ORDER BY s.ID, f.ID"));
    if (!defs.exec()) {
        Report(QStringLiteral("Hiba a verem kulcs érték lekérdezésekor. ") + defs.lastError().text());
        return;
    }
    // Value of one definition field: null for none, a missing variable or no value.
    auto value = [&](const QVariant &field) -> QVariant {
        if (field.isNull() || field.toInt() <= 0)
            return NullDouble();
        TVar *v = Vars->GetVarByID(field.toInt());
        if (!v)
            return NullDouble();
        QVariant b;
        // A text that is not a number gives null as well; as the key it skips the whole
        // definition, as a value it leaves only that column null.
        return BindValue(*v, v->Value, b) ? b : NullDouble();
    };
    while (defs.next()) {
        const int stackId = defs.value(0).toInt();
        const QVariant key = value(defs.value(1));
        if (key.isNull())
            continue;   // a null key is never new
        try {
            QSqlQuery q = Data->Prepare(StackKeySql(stackId));
            q.addBindValue(key);
            if (!q.exec())
                throw EDatabaseError(q.lastError().text());
            // A key already in the stack table adds nothing, so a record is stored only the first
            // time its key value appears.
            if (q.next())
                continue;
        } catch (const std::exception &e) {
            Report(QStringLiteral("Hiba a verem kulcs érték lekérdezésekor. ") + ExceptionText(e)
                   + StackKeySql(stackId));
            continue;
        }
        try {
            QSqlQuery ins = Data->Prepare(StackInsertSql(stackId));
            // Bound by position: time, key, then ten values, matching the twelve marks of
            // StackInsertSql. All records of this call carry the same time.
            ins.addBindValue(Data->Dialect().dateTimeValue(now, false));
            ins.addBindValue(key);
            for (int k = 0; k < 10; ++k)
                ins.addBindValue(value(defs.value(2 + k)));
            if (!ins.exec())
                throw EDatabaseError(ins.lastError().text());
        } catch (const std::exception &e) {
            // A failed insert is reported and the loop goes on, so one bad stack does not stop the
            // others.
            Report(QStringLiteral("Hiba a verem érték mentésekor. ") + ExceptionText(e) + QStringLiteral("  ")
                   + StackInsertSql(stackId));
        }
    }
}

} // namespace tv
