// The main window installs the variable picker and the chart definition
// tools: a control's variables open the plain list; the settings tab's
// "Grafikon" page and the chart tab's "Beállítások" are in place.
#include "app/core/MainForm.h"
#include "app/ui/Application.h"
#include "app/ui/MainFormView.h"
#include "charts/ui/GrafikonDefsView.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "settings/VarFindFormView.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace tv;

TEST(DefinitionWindows, InstalledByTheMainWindow)
{
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    p.Start();
    {
        TMainFormView view(p.mf.get());
        Dm->Connection->Execute("INSERT INTO ValuesSets (Block, ValueName, TypeI, WordNo, SaveFlag) VALUES ('Tank', 'Szint', 3, 900, -1)");
        Dm->ValuesSetsT->Requery();
        p.mf->VarFindFormShow({"tank.szint"});
        TVarFindFormView *picker = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TVarFindFormView *>(w); v && v->isVisible())
                picker = v;
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->windowTitle(), "Változó adatok");
        ASSERT_EQ(picker->Logic().rowCount(), 1);
        EXPECT_EQ(picker->Logic().PickAt(0).FullName(), "Tank.Szint");
        picker->close();   // frees itself

        EXPECT_TRUE(view.findChild<TSetGrafikonPage *>());
        EXPECT_TRUE(view.Page("SettingsTab")->findChild<QTableView *>("SetGrafikonView"));
        EXPECT_TRUE(view.findChild<QPushButton *>("GrafikonSetBtn"));
        EXPECT_TRUE(view.findChild<QTableView *>("GrafikonLinesView"));
    }
    p.Stop();
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
