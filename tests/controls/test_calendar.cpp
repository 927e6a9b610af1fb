#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/HoliDays.h"
#include "common/ProgramDir.h"
#include "controls/CalendarX.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {
struct TestToday {
    explicit TestToday(QDate d) { TClock::SetTestTime(QDateTime(d, QTime(10, 0))); }
    ~TestToday() { TClock::UseSystemClock(); }
};
} // namespace

TEST(CalendarMath, WeekNumbersAndWeeksInYear)
{
    struct Case { int y, m; TmxFirstDayOfWeek f; std::array<int, 6> w; };
    for (const Case &c : {Case{2024, 3, fdMonday, {9, 10, 11, 12, 13, 14}},
                          Case{2021, 1, fdMonday, {53, 1, 2, 3, 4, 5}},      // year begins on a Friday
                          Case{2023, 10, fdMonday, {39, 40, 41, 42, 43, 44}},  // month begins on a Sunday
                          Case{2024, 12, fdMonday, {48, 49, 50, 51, 52, 1}},   // December runs into week 1
                          Case{2026, 12, fdMonday, {49, 50, 51, 52, 53, 1}},
                          Case{2024, 3, fdSunday, {9, 10, 11, 12, 13, 14}}})
        EXPECT_EQ(WeekNumbers(c.y, c.m, c.f), c.w) << c.y << "-" << c.m << " " << c.f;
    struct Year { int y, weeks; };
    for (const Year &c : {Year{2020, 53}, Year{2021, 52}, Year{2024, 52}, Year{2026, 53}})
        EXPECT_EQ(WeeksInYear(c.y, fdMonday), c.weeks) << c.y;
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 13), 0);
}

TEST(CalendarMath, MonthLayout)
{
    // April 2024 begins on a Monday: no previous-month days in the first row.
    TmxMonthLayout l = MonthLayout(2024, 4, fdMonday);
    EXPECT_EQ(l[0][0].date, QDate(2024, 4, 1));
    EXPECT_EQ(l[0][0].side, 0);
    EXPECT_EQ(l[4][1].date, QDate(2024, 4, 30));
    EXPECT_EQ(l[4][2].side, 1);
    EXPECT_EQ(l[5][6].date, QDate(2024, 5, 12));
    // September 2024 begins on a Sunday: six days of August first.
    l = MonthLayout(2024, 9, fdMonday);
    EXPECT_EQ(l[0][0].date, QDate(2024, 8, 26));
    EXPECT_EQ(l[0][5].side, -1);
    EXPECT_EQ(l[0][6].date, QDate(2024, 9, 1));
    // January takes December of the previous year; with fdSunday the Sunday leads.
    l = MonthLayout(2025, 1, fdSunday);
    EXPECT_EQ(l[0][0].date, QDate(2024, 12, 29));
    EXPECT_EQ(l[0][3].date, QDate(2025, 1, 1));
}

TEST(CalendarModel, SetterRules)
{
    TestToday today(QDate(2024, 5, 10));
    TmxCalendarModel m;
    EXPECT_EQ(m.Date(), QDate(2024, 5, 10));
    m.SetYear(1800);                                   // the year stays the current one
    EXPECT_EQ(m.Year(), 2024);
    m.OnlyActYear = false;
    m.SetYear(1800);
    EXPECT_EQ(m.Year(), 1900);
    m.SetYear(2500);
    EXPECT_EQ(m.Year(), 2100);
    m.SetDate(QDate(2024, 1, 31));
    m.SetMonth(2);
    EXPECT_EQ(m.Date(), QDate(2024, 2, 29));
    m.SetMonth(0);
    m.SetDay(40);
    EXPECT_EQ(m.Date(), QDate(2024, 1, 31));
    m.StepMonth(-1);
    EXPECT_EQ(m.Date(), QDate(2023, 12, 31));
    m.StepMonth(1);
    EXPECT_EQ(m.Date(), QDate(2024, 1, 31));
    // Only the current year: stepping past December stays in it.
    m.OnlyActYear = true;
    m.SetDate(QDate(2024, 12, 3));
    m.StepMonth(1);
    EXPECT_EQ(m.Date(), QDate(2024, 1, 3));
}

TEST(CalendarModel, SelectionAndStyles)
{
    TestToday today(QDate(2024, 5, 10));
    TmxCalendarModel m;   // May 2024 begins on a Wednesday: row 0 is Apr 29 .. May 5
    EXPECT_EQ(m.DateLabel("dd.mm.yyyy"), "10.05.2024");
    EXPECT_EQ(m.StyleOf(m.Layout()[1][4]), stToday);        // May 10
    EXPECT_EQ(m.StyleOf(m.Layout()[1][5]), stWeekEnd);
    EXPECT_EQ(m.StyleOf(m.Layout()[1][0]), stDay);
    EXPECT_EQ(m.StyleOf(m.Layout()[0][0]), stIndirect);

    // Without ranges the right button does nothing and a click selects one day.
    EXPECT_EQ(m.DayMouseDown(1, 0, false), QDate(2024, 5, 6));
    EXPECT_FALSE(m.DayMouseDown(2, 0, true).isValid());
    EXPECT_EQ(m.DateLabel("dd.mm.yyyy"), "06.05.2024");
    EXPECT_EQ(m.StyleOf(m.Layout()[1][0]), stSelected);
    m.DayMouseDown(2, 0, false);
    EXPECT_EQ(m.SelectionStart(), QDate(2024, 5, 13));
    EXPECT_EQ(m.SelectionEnd(), QDate(2024, 5, 13));

    m.SelectionEnabled = true;
    m.DayMouseDown(3, 2, true);
    EXPECT_EQ(m.DateLabel("dd.mm.yyyy"), "13.05.2024-22.05.2024");
    EXPECT_EQ(m.StyleOf(m.Layout()[2][4]), stSelected);
    m.DayMouseDown(4, 0, false);                             // a start after the end moves the end
    EXPECT_EQ(m.SelectionEnd(), QDate(2024, 5, 27));
    m.ClearSelection();
    EXPECT_EQ(m.DateLabel("dd.mm.yyyy"), "27.05.2024");

    // Hidden previous-month days take no clicks; a December cell seen in January is of the year before.
    m.ShowPreviousMonth = false;
    EXPECT_FALSE(m.DayMouseDown(0, 0, false).isValid());
    m.ShowPreviousMonth = true;
    m.OnlyActYear = false;
    m.SetDate(QDate(2025, 1, 15));
    EXPECT_EQ(m.DayMouseDown(0, 0, false), QDate(2024, 12, 30));
    EXPECT_EQ(m.Date(), QDate(2024, 12, 30));
}

TEST(CalendarMath, HeaderText)
{
    EXPECT_EQ(HeaderText(hfMMMMYYYY, 2024, 3, "március"), "március, 2024");
    EXPECT_EQ(HeaderText(hfYYYYMMMM, 2024, 3, "március"), "2024, március");
    EXPECT_EQ(HeaderText(hfMMYYYY, 2024, 3, "március"), "03.2024");
    EXPECT_EQ(HeaderText(hfYYYYMM, 2024, 3, "március"), "2024.03");
}

namespace {
// Day cell showing a date of the shown month.
TmxPanel *CellOf(TmxCustomCalendar &c, const QDate &d)
{
    const TmxMonthLayout l = c.Model().Layout();
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 7; ++k)
            if (l[r][k].date == d)
                return c.DayCell(r, k);
    return nullptr;
}
} // namespace

TEST(CalendarWidget, NavigationAndSelection)
{
    TestToday today(QDate(2024, 12, 10));
    TmxCalendar cal;
    cal.show();
    EXPECT_EQ(cal.Header()->Caption(), "december, 2024");
    EXPECT_EQ(cal.Cell(0, 1)->Caption(), QLocale().dayName(1, QLocale::ShortFormat));   // Monday first
    EXPECT_EQ(cal.Cell(1, 0)->Caption(), "48");
    EXPECT_EQ(cal.Cell(6, 0)->Caption(), "1");
    EXPECT_EQ(CellOf(cal, QDate(2024, 12, 10))->Color(), 0x4080FFu);   // today
    int clicks = 0;
    cal.OnClick = [&](TmxCustomCalendar *) { ++clicks; };

    // Only the current year: next month after December is January of this year.
    QTest::mouseClick(cal.Button(TmxCustomCalendar::MonthPlusGlyph), Qt::LeftButton);
    EXPECT_EQ(cal.Header()->Caption(), "január, 2024");
    EXPECT_EQ(clicks, 1);
    cal.SetOptions(cal.Options() & ~CalOpt(coOnlyActYear));
    QTest::mouseClick(cal.Button(TmxCustomCalendar::YearPlusGlyph), Qt::LeftButton);
    EXPECT_EQ(cal.Header()->Caption(), "január, 2025");
    EXPECT_EQ(cal.Cell(1, 0)->Caption(), "1");
    QTest::mouseClick(cal.Button(TmxCustomCalendar::TodayButtonGlyph), Qt::LeftButton);
    EXPECT_EQ(cal.GetDate(), QDate(2024, 12, 10));

    // A left click selects one day; the right button needs ranges.
    TmxPanel *c5 = CellOf(cal, QDate(2024, 12, 5));
    QTest::mouseClick(c5, Qt::LeftButton);
    EXPECT_EQ(cal.DateLabel()->text(), "05.12.2024");
    EXPECT_EQ(c5->Color(), 0x800000u);
    EXPECT_EQ(c5->TextColor(), 0xFFFFFFu);
    QTest::mouseClick(CellOf(cal, QDate(2024, 12, 20)), Qt::RightButton);
    EXPECT_EQ(cal.DateLabel()->text(), "05.12.2024");
    cal.SetOptions(cal.Options() | CalOpt(csSelectionEnabled));
    QTest::mouseClick(CellOf(cal, QDate(2024, 12, 20)), Qt::RightButton);
    EXPECT_EQ(cal.DateLabel()->text(), "05.12.2024-20.12.2024");
    EXPECT_EQ(CellOf(cal, QDate(2024, 12, 12))->Color(), 0x800000u);
    QTest::mouseClick(cal.Button(TmxCustomCalendar::ClearButtonGlyph), Qt::LeftButton);
    EXPECT_EQ(cal.DateLabel()->text(), "05.12.2024");

    // Hidden previous-month days: disabled, their numbers in the cell colour.
    cal.SetOptions(cal.Options() & ~CalOpt(coShowPreviousMonth));
    TmxPanel *nov = CellOf(cal, QDate(2024, 11, 25));
    ASSERT_NE(nov, nullptr);
    EXPECT_FALSE(nov->isEnabled());
    EXPECT_EQ(nov->TextColor(), nov->Color());
    EXPECT_TRUE(CellOf(cal, QDate(2025, 1, 1))->isEnabled());

    // Text and first-day changes show at once.
    cal.Messages().SetWeek("Hét");
    EXPECT_EQ(cal.Cell(0, 0)->Caption(), "Hét");
    cal.SetFirstDayOfWeek(fdSunday);
    EXPECT_EQ(cal.Cell(0, 1)->Caption(), QLocale().dayName(7, QLocale::ShortFormat));
    EXPECT_EQ(cal.Model().Layout()[0][0].date, QDate(2024, 12, 1));

    // After the owner set it up the date becomes today only on request.
    cal.SetDate(QDate(2024, 3, 4));
    cal.Loaded();
    EXPECT_EQ(cal.GetDate(), QDate(2024, 3, 4));
    cal.SetOptions(cal.Options() | CalOpt(csSetTodayOnStartup));
    cal.Loaded();
    EXPECT_EQ(cal.GetDate(), QDate(2024, 12, 10));
    EXPECT_EQ(cal.Header()->Caption(), "december, 2024");
}

class HolidayCalendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetProgramDir(dir.path());
        SetErrorInfoReceiver([this](const QString &t) { errors << t; });
        QFile f(dir.filePath("HoliDays.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SaturdayIsWeekDay=1\r\nH12.25\r\nW12.15\r\n");
    }
    void TearDown() override
    {
        SetErrorInfoReceiver(nullptr);
        FreeHoliDayCalendar();
        SetProgramDir(QString());
    }
    QString File()
    {
        QFile f(dir.filePath("HoliDays.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
    QStringList errors;
};

TEST_F(HolidayCalendar, DoubleClicksToggleThroughTheCheck)
{
    TestToday today(QDate(2024, 12, 11));   // a Wednesday
    EXPECT_FALSE(IsHoliDayToday());
    TmxCalendarX cal;
    cal.show();
    EXPECT_EQ(CellOf(cal, QDate(2024, 12, 25))->Color(), 0x0000FFu);
    EXPECT_EQ(CellOf(cal, QDate(2024, 12, 15))->Color(), 0x808080u);
    EXPECT_EQ(CellOf(cal, QDate(2024, 12, 15))->TextColor(), 0u);

    // Without a check nothing changes.
    QTest::mouseDClick(CellOf(cal, QDate(2024, 12, 11)), Qt::LeftButton);
    EXPECT_TRUE(cal.HoliDays() == QStringList{"12.25"});
    QList<QDate> asked;
    bool allow = true;
    cal.ChangeCheck = [&](const QDate &d) { asked << d; return allow; };

    QTest::mouseDClick(CellOf(cal, QDate(2024, 12, 11)), Qt::LeftButton);
    EXPECT_TRUE(File().contains("H12.11"));
    EXPECT_EQ(CellOf(cal, QDate(2024, 12, 11))->Color(), 0x0000FFu);   // the mark wins over the selection
    EXPECT_TRUE(IsHoliDayToday());                                       // the save reloads the program's copy
    QTest::mouseDClick(CellOf(cal, QDate(2024, 12, 11)), Qt::LeftButton);
    EXPECT_FALSE(File().contains("H12.11"));
    EXPECT_FALSE(IsHoliDayToday());

    // A Sunday becomes an extra working day.
    QTest::mouseDClick(CellOf(cal, QDate(2024, 12, 22)), Qt::LeftButton);
    EXPECT_TRUE(File().contains("W12.22"));
    EXPECT_FALSE(cal.HoliDay(QDate(2024, 12, 22)));

    // Header, day names and week numbers never toggle; a refusing check leaves the day.
    const QString before = File();
    for (QWidget *w : {static_cast<QWidget *>(cal.Header()), static_cast<QWidget *>(cal.Cell(0, 3)),
                       static_cast<QWidget *>(cal.Cell(2, 0))})
        QTest::mouseDClick(w, Qt::LeftButton);
    allow = false;
    QTest::mouseDClick(CellOf(cal, QDate(2024, 12, 4)), Qt::LeftButton);
    EXPECT_EQ(File(), before);
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(asked.last(), QDate(2024, 12, 4));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(HolidayCalendar, UnwritableFileGoesToTheErrorLine)
{
    TestToday today(QDate(2024, 12, 11));
    TmxCalendarX cal;
    cal.ChangeCheck = [](const QDate &) { return true; };
    // A folder in the file's place: no save can succeed, whoever runs the test.
    ASSERT_TRUE(QFile::remove(dir.filePath("HoliDays.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("HoliDays.txt"));
    QTest::mouseDClick(CellOf(cal, QDate(2024, 12, 11)), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("SaveHoliDays "));
    EXPECT_TRUE(cal.HoliDays().contains("12.11"));   // kept for the next save
    EXPECT_TRUE(cal.Modified());
    ASSERT_TRUE(QDir(dir.path()).rmdir("HoliDays.txt"));
}

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
