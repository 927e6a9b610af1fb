// The event condition dialog through its real window on a real project: the
// new row's defaults, the scan counts the check boxes set, copy and cancel,
// a long condition kept whole, a failing check, a logout before OK and a
// failing post that keeps what was typed.
#include "app/core/MainForm.h"
#include "app/core/events/EventExpForm.h"
#include "app/core/events/EventSettings.h"
#include "app/ui/Application.h"
#include "app/ui/events/EventExpFormView.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Runs the dialog inside a started project. The callback given to open() appends each result to
// closed, true for a stored condition and false for a cancelled one, so a test can tell how the
// dialog ended.
struct EventExpFormTest : ::testing::Test {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    QList<bool> closed;

    // The added group is made the current row, because a new condition takes its group from the
    // row EventGroupT stands on. Rights 100 are needed as well: with 50 the dialog is refused.
    void SetUp() override
    {
        p.Start();
        InstallEventExpForm(p.mf.get());
        p.LogIn(100);
        exec("insert into EventGroup (EventGroup) values ('Második')");
        Dm->EventGroupT->Requery();
        Dm->EventGroupT->Last();
    }
    void TearDown() override
    {
        // A test that leaves its dialog open would otherwise carry it past the project's stop.
        // topLevelWidgets() returns a list of its own, so deleting inside the loop does not
        // disturb the iteration.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TEventExpFormView *>(w))
                delete w;
        p.Stop();
    }
    void exec(const QString &sql) { Dm->Connection->Execute(sql); }
    int conditions() { return Dm->Connection->ScalarValue("select count(*) from EventExp").toInt(); }
    // Returns null both when opening is refused and when no dialog is visible, so a test for
    // missing rights can simply expect null. Without a target the dialog works on EventExpT.
    TEventExpFormView *open(TEventExpFormMode mode, TDataSet *target = nullptr)
    {
        const bool opened = p.mf->EventSettings()->OpenEventExpForm(mode, target ? target : Dm->EventExpT,
                                                                    [this](bool ok) { closed << ok; });
        if (!opened)
            return nullptr;
        // The visibility check skips a dialog that was closed earlier but not yet deleted, which
        // matters in tests that open a second one.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TEventExpFormView *>(w); v && v->isVisible())
                return v;
        return nullptr;
    }
    // A click on the box itself (a stretched check box is no button at its centre).
    static void tick(QCheckBox *c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2)); }
    // Replaces the whole text by key strokes. The signal is emitted by hand, since no Enter or
    // focus change follows that would raise it and hand the text on.
    static void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        emit e->editingFinished();
    }
    // Reads from the row with the highest ID. The column goes into the SQL text as it stands, so
    // an expression such as the coalesce of two fields works too.
    QString last(const char *column)
    {
        return Dm->Connection->ScalarValue(QStringLiteral("select ") + column + " from EventExp order by ID desc limit 1").toString();
    }
};

} // namespace

TEST_F(EventExpFormTest, NewConditionWithoutChangesStoresTheDefaults)
{
    const QString group = Dm->EventGroupT->FieldByName("ID")->AsString();
    TEventExpFormView *v = open(TEventExpFormMode::New);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), "Esemény feltétel adatai");
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    ASSERT_EQ(closed, QList<bool>{true});
    EXPECT_EQ(conditions(), 1);
    EXPECT_EQ(last("EventGroupID"), group);
    EXPECT_EQ(last("AlarmOn").toInt(), 0);
    EXPECT_EQ(last("AlarmOff").toInt(), 0);
    EXPECT_NE(last("EventOff").toInt(), 0);
    // An empty result means both conditions are empty, whether stored as null or as an empty
    // string.
    EXPECT_EQ(last("coalesce(ExpOn,'') || coalesce(ExpOff,'')"), "");
}

TEST_F(EventExpFormTest, CheckBoxesSetTheScanCounts)
{
    TEventExpFormView *v = open(TEventExpFormMode::New);
    ASSERT_NE(v, nullptr);
    tick(v->AlarmOn);
    EXPECT_EQ(v->AlarmOnScan->value(), 5);
    tick(v->AlarmOnPhone);
    EXPECT_EQ(v->AlarmOnScan->value(), 5);
    // 7 differs from the preset 5, so the next click shows whether it really writes the count
    // again.
    v->AlarmOnScan->setValue(7);
    tick(v->Inactive);   // the switch-on part's box: 5 again
    EXPECT_EQ(v->AlarmOnScan->value(), 5);
    v->AlarmOnScan->setValue(7);
    // This click clears AlarmOn and the count drops from 7 to 0, although AlarmOnPhone and
    // Inactive are still ticked.
    tick(v->AlarmOn);
    EXPECT_EQ(v->AlarmOnScan->value(), 0);
    tick(v->AlarmOff);
    EXPECT_EQ(v->AlarmOffScan->value(), 5);
    v->AlarmOffScan->setValue(9);
    // A new condition starts with EventOff set, as the defaults test shows, so this click clears
    // it; the count returns from 9 to 5 all the same.
    tick(v->EventOff);
    EXPECT_EQ(v->AlarmOffScan->value(), 5);
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_EQ(last("AlarmOnScan"), "0");
    EXPECT_EQ(last("AlarmOffScan"), "5");
    EXPECT_NE(last("Inactive").toInt(), 0);
}

TEST_F(EventExpFormTest, CopyTakesEveryFieldAndCancelChangesNothing)
{
    const int first = Dm->EventGroupT->FieldByName("ID")->AsInteger();
    exec("insert into EventExp (EventGroupID, ExpOn, StrOn, AlarmOn, AlarmOnScan, ExpOff, MapID, ReCanAlarmMin) values (" +
         QString::number(first) + ", '1', 'Szöveg', 1, 3, '0', null, 12)");
    Dm->EventExpT->Requery();
    Dm->EventGroupT->First();   // the copy keeps the row's own group
    TEventExpFormView *v = open(TEventExpFormMode::Copy);
    ASSERT_NE(v, nullptr);
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_EQ(conditions(), 2);
    // DISTINCT treats nulls as equal, so two rows collapse into one exactly when the copy matches
    // in all the listed fields, the null MapID included.
    EXPECT_EQ(Dm->Connection->ScalarValue("select count(*) from (select distinct EventGroupID, ExpOn, StrOn, AlarmOn, "
                                          "AlarmOnScan, ExpOff, MapID, ReCanAlarmMin from EventExp)").toInt(), 1);

    v = open(TEventExpFormMode::Edit);
    ASSERT_NE(v, nullptr);
    type(v->ExpOn, "2");
    QTest::mouseClick(v->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(closed.last(), false);
    EXPECT_EQ(Dm->Connection->ScalarValue("select count(*) from EventExp where ExpOn='2'").toInt(), 0);
}

TEST_F(EventExpFormTest, LongConditionsAreKeptAndFailingOnesRefused)
{
    // Grows by two characters from length 1, so it stops at 301.
    QString longExp = "1";
    while (longExp.size() < 300)
        longExp += "+1";
    TEventExpFormView *v = open(TEventExpFormMode::New);
    ASSERT_NE(v, nullptr);
    // An unknown variable makes the check fail at OK: the dialog stays open, names the faulty
    // condition and stores nothing. The same window then accepts the corrected text.
    type(v->ExpOn, "nincs_ilyen_valtozo > 1");
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(v->isVisible());
    ASSERT_FALSE(pf.prompt.messages.isEmpty());
    EXPECT_TRUE(pf.prompt.messages.last().startsWith("Bekapcsolás feltétel: Hibás kifejezés: nincs_ilyen_valtozo")) << pf.prompt.messages.last().toStdString();
    EXPECT_EQ(conditions(), 0);
    type(v->ExpOn, longExp);
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(last("ExpOn"), longExp);
}

TEST_F(EventExpFormTest, RightsAtOpeningAndAtOk)
{
    p.LogIn(50);
    EXPECT_EQ(open(TEventExpFormMode::New), nullptr);
    p.LogIn(100);
    TEventExpFormView *v = open(TEventExpFormMode::New);
    ASSERT_NE(v, nullptr);
    // The rights are checked a second time at OK, so a dialog opened with 100 cannot store after
    // they fall to 50.
    p.LogIn(50);   // a logout before OK
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(pf.prompt.messages.last(), "Ehhez nincs jogosultsága.");
    EXPECT_EQ(conditions(), 0);
}

TEST_F(EventExpFormTest, AFailingPostKeepsWhatWasTyped)
{
    // The trigger makes SQLite refuse the insert, which brings about a database error at the
    // moment of posting.
    exec("create trigger refuse before insert on EventExp begin select raise(abort, 'lemez megtelt'); end");
    TEventExpFormView *v = open(TEventExpFormMode::New);
    ASSERT_NE(v, nullptr);
    type(v->ExpOn, "1 > 0");
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_TRUE(v->isVisible());
    EXPECT_TRUE(pf.prompt.messages.last().contains("lemez megtelt"));
    // The failed row must not leave EventExpT in an insert state. The typed values survive because
    // the dialog edits MemExpT, and the second OK posts them from there.
    EXPECT_EQ(Dm->EventExpT->State(), DataSetState::Browse);
    EXPECT_EQ(v->Logic()->MemExpT->FieldByName("ExpOn")->AsString(), "1 > 0");
    exec("drop trigger refuse");
    QTest::mouseClick(v->OkBtn, Qt::LeftButton);
    EXPECT_EQ(last("ExpOn"), "1 > 0");
}

int main(int argc, char **argv)
{
    // Widgets need the application object, so it is built before the tests run.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
