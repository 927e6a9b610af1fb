#pragma once
// The two SQL dialects of the saved-data database: SQLite (the file
// databases) and SQL Server. Every statement built as text goes through here.

#include "common/DelphiFmt.h"
#include <QSqlError>
#include <QString>
#include <QVariant>

namespace tv {

class SqlDialect {
public:
    enum class Kind { SQLite, SqlServer };
    explicit SqlDialect(Kind k = Kind::SQLite) : kind_(k) {}
    static const SqlDialect &sqlite();
    static const SqlDialect &sqlServer();

    Kind kind() const { return kind_; }
    bool isSqlServer() const { return kind_ == Kind::SqlServer; }

    // 'YYYY-MM-DD HH:NN:SS': SQLite stores date-times in exactly this
    // sortable text form, so literals and stored values compare. SQL Server
    // gets 'YYYY-MM-DDTHH:NN:SS', which no DATEFORMAT or language reads
    // day-first.
    QString dateTimeLiteral(TDateTime dt) const;
    // The same with milliseconds ('.ZZZ' appended).
    QString dateTimeMsLiteral(TDateTime dt) const;
    // A date-time as a statement binds it: SQLite the stored text form
    // (milliseconds when `withMs`), SQL Server a QDateTime.
    QVariant dateTimeValue(TDateTime dt, bool withMs = true) const;
    static QString storedDateTime(TDateTime dt, bool withMs = false);   // unquoted text form
    static bool parseStoredDateTime(const QString &text, TDateTime &out);

    // expr plus `minutes` minutes, as an SQL expression yielding a date-time.
    // keepMs keeps the milliseconds of the stored form (SQLite).
    QString addMinutes(const QString &expr, const QString &minutes, bool keepMs = false) const;
    QString boolLiteral(bool b) const { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    // SELECT of the first n rows: "SELECT TOP n ..." / "SELECT ... LIMIT n".
    QString selectFirst(int n, const QString &columnsAndFrom) const;
    // Query returning one row when table `name` exists (name bound as :name).
    QString tableExistsQuery() const;
    QString quoteIdentifier(const QString &name) const;   // [x] / "x"
    // True when the error says the table does not exist.
    bool isTableMissing(const QSqlError &e) const;
    static bool isTableMissingText(const QString &text);

private:
    Kind kind_;
};

} // namespace tv
