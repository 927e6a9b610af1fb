/*
 * Turns a monitor definition into a file: SaveMonitorFile reads the definition from the design
 * connection, collects the rows from the data connection, settles the folder and writes CSV or
 * xlsx. The helpers report either by exception or by a false result with an error text, and
 * SaveMonitorFile folds both into an empty file name plus error.
 */
#include "charts/reports/MonitorExport.h"

#include "app/core/export/XlsxExport.h"
#include "app/notify/NotifyText.h"
#include "charts/runtime/GrafikonExport.h"
#include "charts/runtime/GrafikonQuery.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cmath>

namespace tv {

// A failed query throws, while a missing monitor returns false and leaves out untouched. The lines
// are read in ID order, which later fixes the order of the columns.
bool ReadMonitorDef(TConnection &design, int monitorId, TMonitorDef &out)
{
    QSqlQuery q = design.Prepare(
        QStringLiteral("select MonitorName, Mappa, Intervall, Formatum from Monitor where ID = ?"));
    q.addBindValue(monitorId);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    if (!q.next())
        return false;
    out = TMonitorDef();
    out.ID = monitorId;
    out.MonitorName = q.value(0).toString();
    out.Mappa = q.value(1).toString();
    out.Intervall = q.value(2).toInt();
    out.Formatum = q.value(3).toString();
    QSqlQuery l = design.Prepare(QStringLiteral("select ValueID from MonitorLine where MonitorID = ? order by ID"));
    l.addBindValue(monitorId);
    if (!l.exec())
        throw EDatabaseError(l.lastError().text());
    while (l.next())
        out.ValueIDs << l.value(0).toInt();
    return true;
}

// The whole trimmed text must be an integer: " 1 " gives 1, but "1.5" gives 0.
int MonitorFormat(const QString &formatum)
{
    bool ok = false;
    const int n = formatum.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool MonitorFolder(const QString &mappa, QString &folder, QString &error)
{
    folder = mappa.trimmed().isEmpty() ? ProgramDir() : NormalizeStoredPath(mappa);
    // Trailing slashes go because the file name is joined with its own: "/data/out//" becomes
    // "/data/out". The length test keeps a bare "/" intact.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // The result of mkpath is not needed, as the checks below decide.
    QDir().mkpath(folder);
    // Writable means a file can be made there (permission bits say nothing
    // to the superuser, nor about read-only mounts).
    bool writable = QFileInfo(folder).isDir();
    if (writable) {
        // The probe gets a unique name and is removed again when it leaves this block.
        QTemporaryFile probe(folder + QStringLiteral("/.monitor.XXXXXX"));
        writable = probe.open();
    }
    if (!writable)
        error = QStringLiteral("A monitor mentési mappája nem írható: ") + folder;
    return writable;
}

TTimeRows MonitorRows(TConnection &data, const TMonitorDef &m, const TVars &vars, TDateTime now,
                      QStringList &names)
{
    // A line whose variable is unknown is left out of both lists, so that column c and names[c]
    // keep belonging together. The names are appended, so the caller has to pass an empty list.
    QList<int> ids;
    for (int id : m.ValueIDs)
        if (const TVar *v = vars.GetVarByID(id)) {
            ids << id;
            names << v->VarName();
        }
    TTimeRows rows(int(ids.size()));
    // The whole part of a TDateTime is the day. With now 45000.75 and an interval of 2 the limit
    // is 44998.0, midnight two days before today.
    const QVariant since = data.Dialect().dateTimeValue(std::floor(now) - m.Intervall);
    for (qsizetype c = 0; c < ids.size(); ++c) {
        const QString t = SavedTableName(ids[c]);
        // Reads one variable's rows into column c and tells whether the query returned a row at
        // all.
        auto read = [&](const TSqlText &sql) {
            QSqlQuery q = ExecSqlText(data, sql);
            bool any = false;
            while (q.next()) {
                any = true;
                TDateTime at = 0;
                // A row with an unreadable time is dropped, yet it has already counted as found,
                // so it does not trigger the newest-row query.
                if (!LogRowTime(q.value(0), at))
                    continue;
                bool ok = false;
                const double v = q.value(1).toDouble(&ok);
                // Null or non-numeric values are stored as missing, not as 0, which would look
                // like a measurement.
                rows.Set(at, int(c), ok && !q.value(1).isNull() ? std::optional<double>(v) : std::nullopt);
            }
            return any;
        };
        // The limit is bound as a parameter; the table name has to be joined in, since SQL cannot
        // bind identifiers.
        if (!read({QStringLiteral("select idopont, avalue from ") + t + QStringLiteral(" where idopont >= ?"), {since}}))
            read({QStringLiteral("select idopont, avalue from ") + t + QStringLiteral(" where id = (Select Max(ID) from ")
                      + t + QLatin1Char(')'),
                  {}});
    }
    // Comes after the last column, because the moments logged by one variable also create rows for
    // the others.
    rows.FillForward();
    return rows;
}

namespace {

// QSaveFile replaces the target only on commit, so a failed or short write leaves an existing file
// as it was.
bool WriteCsv(const QString &file, const QByteArray &bytes, QString &error)
{
    QSaveFile f(file);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    error = QStringLiteral("A fájl nem hozható létre: ") + file + QStringLiteral(" (") + f.errorString()
            + QLatin1Char(')');
    return false;
}

// Every row is the time followed by one cell per variable, matching the header row; a missing
// value becomes an empty cell.
bool WriteXlsx(const QString &file, const QStringList &names, const TTimeRows &rows, QString &error)
{
    QList<QVariantList> cells;
    cells.reserve(qsizetype(rows.Rows().size()));
    for (const auto &[t, row] : rows.Rows()) {
        QVariantList r;
        r.reserve(qsizetype(row.size()) + 1);
        r << QVariant(DateTimeToQ(t));
        for (const std::optional<double> &v : row)
            r << (v ? QVariant(*v) : QVariant());
        cells << r;
    }
    return ExportXlsx(file, QStringList{QStringLiteral("Idopont")} + names, cells, &error);
}

} // namespace

QString SaveMonitorFile(TConnection &design, TConnection &data, const TVars &vars, int monitorId, TDateTime now,
                        QString &error)
{
    // Cleared first, so an old message does not survive a successful run.
    error.clear();
    try {
        TMonitorDef m;
        if (!ReadMonitorDef(design, monitorId, m)) {
            error = QStringLiteral("A monitor nem található: ") + QString::number(monitorId);
            return {};
        }
        QStringList names;
        // The data is read before the folder is touched, so a failing query creates no directory.
        const TTimeRows rows = MonitorRows(data, m, vars, now, names);
        QString folder;
        if (!MonitorFolder(m.Mappa, folder, error))
            return {};
        const int format = MonitorFormat(m.Formatum);
        // In the pattern NN stands for minutes, so at 14:07:09 the name ends in _140709. Formats 0
        // and 1 give .csv; others, such as 2 or -1, give .xlsx, and the writer below is chosen by
        // the same test.
        const QString file = folder + QLatin1Char('/') + SafeFileNamePart(m.MonitorName)
                             + FormatDateTime(QStringLiteral("_YYYYMMDD_HHNNSS"), now)
                             + (format == 0 || format == 1 ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
        const bool ok = format == 0 || format == 1
                            ? WriteCsv(file, TimeRowsCsv(names, rows, format == 1 ? QLatin1Char('\t') : QLatin1Char(';')),
                                       error)
                            : WriteXlsx(file, names, rows, error);
        return ok ? file : QString();
    } catch (const std::exception &e) {
        error = ExceptionText(e);
        return {};
    }
}

} // namespace tv
