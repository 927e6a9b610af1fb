/*
 * Drives the user and login dialogs with simulated typing and clicks, then checks the outcome in
 * the user table, the log and the program folder. A tvtest::ProgramFolder comes first, because the
 * project, settings and log are created after it. LogInAs writes rights straight into Dm->UserNowT
 * when a test just needs somebody logged in, while LogsIn goes through the login dialog and its
 * password check. The user dialog works on the current row of Dm->UserT and leaves the final Post
 * or Cancel to its caller, so the tests place the cursor first and finish the record themselves.
 */
#include "app/core/MainForm.h"
#include "app/ui/Application.h"
#include "app/ui/users/UserFormView.h"
#include "app/ui/users/UserNewFormView.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/PasswordHash.h"
#include "database/dataset/DataSet.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// Bypasses the password check: the row of UserNowT is overwritten in place, so a test can choose
// the rights without knowing a password.
void LogInAs(int rights)
{
    TDataSet &u = *Dm->UserNowT;
    u.Edit();
    u.FieldByName("ID")->SetAsInteger(1);
    u.FieldByName("Rights")->SetAsInteger(rights);
    u.Post();
}

// The dialog is not run modally; the click is handled at once and the result read afterwards. A
// refused login leaves result() at its initial Rejected, so it comes back as false.
bool LogsIn(TMainForm &mf, const QString &name, const QString &password)
{
    TUserFormView d(mf);
    d.UserName->setCurrentIndex(d.UserName->findText(name));
    QTest::keyClicks(d.UserPass, password);
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    return d.result() == QDialog::Accepted;
}

// Reads the row UserT stands on, so a Locate or Post before the call decides whose value is
// returned.
QString Field(const char *name) { return Dm->UserT->FieldByName(name)->AsString(); }

// Reads the log anew at each call, so lines written since the last one are included. A log that
// can't be opened gives an empty array.
QByteArray LogText()
{
    QFile f(LogFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The checks run in their order; the first failing one reports and keeps the dialog open.
TEST(UserNewForm, ChecksInOrderAndRightsLimit)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    // With 70 rights the highest that may be given is 69, one below the user's own: in the table
    // below "70" is refused with Max:69, and "69" gets through to the next check.
    LogInAs(70);
    struct Case {
        QString pass, conf, name, rights, text, focus;
    };
    // Each row mends the fault of the row before and leaves the later ones in. "a" and "b" differ
    // from the second row on, yet the mismatch is reported last, which shows that it is checked
    // after the rights.
    const Case cases[] = {
        {"", "", "", "", "A felhasználó jelszó nem lehet üres.", "UserPass"},
        {"a", "", "", "", "A felhasználó jelszó megerősítés nem lehet üres.", "PassConf"},
        {"a", "b", "", "", "A felhasználó név nem lehet üres.", "UserName"},
        {"a", "b", "kati", "", "A felhasználó jog nem lehet üres.", "Rights"},
        {"a", "b", "kati", "70", "Túl magas joga van a felhasználónak. Max:69", "Rights"},
        {"a", "b", "kati", "69", "A jelszó és a megerősítés nem egyezik meg.", "UserPass"},
    };
    // One pending new record serves all the dialogs of this test; refused attempts leave it open
    // until the Post after the accepted one.
    Dm->UserT->Append();
    for (const Case &c : cases) {
        TUserNewFormView d(*Dm->UserT);
        d.show();
        d.UserPass->setText(c.pass);
        d.PassConf->setText(c.conf);
        d.UserName->setText(c.name);
        d.Rights->setText(c.rights);
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << c.text.toStdString();
        EXPECT_EQ(p.mf->ErrorInfoText(), c.text);
        EXPECT_EQ(d.Logic.Focus, c.focus);
    }
    {
        // a mismatch empties both entries
        TUserNewFormView d(*Dm->UserT);
        // Rights of 10 are under the limit and no field is empty, so the mismatch is the one check
        // left to fail.
        d.UserPass->setText("a");
        d.PassConf->setText("b");
        d.UserName->setText("kati");
        d.Rights->setText("10");
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        EXPECT_TRUE(d.UserPass->text().isEmpty());
        EXPECT_TRUE(d.PassConf->text().isEmpty());
    }
    // From here the one-below rule no longer applies: it would stop at 99, but 100 is accepted.
    LogInAs(100);
    TUserNewFormView d(*Dm->UserT);
    d.show();
    d.UserPass->setText("Titok-123");
    d.PassConf->setText("Titok-123");
    d.UserName->setText("kati");
    d.Rights->setText("100");   // an administrator may give 100
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    Dm->UserT->Post();
    EXPECT_TRUE(VerifyPassword("Titok-123", Field("PassNev")));
    // Salted hashes of one password differ, so equal fields mean that it was hashed once and
    // stored in both.
    EXPECT_EQ(Field("PassNow"), Field("PassNev"));
    EXPECT_FALSE(LogText().contains("Titok-123"));
    p.Stop();
}

// An unchanged password keeps its stored value; the same password typed
// again gets a new salt and still logs in.
TEST(UserNewForm, RetypedPasswordStillLogsIn)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    LogInAs(100);
    // Kept in a variable because hashing the same password again would give another salt, and so
    // nothing to compare with.
    const QString hash = HashPassword("jelszo1", 1000);
    Dm->UserT->Append();
    Dm->UserT->FieldByName("UserNev")->SetAsString("gepesz");
    Dm->UserT->FieldByName("PassNev")->SetAsString(hash);
    Dm->UserT->FieldByName("PassNow")->SetAsString(hash);
    Dm->UserT->FieldByName("Rights")->SetAsInteger(60);
    Dm->UserT->FieldByName("AccessDenied")->SetAsBoolean(false);
    Dm->UserT->Post();
    // The dialog and Field both use the current row, so the new user must be found before either
    // is used.
    ASSERT_TRUE(Dm->UserT->Locate("UserNev", Variant("gepesz")));

    {
        TUserNewFormView d(*Dm->UserT);
        // Changes a field other than the password, so the Post has something to store while both
        // password entries stay as the dialog filled them.
        d.ExpiredMinutes->setValue(5);
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        ASSERT_EQ(d.result(), QDialog::Accepted);
        Dm->UserT->Post();
        EXPECT_EQ(Field("PassNev"), hash);
        EXPECT_EQ(Field("ExpiredMinutes"), "5");
    }
    {
        TUserNewFormView d(*Dm->UserT);
        // keyClicks types into whatever the entry holds; clearing first makes "jelszo1" the whole
        // entry.
        d.UserPass->clear();
        d.PassConf->clear();
        QTest::keyClicks(d.UserPass, "jelszo1");
        QTest::keyClicks(d.PassConf, "jelszo1");
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        ASSERT_EQ(d.result(), QDialog::Accepted);
        Dm->UserT->Post();
    }
    EXPECT_NE(Field("PassNev"), hash);
    // Logging in proves that the new hash belongs to the same password, which the inequality above
    // can't show.
    EXPECT_TRUE(LogsIn(*p.mf, "gepesz", "jelszo1"));
    p.Stop();
}

// A project made without an initial password: the administrator's generated
// password is in an owner-only file of the program folder, never in the log.
TEST(Users, GeneratedAdminPasswordLogsIn)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    QFile f(pf.path("admin-jelszo.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Takes the unbroken run of characters after " admin: " up to the newline that ends the file:
    // a last line ending in " admin: abc" gives "abc".
    const QRegularExpressionMatch m = QRegularExpression(" admin: (\\S+)\\n$").match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QString password = m.captured(1);
    EXPECT_GE(password.size(), 12);
    // The mask keeps the read and write bits of user, group and others. Equality then demands both
    // bits for the user and none for the rest; execute bits are not compared.
    EXPECT_EQ(QFileInfo(f).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                            QFile::WriteOther | QFile::ReadUser | QFile::WriteUser),
              QFile::ReadUser | QFile::WriteUser);
    EXPECT_TRUE(LogText().contains("admin-jelszo.txt"));
    EXPECT_FALSE(LogText().contains(password.toUtf8()));
    EXPECT_FALSE(LogsIn(*p.mf, "admin", "rossz"));
    EXPECT_TRUE(LogsIn(*p.mf, "admin", password));
    // LogInAs is not called in this test, so the 100 can come only from the login itself.
    EXPECT_EQ(Dm->UserNowT->FieldByName("Rights")->AsString(), "100");
    p.Stop();
}

// The generated start password is gone once the administrator's new one is
// stored: not when the dialog is cancelled or the password kept, nor for
// another user's change.
TEST(Users, AdminPasswordChangeDeletesTheStartPasswordFile)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    LogInAs(100);
    const QString file = pf.path("admin-jelszo.txt");
    ASSERT_TRUE(QFile::exists(file));
    // Edits the named user through the dialog; a null password leaves the entries untouched. An
    // ASSERT in here returns from the lambda only, and the test goes on with its next step.
    auto change = [&](const char *user, const char *password, bool post) {
        ASSERT_TRUE(Dm->UserT->Locate("UserNev", Variant(QString::fromLatin1(user))));
        TUserNewFormView d(*Dm->UserT);
        if (password) {
            d.UserPass->clear();
            d.PassConf->clear();
            QTest::keyClicks(d.UserPass, password);
            QTest::keyClicks(d.PassConf, password);
        }
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        ASSERT_EQ(d.result(), QDialog::Accepted);
        // Accepting the dialog does not store the record yet. Both ways out are needed to show
        // that the file goes with the stored change and not with the OK click.
        if (post)
            Dm->UserT->Post();
        else
            Dm->UserT->Cancel();
    };
    change("admin", "Uj-Jelszo-77", false);   // cancelled
    EXPECT_TRUE(QFile::exists(file));
    change("admin", nullptr, true);           // password kept
    EXPECT_TRUE(QFile::exists(file));
    // A second user is needed to show that storing somebody else's new password keeps the file.
    Dm->UserT->Append();
    Dm->UserT->FieldByName("UserNev")->SetAsString("gepesz");
    Dm->UserT->FieldByName("PassNev")->SetAsString(HashPassword("regi", 1000));
    Dm->UserT->FieldByName("PassNow")->SetAsString(Dm->UserT->FieldByName("PassNev")->AsString());
    Dm->UserT->FieldByName("Rights")->SetAsInteger(60);
    Dm->UserT->FieldByName("AccessDenied")->SetAsBoolean(false);
    Dm->UserT->Post();
    change("gepesz", "jelszo1", true);
    EXPECT_TRUE(QFile::exists(file));
    // The same input as in the first, cancelled change; just the Post differs, and now the file
    // goes.
    change("admin", "Uj-Jelszo-77", true);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(LogsIn(*p.mf, "admin", "Uj-Jelszo-77"));
    p.Stop();
}

// The start word opens the login with the first administrator chosen; only
// the password logs in, and the start event tells which way it went.
TEST(Users, AdminStartWord)
{
    struct Case {
        QString word, param;
        bool withAdmin, typeRight;
        bool dialog;
        QString event;
    };
    // The rows vary the password typed, the presence of a user with 100 rights, an empty word, and
    // upper against lower case. A wrong password still opens the dialog but leaves the rights out
    // of the start event.
    const Case cases[] = {
        {"kulcsszo", "kulcsszo", true, true, true, "Program start 100 .."},
        {"kulcsszo", "kulcsszo", true, false, true, "Program start.."},
        {"kulcsszo", "kulcsszo", false, true, false, "Program start.."},
        {"", "", true, true, false, "Program start.."},   // an empty word never matches
        {"kulcsszo", "KULCSSZO", true, true, false, "Program start.."},
    };
    for (const Case &c : cases) {
        tvtest::ProgramFolder pf;
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdo-Jelszo1");
        IniFile().WriteString("Users", "AdminStartWord", c.word);
        // Built by hand because the start parameter differs by case. FormCreate comes before the
        // data module takes over the form's Vars and ColorSchemaList, and FormActivate waits until
        // the users are ready. Since dm is declared after mf, it is destroyed first, while the
        // form it points to still exists.
        TMainForm mf({c.param});
        mf.FormCreate();
        TDm dm;
        dm.Vars = mf.Vars;
        dm.ColorSchemaList = mf.ColorSchemaList;
        dm.MainWindow = &mf;
        dm.DataModuleCreate();
        const QString operatorHash = HashPassword("x", 1000);
        dm.Connection->Execute("INSERT INTO Users (UserNev, PassNev, Rights, AccessDenied) VALUES (?,?,?,?)",
                               {"kezelo", operatorHash, 40, false});
        if (!c.withAdmin)
            dm.Connection->Execute("UPDATE Users SET Rights=90 WHERE UserNev='admin'");
        // A different last user is remembered, so "admin" in the dialog must come from the userID
        // handed to the callback.
        IniFile().WriteInteger("PROGRAM", "LastUser", 2);
        bool shown = false;
        // Stands in for the login dialog the form would open, so the test can type into it and
        // note whether it was asked for at all.
        mf.AdminLoginDialog = [&](int userID) {
            shown = true;
            TUserFormView d(mf, nullptr, userID);
            EXPECT_EQ(d.UserName->currentText(), "admin");
            QTest::keyClicks(d.UserPass, c.typeRight ? "Kezdo-Jelszo1" : "rossz");
            QTest::mouseClick(d.OkBtn, Qt::LeftButton);
            if (d.isVisible())
                QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
            return d.result() == QDialog::Accepted;
        };
        mf.FormActivate();
        EXPECT_EQ(shown, c.dialog) << c.word.toStdString() << "/" << c.param.toStdString();
        // The start event is written during activation, so the table is read again before the
        // search.
        dm.UserEventT->Requery();
        EXPECT_TRUE(dm.UserEventT->Locate("UserEvent", Variant(c.event))) << c.event.toStdString();
        // With nobody logged in the field has no value and reads as an empty string.
        EXPECT_EQ(dm.UserNowT->FieldByName("Rights")->AsString(), c.dialog && c.typeRight ? "100" : "");
        mf.Timer1->stop();
    }
}

// The login a control asks for stands next to it: above, else below, and
// inside the screen's right edge.
TEST(Users, LoginDialogBesideTheControl)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    TUserFormView d(*p.mf);
    d.resize(300, 150);
    // Read back rather than assumed, as the dialog's minimum size may override the resize.
    const int w = d.width(), h = d.height();
    struct Case {
        QRect control;
        QPoint at;
    };
    // With a size of 300 by 150, the first control has room above: y is 400 - 150 = 250. The
    // second starts at 20, too near the top, so the dialog goes to its lower edge, 20 + 30 = 50.
    // The third would reach 1800 + 300 = 2100, past 1920, so x moves back to 1620.
    const Case cases[] = {
        {QRect(100, 400, 80, 30), QPoint(100, 400 - h)},
        {QRect(100, 20, 80, 30), QPoint(100, 50)},
        {QRect(1800, 400, 80, 30), QPoint(1920 - w, 400 - h)},
    };
    for (const Case &c : cases) {
        d.PlaceAt(c.control, 1920);
        EXPECT_EQ(d.pos(), c.at) << c.control.x() << "," << c.control.y();
    }
}

int main(int argc, char **argv)
{
    // Qt widgets need a living application object, so it is created before any test runs and
    // outlasts them all.
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
