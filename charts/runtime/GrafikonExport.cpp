#include "charts/runtime/GrafikonExport.h"

#include "charts/runtime/GrafikonPage.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/UiHooks.h"
#include "common/Win1250.h"

#include <QFileInfo>
#include <QSaveFile>
#include <map>
#include <optional>

namespace tv {

namespace {

QString CsvField(const QString &s)
{
    if (!s.contains(QLatin1Char(';')) && !s.contains(QLatin1Char('"')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QByteArray GrafikonCsv(const QList<TGrafikonLine> &lines)
{
    QList<const TGrafikonLine *> cols;
    for (const TGrafikonLine &l : lines)
        if (l.Typ == 0 && l.Active && !l.Title.isEmpty())
            cols.append(&l);
    // Rows keyed by their exact time; a line contributes only its changes.
    std::map<TDateTime, QList<std::optional<double>>> rows;
    for (qsizetype c = 0; c < cols.size(); ++c) {
        std::optional<double> last;
        for (const TChartPoint &p : cols[c]->Points) {
            if (last && *last == p.Y)
                continue;
            last = p.Y;
            auto &row = rows[p.X];
            row.resize(cols.size());
            row[c] = p.Y;
        }
    }
    QString out = QStringLiteral("Idopont;");
    for (const TGrafikonLine *l : cols)
        out += CsvField(l->Title) + QLatin1Char(';');
    out += QStringLiteral("\r\n");
    QList<std::optional<double>> carried(cols.size());
    for (auto &[t, row] : rows) {
        row.resize(cols.size());
        out += FormatDateTime(QStringLiteral("DD-MM-YYYY HH:NN:SS"), t) + QLatin1Char(';');
        for (qsizetype c = 0; c < cols.size(); ++c) {
            if (row[c])
                carried[c] = row[c];
            if (carried[c])
                out += FormatFloat(QStringLiteral("#0.000"), *carried[c], DotFormatSettings());
            out += QLatin1Char(';');
        }
        out += QStringLiteral("\r\n");
    }
    return ToWin1250(out);
}

void TGrafikonPage::GrafikonExportBtnClick()
{
    QString name = IniFile().ReadString(QStringLiteral("CsvExport"), QStringLiteral("FileName"));
    if (!UserPrompt().SaveFileName(QStringLiteral("Export"), QStringLiteral("Csv fájlok (*.csv)"), name))
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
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
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        ErrorInfo(QStringLiteral("A fájlt nem lehet létrehozni.\r") + name);
}

} // namespace tv
