#include "common/Clock.h"
#include "common/Log.h"
#include "common/SysUtils.h"
#include "common/Win1250.h"
#include "support/TestEnv.h"
#include <QDir>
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
    WriteLog("y");   // reported once, not a box per line
    ASSERT_EQ(pf.prompt.messages.size(), 1);
    EXPECT_TRUE(pf.prompt.messages[0].startsWith("A log fájlt nem lehet létrehozni!\r\r"));
}

// Without a window the prompt logs its messages: the failure of the log must
// not come back to the log (it recursed until the stack ran out).
TEST(WriteLog, UnwritableFileWithTheHeadlessPromptGoesOn)
{
    tvtest::ProgramFolder pf;
    tv::SetUserPrompt(nullptr);
    TClock::SetTestTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)));
    ASSERT_TRUE(QDir().mkpath(pf.path("LOG/LOG2603.TXT")));   // a folder where the file should be
    WriteLog("első");
    WriteLog("második");
    TClock::SetTestTime(QDateTime(QDate(2026, 4, 1), QTime(0, 0, 1)));
    WriteLog("a következő hónap");   // another file: written as usual
    TClock::UseSystemClock();
    QFile f(pf.path("LOG/LOG2604.TXT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(FromWin1250(f.readAll()).endsWith(" a következő hónap\r\n"));
}

// A value shown in a logged text cannot start a line of its own.
TEST(WriteLog, ControlCharactersAreEscaped)
{
    tvtest::ProgramFolder pf;
    TClock::SetTestTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)));
    const QString forged = GetComputerNameStr() + " 2026.01.01. 00:00:00 Program start..";
    WriteLog("Riasztás: a\r\n" + forged + "\n\tb\x01\x1b[2J\x7f" + QChar(0x85) + QChar(0x2028) + "ő\\n");
    TClock::UseSystemClock();
    QFile f(pf.path("LOG/LOG2603.TXT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = FromWin1250(f.readAll());
    EXPECT_EQ(text, GetComputerNameStr() + " 2026.03.07. 09:05:04 Riasztás: a\\r\\n" + forged
                        + "\\n\\tb\\x01\\x1b[2J\\x7f\\x85\\u2028ő\\n\r\n");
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
