/*
 * Reports texts through WErrorInfo on a main form and checks what follows: a signal on each call,
 * a log line at most once per 900 seconds for the same text, and the clearing by InfoTimer. The
 * first test moves a simulated clock and counts lines in the log file; the second looks at the
 * timer itself and calls its handler directly, so neither waits in real time.
 */
#include "app/core/MainForm.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "database/dataset/DataSet.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// Counts entries by their CRLF line ends; a log that cannot be opened counts as 0.
int logLines()
{
    QFile f(LogFileName());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().count("\r\n");
}
} // namespace

TEST(WErrorInfo, SameTextShownEveryTimeLoggedOncePer900Seconds)
{
    tvtest::ProgramFolder pf;
    TClock::SetTestTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)));
    TMainForm mf;
    QStringList shown;
    QObject::connect(&mf, &TMainForm::errorInfoChanged, [&](const QString &t, bool) { shown << t; });

    mf.WErrorInfo("Time out");
    // 600 s is still inside the window: the text is signalled again, but the log stays at one
    // line.
    TClock::AdvanceTestTime(600 * 1000);
    mf.WErrorInfo("Time out");
    EXPECT_EQ(logLines(), 1);
    TClock::AdvanceTestTime(301 * 1000);   // 901 s after the first: logged again
    mf.WErrorInfo("Time out");
    EXPECT_EQ(logLines(), 2);
    EXPECT_EQ(shown, QStringList({"Time out", "Time out", "Time out"}));
    EXPECT_EQ(mf.ErrorInfoText(), "Time out");
    // The old row went, the new one stays.
    EXPECT_EQ(mf.WErrorT->RecordCount(), 1);

    // Texts equal in their first 254 characters count as one.
    const QString base(254, 'x');
    // Both texts have 255 characters and differ in the last one, so the pair adds a single log
    // line, 2 to 3.
    mf.WErrorInfo(base + "A");
    mf.WErrorInfo(base + "B");
    EXPECT_EQ(logLines(), 3);
    TClock::UseSystemClock();
}

TEST(WErrorInfo, TimerClearsTextAndEachReportRestartsIt)
{
    tvtest::ProgramFolder pf;
    TMainForm mf;
    mf.WErrorInfo("egy");
    EXPECT_TRUE(mf.InfoTimer->isActive());
    EXPECT_EQ(mf.InfoTimer->interval(), 7000);
    mf.InfoTimer->stop();
    // The 5 ms interval makes the 7000 read below proof of a restart.
    mf.InfoTimer->start(5);   // a report while one is shown starts a fresh 7 s
    mf.WErrorInfo("kettő");
    EXPECT_EQ(mf.InfoTimer->interval(), 7000);
    EXPECT_GT(mf.InfoTimer->remainingTime(), 6000);

    mf.InfoTimerTimer();
    EXPECT_EQ(mf.ErrorInfoText(), "");
    EXPECT_TRUE(mf.ErrorPanelVisible());   // hidden only in designer mode
    mf.TervezoModStatus = true;
    mf.WErrorInfo("három");
    mf.InfoTimerTimer();
    EXPECT_FALSE(mf.ErrorPanelVisible());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
