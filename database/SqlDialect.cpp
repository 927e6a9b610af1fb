/*
 * Produces the SQL fragments and bound values that differ between SQLite and SQL Server, chosen by
 * the kind given at construction. Date-times pass through one text form: the formatter writes it,
 * the literals quote it, and the parser reads it back. The remaining methods build row limits,
 * table checks, quoted names and minute arithmetic, and recognise the error for a missing table.
 */
#include "database/SqlDialect.h"

namespace tv {

const SqlDialect &SqlDialect::sqlite()
{
    static const SqlDialect d(Kind::SQLite);
    return d;
}

const SqlDialect &SqlDialect::sqlServer()
{
    static const SqlDialect d(Kind::SqlServer);
    return d;
}

QString SqlDialect::storedDateTime(TDateTime dt, bool withMs)
{
    return FormatDateTime(withMs ? QStringLiteral("YYYY-MM-DD HH:NN:SS.ZZZ") : QStringLiteral("YYYY-MM-DD HH:NN:SS"),
                          dt, DotFormatSettings());
}

// On failure `out` is left untouched. A date alone is accepted, but a time needs at least hours
// and minutes, so '2024-03-05 14' is refused.
bool SqlDialect::parseStoredDateTime(const QString &text, TDateTime &out)
{
    // 'YYYY-MM-DD[( |T)HH:NN[:SS[.fraction]]]', parsed by hand: no time zone
    // is involved (a local clock-change hour is a valid stored time) and it
    // runs once per stored value.
    const QString t = text.trimmed();
    // Reads exactly `len` ASCII digits at `from`. It checks the length itself, so callers may ask
    // beyond the end of the text.
    auto num = [&](int from, int len, int &v) {
        if (from + len > t.size())
            return false;
        v = 0;
        for (int i = from; i < from + len; ++i) {
            const QChar c = t[i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    // The order of the tests matters: the length is known to be at least 10 before t[4] and t[7]
    // are read.
    if (!num(0, 4, y) || t.size() < 10 || t[4] != '-' || !num(5, 2, mo) || t[7] != '-' || !num(8, 2, d))
        return false;
    if (t.size() > 10) {
        if ((t[10] != ' ' && t[10] != 'T') || !num(11, 2, h) || t.size() < 16 || t[13] != ':' || !num(14, 2, mi))
            return false;
        int pos = 16;
        if (t.size() > pos) {
            if (t[pos] != ':' || !num(pos + 1, 2, sec))
                return false;
            pos += 3;
            if (t.size() > pos) {
                if (t[pos] != '.')
                    return false;
                // The first digit counts hundreds of milliseconds, the next tens, and so on: '.5'
                // gives 500 and '.1239' gives 123.9, rounded to 124. The cap at 999 keeps '.9996'
                // from becoming 1000, which is no valid millisecond.
                double scale = 100, frac = 0;
                for (int i = pos + 1; i < t.size(); ++i) {
                    if (t[i] < '0' || t[i] > '9')
                        return false;
                    frac += (t[i].unicode() - '0') * scale;
                    scale /= 10;
                }
                ms = qMin(999, int(frac + 0.5));
            }
        }
    }
    TDateTime date, time;
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, sec, ms, time))
        return false;
    // In a TDateTime before day zero (1899-12-30) the fraction still counts forward from midnight,
    // so the time is subtracted: 06:00 on the day before is -1 - 0.25 = -1.25.
    out = date >= 0 ? date + time : date - time;
    return true;
}

QString SqlDialect::dateTimeLiteral(TDateTime dt) const
{
    QString t = storedDateTime(dt, false);
    // Position 10 is the blank between date and time: '2024-03-05 14:07:09' becomes
    // '2024-03-05T14:07:09'.
    if (isSqlServer() && t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    return '\'' + t + '\'';
}

QString SqlDialect::dateTimeMsLiteral(TDateTime dt) const
{
    QString t = storedDateTime(dt, true);
    if (isSqlServer() && t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    return '\'' + t + '\'';
}

QVariant SqlDialect::dateTimeValue(TDateTime dt, bool withMs) const
{
    if (isSqlServer())
        return QVariant(DateTimeToQ(dt));
    return QVariant(storedDateTime(dt, withMs));
}

// Both arguments are pasted in as SQL text, so `minutes` may be a column or an expression. For
// SQLite it is put in parentheses and joined to a unit: 5 becomes (5) || ' minutes', the modifier
// '5 minutes'.
QString SqlDialect::addMinutes(const QString &expr, const QString &minutes, bool keepMs) const
{
    if (isSqlServer())
        return QStringLiteral(" DateAdd( minute, ") + minutes + QStringLiteral(", ") + expr + QStringLiteral(") ");
    // Keeps the stored text form so the result compares with stored values.
    return (keepMs ? QStringLiteral(" strftime('%Y-%m-%d %H:%M:%f', ") : QStringLiteral(" strftime('%Y-%m-%d %H:%M:%S', ")) + expr + QStringLiteral(", (") + minutes
           + QStringLiteral(") || ' minutes') ");
}

// The text starts after the word SELECT. As SQLite's LIMIT comes last, any ORDER BY must already
// be in that text.
QString SqlDialect::selectFirst(int n, const QString &columnsAndFrom) const
{
    if (isSqlServer())
        return QStringLiteral("SELECT TOP ") + QString::number(n) + ' ' + columnsAndFrom;
    return QStringLiteral("SELECT ") + columnsAndFrom + QStringLiteral(" LIMIT ") + QString::number(n);
}

QString SqlDialect::tableExistsQuery() const
{
    if (isSqlServer())
        return QStringLiteral("SELECT name FROM sys.tables WHERE name = :name");
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :name COLLATE NOCASE");
}

QString SqlDialect::quoteIdentifier(const QString &name) const
{
    if (isSqlServer()) {
        QString n = name;
        // A closing bracket inside the name is doubled so it does not end the identifier: a]b
        // becomes [a]]b].
        n.replace(']', "]]");
        return '[' + n + ']';
    }
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

bool SqlDialect::isTableMissingText(const QString &text)
{
    return text.contains(QStringLiteral("no such table"), Qt::CaseInsensitive)
           || text.contains(QStringLiteral("Invalid object name"), Qt::CaseInsensitive)
           || text.contains(QStringLiteral("cannot find the input table"), Qt::CaseInsensitive);
}

bool SqlDialect::isTableMissing(const QSqlError &e) const
{
    // 208 is SQL Server's number for an invalid object name; it works whatever language the
    // message is in.
    if (isSqlServer() && e.nativeErrorCode() == QStringLiteral("208"))
        return true;
    return isTableMissingText(e.text());
}

} // namespace tv
