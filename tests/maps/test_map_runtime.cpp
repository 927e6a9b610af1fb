/*
 * Checks the small helpers behind the map pages without opening a window. The first three tests
 * call free functions with fixed inputs: values to display text, chart break points to lists and
 * offsets, control names, and zoomed sizes. The other two work on registries whose entries are
 * tied to QObjects: an entry has to disappear once its object is freed, and the same ID is
 * replaced or kept twice depending on the registry. Reported errors are read back from the program
 * folder helper, so it has to exist before the calls that may report.
 */
#include "database/dataset/DataSet.h"
#include "maps/runtime/MapControls.h"
#include "maps/runtime/MapRuntime.h"
#include "support/TestEnv.h"
#include <gtest/gtest.h>

using namespace tv;

namespace {
// Stands in for a text panel: a clock only needs its Caption.
class CaptionHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER caption)
public:
    QString caption;
};
} // namespace

TEST(MapRuntime, VarTypeStr)
{
    struct Case { int fmt; double value; const char *text; };
    // Format 0 counts minutes, 1439 = 23 * 60 + 59, while 1 packs decimal digits and 2 hex digits.
    // Formats -2, -3 and -5 give 1, 2 and 4 decimals.
    const Case cases[] = {
        {0, 1439, "23:59"},   {0, 61, "1:01"},       {1, 2359, "23:59"},   {2, 0x0930, "9:30"},
        {2, 0x1230, "12:30"}, {5, 0x1231, "12.31"},  {3, 751, "12.31"},    {7, 3112, "31.12"},
        {9, 26, "1a"},        {10, 26, "1A"},        {11, 0x12ab, "12ab"}, {12, 0x12ab, "12AB"},
        {14, 0x12ab34cd, "12AB34CD"}, {13, 5, "00000005"}, {-3, 2.5, "2.50"}, {-2, 2.45, "2.5"},
        {-5, 1, "1.0000"},    {-1, 2.5, "2.5"},      {99, 0.125, "0.125"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VarTypeStr(c.fmt, c.value), QString::fromLatin1(c.text)) << c.fmt << " " << c.value;
}

TEST(MapRuntime, ParseFixBreakPoints)
{
    tvtest::ProgramFolder pf;
    struct Case { const char *text; QStringList list; int errors; };
    // Each separator character ends an entry, so the comma and space in "1, 3" leave an empty one
    // between them. Empty text gives no entries at all.
    const Case cases[] = {
        {"1, 3", {"1", "", "3"}, 0},
        {"1;3", {"1", "3"}, 0},
        {"0.360.720", {"0", "360", "720"}, 0},
        {"", {}, 0},
        {",5,", {"", "5", ""}, 0},
        {"12a4", {"12a4"}, 1},
    };
    for (const Case &c : cases) {
        pf.errors.clear();
        EXPECT_EQ(ParseFixBreakPoints(QString::fromLatin1(c.text)), c.list) << c.text;
        EXPECT_EQ(pf.errors.size(), c.errors) << c.text;
    }
    // The list is cleared before each case, so this is the error of the last one; the faulty text
    // has to stay last.
    EXPECT_EQ(pf.errors.value(0), QStringLiteral("Hibás a fix töréspontok megadása!\r\n12a4"));

    // As offsets: empty entries are skipped, a letter fails the chart.
    EXPECT_EQ(FixBreakPointOffsets("0, 2"), QList<int>({0, 2}));
    EXPECT_EQ(FixBreakPointOffsets(",5,"), QList<int>({5}));
    EXPECT_EQ(FixBreakPointOffsets(""), QList<int>());
    EXPECT_THROW(FixBreakPointOffsets("0 x"), std::runtime_error);
}

TEST(MapRuntime, ControlNamesAndZoomRounding)
{
    EXPECT_EQ(ControlName("1", 0, 3, 17), "Cimke_3_17");
    EXPECT_EQ(ControlName("2", 101, 3, 17), "Cso_3_17");
    EXPECT_EQ(ControlName("2", 105, 3, 17), "Iv_3_17");
    EXPECT_EQ(ControlName("2", 103, 3, 17), "LED_3_17");
    EXPECT_EQ(ControlName("2", 7, 3, 17), "Alakzat_3_17");
    EXPECT_EQ(ControlName("8x", 2, 3, 17), "Grafikon_3_17");
    // An unknown type yields an error text as the name instead of throwing.
    EXPECT_EQ(ControlName("9", 0, 3, 17), "Control error! Type:9");
    EXPECT_EQ(Zoomed(101, 1.5), 152);
    EXPECT_EQ(Zoomed(101, 0.51), 52);   // 51.51
    EXPECT_EQ(Zoomed(5, 0.5), 2);       // 2.5: half to even
    // 100 / 1.5 = 66.67, rounded up to 67.
    EXPECT_EQ(Unzoomed(100, 1.5), 67);
}

TEST(MapRegistries, AddIDKeepsOneEntryPerIdAndDropsDeadOnes)
{
    TMapControls reg;
    QObject pageA, *pageB = new QObject;
    reg.AddID(new TMapControl("Cimke_1_5", "", -1, &pageA, 1, 5));
    reg.AddID(new TMapControl("Grafikon_1_6", "", -1, &pageA, 1, 6));
    // ID 5 again on another page: the first entry is replaced, so the count stays 2 and the chart
    // moves to index 0.
    reg.AddID(new TMapControl("Cimke_2_5", "", 3, pageB, 2, 5));
    ASSERT_EQ(reg.Count(), 2);
    EXPECT_EQ(reg.Items(1)->Name, "Cimke_2_5");   // the new one, at the end
    EXPECT_TRUE(reg.Items(0)->TrendGrafikon());
    EXPECT_EQ(reg.FindID(5)->MapID, 2);
    delete pageB;   // freed with its container: the entry goes
    EXPECT_EQ(reg.FindID(5), nullptr);
    EXPECT_EQ(reg.Count(), 1);
    reg.DeleteID(6);
    EXPECT_EQ(reg.Count(), 0);
}

TEST(MapRegistries, ClocksPerWindowFailingAndFreed)
{
    tvtest::ProgramFolder pf;
    TClockControls clocks;
    // Replaces the time with predictable text, and lets one pattern fail.
    clocks.TimeText = [](const QString &pattern) {
        if (pattern == "bad")
            throw std::runtime_error("bad pattern");
        return "at " + pattern;
    };
    QObject mainWin, monitorWin;
    CaptionHolder failing, a, b;
    failing.caption = "old";
    auto *freed = new CaptionHolder;
    clocks.AddID(new TClockControl(&failing, "bad", 1, 1, &mainWin));
    clocks.AddID(new TClockControl(freed, "f", 1, 2, &mainWin));
    clocks.AddID(new TClockControl(&a, "hh:nn", 1, 3, &mainWin));
    clocks.AddID(new TClockControl(&b, "hh:nn:ss", 1, 3, &monitorWin));   // same control on the monitor window
    EXPECT_EQ(clocks.Count(), 4);
    delete freed;
    // One pass has to drop the freed clock and still reach the two after the failing one.
    clocks.RefresClocks();
    EXPECT_EQ(clocks.Count(), 3);
    EXPECT_EQ(a.caption, "at hh:nn");
    EXPECT_EQ(b.caption, "at hh:nn:ss");
    // A failing clock keeps its old caption and its entry, and is reported once.
    EXPECT_EQ(failing.caption, "old");
    EXPECT_EQ(pf.errors, QStringList{"Hiba óra frissítésekor. bad pattern"});
    clocks.DeleteID(3, &monitorWin);
    // Without a window the lookup goes by ID alone and finds the clock left on the main window.
    EXPECT_EQ(clocks.FindID(3)->Clock, &a);
    EXPECT_EQ(clocks.FindID(3, &monitorWin), nullptr);
}

#include "test_map_runtime.moc"
