/*
 * Answers whether the jobs tied to the clock may run and writes one form record from live variable
 * values. The gates in TCycleState keep their state between calls: TakeSecond and AlarmPassDue
 * change it, while MinuteDue only reads it and leaves LastMinuteTime to be moved elsewhere. The
 * schedule tests look at the dataset's current row without moving it, so the caller walks the
 * rows. WriteFormRecord reads the field list through one connection and inserts through the other.
 */
#include "app/cycle/TimedJobs.h"

#include "database/Connection.h"
#include "database/SqlDialect.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace tv {

namespace {

QDateTime ToQ(TDateTime t) { return DateTimeToQ(t); }
} // namespace

bool TCycleState::TakeSecond(const QDateTime &now)
{
    // Only the second within the minute is compared. LastSecond starts at -1, which no valid time
    // has, so the first call with a valid time passes.
    const int s = now.time().second();
    if (s == LastSecond)
        return false;
    LastSecond = s;
    return true;
}

bool TCycleState::MinuteDue(TDateTime now, int skipSave, TDateTime tervezoModLastTime) const
{
    const QDateTime n = ToQ(now);
    const QDateTime last = ToQ(LastMinuteTime);
    // TDateTime counts days, so 900.0 / 86400.0 is 15 minutes. LastMinuteTime < now holds the jobs
    // back while the clock stands before the last pass.
    return n.time().minute() != last.time().minute() && skipSave == 0 && LastMinuteTime < now &&
           tervezoModLastTime + 900.0 / 86400.0 < now;
}

bool TCycleState::AlarmPassDue()
{
    // With the starting value of 5, the first four calls return false and the fifth counts down to
    // 0 and returns true; from then on the counter stays at 0.
    if (AlarmStartDelay > 0)
        --AlarmStartDelay;
    return AlarmStartDelay == 0;
}

int HoursFromPlannedRestart(TDateTime startUpTime, int restartHours, TDateTime now)
{
    const double planned = startUpTime + restartHours / 24.0;
    // trunc drops the part hour on either side: 1.5 hours before the planned moment gives 1. The
    // 1e-9 pushes away from zero, so a whole hour that rounding left slightly short is not counted
    // as one less.
    return int(std::fabs(std::trunc((now - planned) * 24.0 + (now >= planned ? 1e-9 : -1e-9))));
}

bool RestartCheckDue(TDateTime startUpTime, int restartHours, TDateTime now)
{
    return restartHours > 0 && (now - startUpTime) * 24.0 + 1e-9 >= restartHours;
}

int WatchdogInterval(int scanTime)
{
    // In milliseconds: a scan time of 1000 gives 10000, one of 5000 gives 15000.
    return std::max(10000, 3 * scanTime);
}

bool StatisticsAverage(const QList<double> &percents, double &average)
{
    // Guards the division; average keeps the caller's value in this case.
    if (percents.isEmpty())
        return false;
    double sum = 0;
    for (double p : percents)
        sum += p;
    average = sum / percents.size();
    return true;
}

bool UrlapTimeMatches(const TDataSet &t, int index, bool minuteOnly, const QDateTime &now)
{
    const QString col = index >= 2 && index <= 6 ? QStringLiteral("Idopont") + QString::number(index)
                                                 : QStringLiteral("Idopont");
    const TField *f = t.FindField(col);
    if (!f || f->IsNull())
        return false;
    // Only the time of day counts, the date stored in the column is ignored.
    const QTime at = ToQ(f->AsDateTime()).time();
    if (at.minute() != now.time().minute())
        return false;
    return minuteOnly || at.hour() == now.time().hour();
}

bool UrlapDue(const TDataSet &t, const QDateTime &now)
{
    const TField *freq = t.FindField(QStringLiteral("FrequencyOf"));
    if (!freq || freq->IsNull())
        return false;
    auto anyTime = [&](bool minuteOnly) {
        // One matching column is enough, and empty ones are passed over by UrlapTimeMatches.
        for (int i = 1; i <= 6; ++i)
            if (UrlapTimeMatches(t, i, minuteOnly, now))
                return true;
        return false;
    };
    switch (freq->AsInteger()) {
    case 0:
        return anyTime(true);
    case 1:
        return anyTime(false);
    case 2: {
        static const char *days[] = {"Monday", "TuesDay", "WednesDay", "ThursDay", "FriDay", "SaturDay", "SunDay"};
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one, and now must
        // hold a valid date. The texts are column names of the table.
        const TField *day = t.FindField(QString::fromLatin1(days[now.date().dayOfWeek() - 1]));
        return day && day->AsBoolean() && anyTime(false);
    }
    default:
        return false;
    }
}

bool EmailDue(const TDataSet &t, const QDateTime &lastMinuteTime)
{
    const TField *alarms = t.FindField(QStringLiteral("SendAlarms"));
    const TField *time = t.FindField(QStringLiteral("SendTime"));
    // A row without a time or with SendAlarms null or 2 is never due.
    if (!alarms || !time || alarms->IsNull() || time->IsNull() || alarms->AsInteger() == 2)
        return false;
    const QTime at = ToQ(time->AsDateTime()).time();
    if (at.minute() != lastMinuteTime.time().minute())
        return false;
    const TField *every = t.FindField(QStringLiteral("EveryHour"));
    return (every && every->AsBoolean()) || at.hour() == lastMinuteTime.time().hour();
}

void WriteFormRecord(TConnection &design, TConnection &data, int formId, const Variant &userId, const TVars &vars,
                     TDateTime now, QString &sql)
{
    QStringList cols{QStringLiteral("Idopont"), QStringLiteral("UserID")};
    QVariantList params;
    const QVariant nowQ = data.Dialect().dateTimeValue(now, false);
    // cols and params grow side by side: every column added needs its value at the same position,
    // since the marks are bound in order.
    params << nowQ << (userId.isNull() ? QVariant() : QVariant(userId.toInt()));

    QSqlQuery list = design.Prepare(
        QStringLiteral("SELECT ID, VarID, FieldType FROM UrlapList WHERE UrlapID = ? ORDER BY UrlapID, ID"));
    list.addBindValue(formId);
    if (!list.exec())
        throw EDatabaseError(list.lastError().text());
    while (list.next()) {
        const int listId = list.value(0).toInt();
        const QVariant varId = list.value(1);
        const int type = list.value(2).toInt();
        const QString col = QStringLiteral("UrlapList") + QString::number(listId);
        if (varId.isNull() || varId.toString().trimmed().isEmpty()) {
            // A field without a variable gets the record's time when its type is 4; other types
            // are left out of the statement.
            if (type == 4) {
                cols << col;
                params << nowQ;
            }
            continue;
        }
        // Stays an invalid QVariant, bound as null, when the variable is missing, has no value or
        // gives an empty text; the column is still listed.
        QVariant value;
        const TVar *v = vars.GetVarByID(varId.toInt());
        if (v && v->Value.HasValue()) {
            const TVarValue &x = v->Value;
            switch (type) {
            case 1: value = x.ToDouble() != 0; break;
            // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2
            // and 3.5 gives 4.
            case 2: value = qlonglong(std::nearbyint(x.ToDouble())); break;
            case 3: value = x.ToDouble(); break;
            case 4: value = data.Dialect().dateTimeValue(x.ToDouble(), false); break;
            default: {
                const QString s = x.ToString();
                if (!s.isEmpty())
                    value = s;
            }
            }
        }
        cols << col;
        params << value;
    }
    cols << QStringLiteral("Created");
    params << nowQ;
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    // Set before the insert runs, so the caller has the statement text when Execute throws.
    sql = QStringLiteral("INSERT INTO ") + UrlapTableName(formId) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
          QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!data.Connected())
        return;
    data.Execute(sql, params);
}

} // namespace tv
