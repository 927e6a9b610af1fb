#pragma once
// The table control without widgets: its column and row description lines,
// the sizing walk, the variable of each cell, the cell texts and limits, the
// hints, and the geometry of the lamp symbols.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <stdexcept>

namespace tv {

class TVar;

// A description the table cannot be built from (a format field that is no
// whole number, a count above MaxTableCells).
struct ETableDesc : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int MaxTableCount = 1000;   // data columns or data rows

// One column's or row's description line: caption, unit, format, hint,
// relation, caption schema, width or height, read-only mark (TAB separated).
struct TTableLine {
    QString Caption, Dim, Hint, Relacio;
    int Type = 0;                 // value format code
    int SchemaID = -1;            // CaptionSchema row; -1 none
    int Size = 0;                 // pixels; 0 shares the free space, -1 hidden
    bool ReadOnly = false;
    QStringList SchemaCaption;    // that schema's caption lines (the builder reads them)
};

// The first TAB field of some line is not empty.
bool HasTabField(const QStringList &lines);
// Throws ETableDesc when the format field is not a whole number.
TTableLine ParseTableLine(const QString &line);

struct TTableDesc {
    int DataCols = 0, DataRows = 0;
    int FixedCols = 0, FixedRows = 0;
    // One per data column and data row; lines the text lacks are defaults.
    QVector<TTableLine> Cols, Rows;

    int ColCount() const { return DataCols + FixedCols; }
    int RowCount() const { return DataRows + FixedRows; }
    // A data column's or row's description (a default one outside).
    const TTableLine &Col(int dataCol) const;
    const TTableLine &Row(int dataRow) const;
    // Sizes of every grid column / row for the sizing walk: the fixed ones share.
    QVector<int> ColSizes() const;
    QVector<int> RowSizes() const;
    bool IsDataCell(int c, int r) const
    {
        return c >= FixedCols && r >= FixedRows && c < ColCount() && r < RowCount();
    }
    // Index of grid cell (c, r) in the run of variables; -1 for other cells.
    int CellIndex(bool rowByRow, int c, int r) const;
    // The grid cell of run index n.
    QPoint CellOfIndex(bool rowByRow, int n) const;
};

// The caption lines of a CaptionSchema row; empty when the row is missing
// or cannot be read.
QStringList CaptionSchemaLines(int id);
// Each line's SchemaCaption from its caption schema (ID above 0).
void ReadSchemaCaptions(TTableDesc &d);

// The description from the Caption (columns) and CaptionValue (rows) texts
// and the evaluated data counts (rounded; below 0 or not a number: 0).
// Throws ETableDesc for a bad format field or a count above MaxTableCount.
TTableDesc ParseTableDesc(const QString &caption, const QString &captionValue, double dataCols, double dataRows);
// The same for a grid whose column and row counts (fixed ones included) are known.
TTableDesc TableDescOfGrid(const QString &caption, const QString &captionValue, int gridCols, int gridRows);

// Column widths for a client width: 0 = auto share, -1 = hidden, else pixels;
// then narrowed until the sum plus 5 fits. No width falls below 0.
QVector<int> SizeTableColumns(const QVector<int> &sizes, int client);
// Row heights likewise without narrowing; hidden rows get -1.
QVector<int> SizeTableRows(const QVector<int> &sizes, int client);

// The value format code a data cell is painted with: its column's (1), its
// row's (2), otherwise -1.
int TableCellFormat(const TTableDesc &d, int rowSettings, int dataCol, int dataRow);
// The text the push writes into data cell (dataCol, dataRow) for v.
QString TableCellText(const TTableDesc &d, int rowSettings, int dataCol, int dataRow, const TVar &v);
// A cell marked read-only by its column or row.
bool TableCellReadOnly(const TTableDesc &d, int dataCol, int dataRow);

struct TCellLimits {
    int Fmt = -1;
    std::optional<double> Min, Max;
};
// Format and limits of grid cell (c, r) whose variables are `run`: in an
// ordered column (1) or row (2) the cells before and after it along that
// column or row bound it; elsewhere the variable's own limits.
TCellLimits TableCellLimits(const TTableDesc &d, int rowSettings, bool rowByRow, int c, int r,
                            const QList<TVar *> &run);

// The hint over grid cell (c, r): the data row's (rowSettings above 1) or
// the data column's, the table's own when that is empty or outside.
QString TableHint(const TTableDesc &d, int rowSettings, int c, int r, const QString &fixHint);

// Lamp symbols (format codes 15 to 21) and the check mark (22).
constexpr bool IsSymbolFormat(int code) { return code >= 15 && code <= 22; }
// A symbol shows for a text that is a number above 0.
bool TableSymbolOn(const QString &text);
// The cell rectangle made smaller by a fifth of its width and height on each
// side (halves to even). Right and bottom are exclusive: QRect(l, t, w, h).
QRect TableSymbolRect(const QRect &cell);
// The corner ellipse of the rounded rectangle: a tenth of R.
QSize TableSymbolCorner(const QRect &r);
// The triangle (codes 18 to 21) or check mark (22) points in R.
QList<QPoint> TableSymbolPoints(int code, const QRect &r);

} // namespace tv
