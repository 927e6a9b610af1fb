/*
 * Signs users in and out through the login dialog of a started project and reads the outcome back
 * from the current-user row, the event table, the log and the ini. A successful login fills the
 * current-user row, and a cancel or the automatic logout empties it again. Both tests set a test
 * clock and step it forward, so expiries and retry waits pass without real waiting. The clock is
 * shared by the process, so each test hands it back with UseSystemClock before stopping the
 * project.
 */
#include "app/core/MainForm.h"
#include "app/ui/Application.h"
#include "app/ui/users/UserFormView.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/PasswordHash.h"
#include "database/dataset/DataSet.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// Writes the row straight into Users and returns the highest ID, which is the new one only while
// nothing else inserts in between.
int AddUser(const QString &name, const QString &password, int rights, bool denied = false, int minutes = 0)
{
    Dm->Connection->Execute(QStringLiteral("INSERT INTO Users (UserNev, PassNev, PassNow, Rights, AccessDenied, "
                                           "ExpiredMinutes) VALUES (?,?,?,?,?,?)"),
                            {name, HashPassword(password, 1000), QString(), rights, denied, minutes});
    return Dm->Connection->ScalarValue(QStringLiteral("SELECT MAX(ID) FROM Users")).toInt();
}

// Reads fields as text, so an empty string is how the tests recognise that nobody is logged in.
QString UserNow(const char *field) { return Dm->UserNowT->FieldByName(field)->AsString(); }

// Requeries first to see rows written since the last read. A match may be an old row, so true
// means the event happened at least once.
bool HasUserEvent(const QString &text)
{
    Dm->UserEventT->Requery();
    return Dm->UserEventT->Locate("UserEvent", Variant(text));
}

// The bytes stay undecoded, which is enough for the ASCII texts searched here; a log that cannot
// be opened reads as empty.
QByteArray LogText()
{
    QFile f(LogFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keys are added to whatever the field already holds, so repeated tries rely on the dialog
// clearing it after a refusal. An empty password sends no keys and only clicks OK.
void TypeAndOk(TUserFormView &d, const QString &password)
{
    QTest::keyClicks(d.UserPass, password);
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
}
} // namespace

TEST(Login, PasswordCheckEventsAndLastUser)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    const int op = AddUser("kezelo", "titok", 60, false, 5);
    // Denied although its rights are higher than those of the other added user, so only the flag
    // can keep it out of the list.
    AddUser("tiltott", "titok", 90, true);

    TUserFormView d(*p.mf);
    d.show();
    QStringList names;
    for (int i = 0; i < d.UserName->count(); ++i)
        names << d.UserName->itemText(i);
    EXPECT_EQ(names, QStringList({"admin", "kezelo"}));   // denied users are left out
    EXPECT_TRUE(p.mf->UserFormShowing);
    d.UserName->setCurrentIndex(d.UserName->findText("kezelo"));

    // Two refusals at most: a third failure in a row starts a wait, and the right password below
    // would then be refused too.
    for (const QString &wrong : {QString("rossz"), QString()}) {
        TypeAndOk(d, wrong);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.WrongLabel->isVisibleTo(&d));
        EXPECT_TRUE(d.UserPass->text().isEmpty());
        EXPECT_TRUE(UserNow("Rights").isEmpty());
    }
    EXPECT_TRUE(LogText().contains("sikertelen: kezelo"));
    // The log may name the user but must not contain the password that was typed.
    EXPECT_FALSE(LogText().contains("rossz"));
    EXPECT_FALSE(HasUserEvent("Belépés"));
    QTest::keyClicks(d.UserPass, "x");
    EXPECT_FALSE(d.WrongLabel->isVisibleTo(&d));   // typing hides the warning
    // Removes the "x", which would otherwise become the first character of the real password.
    d.UserPass->clear();

    // Fixed before the login, so the five minutes of this user run from 10:00 to 10:05.
    TClock::SetTestTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)));
    TypeAndOk(d, "titok");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(UserNow("ID").toInt(), op);
    EXPECT_EQ(UserNow("Rights"), "60");
    EXPECT_TRUE(UserNow("PassNow").isEmpty());
    EXPECT_TRUE(HasUserEvent("Belépés"));
    EXPECT_EQ(IniFile().ReadInteger("PROGRAM", "LastUser"), op);
    EXPECT_FALSE(p.mf->UserFormShowing);

    // the automatic logout: not before the expiry, not while a login dialog is open
    TClock::AdvanceTestTime(4 * 60 * 1000);
    // It is 10:04 now, one minute short of the expiry.
    p.mf->AutoLogout();
    EXPECT_EQ(UserNow("Rights"), "60");
    TClock::AdvanceTestTime(2 * 60 * 1000);
    {
        // At 10:06 the login has expired, but a dialog that is merely constructed, not even shown,
        // already holds the logout off.
        TUserFormView open(*p.mf);
        EXPECT_EQ(open.UserName->currentText(), "kezelo");   // LastUser preselected
        p.mf->AutoLogout();
        EXPECT_EQ(UserNow("Rights"), "60");
        open.UserPass->setText("titok");
        open.accept();   // logs in again: a fresh expiry
    }
    EXPECT_TRUE(HasUserEvent("Belépés"));
    p.mf->AutoLogout();
    EXPECT_EQ(UserNow("Rights"), "60");
    // The second login at 10:06 lasts until 10:11, and this step lands on 10:11:01.
    TClock::AdvanceTestTime(5 * 60 * 1000 + 1000);
    p.mf->AutoLogout();
    EXPECT_TRUE(UserNow("Rights").isEmpty());
    EXPECT_TRUE(HasUserEvent("Kiléptetés"));
    TClock::UseSystemClock();

    // Cancel is a logout
    TUserFormView again(*p.mf);
    // No user is chosen here, because the dialog preselects the last one.
    again.UserPass->setText("titok");
    again.accept();
    EXPECT_EQ(UserNow("Rights"), "60");
    TUserFormView cancel(*p.mf);
    cancel.show();
    QTest::mouseClick(cancel.CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(UserNow("ID").isEmpty());
    EXPECT_TRUE(HasUserEvent("Kilépés"));
    p.Stop();
}

// The first two failures cost nothing, the third brings a wait of 1000 ms and the fourth 2000 ms,
// up to a limit of 30000 ms.
TEST(Login, RepeatedFailuresWaitLongerAndSuccessResets)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    AddUser("lassu", "jo", 50);
    TClock::SetTestTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0)));
    TUserFormView d(*p.mf);
    d.UserName->setCurrentIndex(d.UserName->findText("lassu"));
    for (int i = 0; i < 2; ++i)
        TypeAndOk(d, "rossz");
    EXPECT_TRUE(d.OkBtn->isEnabled());
    TypeAndOk(d, "rossz");
    EXPECT_EQ(d.Logic.RetryWaitMs(), 1000);
    EXPECT_FALSE(d.OkBtn->isEnabled());
    EXPECT_FALSE(d.Logic.OkClick("jo"));   // refused unchecked while waiting
    TClock::AdvanceTestTime(1000);
    // Asks the logic directly, so the result does not depend on whether the button has been
    // enabled again.
    EXPECT_FALSE(d.Logic.OkClick("rossz"));
    EXPECT_EQ(d.Logic.RetryWaitMs(), 2000);
    for (int i = 0; i < 6; ++i) {
        // A minute is longer than the longest wait, so each of these tries is really checked and
        // counted.
        TClock::AdvanceTestTime(60000);
        d.Logic.OkClick("rossz");
    }
    EXPECT_EQ(d.Logic.RetryWaitMs(), 30000);   // capped
    TClock::AdvanceTestTime(30000);
    // Exactly 30000 ms after the last failure the try is accepted, so the end of the wait is
    // already free.
    EXPECT_TRUE(d.Logic.OkClick("jo"));
    EXPECT_EQ(d.Logic.RetryWaitMs(), 0);
    TClock::UseSystemClock();
    p.Stop();
}

int main(int argc, char **argv)
{
    // Must exist before the first test, since the tests build widgets.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
