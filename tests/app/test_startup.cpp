/*
 * Checks how the program starts and closes. The start-up tests build the main window core in a
 * temporary program folder, mostly with the data module on top, run the first activation and look
 * at the settings, log, files and name lists it leaves. FormCreate has to run first, since the
 * data module takes its variable and colour schema lists from the window; FormActivate follows
 * once both exist. The shutdown tests pin the order of the close steps and of the database
 * connections, and what is reported when a step fails.
 */
#include "app/core/MainForm.h"
#include "app/cycle/Shutdown.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/PasswordHash.h"
#include "expression/Formula.h"
#include "database/dataset/DataSet.h"
#include "support/ProcessTools.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QSqlDatabase>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>
#include <vector>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// The main window's core and the data module on the folder's project.
struct Started {
    // Declared before dm, so it is destroyed after it: the data module holds pointers taken from
    // the window's core.
    TMainForm mf;
    TDm dm;
    explicit Started(const QStringList &params = {}) : mf(params)
    {
        // Must come before the two assignments below, which hand its lists to the data module, and
        // those before DataModuleCreate.
        mf.FormCreate();
        dm.Vars = mf.Vars;
        dm.ColorSchemaList = mf.ColorSchemaList;
        dm.DataModuleCreate();
    }
};
} // namespace

TEST(Startup, ScanTimeFromSetting)
{
    // The setting is in seconds and the result in milliseconds, with a floor of 100: 0.05 s would
    // be 50 and becomes 100, while 1.5 s gives 1500. Zero and negative settings end at the floor
    // too.
    EXPECT_EQ(ScanTimeFromSetting(0.05), 100);
    EXPECT_EQ(ScanTimeFromSetting(1.5), 1500);
    EXPECT_EQ(ScanTimeFromSetting(0), 100);
    EXPECT_EQ(ScanTimeFromSetting(0.5), 500);
    EXPECT_EQ(ScanTimeFromSetting(-3), 100);
}

TEST(Startup, CommandLineCommunicationMode)
{
    struct Case { QStringList params; TCommMode mode; };
    // Case doesn't matter, unknown words are passed over, and of two modes the later one wins:
    // "offline", "ONLINE" ends on line. With no parameter the mode is on line.
    const Case cases[] = {
        {{}, TCommMode::OnLine},
        {{"offline", "ONLINE"}, TCommMode::OnLine},
        {{"OFFLINE"}, TCommMode::OffLine},
        {{"x", "SiMuLaToR"}, TCommMode::Simulator},
        {{"ONLINE", "simulator"}, TCommMode::Simulator},
        {{"a", "b", "OFFLINE"}, TCommMode::OnLine},   // only the first two count
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommModeFromParams(c.params), c.mode) << c.params.join(' ').toStdString();
}

TEST(Startup, FirstActivationRunsOnceAndMakesBlockFolder)
{
    tvtest::ProgramFolder pf;
    TMainForm mf({"OFFLINE"});
    mf.FormCreate();
    EXPECT_TRUE(QDir(pf.path("LOG")).exists());
    const TDateTime started = mf.StartUpTime;
    int splashes = 0;
    // Connected before the first activation, so that its splash steps are all counted.
    QObject::connect(&mf, &TMainForm::splashInfo, [&](const QString &, int) { ++splashes; });
    mf.FormActivate();
    EXPECT_FALSE(mf.FirstActivation);
    EXPECT_EQ(mf.CommMode, TCommMode::OffLine);
    EXPECT_TRUE(QDir(pf.path("Blocks")).exists());
    EXPECT_EQ(mf.BlockDir, pf.path("Blocks"));
    EXPECT_TRUE(mf.Timer1->isActive());
    EXPECT_EQ(splashes, 6);
    mf.FormActivate();   // later activations: the short prologue only
    EXPECT_EQ(splashes, 6);
    EXPECT_EQ(mf.StartUpTime, started);   // run time counts from the process start
}

TEST(Rights, LoginNeededForControl)
{
    struct Case { QString required, user; bool enterNeed, needed; };
    // The levels are texts compared as numbers. Level 50 refuses user 40 and accepts user 50. An
    // empty requirement acts like "0": it asks for a login only when enterNeed is set and nobody
    // is logged in.
    const Case cases[] = {
        {"0", "", false, false},  {"0", "", true, true},    {"0", "10", true, false},
        {"50", "40", false, true}, {"50", "50", false, false}, {"50", "", false, true},
        {"", "", false, false},   {"", "", true, true},     {"100", "100", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoginNeededForControl(c.required, c.user, c.enterNeed), c.needed)
            << c.required.toStdString() << "/" << c.user.toStdString() << "/" << c.enterNeed;
    // Without a login dialog a needed login is refused; a cancelled one too.
    TMainForm mf;
    EXPECT_TRUE(mf.UserOkForComp("0", nullptr));
    EXPECT_FALSE(mf.UserOkForComp("50", nullptr));
    // Returning false stands for a user who cancels the dialog.
    mf.LoginDialog = [](QObject *) { return false; };
    EXPECT_FALSE(mf.UserOkForComp("50", nullptr));
}

TEST(Startup, ChartTabCaptions)
{
    TMemTable g("GrafikonT");
    g.SetFieldDefs({IntField("ID"), TextField("Grafikon", 30), BoolField("OnlyTreeRoot")});
    g.Open();
    g.AppendRecord({{"ID", 1}, {"Grafikon", ""}, {"OnlyTreeRoot", true}});   // a tree-only first row gets no tab either
    g.AppendRecord({{"ID", 2}, {"Grafikon", "Kazán"}, {"OnlyTreeRoot", false}});
    g.AppendRecord({{"ID", 3}, {"Grafikon", "Csak fa"}, {"OnlyTreeRoot", true}});
    g.AppendRecord({{"ID", 4}, {"Grafikon", ""}, {"OnlyTreeRoot", false}});
    // Of the four rows, the two marked OnlyTreeRoot give no tab, and the row without a name is
    // shown by its ID.
    EXPECT_EQ(ChartTabCaptions(g), QStringList({"Kazán", "ID:4"}));
}

TEST(Startup, FirstActivationOnTheDefaultProject)
{
    tvtest::ProgramFolder pf;
    TMainForm mf;
    mf.FormCreate();
    TDm dm;
    dm.Vars = mf.Vars;
    dm.ColorSchemaList = mf.ColorSchemaList;
    dm.DataModuleCreate();
    QStringList tabs;
    // Connected before FormActivate, because the captions are announced during the activation and
    // would be missed later.
    QObject::connect(&mf, &TMainForm::chartTabsChanged, [&](const QStringList &c) { tabs = c; });
    mf.FormActivate();

    EXPECT_EQ(mf.ScanTime, 500);   // the default row holds 0.5 s
    EXPECT_TRUE(mf.Calc->VarNameLiterals().contains(QChar(0x0151)));   // ő
    EXPECT_TRUE(mf.Calc->VarNameLiterals().contains('.'));
    EXPECT_EQ(tabs, QStringList({"Grafikon 1."}));
    EXPECT_EQ(dm.SettingsT->FieldByName("Zoom")->AsInteger(), 100);
    EXPECT_EQ(dm.SettingsT->FieldByName("RestartHours")->AsInteger(), 72);
    EXPECT_EQ(dm.SettingsT->FieldByName("PlcStatError")->AsFloat(), 90.0);
    // The start event has to be found among the stored rows, so the dataset is read again first.
    dm.UserEventT->Requery();
    ASSERT_GE(dm.UserEventT->RecordCount(), 1);
    EXPECT_TRUE(dm.UserEventT->Locate("UserEvent", Variant("Program start..")));
    EXPECT_TRUE(pf.errors.isEmpty()) << pf.errors.join('|').toStdString();
}

// A generated administrator password that cannot reach its file must not be
// stored: nobody could log in. The next start tries again.
TEST(Startup, AdminPasswordStoredOnlyOnceItsFileIsWritten)
{
    tvtest::ProgramFolder pf;
    // a folder in the file's place: the open fails for root too
    ASSERT_TRUE(QDir().mkpath(pf.path("admin-jelszo.txt")));
    // Each call is one whole program run on the same folder: the window and data module are built,
    // the admin hashes collected, and both destroyed on return. Calling it twice therefore plays
    // two starts in a row.
    auto start = [] {
        Started p;
        TDataSet &u = *p.dm.UserT;
        u.Requery();
        QStringList hashes;
        for (u.First(); !u.Eof(); u.Next())
            if (u.FieldByName("UserNev")->AsString() == "admin")
                hashes << u.FieldByName("PassNev")->AsString();
        return hashes;
    };
    // With the password file blocked there must be no admin row at all, since a stored hash would
    // belong to a password nobody has seen.
    EXPECT_TRUE(start().isEmpty());
    // the error line writes the log too
    EXPECT_EQ(tvtest::ReadProgramLog(pf.path()).count("felhasználó jelszava nem írható ki: " + pf.path("admin-jelszo.txt")), 1)
        << tvtest::ReadProgramLog(pf.path()).toStdString();

    // Frees the name, so the next start can write the file. rmdir removes only an empty folder.
    ASSERT_TRUE(QDir(pf.path()).rmdir("admin-jelszo.txt"));
    const QStringList hashes = start();
    ASSERT_EQ(hashes.size(), 1);
    QFile f(pf.path("admin-jelszo.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The password is the run of non-blank characters after " admin: " at the very end of the
    // file.
    const QRegularExpressionMatch m = QRegularExpression(" admin: (\\S+)\\n$").match(QString::fromUtf8(f.readAll()));
    ASSERT_TRUE(m.hasMatch());
    // The plain text from the file must fit the stored hash; comparing the two as strings would
    // not work.
    EXPECT_TRUE(VerifyPassword(m.captured(1), hashes[0]));
}

// The database files hold password hashes and keys: owner and group only.
TEST(Startup, DatabaseFilesAreCreatedOwnerAndGroupOnly)
{
    tvtest::ProgramFolder pf;
    // A mask of 022 leaves new files readable by others, so the narrower rights must come from the
    // program and not from the tester's own mask.
    const mode_t old = ::umask(022);
    { Started p; }
    ::umask(old);
    QStringList files;
    for (const QString &f : QDir(pf.path("ADAT")).entryList({"*.mdb", "*.accdb"}, QDir::Files))
        files << pf.path("ADAT/" + f);
    for (const QString &f : QDir(pf.path()).entryList({"*.mdb", "*.accdb"}, QDir::Files))
        files << pf.path(f);
    ASSERT_GE(files.size(), 4) << files.join(' ').toStdString();   // design, saved data, clipboard, history
    // Qt also reports the rights of the current user as separate flags. This mask drops them,
    // leaving the nine owner, group and other bits to compare.
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                     | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // That is mode 0640: the owner reads and writes, the group reads, others get nothing.
    for (const QString &f : files)
        EXPECT_EQ(QFileInfo(f).permissions() & all, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup)
            << f.toStdString();
}

// A rebuilt PLC list renames the PLC error names at once, not only when the
// expression builder next opens.
TEST(Startup, PlcErrorNamesFollowARebuiltPlcList)
{
    tvtest::ProgramFolder pf;
    Started p({"OFFLINE"});
    TMainForm &mf = p.mf;
    TDm &dm = p.dm;
    mf.CreatePLCList();
    EXPECT_GE(mf.Names->SysVarIndex("sv_PlcError.DEMO"), 0);
    dm.Connection->Execute("UPDATE Plc SET Name = 'KAZAN'");
    // The UPDATE went past this dataset, so it must be read again before the list is rebuilt from
    // it.
    dm.PlcT->Requery();
    mf.CreatePLCList();
    EXPECT_GE(mf.Names->SysVarIndex("sv_PlcError.KAZAN"), 0);
    // -1 means not found: the old name has to go, not just the new one appear.
    EXPECT_EQ(mf.Names->SysVarIndex("sv_PlcError.DEMO"), -1);
    mf.ClearPortPlcList();
}

// Close steps run in their order; a failing one is reported with its text
// and the rest still run; a silent one says nothing.
TEST(Shutdown, CloseStepsGoOnAfterAFailure)
{
    // "B" throws a database error, so its label and text are reported; "C" throws a plain int that
    // carries no text, so the label stands alone. "D" is marked silent by its last value and
    // leaves no report.
    QStringList ran, reports;
    RunCloseSteps(
        {
            {"A ", [&] { ran << "a"; }},
            {"B ", [&] { ran << "b"; throw EDatabaseError("zárolva"); }},
            {"C ", [&] { ran << "c"; throw 42; }},
            {"D ", [&] { ran << "d"; throw std::runtime_error("x"); }, true},
            {"E ", [&] { ran << "e"; }},
        },
        [&](const QString &s) { reports << s; });
    EXPECT_EQ(ran, QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(reports, QStringList({"B zárolva", "C "}));
}

// The data module's connections close saved data first and design last.
// Qt warns when a connection still referenced is removed: a reference kept
// to each makes the order of the closes visible.
QStringList g_removed;
void RecordRemoved(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    // Takes the connection's name out of Qt's warning; other messages are ignored.
    const QRegularExpressionMatch m = QRegularExpression("connection '([^']*)' is still in use").match(msg);
    if (m.hasMatch())
        g_removed << m.captured(1);
}

TEST(Shutdown, ConnectionsCloseInTheirOrder)
{
    tvtest::ProgramFolder pf;
    Started p;
    TDm &dm = p.dm;
    // The expected closing order. Pointers may be null, so each is tested before use.
    const std::pair<const char *, TConnection *> order[] = {
        {"data", dm.ConnectData}, {"graph", dm.ConnectGraph},  {"block", dm.BlockConnection},
        {"clip", dm.ClipConnection}, {"undo", dm.UndoConnection}, {"design", dm.Connection}};
    QStringList expected;
    QMap<QString, QString> label;
    std::vector<QSqlDatabase> held;
    for (const auto &[name, c] : order) {
        // A connection that has a target but isn't open yet is opened here, so that its close can
        // be seen as well.
        if (c && !c->Connected() && !c->ConnectionString().isEmpty())
            c->Open();
        if (c && c->Connected()) {
            // The copy shares Qt's connection and keeps it referenced, which is what brings out
            // the warning when the connection is removed.
            held.push_back(c->Database());
            label[held.back().connectionName()] = name;
            expected << name;
        }
    }
    ASSERT_GE(expected.size(), 4);
    g_removed.clear();
    const QtMessageHandler old = qInstallMessageHandler(RecordRemoved);
    QStringList reports;
    CloseDataModuleConnections(dm, [&](const QString &s) { reports << s; });
    // Restored before the held copies are dropped and before the checks, so only the closes above
    // are recorded.
    qInstallMessageHandler(old);
    held.clear();
    QStringList closed;
    // A name without a label is kept as it is, so an unexpected connection makes the comparison
    // fail instead of vanishing.
    for (const QString &n : g_removed)
        closed << label.value(n, n);
    EXPECT_EQ(closed.join(" ").toStdString(), expected.join(" ").toStdString());
    EXPECT_TRUE(reports.isEmpty()) << reports.join('|').toStdString();
    for (const auto &[name, c] : order)
        EXPECT_FALSE(c && c->Connected()) << name;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
