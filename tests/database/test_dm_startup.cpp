/*
 * Runs whole program starts on real project files and reads the result back through separate raw
 * connections. A case typically prepares a design database, or lets a first start make one,
 * changes it with plain SQL, starts again and checks which rows, columns and tables the start has
 * completed or converted. Raw connections used for preparation stand in blocks of their own, so
 * they are closed before the next start opens the same file. A start whose object is not kept ends
 * within its own statement. The last test leaves the databases aside and checks the password
 * hashing that the user rows depend on.
 */
#include "common/FontText.h"
#include "common/IniFile.h"
#include "common/SysUtils.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/PasswordHash.h"
#include "database/vars/Var.h"
#include "support/TestEnv.h"
#include "support/ProjectDb.h"
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

using namespace tv;
using tvtest::RawDb;
using tvtest::Start;

namespace {

// Each test gets a new fixture and with it a new program folder. Objects local to a test body,
// such as the running start, are destroyed before the folder member.
class DmStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        MsSqlMode = false;
        // Without a known initial password the tests could not check the admin's stored hash,
        // which differs from run to run.
        IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        // Tests that write an old design database do so before any start, so the folder must exist
        // already.
        QDir().mkpath(pf.path("ADAT"));
    }
    QString design() const { return pf.path("ADAT/Tarvolin.accdb"); }
    QString saved() const { return pf.path("ADAT/TarvolinData.mdb"); }
    QString errors() const { return pf.errors.join(QStringLiteral(" | ")); }

    tvtest::ProgramFolder pf;
};

TEST_F(DmStartup, EmptyFolderBecomesACompleteProject)
{
    auto s = std::make_unique<Start>();
    EXPECT_TRUE(pf.errors.isEmpty()) << errors().toStdString();
    RawDb d(design()), sd(saved());

    const auto settings = d.rows("SELECT SpeechEngine, SpeechSpeed, SpeechVolume, SpeechPitch, ScanTimeSec, Zoom, "
                                 "Felbontas, SmtpPort, SmtpTimeOut, MapPagesErth, Tree, TreeLeft, TreeTop, TreeWidth, "
                                 "TreeHeight, GrafPagesErth, GrafTree, GrafTreeLeft, GrafTreeTop, GrafTreeWidth, "
                                 "GrafTreeHeight, GsmModemAudCh, SmsLength, TreeFont, MapPagesFont, SmtpServer, "
                                 "SmtpUser, SmtpPwd FROM Settings");
    ASSERT_EQ(settings.size(), 1);
    // The values stand in the order of the first 23 columns of the query, SpeechEngine to
    // SmsLength. The fonts and the mail account that follow are checked one by one. Comparing as
    // text lets numbers and strings share one list.
    const QVariantList expected = {"eSpeak-HU+F3", -7, 78, -6, 0.5, 100, 5, "587", 500, 0, 1, 10, 10, 200, 30,
                                   0, 1, 10, 10, 200, 30, 1, 70};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(settings[0][i].toString(), expected[i].toString()) << "column " << i;
    EXPECT_EQ(settings[0][23].toString(), "   0009-0016777208DejaVu Sans");
    EXPECT_EQ(settings[0][24].toString(), settings[0][23].toString());
    for (int i = 25; i < 28; ++i)
        EXPECT_TRUE(settings[0][i].isNull()) << "no mail account is built in, column " << i;

    const auto sizes = d.rows("SELECT ID, Felbontas, Width, Height FROM Felbontas ORDER BY ID");
    ASSERT_EQ(sizes.size(), 6);
    EXPECT_EQ(sizes[0][1].toString(), "640x480");
    // The IDs count from 0, so the sixth size has ID 5, the same number the Felbontas column of
    // Settings is expected to hold.
    EXPECT_EQ(sizes[5][0].toInt(), 5);
    EXPECT_EQ(sizes[5][1].toString(), "1920x1080");
    // 1024x768 with a 4-pixel frame and a 23-pixel title bar.
    EXPECT_EQ(sizes[2][2].toInt(), 1016);
    // The width loses the frame on both sides, 1024 - 2 * 4 = 1016. The height loses more than
    // frame and title bar: 768 - 8 - 23 would be 737, and the stored value is 83 less.
    EXPECT_EQ(sizes[2][3].toInt(), 654);

    const auto users = d.rows("SELECT UserNev, PassNev, PassNow, Rights, AccessDenied FROM Users");
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0][0].toString(), "admin");
    // The hash contains a random salt, so it can only be verified, not compared with a fixed
    // string.
    EXPECT_TRUE(VerifyPassword("Kezdő-Jelszó1", users[0][1].toString()));
    // Both columns hold the same stored string: the password was hashed once and written twice.
    EXPECT_EQ(users[0][2], users[0][1]);
    EXPECT_EQ(users[0][3].toInt(), 100);
    EXPECT_EQ(users[0][4].toInt(), 0);

    const auto schemas = d.rows("SELECT SchemaName, MaxColors, Back0, Back11, Font11 FROM ColorSchema ORDER BY ID");
    ASSERT_EQ(schemas.size(), 4);
    EXPECT_EQ(schemas[0][0].toString(), "Logikai Lime/Sötétzöld");
    EXPECT_EQ(schemas[3][0].toString(), "Kékből Piros");
    EXPECT_EQ(schemas[3][3].toInt(), 12632256);
    EXPECT_EQ(schemas[3][4].toInt(), 16777215);
    EXPECT_TRUE(schemas[0][3].isNull());   // unset colours stay empty
    for (const auto &r : schemas)
        EXPECT_EQ(r[1].toInt(), 10);

    const auto plc = d.rows("SELECT ID, Name, CommTypeI FROM Plc");
    ASSERT_EQ(plc.size(), 1);
    EXPECT_EQ(plc[0][1].toString(), "DEMO");
    EXPECT_EQ(plc[0][2].toInt(), 0);
    const auto vars = d.rows("SELECT PlcID, Block, ValueName, TypeI, FCode, WordNo, Scale, SaveFlag FROM ValuesSets");
    ASSERT_EQ(vars.size(), 1);
    // The demo variable must point to the ID the demo PLC really received, and likewise the demo
    // control further down to its page.
    EXPECT_EQ(vars[0][0], plc[0][0]);
    EXPECT_EQ(vars[0][1].toString(), "Block1");
    EXPECT_EQ(vars[0][2].toString(), "Érték_0");
    EXPECT_EQ(vars[0][3].toInt(), 3);
    EXPECT_EQ(vars[0][4].toInt(), 3);
    EXPECT_EQ(vars[0][5].toInt(), 0);
    EXPECT_DOUBLE_EQ(vars[0][6].toDouble(), 0.1);
    EXPECT_EQ(vars[0][7].toInt(), -1);

    const auto maps = d.rows("SELECT ID, MapName FROM Maps");
    ASSERT_EQ(maps.size(), 1);
    EXPECT_EQ(maps[0][1].toString(), "1. térkép oldal.");
    const auto controls = d.rows("SELECT MapID, ControlType, CaptionValue, Xpoz, YPoz, Width, Height, FontName, "
                                 "FontSize, Bold, Minimum, Maximum FROM Controls");
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(controls[0][0], maps[0][0]);
    // The control is bound to its variable by the text "Block.ValueName", the same name under
    // which the variable list finds it below.
    EXPECT_EQ(QStringList({controls[0][1].toString(), controls[0][2].toString(), controls[0][7].toString(),
                           controls[0][10].toString(), controls[0][11].toString()}),
              QStringList({"4", "Block1.Érték_0", "Arial", "-1000", "1000"}));

    const auto charts = sd.rows("SELECT Grafikon, StartTime, EndTime FROM Grafikon");
    ASSERT_EQ(charts.size(), 1);
    EXPECT_EQ(charts[0][0].toString(), "Grafikon 1.");
    // Only the time of day is fixed; the date depends on when the test runs.
    EXPECT_TRUE(charts[0][1].toString().endsWith("00:00:00"));

    const auto pcs = d.rows("SELECT PcName, SaveData FROM SetByPC");
    ASSERT_EQ(pcs.size(), 1);
    EXPECT_EQ(pcs[0][0].toString(), TDm::SetByPcName());
    EXPECT_EQ(pcs[0][1].toInt(), 1);

    // The runtime's lists and memory tables.
    ASSERT_EQ(s->vars.Count(), 1);
    ASSERT_NE(s->vars.GetVarByName("Block1.Érték_0"), nullptr);
    EXPECT_EQ(s->schemas.Count(), 4);
    EXPECT_EQ(s->dm.ValuesNowT->RecordCount(), 1);
    EXPECT_EQ(s->dm.SimulatorT->RecordCount(), 1);
    EXPECT_EQ(s->dm.UserNowT->RecordCount(), 1);
    EXPECT_EQ(s->dm.SetByPCT->RecordCount(), 1);
    EXPECT_GT(s->dm.FCodeT->RecordCount(), 0);
    // These tables may be empty, so only their being open is checked, not a row count.
    for (TDataSet *t : std::initializer_list<TDataSet *>{s->dm.EventXT, s->dm.HivasT, s->dm.NewValuesT, s->dm.UserT,
                                                          s->dm.GrafikonLinesT, s->dm.EventsT, s->dm.AlarmsT,
                                                          s->dm.UserEventT, s->dm.ControlsT, s->dm.FelbontasT})
        EXPECT_TRUE(t->Active()) << t->Name().toStdString();
}

TEST_F(DmStartup, SecondStartChangesNoData)
{
    // The object is a temporary and is destroyed at the end of this statement, so the first run is
    // over before the files are dumped.
    std::make_unique<Start>();
    QString designBefore, savedBefore;
    {
        RawDb d(design()), sd(saved());
        // The full content is kept as text. A default that is added again, or a conversion that is
        // not idempotent, would show as a difference after the second start.
        designBefore = d.dump();
        savedBefore = sd.dump();
    }
    // The first start announced that it creates the database; the second has to stay silent.
    pf.prompt.messages.clear();
    auto s = std::make_unique<Start>();
    EXPECT_TRUE(pf.errors.isEmpty()) << errors().toStdString();
    EXPECT_TRUE(pf.prompt.messages.isEmpty());
    EXPECT_EQ(s->vars.Count(), 1);
    EXPECT_EQ(s->schemas.Count(), 4);
    RawDb d(design()), sd(saved());
    EXPECT_EQ(d.dump(), designBefore);
    EXPECT_EQ(sd.dump(), savedBefore);
}

TEST_F(DmStartup, OldPlcAndVariableTypesAreConverted)
{
    // The same old tables are converted twice, because the treatment of the DWord order depends on
    // the version found in the ini file, while the other conversions do not.
    struct Case {
        const char *previousVersion;   // nullptr: no version key yet
        bool dwordOrderForced;
    };
    for (const Case c : {Case{nullptr, true}, Case{"v0.9.0 build 1", false}}) {
        SCOPED_TRACE(c.previousVersion ? c.previousVersion : "<none>");
        // Both rounds share one folder. The design file of the first round is already converted
        // and its start has left a version number, so both must go.
        QFile::remove(design());
        IniFile().DeleteKey("Version", "Number");
        if (c.previousVersion)
            IniFile().WriteString("Version", "Number", c.previousVersion);
        pf.prompt.messages.clear();
        {
            RawDb d(design());
            d.exec("CREATE TABLE Plc (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(20), CommType VARCHAR(30), "
                   "DWordOrderLH INTEGER)");
            d.exec("CREATE TABLE ValuesSets (ID INTEGER PRIMARY KEY AUTOINCREMENT, PlcID INTEGER, Block VARCHAR(20), "
                   "ValueName VARCHAR(50), Type VARCHAR(20), WordNo INTEGER)");
            // The third value is the old DWordOrderLH, mixed 0 and 1 so that a kept value can be
            // told from a forced one. Row F has no communication type at all.
            const QList<QVariantList> plcs = {{"A", "Belső", 1},         {"B", "Modbus RTU COM3", 0},
                                              {"C", "Modbus RTU TCP", 0}, {"D", "Omron FINS", 1},
                                              {"E", "Modbus TCP", 0},     {"F", QVariant(), 1}};
            for (const auto &p : plcs)
                d.exec("INSERT INTO Plc (Name, CommType, DWordOrderLH) VALUES (?, ?, ?)", p);
            // "Szöveg" is not among the type names the conversion knows and shows what happens to
            // such a row.
            const QStringList types = {"Bit", "QWord", "DWord", "Word", "Float", "Double", "Szöveg"};
            for (int i = 0; i < types.size(); ++i)
                d.exec("INSERT INTO ValuesSets (PlcID, Block, ValueName, Type, WordNo) VALUES (1, 'B', ?, ?, ?)",
                       {QStringLiteral("V%1").arg(i), types[i], i});
        }
        auto s = std::make_unique<Start>();
        EXPECT_TRUE(pf.errors.isEmpty()) << errors().toStdString();
        RawDb d(design());
        const auto plc = d.rows("SELECT CommTypeI, SingleOrderLH, DWordOrderLH FROM Plc ORDER BY ID");
        ASSERT_EQ(plc.size(), 6);
        // By row: Belsö becomes 0, RTU on a COM port 1, RTU over TCP 2, Omron FINS 4, Modbus TCP
        // 3. The empty type of row F is treated as Modbus TCP.
        const int commType[] = {0, 1, 2, 4, 3, 3};
        // The old DWord order is carried over to SingleOrderLH in both rounds, before DWordOrderLH
        // itself may be changed. Row B with 0 therefore ends as 0 and 1 without a version key, and
        // as 0 and 0 with one.
        const int oldOrder[] = {1, 0, 0, 1, 0, 1};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(plc[i][0].toInt(), commType[i]) << "row " << i;
            EXPECT_EQ(plc[i][1].toInt(), oldOrder[i]) << "row " << i;
            EXPECT_EQ(plc[i][2].toInt(), c.dwordOrderForced ? 1 : oldOrder[i]) << "row " << i;
        }
        // The user is told to check the order exactly when it was forced; with the older version
        // number neither the change nor the message may appear.
        EXPECT_EQ(pf.prompt.messages.contains(
                      "Program verzió váltás történt. A plck dword sorrend beállítását ellenőrizni kell."),
                  c.dwordOrderForced);

        const auto vars = d.rows("SELECT TypeI, FCode, SaveFlag FROM ValuesSets ORDER BY ID");
        // In the order of the inserted names: Bit 1, QWord 7, DWord 5, Word 3, Float 8, Double 9,
        // and the unknown "Szöveg" falls back to 3, the same as Word.
        const int typeI[] = {1, 7, 5, 3, 8, 9, 3};
        ASSERT_EQ(vars.size(), 7);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(vars[i][0].toInt(), typeI[i]) << "row " << i;
            EXPECT_EQ(vars[i][1].toInt(), 3);
            EXPECT_EQ(vars[i][2].toInt(), -1);
        }
        // The variables are loaded with the values the upgrade gave them.
        ASSERT_EQ(s->vars.Count(), 7);
        EXPECT_EQ(s->vars.GetVarByName("B.V0")->FCode, 3);
        EXPECT_EQ(s->vars.GetVarByName("B.V0")->SaveFlag, -1);
        EXPECT_EQ(s->vars.GetVarByName("B.V2")->VType, 5);
    }
}

// An older project file without Controls.ControlType2: the column is added
// before it is filled, web captions become web panes, and the variables load.
TEST_F(DmStartup, OldControlsGetTheirSecondTypeAndVariablesLoad)
{
    {
        // The tables are made before the first start, so the start meets them as an existing
        // project and has to add the columns they lack.
        RawDb d(design());
        d.exec("CREATE TABLE Controls (ID INTEGER PRIMARY KEY AUTOINCREMENT, MapID INTEGER, ControlType VARCHAR(10), "
               "Caption TEXT, ClickOperation INTEGER, ValueFormat INTEGER, CaptionValue TEXT, CaptionToPopup INTEGER, "
               "RowSettings TEXT)");
        // Both rows have the old type '2' and differ only in the caption, so the caption alone
        // decides the second type: the web address gives 3, the plain text 0.
        d.exec("INSERT INTO Controls (MapID, ControlType, Caption) VALUES (1, '2', 'http://example.org'), (1, '2', 'Szöveg')");
        d.exec("CREATE TABLE ValuesSets (ID INTEGER PRIMARY KEY AUTOINCREMENT, PlcID INTEGER, Block VARCHAR(20), "
               "ValueName VARCHAR(50), TypeI INTEGER, WordNo INTEGER)");
        // FCode, Scale and SaveFlag are missing from this table too; the variable can only be
        // loaded once the start has added them.
        d.exec("INSERT INTO ValuesSets (PlcID, Block, ValueName, TypeI, WordNo) VALUES (1, 'B', 'Régi', 3, 4)");
    }
    auto s = std::make_unique<Start>();
    RawDb d(design());
    // The inner query sorts by ID first, so the joined text lists the web row before the plain
    // one.
    EXPECT_EQ(d.value("SELECT GROUP_CONCAT(ControlType2) FROM (SELECT ControlType2 FROM Controls ORDER BY ID)").toString(),
              "3,0");
    ASSERT_EQ(s->vars.Count(), 1);
    EXPECT_NE(s->vars.GetVarByName("B.Régi"), nullptr);
}

TEST_F(DmStartup, LogTablesFollowSavingPeriodAndLinks)
{
    // This start creates the tables and the demo PLC, whose ID 1 the new variables refer to.
    std::make_unique<Start>();
    {
        RawDb d(design());
        // Not saved but linked; not saved at all; saved every 5 minutes.
        d.exec("INSERT INTO ValuesSets (ID, PlcID, Block, ValueName, TypeI, FCode, WordNo, Scale, SaveFlag, SaveLinkId2) "
               "VALUES (101, 1, 'B', 'Linked', 3, 3, 1, 1, -1, 5)");
        // SaveFlag -1 without a link: the one row that must not get a log table.
        d.exec("INSERT INTO ValuesSets (ID, PlcID, Block, ValueName, TypeI, FCode, WordNo, Scale, SaveFlag) "
               "VALUES (102, 1, 'B', 'Plain', 3, 3, 2, 1, -1)");
        d.exec("INSERT INTO ValuesSets (ID, PlcID, Block, ValueName, TypeI, FCode, WordNo, Scale, SaveFlag) "
               "VALUES (103, 1, 'B', 'Saved', 3, 3, 3, 1, 3)");
    }
    // Log tables are made at start-up from the variable rows, so the new rows take effect only
    // now.
    auto s = std::make_unique<Start>();
    EXPECT_TRUE(pf.errors.isEmpty()) << errors().toStdString();
    RawDb sd(saved());
    const QStringList tables = sd.tables();
    // A log table is named after the variable's ID, hence the fixed IDs above. A missing table
    // stops the test here, since its columns are read next.
    ASSERT_TRUE(tables.contains("Saved101", Qt::CaseInsensitive));
    EXPECT_FALSE(tables.contains("Saved102", Qt::CaseInsensitive));
    EXPECT_TRUE(tables.contains("Saved103", Qt::CaseInsensitive));
    const QStringList cols = sd.columns("Saved101");
    // The number in the column name is that of the link field: only SaveLinkId2 was filled, so
    // LinkValue2 exists and LinkValue1 does not.
    EXPECT_TRUE(cols.contains("LinkValue2"));
    EXPECT_FALSE(cols.contains("LinkValue1"));
    // The three inserted variables and the demo one, saved or not.
    EXPECT_EQ(s->vars.Count(), 4);
    EXPECT_EQ(s->dm.ValuesNowT->RecordCount(), 4);
}

TEST_F(DmStartup, TelephoneLinksPrioritiesAndPageOrderAreCompleted)
{
    std::make_unique<Start>();
    {
        RawDb d(design());
        d.exec("INSERT INTO TelefonGroup (ID, TelefonGroup) VALUES (1, 'A'), (2, 'B')");
        d.exec("INSERT INTO EventGroup (ID, EventGroup) VALUES (1, 'E1'), (2, 'E2')");
        // One of the four possible pairs exists already and is switched off, to show that
        // completing the links does not reset it.
        d.exec("INSERT INTO TelEventLink (TelefonGroupID, EventGroupID, Active) VALUES (1, 2, 0)");
        // Group 1 has the priorities 9 and 5, group 2 has 7, none and 2: gaps, a missing value,
        // and an ID order that differs from the priority order.
        d.exec("INSERT INTO Telefon2 (ID, TelefonGroupID, Prioritas, Szam) VALUES "
               "(1, 1, 9, 'a9'), (2, 1, 5, 'a5'), (3, 2, 7, 'b7'), (4, 2, NULL, 'bn'), (5, 2, 2, 'b2')");
        d.exec("UPDATE Maps SET Color=NULL, MapIndex=NULL");
        // The new page gets neither colour nor index, like the first one after the update.
        d.exec("INSERT INTO Maps (MapName) VALUES ('Második')");
    }
    std::make_unique<Start>();
    EXPECT_TRUE(pf.errors.isEmpty()) << errors().toStdString();
    RawDb d(design());
    const auto links = d.rows("SELECT TelefonGroupID, EventGroupID, Active FROM TelEventLink "
                              "ORDER BY TelefonGroupID, EventGroupID");
    ASSERT_EQ(links.size(), 4);
    // Sorted by both IDs the pairs are (1,1), (1,2), (2,1), (2,2), so index 1 is the old link and
    // the other three were added as active.
    EXPECT_EQ(links[1], QVariantList({1, 2, 0}));   // an existing link is kept as it is
    for (int i : {0, 2, 3})
        EXPECT_EQ(links[i][2].toInt(), 1) << i;
    // Numbered within each group in priority order (an empty priority first).
    const auto phones = d.rows("SELECT Szam, Prioritas FROM Telefon2 ORDER BY TelefonGroupID, Prioritas");
    QStringList order;
    for (const auto &r : phones)
        order << r[0].toString() + QLatin1Char('=') + r[1].toString();
    // In group 2 the empty priority sorts first: none, 2 and 7 become 1, 2 and 3. The count begins
    // again at 1 in each group.
    EXPECT_EQ(order, QStringList({"a5=1", "a9=2", "bn=1", "b2=2", "b7=3"}));
    const auto maps = d.rows("SELECT Color, MapIndex FROM Maps ORDER BY ID");
    ASSERT_EQ(maps.size(), 2);
    // Missing page indexes are numbered from 100 in ID order.
    EXPECT_EQ(maps[0], QVariantList({-16777211, 100}));
    EXPECT_EQ(maps[1], QVariantList({-16777211, 101}));
}

TEST_F(DmStartup, UsersThatCannotLogInGetAnAdmin)
{
    std::make_unique<Start>();
    {
        RawDb d(design());
        // The only user is locked out but still there, so a test for an empty table would not be
        // enough to notice that nobody can log in.
        d.exec("UPDATE Users SET AccessDenied=1");
    }
    std::make_unique<Start>();
    RawDb d(design());
    const auto users = d.rows("SELECT UserNev, Rights, AccessDenied, PassNev FROM Users ORDER BY ID");
    // The blocked user is kept as it was; the new admin is a second row.
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[1][0].toString(), "admin");
    EXPECT_EQ(users[1][1].toInt(), 100);
    EXPECT_EQ(users[1][2].toInt(), 0);
    EXPECT_TRUE(VerifyPassword("Kezdő-Jelszó1", users[1][3].toString()));
    EXPECT_NE(users[1][3], users[0][3]);   // a fresh salt
}

TEST_F(DmStartup, LegacyAccountBecomesAdmin)
{
    // The ini file names the old built-in account; a user row must match both the name and the
    // password to be converted.
    IniFile().WriteString("Users", "LegacyUserName", "oldadmin");
    IniFile().WriteString("Users", "LegacyPassword", "régi titok");
    {
        RawDb d(design());
        d.exec("CREATE TABLE Users (ID INTEGER PRIMARY KEY AUTOINCREMENT, UserNev VARCHAR(30), PassNev VARCHAR(30), "
               "PassNow VARCHAR(30), Rights INTEGER, UserGroup VARCHAR(30), ExpiredMinutes INTEGER, AccessDenied INTEGER)");
        // Same name, other password; the legacy pair in plain text; another user.
        d.exec("INSERT INTO Users (UserNev, PassNev, Rights, AccessDenied) VALUES ('oldadmin', 'más', 100, 0)");
        d.exec("INSERT INTO Users (UserNev, PassNev, Rights, AccessDenied) VALUES ('oldadmin', 'régi titok', 100, 0)");
        // This row shares only the password with the legacy account, as the first row shares only
        // the name. Neither may be changed.
        d.exec("INSERT INTO Users (UserNev, PassNev, Rights, AccessDenied) VALUES ('kezelo', 'régi titok', 50, 0)");
    }
    std::make_unique<Start>();
    EXPECT_TRUE(pf.errors.isEmpty()) << errors().toStdString();
    RawDb d(design());
    const auto users = d.rows("SELECT UserNev, PassNev, PassNow FROM Users ORDER BY ID");
    // The converted row is an admin who can log in, so the rule that adds one finds nothing to do.
    ASSERT_EQ(users.size(), 3);   // no second admin is added
    EXPECT_EQ(users[0][0].toString(), "oldadmin");
    EXPECT_EQ(users[0][1].toString(), "más");
    EXPECT_EQ(users[1][0].toString(), "admin");
    EXPECT_TRUE(VerifyPassword("Kezdő-Jelszó1", users[1][1].toString()));
    EXPECT_EQ(users[1][2], users[1][1]);
    EXPECT_EQ(users[2][0].toString(), "kezelo");
    EXPECT_EQ(users[2][1].toString(), "régi titok");
}

TEST(PasswordHash, Pbkdf2KnownAnswersAndStoredForm)
{
    // RFC 7914 section 11 and the common PBKDF2-HMAC-SHA256 vectors.
    EXPECT_EQ(Pbkdf2HmacSha256("password", "salt", 1, 32).toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    // With 4096 rounds the result depends on each round being fed by the one before and combined
    // with the rest, which a single round does not show.
    EXPECT_EQ(Pbkdf2HmacSha256("password", "salt", 4096, 32).toHex(),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // 64 bytes are two SHA-256 outputs of 32 bytes each, so this vector also covers the block
    // counter and the joining of blocks.
    EXPECT_EQ(Pbkdf2HmacSha256("passwd", "salt", 1, 64).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");

    // The same password hashed twice gives different strings because of the salt, yet both must
    // verify. The round count is stored in the text, so hashes made with different counts can
    // stand side by side.
    const QString a = HashPassword("Jelszó ő", 1000);
    const QString b = HashPassword("Jelszó ő", 1000);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith("pbkdf2$1000$"));
    EXPECT_LE(a.size(), 255);
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_TRUE(VerifyPassword("Jelszó ő", a));
    EXPECT_TRUE(VerifyPassword("Jelszó ő", b));
    // "o" instead of "ő" must fail: the accent may not be lost when the text is turned into bytes.
    EXPECT_FALSE(VerifyPassword("Jelszó o", a));
    EXPECT_FALSE(VerifyPassword("", a));
    // Anything that is not a stored hash never matches, not even itself.
    for (const QString &bad : {QString(), QStringLiteral("titok"), QStringLiteral("pbkdf2$0$AAAA$AAAA"),
                               QStringLiteral("pbkdf2$99999999$c2FsdA==$") + QString(44, 'A'),
                               QStringLiteral("pbkdf2$10$!!$AAAA"), a.left(a.size() - 4)}) {
        // The list covers an empty text, a plain password, zero rounds, an excessive round count,
        // a salt that is not Base64 and a shortened hash. Both functions have to reject each one,
        // and the huge count must not be computed first.
        EXPECT_FALSE(VerifyPassword(bad, bad)) << bad.toStdString();
        EXPECT_FALSE(IsPasswordHash(bad)) << bad.toStdString();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The starts need Qt's SQL driver plugins, so the application object has to exist before the
    // first fixture is made.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
