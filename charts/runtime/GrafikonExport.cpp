/*
 * Builds the chart page's CSV file from the lines in memory and saves it. The button handler
 * settles the file name with the user, then GrafikonCsv puts the changes of the titled,
 * switched-on lines into a table keyed by time. FillForward must run on that table before
 * TimeRowsCsv turns it into bytes, because the dropped repeats would otherwise come out as empty
 * cells.
 */
#include "charts/runtime/GrafikonExport.h"

#include "charts/runtime/GrafikonPage.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/UiHooks.h"
#include "common/Win1250.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tv {

namespace {

// With ";" as separator, a;b becomes "a;b", and a quote inside the field is doubled: 5"x becomes
// "5""x". Other text is returned unchanged.
QString CsvField(const QString &s, QChar sep)
{
    if (!s.contains(sep) && !s.contains(QLatin1Char('"')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

void TTimeRows::Set(TDateTime t, int column, std::optional<double> value)
{
    // The row is created even when the value is empty, so its time still appears in the output.
    // The column must lie in 0..columns_-1; it is not checked.
    TCells &row = rows_[t];
    row.resize(size_t(columns_));
    if (value)
        row[size_t(column)] = value;
}

void TTimeRows::FillForward()
{
    TCells carried(static_cast<size_t>(columns_));
    // The map iterates in ascending time, whatever order Set was called in, so a gap can only take
    // an earlier value.
    for (auto &[t, row] : rows_) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c])
                carried[c] = row[c];
            else
                row[c] = carried[c];
        }
    }
}

QByteArray TimeRowsCsv(const QStringList &names, const TTimeRows &rows, QChar sep)
{
    QString out = QStringLiteral("Idopont") + sep;
    for (const QString &n : names)
        out += CsvField(n, sep) + sep;
    out += QStringLiteral("\r\n");
    const QString timeFormat = QStringLiteral("DD-MM-YYYY HH:NN:SS");
    const QString valueFormat = QStringLiteral("#0.000");
    // Carried cells repeat their column's last value: its text is kept.
    std::vector<std::optional<double>> lastValue(size_t(rows.ColumnCount()));
    std::vector<QString> lastText(size_t(rows.ColumnCount()));
    for (const auto &[t, row] : rows.Rows()) {
        out += FormatDateTime(timeFormat, t) + sep;
        for (size_t c = 0; c < row.size(); ++c) {
            if (const std::optional<double> &v = row[c]) {
                // A column's first value differs from the empty optional, so its text is formatted
                // before it is first written.
                if (lastValue[c] != v) {
                    lastValue[c] = v;
                    lastText[c] = FormatFloat(valueFormat, *v, DotFormatSettings());
                }
                out += lastText[c];
            }
            out += sep;
        }
        out += QStringLiteral("\r\n");
    }
    return ToWin1250(out);
}

QByteArray GrafikonCsv(const QList<TGrafikonLine> &lines)
{
    QStringList names;
    // The pointers refer into the caller's list, which stays unchanged for the whole call.
    QList<const TGrafikonLine *> cols;
    for (const TGrafikonLine &l : lines)
        if (l.Typ == 0 && l.Active && !l.Title.isEmpty()) {
            cols.append(&l);
            names << l.Title;
        }
    TTimeRows rows(int(cols.size()));
    for (qsizetype c = 0; c < cols.size(); ++c) {
        std::optional<double> last;
        for (const TChartPoint &p : cols[c]->Points) {
            // Points (1, 5), (2, 5), (3, 7) set cells at 1 and 3 only. If another line makes a row
            // at 2, FillForward puts the 5 back there.
            if (last && *last == p.Y)
                continue;
            last = p.Y;
            rows.Set(p.X, int(c), p.Y);
        }
    }
    rows.FillForward();
    return TimeRowsCsv(names, rows, QLatin1Char(';'));
}

void TGrafikonPage::GrafikonExportBtnClick()
{
    QString name = IniFile().ReadString(QStringLiteral("CsvExport"), QStringLiteral("FileName"));
    if (!UserPrompt().SaveFileName(QStringLiteral("Export"), QStringLiteral("Csv fájlok (*.csv)"), name))
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    // The name is remembered before the overwrite question, so answering no still offers it next
    // time.
    IniFile().WriteString(QStringLiteral("CsvExport"), QStringLiteral("FileName"), name);
    if (QFileInfo::exists(name)
        && !UserPrompt().AskYesNo(QStringLiteral("A fájl már létezik. Felülírható?\r") + name))
        return;
    if (!name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        ErrorInfo(QStringLiteral("Csak .csv kiterjesztésű fájlba lehet exportálni.\r") + name);
        return;
    }
    const QByteArray bytes = GrafikonCsv(Chart.Lines);
    // A temporary file renamed over the old one: a failure leaves it intact.
    QSaveFile f(name);
    // A short write skips commit, and without commit the QSaveFile never replaces the old file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        ErrorInfo(QStringLiteral("A fájlt nem lehet létrehozni.\r") + name);
}

} // namespace tv
