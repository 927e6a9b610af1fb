// The table control built on a real project's page: its grid, the value
// push in both fill directions, the painted cells and the hints.
#include "MapFixture.h"
#include "common/Colors.h"
#include "common/Log.h"
#include "controls/Abra.h"
#include "maps/StringGrid.h"
#include <QApplication>
#include <QFile>
#include <QTest>

using namespace tv;
using tvtest::Row;

namespace {

class TableGrid : public tvtest::MapFixture {
protected:
    int addTable(const Row &more)
    {
        return addControl(Row{{"ControlType", "8"}, {"DisplayContent", 4}, {"Width", 400}, {"Height", 120},
                              {"Alignment", 601}} +
                          more);
    }
    TMyStringGrid *grid(int id) { return qobject_cast<TMyStringGrid *>(control(map1, name(map1, id, "Grafikon"))); }
    void setValue(int id, double v) { mf->Vars->GetVarByID(id)->Value = TVarValue(v); }
    // Block T: a..e with the values 1..5; block U: f; each at its own address.
    void addRun()
    {
        auto add = [&](int id, const QString &block, const QString &name, double value) {
            TVarRow row;
            row.ID = id;
            row.Block = block;
            row.ValueName = name;
            row.TypeI = 2;
            row.Scale = 1;
            row.WordNo = id;
            mf->Vars->Add(row, false)->Value = TVarValue(value);
        };
        for (int i = 0; i < 5; ++i)
            add(601 + i, "T", QString(QChar('a' + i)), i + 1);
        add(606, "U", "f", 6);
        mf->Vars->Sort();
    }
    QStringList texts(TMyStringGrid *g)
    {
        QStringList out;
        for (int r = 0; r < g->RowCount(); ++r)
            for (int c = 0; c < g->ColCount(); ++c)
                out << g->Cell(c, r);
        return out;
    }
};

TEST_F(TableGrid, BuildsFromItsRowAndTakesTheRunInBothDirections)
{
    addRun();
    const int byCol = addTable({{"Caption", "Egy\tkg\t-3\r\nKettő\t\t0\r\nHárom\t\t9\r\n"},
                                {"CaptionValue", "Első\r\nMásodik\r\n"}, {"CaptionValueMax", "3"},
                                {"CaptionValueMin", "1+1"}, {"Fejlec", "Sarok"}, {"RowSettings", 1},
                                {"FontSize", 10}, {"VarsInBlock", true}});
    const int byRow = addTable({{"CaptionValueMax", "3"}, {"CaptionValueMin", "2"}, {"RowByRow", true},
                                {"FontSize", 6}, {"YPoz", 200}});
    mf->SetZoom(100);
    mf->TerkepFrissites();
    TMyStringGrid *g = grid(byCol);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ColCount(), 4);
    EXPECT_EQ(g->RowCount(), 3);
    // Column by column, within the first variable's block: the last cell keeps its text.
    EXPECT_EQ(texts(g), (QStringList{"Sarok", "Egy", "Kettő", "Három",   //
                                     "Első", "1.00kg", "0:03", "05",      //
                                     "Második", "2.00kg", "0:04", ""}));
    EXPECT_EQ(g->font().pixelSize(), PointsToPixels(8));
    // Row by row with the variables' own settings, across blocks.
    TMyStringGrid *r = grid(byRow);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FixedCols() + r->FixedRows(), 0);
    EXPECT_EQ(texts(r), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(r->font().pixelSize(), PointsToPixels(5));   // 4.5 rounds away from zero

    // The zoom moves and sizes the table, never its font.
    mf->SetZoom(150);
    g = grid(byCol);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width(), 600);
    EXPECT_EQ(g->font().pixelSize(), PointsToPixels(8));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TableGrid, BadDescriptionFailsOnlyThatTable)
{
    addRun();
    const int badFormat = addTable({{"Caption", "A\t\tnégy\r\n"}, {"CaptionValueMax", "1"}, {"CaptionValueMin", "1"}});
    const int tooMany = addTable({{"CaptionValueMax", "1001"}, {"CaptionValueMin", "1"}, {"YPoz", 150}});
    const int noSchema = addTable({{"Caption", "A\t\t0\t\t\t987654\r\n"}, {"CaptionValueMax", "1"},
                                   {"CaptionValueMin", "1"}, {"RowSettings", 1}, {"YPoz", 300}});
    const int label = addControl({{"Caption", "Címke"}, {"YPoz", 450}});
    mf->SetZoom(100);
    mf->TerkepFrissites();
    EXPECT_EQ(grid(badFormat), nullptr);
    EXPECT_EQ(grid(tooMany), nullptr);
    EXPECT_NE(control(map1, name(map1, label)), nullptr);
    EXPECT_EQ(errors.filter("Hiba a térképre helyezéskor. Map: ").size(), 2) << errors.join('\n').toStdString();
    // The log says why.
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(logged.contains("'négy' is not a valid integer value")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("table columns above 1000: 1001")) << logged.toStdString();
    // A caption schema that does not exist leaves the captions empty.
    ASSERT_NE(grid(noSchema), nullptr);
    EXPECT_EQ(grid(noSchema)->Cell(0, 1), "^(1)");
}

TEST_F(TableGrid, SymbolsFramesAndGradientsArePainted)
{
    addRun();
    setValue(602, 0);
    setValue(603, -1);
    setValue(604, 1);
    setValue(605, 1);
    const int sq = addTable({{"Caption", "\t\t16\r\n\t\t16\r\n\t\t16\r\n\tkg\t16\r\n\t\t18\r\n\t\t22\r\n"},
                             {"CaptionValueMax", "6"}, {"CaptionValueMin", "1"}, {"RowSettings", 1},
                             {"Color2", 0x808080}, {"Color3", 0x0000FF}, {"Width", 600}, {"Height", 60}});
    setValue(606, 1);   // in another block: the sixth cell (check mark) takes it as well
    mf->SetZoom(100);
    tabs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    mf->TerkepFrissites();
    TMyStringGrid *g = grid(sq);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Cell(3, 0), "1kg");
    const QImage img = g->grab().toImage();
    const QColor red = ToQColor(0x0000FF);
    auto at = [&](int c, QPoint offset) { return img.pixelColor(g->CellRect(c, 0).center() + offset); };
    auto redIn = [&](int c) {
        const QRect rect = g->CellRect(c, 0).adjusted(2, 2, -2, -2);
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (img.pixelColor(x, y) == red)
                    return true;
        return false;
    };
    EXPECT_EQ(at(0, {}), red);   // 1: the filled square
    for (int c : {1, 2, 3})       // 0, negative, a unit text: background only
        EXPECT_FALSE(redIn(c)) << c;
    EXPECT_TRUE(redIn(5));        // the check mark above 0
    // The triangle up: its apex at the middle of the shrunk top edge, nothing at the corner.
    const QRect tri = TableSymbolRect(g->CellRect(4, 0));
    EXPECT_EQ(img.pixelColor((tri.left() + tri.left() + tri.width()) / 2, tri.top() + 1), red);
    EXPECT_NE(img.pixelColor(tri.left() + 1, tri.top() + 1), red);
    // The frame one pixel outside the cell, a lighter shade of the font colour.
    TColor frame = 0x0000FF;
    Lighting(frame, 7, 10);
    const QRect cell = g->CellRect(1, 0);
    EXPECT_EQ(img.pixelColor(cell.right() + 1, cell.center().y()), ToQColor(frame));
    // The gradient: lighter at the top than at the bottom.
    EXPECT_GT(img.pixelColor(cell.left() + 3, cell.top()).lightness(),
              img.pixelColor(cell.left() + 3, cell.bottom()).lightness());
    EXPECT_EQ(img.pixelColor(cell.left() + 3, cell.bottom()), ToQColor(0x808080));

    // One changed value repaints that cell alone.
    QApplication::processEvents();
    const qint64 before = TMyStringGrid::PaintedCells();
    setValue(602, 1);
    mf->TerkepFrissites();
    QApplication::processEvents();
    EXPECT_EQ(TMyStringGrid::PaintedCells() - before, 1);
}

TEST_F(TableGrid, HintsFollowColumnOrRowAndTheKeysNeverScroll)
{
    addRun();
    const int cols = addTable({{"Caption", "A\t\t0\tElső oszlop\r\nB\r\n"}, {"CaptionValue", "S\r\n"},
                               {"CaptionValueMax", "2"}, {"CaptionValueMin", "1"}, {"RowSettings", 1},
                               {"Hint", "Táblázat"}});
    const int rows = addTable({{"CaptionValue", "S1\t\t0\tFelső sor\r\nS2\r\n"}, {"CaptionValueMax", "1"},
                               {"CaptionValueMin", "2"}, {"RowSettings", 2}, {"Hint", "Másik"}, {"YPoz", 200}});
    mf->SetZoom(100);
    tabs->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    TMyStringGrid *g = grid(cols);
    ASSERT_NE(g, nullptr);
    struct Case {
        TMyStringGrid *grid;
        QPoint cell;
        const char *hint;
        int lastCol, lastRow;
    } cases[] = {
        {g, {1, 1}, "Első oszlop", 1, 0}, {g, {2, 1}, "Táblázat", 2, 0}, {g, {0, 1}, "Táblázat", 0, 0},
        {grid(rows), {1, 1}, "Másik", 0, 1}, {grid(rows), {1, 0}, "Felső sor", 0, 0},
    };
    for (const Case &c : cases) {
        QTest::mouseMove(c.grid, c.grid->CellRect(c.cell.x(), c.cell.y()).center());
        EXPECT_EQ(c.grid->toolTip(), c.hint) << c.cell.x() << c.cell.y();
        EXPECT_EQ(TMyStringGrid::LastHintCol, c.lastCol);
        EXPECT_EQ(TMyStringGrid::LastHintRow, c.lastRow);
    }
    // Keys move the selection among data cells only.
    g->setFocus();
    EXPECT_EQ(g->Selection(), QPoint(1, 1));
    for (int k = 0; k < 5; ++k)
        QTest::keyClick(g, Qt::Key_Right);
    QTest::keyClick(g, Qt::Key_Up);
    QTest::keyClick(g, Qt::Key_Left);
    QTest::keyClick(g, Qt::Key_Left);
    EXPECT_EQ(g->Selection(), QPoint(1, 1));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
