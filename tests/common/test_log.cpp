#include "common/Clock.h"
#include "common/Log.h"
#include "common/SysUtils.h"
#include "common/Win1250.h"
#include "support/TestEnv.h"
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tv;

TEST(WriteLog, MonthlyFileAndLineFormat)
{
    tvtest::ProgramFolder pf;
    TClock::SetTestTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)));
    WriteLog("Hiba PortForm StartScan: őű");
    WriteLog("második");
    TClock::UseSystemClock();

    const QString file = pf.path("LOG/LOG2603.TXT");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray bytes = f.readAll();
    const QString expected = GetComputerNameStr() + " 2026.03.07. 09:05:04 Hiba PortForm StartScan: őű\r\n"
                             + GetComputerNameStr() + " 2026.03.07. 09:05:04 második\r\n";
    EXPECT_EQ(bytes, ToWin1250(expected));   // the ANSI code page, not UTF-8
}

TEST(WriteLog, UnwritableFolderIsReportedNotThrown)
{
    tvtest::ProgramFolder pf;
    QFile blocker(pf.path("LOG"));   // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WriteLog("x");
    ASSERT_EQ(pf.prompt.messages.size(), 1);
    EXPECT_TRUE(pf.prompt.messages[0].startsWith("A log fájlt nem lehet létrehozni!\r\r"));
}

TEST(SysUtils, TabFieldsSafeIdentifierAndVersion)
{
    const QString abc = "a\tb\tc";
    EXPECT_EQ(TabField3(abc), "c");
    EXPECT_EQ(TabField3("a\tb"), "");
    EXPECT_EQ(TabField2("a\tb"), "b");
    EXPECT_EQ(TabField2("a\tb  "), "b");
    EXPECT_EQ(TabField1("abc"), "abc");
    EXPECT_EQ(TabField2("abc"), "");
    QString line = abc, field;
    CutTabField(line, field);
    EXPECT_EQ(field, "a");
    EXPECT_EQ(line, "b\tc");
    line = "x";
    CutTabField(line, field);
    EXPECT_EQ(field, "x");
    EXPECT_EQ(line, "");

    EXPECT_EQ(SafeIdentifier("Kazán-1"), "KAZ_N_1");
    EXPECT_EQ(SafeIdentifier("Tarvolin"), "TARVOLIN");
    EXPECT_TRUE(QRegularExpression("^v\\d+\\.\\d+\\.\\d+ build \\d+$").match(GetVersionString()).hasMatch());
    EXPECT_EQ(GetFileSize64("/nonexistent/file"), -1);
}
