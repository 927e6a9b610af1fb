#include "common/Clock.h"
#include "common/HoliDays.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tv;

namespace {
void WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray ReadFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(HoliDays, BuiltInListAndWeekdays)
{
    tvtest::ProgramFolder pf;
    THoliDays c;
    EXPECT_TRUE(c.Modified);   // no file: the default list, written when freed
    struct Case { QDate d; bool holiday; };
    const Case cases[] = {
        {{2024, 3, 15}, true},    // listed holiday on a Friday
        {{2024, 3, 10}, false},   // extra working day on a Sunday
        {{2024, 3, 17}, true},    // any Sunday
        {{2024, 3, 16}, true},    // Saturday is free by default
        {{2024, 3, 13}, false},   // ordinary Wednesday
    };
    for (const Case &k : cases)
        EXPECT_EQ(c.HoliDay(k.d), k.holiday) << k.d.toString().toStdString();
    EXPECT_FALSE(c.WorkDay({2024, 3, 15}));
    EXPECT_TRUE(c.WorkDay({2024, 3, 10}));
}

TEST(HoliDays, FileRulesCrLfAndMalformedLines)
{
    tvtest::ProgramFolder pf;
    // CR LF and LF alike; malformed entries skipped; W wins over H.
    WriteFile(THoliDays::FileName(), "SaturdayIsWeekDay=0\r\nH3.15\nX03.16\r\nH03.15\nW03.15\nH03.20\r\n");
    THoliDays c;
    EXPECT_FALSE(c.SaturDayIsWeekDay);
    EXPECT_FALSE(c.Modified);
    EXPECT_EQ(c.HoliDays, QStringList({"03.15", "03.20"}));
    EXPECT_EQ(c.WorkDays, QStringList({"03.15"}));
    EXPECT_FALSE(c.HoliDay({2024, 3, 15}));
    EXPECT_TRUE(c.HoliDay({2024, 3, 20}));
    EXPECT_FALSE(c.HoliDay({2024, 3, 16}));   // a working Saturday

    // A first line of another form makes Saturday free.
    WriteFile(THoliDays::FileName(), "Saturday=0\nH01.02\n");
    c.LoadHoliDays();
    EXPECT_TRUE(c.SaturDayIsWeekDay);
    EXPECT_EQ(c.HoliDays, QStringList({"01.02"}));

    c.DelHoliDay({2024, 1, 2});
    c.DelWorkDay({2024, 1, 2});   // absent: nothing
    EXPECT_TRUE(c.HoliDays.isEmpty());
}

TEST(HoliDays, EmptyFileReportsAndLeavesListsEmpty)
{
    tvtest::ProgramFolder pf;
    WriteFile(THoliDays::FileName(), "");
    THoliDays c;
    EXPECT_TRUE(c.HoliDays.isEmpty());
    EXPECT_TRUE(c.WorkDays.isEmpty());
    EXPECT_FALSE(c.SaturDayIsWeekDay);
    ASSERT_EQ(pf.errors.size(), 1);
    EXPECT_TRUE(pf.errors[0].startsWith("LoadHoliDaya ")) << pf.errors[0].toStdString();
}

TEST(HoliDays, SaveSortsAndGlobalInstanceReloads)
{
    tvtest::ProgramFolder pf;
    FreeHoliDayCalendar();
    TClock::SetTestTime(QDateTime(QDate(2024, 6, 12), QTime(8, 0)));   // a Wednesday
    WriteFile(THoliDays::FileName(), "SaturdayIsWeekDay=1\n");
    EXPECT_FALSE(IsHoliDayToday());
    {
        THoliDays other;
        other.HoliDays << "12.24" << "06.12";
        other.WorkDays << "06.16";
        other.SaveHoliDays();
    }
    EXPECT_EQ(ReadFile(THoliDays::FileName()), "SaturdayIsWeekDay=1\r\nH06.12\r\nH12.24\r\nW06.16\r\n");
    EXPECT_TRUE(IsHoliDayToday());   // the save set the reload flag
    {
        THoliDays other;
        other.DelHoliDay(QDate(2024, 6, 12));
        other.SaveHoliDays();
    }
    EXPECT_FALSE(IsHoliDayToday());   // removals too
    FreeHoliDayCalendar();
    TClock::UseSystemClock();
}
