// Help topics by F1 and the user manual fetched from a python HTTP server on
// 127.0.0.1; what would be opened is seen through the desktop URL handler.
#include "app/core/MainForm.h"
#include "app/ui/Application.h"
#include "app/ui/MainFormView.h"
#include "app/ui/windows/HelpKeys.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/Win1250.h"
#include "support/Files.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include "support/HttpServer.h"
#include <QProcess>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tv;

class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl &url) { files << url.toLocalFile(); }
};

namespace {

using tvtest::ReadFile;
using tvtest::WriteFile;

QString LogText()
{
    QFile f(LogFileName());
    return f.open(QIODevice::ReadOnly) ? FromWin1250(f.readAll()) : QString();
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        QDir().mkpath(folder.path("LOG"));
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    // python3 -m http.server on a free port of 127.0.0.1 serving `web`.
    QString StartServer()
    {
        QDir().mkpath(web.path());
        const QString base = http.Start(web.path());
        return base.isEmpty() ? QString() : base + QStringLiteral("/manual");
    }
    QStringList Requests() { return http.Requests(); }
    void Check(TMainForm &mf)
    {
        bool done = false;
        mf.DownloadHelpFile([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
    }
    QString Manual() const { return folder.path("Help/Felhasználói leírás.pdf"); }

    tvtest::ProgramFolder folder;
    QTemporaryDir web;
    tvtest::HttpServer http;
    OpenedUrls opened;
};

TEST_F(HelpTest, ManualFetchedWhenMissingOrChangedAndTheOldOneKeptOnFailure)
{
    TMainForm mf;
    mf.OpenDocument = OpenDocumentUrl;
    QStringList shown;
    QObject::connect(&mf, &TMainForm::errorInfoChanged, [&](const QString &t, bool) { shown << t; });
    const QString folderUrl = StartServer();
    ASSERT_FALSE(folderUrl.isEmpty());
    const QString remote = web.path() + "/manual/Felhasználói leírás.pdf";
    const QString encoded = "/manual/Felhaszn%C3%A1l%C3%B3i%20le%C3%ADr%C3%A1s.pdf";

    // No folder set: no request, and without a manual nothing opens.
    mf.OpenUserManual();
    EXPECT_TRUE(opened.files.isEmpty());
    EXPECT_TRUE(shown.last().startsWith("A kezelési útmutató nem található: "));

    IniFile().WriteString("Help", "ManualFolder", folderUrl);
    WriteFile(remote, "first");
    Check(mf);
    EXPECT_EQ(ReadFile(Manual()), "first");
    EXPECT_EQ(Requests(), QStringList({"GET " + encoded}));

    // Same size: only the size is asked; then the help page opens the manual.
    opened.files.clear();
    mf.OpenUserManual();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.files.isEmpty(); }, 15000));
    EXPECT_EQ(opened.files, QStringList({Manual()}));
    EXPECT_EQ(Requests().mid(1), QStringList({"HEAD " + encoded}));

    // Replaced on the server with another size.
    WriteFile(remote, "second, longer");
    Check(mf);
    EXPECT_EQ(ReadFile(Manual()), "second, longer");
    EXPECT_TRUE(shown.contains("Help fájl size nem egyforma. 5<>14"));

    // Gone from the server: reported, the old manual stays and is still opened.
    QFile::remove(remote);
    opened.files.clear();
    mf.OpenUserManual();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.files.isEmpty(); }, 15000));
    EXPECT_EQ(ReadFile(Manual()), "second, longer");
    EXPECT_TRUE(shown.last().startsWith("Get. A fájlt nem sikerült letölteni. " + folderUrl + "/Felhaszn%C3%A1l"))
        << shown.last().toStdString();
    EXPECT_TRUE(shown.last().contains("\r\r"));

    // Missing locally and on the server: no empty manual is left behind.
    QFile::remove(Manual());
    Check(mf);
    EXPECT_FALSE(QFileInfo::exists(Manual()));
    EXPECT_TRUE(QDir(folder.path("Help")).entryList(QDir::Files).isEmpty());

    // A refusing server while a manual exists: reported, the manual stays.
    WriteFile(Manual(), "kept");
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    IniFile().WriteString("Help", "ManualFolder", QString("http://127.0.0.1:%1/manual/").arg(closed));
    shown.clear();
    Check(mf);
    EXPECT_EQ(ReadFile(Manual()), "kept");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith("Get. A fájlt nem sikerült letölteni. ")) << shown.last().toStdString();

    // A server that accepts and never answers: given up after the transfer time-out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    IniFile().WriteString("Help", "ManualFolder", QString("http://127.0.0.1:%1/manual/").arg(silent.serverPort()));
    mf.HelpTransferTimeoutMs = 300;
    shown.clear();
    Check(mf);
    EXPECT_EQ(ReadFile(Manual()), "kept");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith("Get. A fájlt nem sikerült letölteni. ")) << shown.last().toStdString();
}

TEST_F(HelpTest, F1OpensTheTopicOfTheFocusWidgetsPageOrWindow)
{
    tvtest::MainWindowProject p;
    p.Start();
    TMainFormView view(p.mf.get());
    view.show();
    for (const char *kw : {"grafikonok", "általánosleírás", "felhasználók", "információsablak", "hibaüzenetek"})
        WriteFile(TMainForm::HelpTopicFile(QString::fromUtf8(kw)), "<html></html>");

    const auto f1 = [&](QWidget *w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        opened.files.clear();
        w->activateWindow();
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1, mods);
        return opened.files.isEmpty() ? QString() : QFileInfo(opened.files.last()).completeBaseName();
    };
    auto *onChart = new QLineEdit(view.Page("GrafikonTab"));
    view.Pages->setCurrentWidget(view.Page("GrafikonTab"));
    EXPECT_EQ(f1(onChart), "grafikonok");
    EXPECT_EQ(f1(onChart, Qt::ControlModifier), "");   // Ctrl+F1 is a zoom key

    // A page without a keyword takes its page control's.
    auto *onSettings = new QLineEdit(view.Page("SettingsTab"));
    view.Pages->setCurrentWidget(view.Page("SettingsTab"));
    EXPECT_EQ(f1(onSettings), "általánosleírás");
    QWidget *userTab = view.SetPages->findChild<QWidget *>("UserTab");
    auto *onUsers = new QLineEdit(userTab);
    view.SetPages->setCurrentWidget(userTab);
    EXPECT_EQ(f1(onUsers), "felhasználók");

    // Another window: its class's keyword; a window without one gets no help
    // and never the main window's.
    TLogFormView errorList(p.mf.get(), &view);
    errorList.show();
    EXPECT_EQ(f1(errorList.Memo), "hibaüzenetek");
    errorList.hide();
    TDownloadKepekForm progress(&view);
    progress.show();
    EXPECT_EQ(f1(progress.ListBox1), "");

    // A missing topic: one log line, nothing opened.
    const int before = LogText().count("Súgó téma nem található");
    p.mf->HH("TSelReceptForm");
    EXPECT_TRUE(opened.files.isEmpty());
    EXPECT_EQ(LogText().count("Súgó téma nem található"), before + 1);
    // A class name the table knows maps to its keyword.
    opened.files.clear();
    p.mf->HH("TInfoForm");
    ASSERT_EQ(opened.files.size(), 1);
    EXPECT_EQ(QFileInfo(opened.files[0]).fileName(), "információsablak.html");
    p.Stop();
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_help.moc"
