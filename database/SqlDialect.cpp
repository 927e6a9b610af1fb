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

bool SqlDialect::parseStoredDateTime(const QString &text, TDateTime &out)
{
    const QString t = text.trimmed();
    // 'YYYY-MM-DD', 'YYYY-MM-DD HH:NN:SS', optional '.ZZZ', optional 'T'.
    static const QString formats[] = {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                      QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                      QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")};
    for (const QString &f : formats) {
        QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid()) {
            out = EncodeDate(d.date().year(), d.date().month(), d.date().day());
            const QTime tm = d.time();
            const TDateTime frac = EncodeTime(tm.hour(), tm.minute(), tm.second(), tm.msec());
            out = out >= 0 ? out + frac : out - frac;
            return true;
        }
    }
    // Fractions of a second with other lengths ('.5', '.123456').
    const int dot = t.lastIndexOf('.');
    if (dot > 10) {
        TDateTime base;
        if (parseStoredDateTime(t.left(dot), base)) {
            const double frac = (QStringLiteral("0") + t.mid(dot)).toDouble();
            out = base + (base >= 0 ? 1 : -1) * frac / 86400.0;
            return true;
        }
    }
    return false;
}

QString SqlDialect::dateTimeLiteral(TDateTime dt) const
{
    return '\'' + storedDateTime(dt, false) + '\'';
}

QString SqlDialect::dateTimeMsLiteral(TDateTime dt) const
{
    return '\'' + storedDateTime(dt, true) + '\'';
}

QString SqlDialect::addMinutes(const QString &expr, const QString &minutes) const
{
    if (isSqlServer())
        return QStringLiteral(" DateAdd( minute, ") + minutes + QStringLiteral(", ") + expr + QStringLiteral(") ");
    // Keeps the stored text form so the result compares with stored values.
    return QStringLiteral(" strftime('%Y-%m-%d %H:%M:%S', ") + expr + QStringLiteral(", (") + minutes
           + QStringLiteral(") || ' minutes') ");
}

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
    if (isSqlServer() && e.nativeErrorCode() == QStringLiteral("208"))
        return true;
    return isTableMissingText(e.text());
}

} // namespace tv
