/*
 * Checks the rules behind typing values into a map: packing a time into one number, editing key
 * pad text, fitting a number to a variable's type, placing entry windows, opening documents and
 * flattening a parameter curve. Nearly all of it calls plain functions with literal input, often
 * from a table whose inputs are streamed into the failure message. The handler for opening
 * addresses is the one piece of state that outlives a call, so its test clears it.
 */
#include "app/cycle/Platform.h"
#include "database/vars/Var.h"
#include "maps/actions/EntryRules.h"
#include "charts/runtime/ParGraf.h"
#include "maps/actions/MapActions.h"
#include <gtest/gtest.h>

using namespace tv;

TEST(EntryRules, TimeEncodingsBothWays)
{
    // Three packings repeat over the formats: a * 60 + b (23 and 59 give 1439), a * 100 + b
    // (2359), and the decimal digits read as hex digits (13 and 5 give 0x1305).
    struct Case { int fmt, a, b; qint64 n; };
    const Case cases[] = {
        {0, 23, 59, 1439}, {1, 23, 59, 2359}, {2, 13, 5, 0x1305}, {2, 12, 30, 0x1230}, {3, 12, 31, 751},
        {4, 12, 31, 1231}, {5, 12, 31, 0x1231}, {6, 31, 12, 1872}, {7, 31, 12, 3112}, {8, 31, 12, 0x3112},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeTimeValue(c.fmt, c.a, c.b), c.n) << c.fmt;
        int a = -1, b = -1;
        DecodeTimeValue(c.fmt, c.n, a, b);
        EXPECT_EQ(a, c.a) << c.fmt;
        EXPECT_EQ(b, c.b) << c.fmt;
    }
}

TEST(EntryRules, KeyPadEdits)
{
    // The flag starts out true so that the first check proves Digit clears it as well as sets it.
    // It is set when an eighth digit pushes the first one out.
    bool beep = true;
    EXPECT_EQ(KeyPadText::Digit("0", '5', beep), "5");
    EXPECT_FALSE(beep);
    EXPECT_EQ(KeyPadText::Digit("0.5", '3', beep), ".53");   // leading zeros go
    EXPECT_EQ(ReadDotNumber(".53"), 0.53);
    EXPECT_EQ(KeyPadText::Digit("1234567", '8', beep), "2345678");
    EXPECT_TRUE(beep);
    EXPECT_EQ(KeyPadText::DecimalPoint(""), "0.");
    EXPECT_EQ(KeyPadText::Sign("12"), "-12");
    EXPECT_EQ(KeyPadText::Sign("-12"), "12");

    // A step counts in the last decimal shown: 100 steps on "0.5" add 100 * 0.1 and give "10.5".
    // The result is held between the limits, an empty limit sets no bound, and text that is not a
    // number comes back as it was.
    struct Step { const char *text; int steps; const char *min, *max, *out; };
    const Step steps[] = {
        {"12.50", 1, "", "", "12.51"}, {"12.51", 10, "", "", "12.61"}, {"7", -100, "", "", "-93"},
        {"7", -100, "0", "", "0"},     {"95", 10, "", "100", "100"},   {"abc", 1, "", "", "abc"},
        {"0.5", 100, "", "", "10.5"},
    };
    for (const Step &s : steps)
        EXPECT_EQ(KeyPadText::Step(s.text, s.steps, s.min, s.max), s.out) << s.text << " " << s.steps;

    // A limit turns red when the value breaks it or when the limit itself can't be read, as with
    // "zz"; a value that is not a number marks neither.
    struct Mark { const char *text, *min, *max; bool minRed, maxRed; };
    const Mark marks[] = {
        {"150", "", "100", false, true}, {"5", "10", "100", true, false}, {"50", "10", "100", false, false},
        {"x", "10", "100", false, false}, {"5", "", "zz", false, true},
    };
    for (const Mark &m : marks) {
        bool minRed = false, maxRed = false;
        KeyPadText::LimitMarks(m.text, m.min, m.max, minRed, maxRed);
        EXPECT_EQ(minRed, m.minRed) << m.text;
        EXPECT_EQ(maxRed, m.maxRed) << m.text;
    }
    EXPECT_FALSE(ReadDotNumber("1,5"));
    EXPECT_FALSE(ReadDotNumber(""));
}

TEST(EntryRules, TypeRangesInPlcUnits)
{
    // What must fit is value / scale after rounding: 6553.5 / 0.1 is 65535 and fits type 2, 6553.6
    // / 0.1 is one too many, and 65535.4 rounds down to fit.
    struct Case { int type; double scale, value; bool fits; };
    const Case cases[] = {
        {2, 1, 65535, true},        {2, 1, 65536, false},      {2, 1, -1, false},        {2, 0.1, 6553.5, true},
        {2, 0.1, 6553.6, false},    {3, 1, -32768, true},      {3, 1, 32768, false},     {4, 1, 4294967295.0, true},
        {4, 1, 4294967296.0, false}, {5, 1, -2147483649.0, false}, {1, 1, 1, true},      {1, 1, 2, false},
        {11, 1, 0, true},           {8, 1, 1e39, false},       {8, 2, 2.5, true},        {9, 1, 1e300, true},
        {10, 1, 1, false},          {2, 0, 1, false},          {2, 1, 65535.4, true},    {2, 1, 65535.6, false},
    };
    for (const Case &c : cases) {
        TVarRow row;
        row.ID = 1;
        row.ValueName = "v";
        row.TypeI = c.type;
        row.Scale = c.scale;
        TVar v(row, false);
        EXPECT_EQ(FitsVarType(v, c.value), c.fits) << c.type << " " << c.scale << " " << c.value;
    }
}

TEST(EntryRules, WindowPlacement)
{
    const QRect screen(0, 0, 1000, 800);
    // Above the control at its left; left of it near the right edge; below it at the top.
    EXPECT_EQ(PlaceEntryWindow(QRect(100, 400, 50, 20), QSize(200, 300), screen), QPoint(100, 100));
    EXPECT_EQ(PlaceEntryWindow(QRect(900, 400, 50, 20), QSize(200, 300), screen), QPoint(700, 100));
    EXPECT_EQ(PlaceEntryWindow(QRect(100, 100, 50, 20), QSize(200, 300), screen), QPoint(100, 120));
    EXPECT_EQ(KeyPadOnScreen(QPoint(100, 700), QSize(200, 300), screen), QPoint(250, 500));
    EXPECT_EQ(KeyPadOnScreen(QPoint(900, 10), QSize(200, 300), screen), QPoint(600, 10));
    EXPECT_EQ(KeyPadOnScreen(QPoint(-5, -5), QSize(200, 300), screen), QPoint(0, 0));
    // Here the window is simply pulled back by its size: 1000 - 200 = 800 and 800 - 300 = 500.
    EXPECT_EQ(KeepOnScreen(QPoint(900, 700), QSize(200, 300), screen), QPoint(800, 500));
    EXPECT_EQ(PlaceMenu(QRect(100, 100, 80, 40), QSize(220, MenuClientHeight(3)), screen), QPoint(120, 120));
    EXPECT_EQ(PlaceMenu(QRect(900, 750, 80, 40), QSize(220, 113), screen), QPoint(780, 687));
    EXPECT_EQ(MenuClientHeight(3), 113);
}

TEST(EntryRules, DocumentsOpenAsUrls)
{
    EXPECT_EQ(DocumentUrl("https://example.org/a?b=1"), QUrl("https://example.org/a?b=1"));
    EXPECT_EQ(DocumentUrl("/tmp/doc x.pdf"), QUrl::fromLocalFile("/tmp/doc x.pdf"));
    // A drive letter looks like a URL scheme and must still end up as a local file.
    EXPECT_TRUE(DocumentUrl("C:\\Docs\\a.pdf").isLocalFile());
    EXPECT_TRUE(DocumentUrl("rel/a; rm -rf x.pdf").isLocalFile());
    QList<QUrl> opened;
    // The lambda holds opened by reference, so the handler has to be cleared before the test
    // returns. The single entry at the end proves that the blank name did not reach it.
    SetOpenUrlHandler([&](const QUrl &u) { opened << u; return true; });
    EXPECT_TRUE(OpenDocument("mailto:a@b.c"));
    EXPECT_FALSE(OpenDocument("  "));
    SetOpenUrlHandler({});
    EXPECT_FALSE(OpenDocument("https://example.org"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "mailto");
}

TEST(EntryRules, ParameterCurveValues)
{
    TParGrafTable t;
    t.Kind = 0;
    t.Points = 3;
    t.Curves = 2;
    for (int k = 0; k < 3; ++k) {
        TParGrafTable::TRow r;
        // Times are fractions of a day: k = 0 gives 6 / 24 = 0.25, which kind 0 turns into 0.25 *
        // 1440 = 360 minutes. Kind 1 passes the fraction through unchanged.
        r.Time = (6 + 6 * k) / 24.0;
        r.V[0] = 10 * (k + 1);
        r.V[1] = 100 * (k + 1) + 0.5;
        t.Rows << r;
    }
    // Three break points at 06:00, 12:00 and 18:00 in minutes, then the two
    // curves as values: each variable scales its own.
    EXPECT_EQ(ParGrafValues(t), (QList<double>{360, 720, 1080, 10, 20, 30, 100.5, 200.5, 300.5}));
    t.Kind = 1;
    t.Rows[0].Time = 0.123456;
    EXPECT_EQ(ParGrafValues(t).first(), 0.123456);
    t.Curves = 0;
    EXPECT_EQ(ParGrafValues(t).size(), 3);
}
