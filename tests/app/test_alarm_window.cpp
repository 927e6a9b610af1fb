// The main window's alarm side (acknowledgement, siren, event beep) and the
// alarm and saving-PC windows through their real widgets, offscreen.
#include "app/alarms/AlarmEngine.h"
#include "app/alarms/AlarmForm.h"
#include "app/core/MainForm.h"
#include "app/logging/SaveDataPC.h"
#include "app/ui/AlarmFormView.h"
#include "app/ui/AlarmLinesView.h"
#include "app/ui/SaveDataPCFormView.h"
#include "common/Clock.h"
#include "support/ProjectFixture.h"
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Raises an alarm from one prepared event row on a fixed test clock and checks what follows in the
// main form's flag bits and timers, in the alarm window and in the saved tables. SetUp gives the
// event the constant condition "1", so the first HandleAlarms call finds a new alarm and later
// calls find it already active. The saving-PC window is tested apart, on a project of its own.
class MainFormAlarms : public ::testing::Test {
protected:
    void SetUp() override
    {
        TClock::SetTestTime(QDateTime(QDate(2026, 6, 1), QTime(10, 0, 0)));
        TDataSet *x = p.dm->EventXT;
        x->Append();
        x->FieldByName("ID")->SetValue(1);
        x->FieldByName("EventGroupID")->SetValue(1);
        x->FieldByName("ExpOn")->SetAsString("1");
        x->FieldByName("StrOn")->SetAsString("Vész");
        x->FieldByName("AlarmOn")->SetValue(true);
        x->FieldByName("AlarmOnScan")->SetValue(1);
        x->Post();
    }
    void Setting(const char *field, const Variant &v)
    {
        TDataSet *s = p.dm->SettingsT;
        s->Edit();
        s->FieldByName(QLatin1String(field))->SetValue(v);
        s->Post();
    }
    QList<QVariantList> AlarmRows()
    {
        return p.Saved("SELECT Message2, Alarm, Acknowledge FROM Alarms ORDER BY ID");
    }

    // Declared before the two forms, so the project is built first and is still there when they
    // are destroyed.
    tvtest::Project p;
    TMainForm mf;
    TAlarmForm alarmForm;
};

TEST_F(MainFormAlarms, SirenAlternatesUntilAcknowledgedAndEventBeepDoesNotCutIt)
{
    Setting("AlarmNino", true);
    mf.HandleAlarms();
    EXPECT_EQ(mf.JelzoW & jbNyugtazniKell, jbNyugtazniKell);
    EXPECT_TRUE(alarmForm.Showing());
    EXPECT_EQ(alarmForm.Lines().size(), 1);
    // The tone set by HandleAlarms is read before any timer call, so the list holds the starting
    // tone and then one for each of the three calls.
    QList<int> tones{mf.BeepFrequency};
    for (int i = 0; i < 3; ++i) {
        mf.BeepTimerTimer();
        tones << mf.BeepFrequency;
    }
    EXPECT_EQ(tones, (QList<int>{2000, 1000, 2000, 1000}));
    // An event beep ends while the siren sounds: the siren keeps its tone.
    mf.BeepOn(1000);
    // The three timer calls left the siren at 1000, so the next BeepTimerTimer takes it to 2000.
    // If the end of the event beep silenced the siren, the frequency would read 0 instead.
    mf.EventBeepTimer->start();
    mf.BeepTimerTimer();
    mf.EventBeepTimerTimer();
    EXPECT_EQ(mf.BeepFrequency, 2000);
    EXPECT_FALSE(mf.EventBeepTimer->isActive());

    mf.Nyugtazas(false);
    EXPECT_EQ(mf.JelzoW & jbNyugtazniKell, 0);
    EXPECT_FALSE(mf.BeepTimer->isActive());
    EXPECT_EQ(mf.BeepFrequency, 0);
    const auto rows = AlarmRows();
    // In ID order, row 0 is the alarm and row 1 the acknowledgement, which has no Alarm value and
    // 1 in Acknowledge.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0].toString(), "Nyugtázás térképen.");
    EXPECT_TRUE(rows[1][1].isNull());
    EXPECT_EQ(rows[1][2].toInt(), 1);
    EXPECT_EQ(p.Saved("SELECT UserEvent FROM UserEvent WHERE UserEvent LIKE 'Nyugt%'").size(), 1);
    // Bits 1 and 2 and the alarm window stay.
    EXPECT_EQ(mf.JelzoW & jbRing, jbRing);
    EXPECT_TRUE(alarmForm.Showing());
}

TEST_F(MainFormAlarms, AcknowledgementConditionAndNoSavingPc)
{
    Setting("AlarmNino", true);
    Setting("AcknoledgeEvent", "2>1");
    p.dm->Connection->Execute("UPDATE SetByPC SET SaveData=0");
    // The UPDATE goes straight to the table, so the dataset has to be read again to see the new
    // SaveData.
    p.dm->SetByPCT->Requery();
    mf.HandleAlarms();   // new alarm: bit 3
    mf.HandleAlarms();   // the condition acknowledges
    EXPECT_EQ(mf.JelzoW & jbNyugtazniKell, 0);
    // Not the saving PC: no alarm row, but the acknowledgement is written.
    const auto rows = AlarmRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), "Nyugtázás esemény feltétel.");
}

TEST_F(MainFormAlarms, AlarmWindowHidesAndShowsOnlyForNewAlarms)
{
    alarmForm.FormCreate(true);
    TAlarmFormView view(&alarmForm);
    EXPECT_EQ(view.windowTitle(), "Riasztás");
    EXPECT_NEAR(view.windowOpacity(), 210 / 255.0, 0.01);
    EXPECT_EQ(view.size(), QSize(423, 285));
    EXPECT_TRUE(view.windowFlags() & Qt::WindowStaysOnTopHint);
    mf.HandleAlarms();
    ASSERT_TRUE(view.isVisible());
    EXPECT_EQ(view.Memo1->Lines().size(), 1);
    EXPECT_TRUE(view.Memo1->toPlainText().endsWith("Vész"));
    QTest::mouseClick(view.CloseBtn, Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    mf.HandleAlarms();   // the alarm is already active: stays hidden
    EXPECT_FALSE(view.isVisible());
    alarmForm.ShowNoActivate(true);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    // The placement is kept in the ini file.
    alarmForm.ShowNoActivate(true);
    view.move(40, 50);
    alarmForm.Hide();
    // A second form never saw the move, so it can only know the position from what was stored by
    // the time Hide returned.
    TAlarmForm again;
    again.FormCreate(false);
    EXPECT_EQ(again.Placement().topLeft(), view.geometry().topLeft());
}

TEST(SaveDataPCWindow, ClosesOnlyWithExactlyOneMarked)
{
    tvtest::Project p;
    // Together with the row the project already has, this makes two marked PCs, so the OK click
    // below is refused.
    p.dm->Connection->Execute("INSERT INTO SetByPC (SaveData, PcName) VALUES (1, 'MASIK')");
    TSaveDataPCForm form(p.dm->Connection);
    TSaveDataPCFormView view(&form);
    view.show();
    ASSERT_EQ(view.Grid->rowCount(), 2);
    QTest::mouseClick(view.OkBtn, Qt::LeftButton);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(p.pf.prompt.messages.last(), "Több PC van kijelölve. Csak egy lehet.");
    // Column 1 holds the check mark. Clearing it in row 0 leaves MASIK as the only marked PC, and
    // the query at the end shows that the change reached the table.
    view.Grid->item(0, 1)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(view.CancelBtn, Qt::LeftButton);   // any button, once one is marked
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(p.Design("SELECT PcName FROM SetByPC WHERE SaveData=1")[0][0].toString(), "MASIK");
}

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a living application object, so it is made before the tests run and outlasts
    // them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
