// The table control's rules without widgets: description lines, the sizing
// walk, the variable of each cell, texts, limits, hints and symbol geometry.
#include "database/vars/Var.h"
#include "maps/runtime/TableControl.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tv;

namespace {

// Checks the table control's calculations as plain functions, with tab-separated description lines
// going in and sizes, indexes, texts or points coming out. ParseTableDesc turns the column lines
// and row lines into a TTableDesc; its fixed row and column shift the grid coordinates, CellIndex
// maps a cell to its place in the run of variables, and the text, format, limit and hint functions
// then read the line that applies. Which line that is depends on a settings number: 1 for the
// column's, 2 for the row's, 0 for the variable's own. The variable tests share a fixture that
// makes variables with known limits and evenly spaced values.
QString line(const QStringList &fields) { return fields.join('\t'); }

TEST(TableDesc, FixedRowAndColumnCountsAndFields)
{
    // Caption lines with empty first fields give no fixed row; a row line with one gives a fixed column.
    TTableDesc d = ParseTableDesc("\tkg\r\n\tm\r\n", "Első sor\r\n", 4, 1);
    // A fixed row comes from captions in the column lines and a fixed column from captions in the
    // row lines. Here only the row line has one, so the grid is 4 + 1 columns wide and stays one
    // row high.
    EXPECT_EQ(d.FixedRows, 0);
    EXPECT_EQ(d.FixedCols, 1);
    EXPECT_EQ(d.ColCount(), 5);
    EXPECT_EQ(d.RowCount(), 1);
    EXPECT_EQ(d.Col(1).Dim, "m");
    EXPECT_EQ(d.Col(3).Dim, "");   // lines the text lacks are defaults

    // The fields stand in this order: caption, unit, format, hint, order sign, colour schema,
    // size, read-only. Schema 0 is a real number here; none is -1.
    const TTableLine l = ParseTableLine(line({"Hőfok", "°C", "-3", "Kazán", "<", "0", "80", "True"}));
    EXPECT_EQ(l.Caption, "Hőfok");
    EXPECT_EQ(l.Dim, "°C");
    EXPECT_EQ(l.Type, -3);
    EXPECT_EQ(l.Hint, "Kazán");
    EXPECT_EQ(l.Relacio, "<");
    EXPECT_EQ(l.SchemaID, 0);
    EXPECT_EQ(l.Size, 80);
    EXPECT_TRUE(l.ReadOnly);   // the dialog's read-only mark is read

    const TTableLine bad = ParseTableLine(line({"A", "", "", "", "-", "x", "széles", "False"}));
    EXPECT_EQ(bad.Type, 0);       // empty format: 0
    EXPECT_EQ(bad.SchemaID, -1);  // not a number: none
    EXPECT_EQ(bad.Size, 0);       // not a number: shares
    EXPECT_FALSE(bad.ReadOnly);
    EXPECT_FALSE(ParseTableLine("csak felirat").ReadOnly);
}

TEST(TableDesc, BadFormatOrCountFailsAndFailingCountsGiveZero)
{
    // A format that is not a whole number is an error, while a bad schema or size only falls back
    // to its default.
    EXPECT_THROW(ParseTableLine(line({"A", "", "2x"})), ETableDesc);
    EXPECT_THROW(ParseTableDesc(line({"A", "", "1.5"}), "", 1, 1), ETableDesc);
    EXPECT_THROW(ParseTableDesc("", "", 1001, 1), ETableDesc);
    // The counts come in as floating point. 1e12 does not fit an int, so the limit of 1000 has to
    // be checked before any conversion.
    EXPECT_THROW(ParseTableDesc("", "", 1, 1e12), ETableDesc);
    EXPECT_NO_THROW(ParseTableDesc("", "", 1000, 1000));
    // NaN compares false with every number, so a plain range check could let it through; it must
    // end as 0, like a negative count.
    const TTableDesc d = ParseTableDesc("", "", std::nan(""), -4);
    EXPECT_EQ(d.DataCols, 0);
    EXPECT_EQ(d.DataRows, 0);
    // A bad format field on a line beyond the data columns is never read.
    EXPECT_NO_THROW(ParseTableDesc(line({"A"}) + "\r\n" + line({"B", "", "x"}), "", 1, 1));
}

TEST(TableDesc, DescriptionsReachEveryColumnBeyondThirtyThree)
{
    QStringList cols, rows;
    for (int i = 0; i < 40; ++i) {
        // The values follow from the line number, so a shifted line shows up: column 39 has format
        // 39 % 10 = 9 and size 49, and column 36 has size 46.
        cols << line({"O" + QString::number(i), "", QString::number(i % 10), "", "", "", QString::number(10 + i)});
        rows << line({"S" + QString::number(i), "", "", "", "", "", QString::number(i == 39 ? -1 : 0)});
    }
    const TTableDesc d = ParseTableDesc(cols.join("\r\n"), rows.join("\r\n"), 40, 40);
    ASSERT_EQ(d.Cols.size(), 40);
    EXPECT_EQ(d.Col(39).Caption, "O39");
    EXPECT_EQ(d.Col(39).Type, 9);
    EXPECT_EQ(d.Col(36).Size, 46);
    EXPECT_EQ(d.Row(39).Size, -1);
    // The row captions give a fixed column, so data column n sits at index n + 1 and sizes[40] is
    // data column 39.
    const QVector<int> sizes = d.ColSizes();
    ASSERT_EQ(sizes.size(), 41);   // the fixed column first, sharing
    EXPECT_EQ(sizes[0], 0);
    EXPECT_EQ(sizes[40], 49);
    // Fewer lines than columns: the missing ones are zero.
    const TTableDesc few = ParseTableDesc(cols.mid(0, 2).join("\r\n"), "", 40, 1);
    EXPECT_EQ(few.Col(2).Size, 0);
    EXPECT_EQ(few.Col(39).Type, 0);
}

TEST(TableSizing, ColumnsAndRows)
{
    // A size of 0 shares the space left, -1 hides, and a positive one is in pixels. Two columns of
    // 300 and 200 in 400 must end 5 short of the client, at 395. The 105 extra pixels go one at a
    // time, last column first: 53 from the last and 52 from the first give 248 and 147. With -7
    // and 0 in 105 there are five turns, two spent on the column that has nothing to give, so the
    // other loses 3.
    struct Case {
        const char *what;
        QVector<int> sizes;
        int client;
        QVector<int> cols;
    } cases[] = {
        {"auto columns give way, last first, past hidden and explicit", {100, 0, 0, -1}, 400, {100, 148, 148, 0}},
        {"explicit only: narrowed alternately from the last", {300, 200}, 400, {248, 147}},
        {"fits", {0, 0}, 405, {200, 200}},
        {"all hidden in a narrow client ends", {-1, -1}, 3, {0, 0}},
        {"no width below zero", {0, 0}, 2, {0, 0}},
        {"explicit beyond the client: the auto share is 0", {500, 0}, 400, {500, 0}},
        {"explicit below -1 counts as 0 pixels; its turn still counts", {-7, 0}, 105, {0, 102}},
        {"no columns", {}, 50, {}},
        {"wide explicit columns narrowed in whole rounds", {100000, 100000}, 400, {198, 197}},
        {"a thousand columns a million wide: the first five keep a pixel", QVector<int>(1000, 1000000), 10,
         QVector<int>{1, 1, 1, 1, 1} + QVector<int>(995, 0)},
    };
    // The thousand columns are a billion pixels wide, far too many for single steps. 999999 whole
    // rounds leave one pixel in each column; 995 more come off from the last, and the first five
    // keep theirs.
    for (const Case &c : cases)
        EXPECT_EQ(SizeTableColumns(c.sizes, c.client), c.cols) << c.what;

    EXPECT_EQ(SizeTableRows({0, 0}, 100), (QVector<int>{50, 50}));
    // The shared row gets 100 - 20 = 80. A hidden row stays -1 in the result, where a hidden
    // column becomes 0.
    EXPECT_EQ(SizeTableRows({0, -1, 20}, 100), (QVector<int>{80, -1, 20}));
    EXPECT_EQ(SizeTableRows({0, 500}, 100), (QVector<int>{0, 500}));   // rows are not narrowed
}

class TableCells : public ::testing::Test {
protected:
    // Numbers below 100 are padded to two digits, so the names sort in the order of the IDs. The
    // limits 1 and 999 are the variable's own, which the limit tests expect wherever no neighbour
    // applies.
    TVar *addVar(int id, double value, const QString &prefix = {}, const QString &suffix = {},
                 std::optional<int> fmt = std::nullopt)
    {
        TVarRow row;
        row.ID = id;
        row.Block = "T";
        row.ValueName = QStringLiteral("V%1").arg(id, 2, 10, QChar('0'));
        row.TypeI = 2;
        row.Scale = 1;
        row.Prefix = prefix;
        row.Suffix = suffix;
        row.VarType = fmt;
        row.Minimum = "1";
        row.Maximum = "999";
        TVar *v = vars.Add(row, false);
        v->Value = TVarValue(value);
        return v;
    }
    // The value tells the place in the run: with the default start, 50 is the fifth variable,
    // index 4. The returned list keeps the order of creation and does not depend on what Sort
    // does.
    QList<TVar *> run(int n, double first = 10)
    {
        QList<TVar *> r;
        for (int i = 0; i < n; ++i)
            r << addVar(i + 1, first + 10 * i);
        vars.Sort();
        return r;
    }
    // GoogleTest makes a new fixture for each test, so IDs can be used again in the next one.
    TVars vars;
};

TEST_F(TableCells, EachCellTakesItsVariableInBothFillDirections)
{
    // 3 columns × 2 rows: column 2, row 1 holds the third variable column by column, the second row by row.
    TTableDesc d = ParseTableDesc("", "", 3, 2);
    // Counted from zero, column 1 and row 0: column by column gives 1 * 2 + 0 = 2, row by row 0 *
    // 3 + 1 = 1.
    EXPECT_EQ(d.CellIndex(false, 1, 0), 2);
    EXPECT_EQ(d.CellIndex(true, 1, 0), 1);
    d = ParseTableDesc("Fej\r\n", "Sor\r\n", 3, 2);   // fixed row and column
    // Grid coordinates now include the fixed row and column, so (2, 1) is data cell (1, 0). Fixed
    // cells and cells past the last data column have no variable and give -1.
    EXPECT_EQ(d.CellIndex(false, 2, 1), 2);
    EXPECT_EQ(d.CellIndex(true, 1, 2), 3);
    EXPECT_EQ(d.CellIndex(false, 0, 1), -1);
    EXPECT_EQ(d.CellIndex(false, 4, 1), -1);
    // CellOfIndex must be the exact inverse of CellIndex for the six cells, in both directions.
    for (bool rowByRow : {false, true})
        for (int n = 0; n < 6; ++n) {
            const QPoint c = d.CellOfIndex(rowByRow, n);
            EXPECT_EQ(d.CellIndex(rowByRow, c.x(), c.y()), n);
        }
}

TEST_F(TableCells, TextsByFormatSchemaAndVariable)
{
    const QString cols = line({"", "", "0"}) + "\r\n" + line({"", "", "2"}) + "\r\n" + line({"", "", "9"}) + "\r\n" +
                         line({"", " kg", "-3"}) + "\r\n" + line({"", "", "22"}) + "\r\n" + line({"", "", "23"}) +
                         "\r\n" + line({"", "", "0", "", "", "4"});
    // None of these lines has a caption, so there is no fixed row or column and the indexes below
    // are the same in the grid and in the data.
    TTableDesc d = ParseTableDesc(cols, line({"", "m", "10"}), 7, 1);
    // The line carries only the schema's number, 4, so the captions are put in by hand. They
    // replace the format: 2.5 shows caption 2, "Auto", while 3 is past the last and -1 before the
    // first, and both show the number in a mark.
    d.Cols[6].SchemaCaption = QStringList{"Ki", "Be", "Auto"};
    struct Case {
        int col;
        double value;
        const char *text;
    } cases[] = {
        {0, 75, "1:15"},  {1, 0x0930, "9:30"}, {2, 26, "1a"},   {3, 2.5, "2.50 kg"}, {4, 1, "1"},
        {6, 1, "Be"},     {6, 2.5, "Auto"},    {6, 3, "^(3)"},  {6, -1, "_(-1)"},
    };
    for (const Case &c : cases) {
        // The ID is built from column and value so that the cases do not collide: column 6 gives
        // 161, 162, 163 and 159.
        TVar *v = addVar(100 + c.col * 10 + int(c.value), c.value);
        EXPECT_EQ(TableCellText(d, 1, c.col, 0, *v), c.text) << c.col << " " << c.value;
    }
    TVar *text = addVar(200, 0);
    text->Value = TVarValue(QStringLiteral("Szivattyú"));
    EXPECT_EQ(TableCellText(d, 1, 5, 0, *text), "Szivattyú");   // format 23: the value's text
    // Row settings: the row's format and unit; own settings: prefix, own format, suffix.
    TVar *hex = addVar(201, 255, "P=", " bar", 12);
    // No space is added between value and unit; a gap appears only where the unit or suffix text
    // begins with one, as " bar" does.
    EXPECT_EQ(TableCellText(d, 2, 0, 0, *hex), "FFm");
    EXPECT_EQ(TableCellText(d, 0, 0, 0, *hex), "P=00FF bar");
    EXPECT_EQ(TableCellFormat(d, 1, 4, 0), 22);
    EXPECT_EQ(TableCellFormat(d, 2, 4, 0), 10);
    // With the variable's own settings the table's lines are not consulted and the answer is -1.
    EXPECT_EQ(TableCellFormat(d, 0, 4, 0), -1);
}

TEST_F(TableCells, OrderedColumnOrRowTakesItsNeighboursAlongIt)
{
    // Three data columns of three rows; the middle column (or row) is ordered.
    const QString free = line({"", "", "-1", "", "-"});
    const QString up = line({"", "", "-1", "", "<"}), down = line({"", "", "-3", "", ">"});
    // Cell (1, 1) is index 4, value 50, in both fill directions. Its neighbours in the column are
    // 3 and 5 (40 and 60) column by column, but 1 and 7 (20 and 80) row by row. Limits must follow
    // the ordered column or row, not the run.
    const QList<TVar *> r = run(9);   // values 10, 20, ... 90
    struct Case {
        const char *what;
        int rowSettings;
        bool rowByRow;
        QString lines;
        QPoint cell;
        std::optional<double> min, max;
    } cases[] = {
        {"column by column, middle", 1, false, free + "\r\n" + up + "\r\n" + free, {1, 1}, 40, 60},
        {"column by column, top", 1, false, free + "\r\n" + up + "\r\n" + free, {1, 0}, 1, 50},
        {"column by column, bottom", 1, false, free + "\r\n" + up + "\r\n" + free, {1, 2}, 50, 999},
        {"row by row, middle", 1, true, free + "\r\n" + up + "\r\n" + free, {1, 1}, 20, 80},
        {"descending, row by row", 1, true, free + "\r\n" + down + "\r\n" + free, {1, 1}, 80, 20},
        {"descending, top", 1, true, free + "\r\n" + down + "\r\n" + free, {1, 0}, 50, 999},
        {"free column: own limits", 1, true, free + "\r\n" + up + "\r\n" + free, {0, 1}, 1, 999},
        {"ordered row, column by column", 2, false, free + "\r\n" + up + "\r\n" + free, {1, 1}, 20, 80},
        {"ordered row, row by row, last column", 2, true, free + "\r\n" + up + "\r\n" + free, {2, 1}, 50, 999},
        {"own settings ignore the order", 0, false, free + "\r\n" + up + "\r\n" + free, {1, 1}, 1, 999},
    };
    for (const Case &c : cases) {
        const TTableDesc d = c.rowSettings == 2 ? ParseTableDesc("", c.lines, 3, 3) : ParseTableDesc(c.lines, "", 3, 3);
        // In a descending column the next cell gives the minimum and the previous one the maximum.
        // The run's values rise, so the middle cell gets 80 and 20, a minimum above the maximum,
        // and that is returned as it is.
        const TCellLimits l = TableCellLimits(d, c.rowSettings, c.rowByRow, c.cell.x(), c.cell.y(), r);
        EXPECT_EQ(l.Min, c.min) << c.what;
        EXPECT_EQ(l.Max, c.max) << c.what;
    }
    // The format: the column's, the row's or the variable's own.
    const TTableDesc d = ParseTableDesc(free + "\r\n" + down, "", 2, 2);
    EXPECT_EQ(TableCellLimits(d, 1, false, 1, 0, r).Fmt, -3);
    EXPECT_EQ(TableCellLimits(d, 0, false, 1, 0, r).Fmt, -1);
    // A cell beyond the run keeps no limits; a missing neighbour leaves the own one.
    EXPECT_FALSE(TableCellLimits(d, 1, false, 1, 1, r.mid(0, 3)).Min);
    // Three variables fill a 2 × 2 grid column by column, so (1, 0) holds the third and (1, 1)
    // none. The column descends, its minimum would come from the missing cell below, and the
    // variable's own 1 stays.
    EXPECT_EQ(TableCellLimits(d, 1, false, 1, 0, r.mid(0, 3)).Min, 1);
}

TEST(TableHints, DataRowOrColumnElseTheTables)
{
    // The captions add a fixed row and column, so (1, 1) is the first data cell. Column B has no
    // hint and its cells fall back to the table's.
    const TTableDesc d = ParseTableDesc(line({"A", "", "", "Első oszlop"}) + "\r\n" + line({"B"}),
                                        line({"S", "", "", "Első sor"}), 2, 2);
    const QString fix = "Táblázat";
    struct Case {
        int rowSettings, c, r;
        const char *hint;
    } cases[] = {
        {1, 1, 1, "Első oszlop"}, {1, 2, 1, "Táblázat"}, {0, 1, 2, "Első oszlop"}, {2, 2, 1, "Első sor"},
        {2, 2, 2, "Táblázat"},    {1, 0, 0, "Táblázat"}, {2, 1, 0, "Táblázat"},    {1, -1, -1, "Táblázat"},
    };
    // Own settings (0) use the column's hint just as 1 does. Fixed cells and the position outside
    // the grid, -1, get the table's.
    for (const Case &c : cases)
        EXPECT_EQ(TableHint(d, c.rowSettings, c.c, c.r, fix), c.hint) << c.rowSettings << c.c << c.r;
}

TEST(TableSymbols, Geometry)
{
    // A fifth of the width and height comes off each side: 10 of 50 and 4 of 20.
    EXPECT_EQ(TableSymbolRect(QRect(0, 0, 50, 20)), QRect(10, 4, 30, 12));
    EXPECT_EQ(TableSymbolRect(QRect(100, 10, 12, 7)), QRect(102, 11, 8, 5));   // 2.4 → 2, 1.4 → 1
    // The corner is a tenth of each side: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(TableSymbolCorner(QRect(0, 0, 25, 35)), QSize(2, 4));            // halves to even
    // A shrunk rectangle spanning 10..30: the triangle up has its apex at 20 on the top edge.
    const QRect r(10, 5, 20, 10);
    // The right and bottom edges are x + width and y + height, 30 and 15. QRect::right() would
    // give 29 and make the triangle lopsided.
    EXPECT_EQ(TableSymbolPoints(18, r), (QList<QPoint>{{10, 15}, {20, 5}, {30, 15}}));
    EXPECT_EQ(TableSymbolPoints(19, r), (QList<QPoint>{{10, 5}, {30, 10}, {10, 15}}));
    EXPECT_EQ(TableSymbolPoints(20, r), (QList<QPoint>{{10, 5}, {30, 5}, {20, 15}}));
    EXPECT_EQ(TableSymbolPoints(21, r), (QList<QPoint>{{30, 5}, {30, 15}, {10, 10}}));
    EXPECT_TRUE(TableSymbolPoints(16, r).isEmpty());
    // On means that the whole text is a number above 0. A unit after the number, as in "1 kg",
    // therefore leaves the symbol off.
    for (const char *on : {"1", "0.5", "12"})
        EXPECT_TRUE(TableSymbolOn(on)) << on;
    for (const char *off : {"", "0", "-1", "1 kg", "x"})
        EXPECT_FALSE(TableSymbolOn(off)) << off;
}

} // namespace
