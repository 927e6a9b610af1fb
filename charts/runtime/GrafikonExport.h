#pragma once
// The chart page's CSV export, and the time-keyed value table it shares with
// the data monitor's export: one row per exact time at which any column got
// a value, gaps filled with the column's last earlier value.

#include "charts/runtime/GrafikonLine.h"
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace tv {

class TTimeRows {
public:
    using TCells = std::vector<std::optional<double>>;
    explicit TTimeRows(int columns) : columns_(columns) {}
    int ColumnCount() const { return columns_; }
    // The row of exactly that time (made when new); an empty value leaves
    // the cell as it was.
    void Set(TDateTime t, int column, std::optional<double> value);
    // Cells without a value take the previous row's (after filling); cells
    // before a column's first value stay empty.
    void FillForward();
    const std::map<TDateTime, TCells> &Rows() const { return rows_; }

private:
    int columns_;
    std::map<TDateTime, TCells> rows_;
};

// The CSV of the rows (Windows-1250, CR LF): the header "Idopont" and the
// column names, then per row the time "DD-MM-YYYY HH:NN:SS" and the values
// "#0.000" with "." whatever the region; every field is followed by `sep`,
// an empty cell is written empty, a name holding `sep` or a quote is quoted.
QByteArray TimeRowsCsv(const QStringList &names, const TTimeRows &rows, QChar sep);

// The file's bytes (";" separated) for the lines that have a legend title
// and are switched on; a line contributes only its changes.
QByteArray GrafikonCsv(const QList<TGrafikonLine> &lines);

} // namespace tv
