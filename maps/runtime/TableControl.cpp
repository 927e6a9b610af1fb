// The table control's description, sizing, cells and symbols.
#include "maps/runtime/TableControl.h"
#include "common/DelphiFmt.h"
#include "common/SysUtils.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include <QHash>
#include "maps/runtime/MapRuntime.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tv {

namespace {
// Lets Col and Row return a reference for an index outside the description; the one shared default
// line lives as long as the program.
const TTableLine &noLine()
{
    static const TTableLine line;
    return line;
}

// Empty text, text that is no whole number and numbers beyond int all give nullopt, and the caller
// chooses the default or the error.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

int dataCount(double v, const char *what)
{
    if (std::isnan(v) || v < 0)
        return 0;
    // The value is capped before the conversion, so a huge or infinite count reaches the limit
    // check as 1000000000 instead of overflowing.
    const qint64 n = v > 1e9 ? qint64(1e9) : Round(v);
    if (n > MaxTableCount)
        throw ETableDesc(std::string("table ") + what + " above " + std::to_string(MaxTableCount) + ": " +
                         std::to_string(n));
    return int(n);
}

QVector<TTableLine> parseLines(const QStringList &lines, int count)
{
    // The count decides the length: absent lines stay at their defaults, and surplus lines are not
    // parsed, so a bad format in one of them cannot throw.
    QVector<TTableLine> out(count);
    for (int i = 0; i < count && i < lines.size(); ++i)
        out[i] = ParseTableLine(lines[i]);
    return out;
}

QVector<int> sizesOf(const QVector<TTableLine> &lines, int fixed)
{
    // The heading column or row comes first with size 0, which means auto: one heading before
    // sizes 50 and -1 gives 0, 50, -1.
    QVector<int> s(fixed + lines.size(), 0);
    for (int i = 0; i < lines.size(); ++i)
        s[fixed + i] = lines[i].Size;
    return s;
}

// Explicit sizes below -1 count as 0 pixels: no width falls below 0.
int explicitSize(int s) { return std::max(0, s); }

// The first pass of the sizing walk: the auto share (never below 0).
int autoShare(const QVector<int> &sizes, int client, int &autos)
{
    int fixedCount = 0;
    qint64 sum = 0;
    for (int s : sizes)
        if (s != 0) {
            ++fixedCount;
            if (s != -1)
                sum += explicitSize(s);
        }
    // A hidden entry (-1) is not auto but adds no pixels. Sizes 0, 100, -1, 0 in 300 pixels give a
    // sum of 100 and two autos, so the share is 100. Pixels left over by the division are not
    // handed out.
    autos = int(sizes.size()) - fixedCount;
    return autos > 0 ? int(std::max<qint64>(0, (client - sum) / autos)) : 0;
}

std::optional<double> limitOf(const TVarValue &v)
{
    // A limit that is not a number counts as no limit.
    return v.IsNumber() ? std::optional<double>(v.Number()) : std::nullopt;
}
} // namespace

bool HasTabField(const QStringList &lines)
{
    // One line with a caption is enough to give the whole table its heading.
    return std::any_of(lines.begin(), lines.end(), [](const QString &l) { return !TabField1(l).isEmpty(); });
}

TTableLine ParseTableLine(const QString &line)
{
    TTableLine t;
    t.Caption = TabField1(line);
    t.Dim = TabField2(line);
    const QString fmt = TabField3(line);
    if (!fmt.trimmed().isEmpty()) {
        // Only a bad format number throws; an unreadable schema ID becomes -1 and an unreadable
        // size becomes 0, which means auto.
        const auto n = wholeNumber(fmt);
        if (!n)
            throw ETableDesc("'" + fmt.toStdString() + "' is not a valid integer value");
        t.Type = *n;
    }
    t.Hint = TabField4(line);
    t.Relacio = TabField5(line);
    t.SchemaID = wholeNumber(TabField6(line)).value_or(-1);
    t.Size = wholeNumber(TabField7(line)).value_or(0);
    // The eighth field, written by the table dialog: "True" or "False".
    QString rest = line;
    QString field;
    // CutTabField is repeated so that field ends up holding the eighth field. Whatever is not
    // "True", in any letter case, leaves the line writable.
    for (int k = 0; k < 8; ++k)
        CutTabField(rest, field);
    t.ReadOnly = field.trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
    return t;
}

const TTableLine &TTableDesc::Col(int dataCol) const
{
    return dataCol >= 0 && dataCol < Cols.size() ? Cols[dataCol] : noLine();
}

const TTableLine &TTableDesc::Row(int dataRow) const
{
    return dataRow >= 0 && dataRow < Rows.size() ? Rows[dataRow] : noLine();
}

QVector<int> TTableDesc::ColSizes() const { return sizesOf(Cols, FixedCols); }
QVector<int> TTableDesc::RowSizes() const { return sizesOf(Rows, FixedRows); }

// Gives a cell's position in the run of variables, or -1 for a heading cell. With one heading each
// way, 3 data columns and 4 data rows, cell (2,3) is data cell (1,2): 2*3+1 = 7 row by row, 4*1+2
// = 6 column by column.
int TTableDesc::CellIndex(bool rowByRow, int c, int r) const
{
    if (!IsDataCell(c, r))
        return -1;
    const int dc = c - FixedCols, dr = r - FixedRows;
    return rowByRow ? dr * DataCols + dc : DataRows * dc + dr;
}

// The inverse of CellIndex: in that same table 7 row by row, or 6 column by column, leads back to
// (2,3). The lower bound of 1 avoids a division by zero in an empty table; n itself is not checked
// against the cell count.
QPoint TTableDesc::CellOfIndex(bool rowByRow, int n) const
{
    if (rowByRow)
        return {FixedCols + n % std::max(1, DataCols), FixedRows + n / std::max(1, DataCols)};
    return {FixedCols + n / std::max(1, DataRows), FixedRows + n % std::max(1, DataRows)};
}

QStringList CaptionSchemaLines(int id)
{
    if (!Dm || !Dm->Connection)
        return {};
    try {
        TSqlQuery q(QStringLiteral("CaptionSchemaQ"), Dm->Connection);
        q.SetSQL(QStringLiteral("select Caption from CaptionSchema where ID = :id"));
        q.SetParam(QStringLiteral("id"), Variant(id));
        q.Open();
        return q.IsEmpty() ? QStringList() : CaptionLines(q.Fields(0)->AsString());
    } catch (const std::exception &) {
        // A failed query counts as a schema without captions, and TableCellText then shows the
        // bare index in its out-of-range form.
        return {};
    }
}

void ReadSchemaCaptions(TTableDesc &d)
{
    // Each schema ID is queried once per call, even when several columns and rows share it.
    QHash<int, QStringList> read;
    for (QVector<TTableLine> *lines : {&d.Cols, &d.Rows})
        for (TTableLine &l : *lines)
            if (l.SchemaID > 0) {
                if (!read.contains(l.SchemaID))
                    read.insert(l.SchemaID, CaptionSchemaLines(l.SchemaID));
                l.SchemaCaption = read.value(l.SchemaID);
            }
}

TTableDesc ParseTableDesc(const QString &caption, const QString &captionValue, double dataCols, double dataRows)
{
    TTableDesc d;
    d.DataCols = dataCount(dataCols, "columns");
    d.DataRows = dataCount(dataRows, "rows");
    const QStringList colLines = CaptionLines(caption), rowLines = CaptionLines(captionValue);
    // The headings cross over: captions on the column lines need a heading row, and captions on
    // the row lines need a heading column. Schema captions are not loaded here; ReadSchemaCaptions
    // does that.
    d.FixedRows = HasTabField(colLines) ? 1 : 0;
    d.FixedCols = HasTabField(rowLines) ? 1 : 0;
    d.Cols = parseLines(colLines, d.DataCols);
    d.Rows = parseLines(rowLines, d.DataRows);
    return d;
}

TTableDesc TableDescOfGrid(const QString &caption, const QString &captionValue, int gridCols, int gridRows)
{
    const int fixedRows = HasTabField(CaptionLines(caption)) ? 1 : 0;
    const int fixedCols = HasTabField(CaptionLines(captionValue)) ? 1 : 0;
    // Grid counts include the headings, so these are taken off first: 5 grid columns with row
    // captions are 4 data columns. A negative result becomes 0 in dataCount.
    return ParseTableDesc(caption, captionValue, gridCols - fixedCols, gridRows - fixedRows);
}

QVector<int> SizeTableColumns(const QVector<int> &sizes, int client)
{
    int autos = 0;
    const int share = autoShare(sizes, client, autos);
    QVector<int> w(sizes.size());
    qint64 sum = 0;
    for (int k = 0; k < sizes.size(); ++k) {
        // A hidden column gets width 0 here, while SizeTableRows keeps -1 for a hidden row.
        w[k] = sizes[k] == -1 ? 0 : sizes[k] == 0 ? share : explicitSize(sizes[k]);
        sum += w[k];
    }
    // Auto columns give way, explicit ones only when no column shares; the
    // excess falls at every column but hidden ones and auto ones at 0.
    auto gives = [&](int k) { return sizes[k] != -1 && (sizes[k] == 0 || autos == 0) && w[k] > 0; };
    auto counts = [&](int k) { return sizes[k] != -1 && (sizes[k] != 0 || w[k] > 0); };
    // Narrow from the last column backwards, round after round; a round that
    // narrows nothing ends the walk (all hidden, or nothing left to take).
    qint64 excess = sum + 5 - client;
    // Sizes 0, 100, 0 in 300 pixels start as 100, 100, 100 with an excess of 5. One whole round
    // leaves 99, 100, 99 and an excess of 2; the single steps then narrow the last column to 98,
    // and the explicit one uses up the last pixel without shrinking. The result is 99, 100, 98.
    while (excess > 0) {
        // Whole rounds at once while every column keeps its part in them.
        qint64 perRound = 0;
        int least = std::numeric_limits<int>::max();
        for (int k = 0; k < sizes.size(); ++k) {
            perRound += counts(k) ? 1 : 0;
            if (gives(k))
                least = std::min(least, w[k]);
        }
        if (perRound > 0 && least != std::numeric_limits<int>::max()) {
            // Both bounds stop one short: at least one pixel of excess is left for the
            // right-to-left walk, and no giving column reaches 0, so the same columns give and
            // count in every round taken at once.
            const qint64 rounds = std::min<qint64>((excess - 1) / perRound, least - 1);
            for (int k = 0; k < sizes.size() && rounds > 0; ++k)
                if (gives(k))
                    w[k] -= int(rounds);
            excess -= rounds * perRound;
        }
        bool narrowed = false;
        for (int k = int(sizes.size()) - 1; k >= 0 && excess > 0; --k) {
            if (!counts(k))
                continue;
            if (gives(k)) {
                --w[k];
                narrowed = true;
            }
            --excess;
        }
        if (!narrowed)
            break;
    }
    return w;
}

QVector<int> SizeTableRows(const QVector<int> &sizes, int client)
{
    int autos = 0;
    const int share = autoShare(sizes, client, autos);
    QVector<int> h(sizes.size());
    // Rows are not narrowed afterwards, so explicit heights may add up to more than the client
    // height.
    for (int k = 0; k < sizes.size(); ++k)
        h[k] = sizes[k] == -1 ? -1 : sizes[k] == 0 ? share : explicitSize(sizes[k]);
    return h;
}

int TableCellFormat(const TTableDesc &d, int rowSettings, int dataCol, int dataRow)
{
    // With neither column nor row settings the result is -1, as no line supplies a format.
    return rowSettings == 1 ? d.Col(dataCol).Type : rowSettings == 2 ? d.Row(dataRow).Type : -1;
}

QString TableCellText(const TTableDesc &d, int rowSettings, int dataCol, int dataRow, const TVar &v)
{
    const double x = v.AsDouble();
    const TTableLine *line = rowSettings == 1 ? &d.Col(dataCol) : rowSettings == 2 ? &d.Row(dataRow) : nullptr;
    // A caption schema goes before format, unit, prefix and suffix. With the captions Off and On,
    // 1 shows "On", 2 shows "^(2)" and -1 shows "_(-1)".
    if (line && line->SchemaID > 0) {
        const qint64 n = Round(x);
        if (n < 0)
            return QStringLiteral("_(") + QString::number(n) + QStringLiteral(")");
        if (n >= line->SchemaCaption.size())
            return QStringLiteral("^(") + QString::number(n) + QStringLiteral(")");
        return line->SchemaCaption[int(n)];
    }
    // Format 23 shows the value's own text (a String variable's characters).
    auto text = [&](int fmt) { return fmt == 23 ? v.Value.ToString() : VarTypeStr(fmt, x); };
    // Without a line the variable's own format, prefix and suffix apply; with one, the line's
    // format and Dim replace them.
    if (!line)
        return v.Prefix + text(v.VarType()) + v.Suffix;
    return text(line->Type) + line->Dim;
}

bool TableCellReadOnly(const TTableDesc &d, int dataCol, int dataRow)
{
    return d.Col(dataCol).ReadOnly || d.Row(dataRow).ReadOnly;
}

TCellLimits TableCellLimits(const TTableDesc &d, int rowSettings, bool rowByRow, int c, int r,
                            const QList<TVar *> &run)
{
    TCellLimits l;
    const int n = d.CellIndex(rowByRow, c, r);
    // A heading cell has index -1 and a cell past the end of the run has no variable, so both keep
    // the default limits.
    TVar *v = n >= 0 && n < run.size() ? run[n] : nullptr;
    if (!v)
        return l;
    l.Min = limitOf(v->Min());
    l.Max = limitOf(v->Max());
    if (rowSettings != 1 && rowSettings != 2) {
        l.Fmt = v->VarType();
        return l;
    }
    const bool byCol = rowSettings == 1;
    const TTableLine &line = byCol ? d.Col(c - d.FixedCols) : d.Row(r - d.FixedRows);
    l.Fmt = line.Type;
    // The neighbours along the ordered column (or row).
    auto valueAt = [&](int cc, int rr) -> std::optional<double> {
        const int k = d.CellIndex(rowByRow, cc, rr);
        // CellIndex gives -1 beyond the data cells, so a first or last cell has no neighbour on
        // that side and keeps the variable's own limit there.
        if (k < 0 || k >= run.size() || !run[k])
            return std::nullopt;
        return run[k]->AsDouble();
    };
    const std::optional<double> before = byCol ? valueAt(c, r - 1) : valueAt(c - 1, r);
    const std::optional<double> after = byCol ? valueAt(c, r + 1) : valueAt(c + 1, r);
    // Values must rise along the line: between neighbours 10 and 30 a cell is limited to 10 and
    // 30, in place of the variable's own limits. With ">" the two neighbours swap roles.
    if (line.Relacio == QLatin1String("<")) {
        if (before)
            l.Min = before;
        if (after)
            l.Max = after;
    } else if (line.Relacio == QLatin1String(">")) {
        if (after)
            l.Min = after;
        if (before)
            l.Max = before;
    }
    return l;
}

QString TableHint(const TTableDesc &d, int rowSettings, int c, int r, const QString &fixHint)
{
    QString hint;
    // Settings other than by row take the column's hint. Heading cells and lines without a hint
    // fall back on fixHint.
    if (d.IsDataCell(c, r))
        hint = rowSettings > 1 ? d.Row(r - d.FixedRows).Hint : d.Col(c - d.FixedCols).Hint;
    return hint.isEmpty() ? fixHint : hint;
}

bool TableSymbolOn(const QString &text)
{
    double x = 0;
    // Empty text, text that is no number, zero and negative values all leave the symbol off.
    return !text.isEmpty() && TryStrToFloat(text, x) && x > 0;
}

QRect TableSymbolRect(const QRect &cell)
{
    // A fifth is left free on each side: a 50x30 cell gives margins of 10 and 6 and a symbol of
    // 30x18.
    const int dx = int(Round(cell.width() / 5.0)), dy = int(Round(cell.height() / 5.0));
    return QRect(cell.x() + dx, cell.y() + dy, cell.width() - 2 * dx, cell.height() - 2 * dy);
}

QSize TableSymbolCorner(const QRect &r)
{
    return {int(Round(r.width() / 10.0)), int(Round(r.height() / 10.0))};
}

QList<QPoint> TableSymbolPoints(int code, const QRect &r)
{
    // The right and bottom edges are computed by hand because QRect's own right() and bottom() lie
    // one pixel further in.
    const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    switch (code) {
    case 18: return {{left, bottom}, {midX, top}, {right, bottom}};
    case 19: return {{left, top}, {right, midY}, {left, bottom}};
    case 20: return {{left, top}, {right, top}, {midX, bottom}};
    case 21: return {{right, top}, {right, bottom}, {left, midY}};
    case 22: return {{left, midY}, {left + (right - left) / 3, bottom}, {right, top}};
    // A code without a point shape gives an empty list.
    default: return {};
    }
}

} // namespace tv
