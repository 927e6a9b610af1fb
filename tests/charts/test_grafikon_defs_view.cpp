// The chart tab's definition tools and the settings tab's "Grafikon" page
// through their real widgets.
#include "ChartFixture.h"
#include "charts/runtime/GrafikonDefs.h"
#include "charts/ui/GrafikonDefsView.h"
#include "charts/ui/GrafikonView.h"
#include "database/dataset/DataSetModel.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tv;
using namespace tvtest;

// Follows one chart through the settings panel: opened, renamed with "Alkalmaz", changed again and
// saved by closing, then printed to a PDF.
TEST_F(ChartFixture, SettingsPanelEditsAppliesAndPrints)
{
    Variable(1, "T1");
    const int g = Chart("Panel", At(10, 8), At(10, 10));
    LineOpts off;
    off.visible = false;
    Line(g, 1);
    Line(g, 1, off);
    // The tools are built from the view and the definitions, so they come last; as locals they are
    // then destroyed first, while both are still there.
    TGrafikonDefs defs(&page);
    TGrafikonView v(&page, nullptr);
    page.View = &v;
    TGrafikonSetTools tools(&v, &defs);
    v.resize(900, 600);
    // isVisible is true only when the parents are shown too, so without this the visibility checks
    // below would say nothing about the panel.
    v.show();
    // The chart is made current before its lines are read again, so the panel and the line list
    // are about this chart.
    ASSERT_TRUE(G()->Locate("ID", g));
    p.dm->GrafikonLinesT->Requery();
    tools.GrafikonLinesView->setModel(new TDataSetModel(p.dm->GrafikonLinesT, tools.GrafikonLinesView));

    EXPECT_FALSE(v.GrafikonSetPanel->isVisible());
    QTest::mouseClick(tools.GrafikonSetBtn, Qt::LeftButton);
    EXPECT_TRUE(v.GrafikonSetPanel->isVisible());
    EXPECT_EQ(tools.GrafikonName->text(), "Panel");
    EXPECT_TRUE(tools.BitBtn14->isVisible() && tools.BitBtn15->isVisible() && tools.NyomtatBtn->isVisible());
    EXPECT_FALSE(tools.GrafLineUpBtn->isVisible());

    // Typed into the editor, stored by "Alkalmaz".
    tools.GrafikonName->selectAll();
    // The typed text replaces the selected name; without the selection it would be added to
    // "Panel".
    QTest::keyClicks(tools.GrafikonName, "Kazan");
    EXPECT_EQ(p.Saved("SELECT Grafikon FROM Grafikon WHERE ID=" + QString::number(g)).first().first().toString(), "Panel");
    QTest::mouseClick(tools.GrafikonApplyBtn, Qt::LeftButton);
    EXPECT_EQ(p.Saved("SELECT Grafikon FROM Grafikon WHERE ID=" + QString::number(g)).first().first().toString(), "Kazan");
    // Closing the panel posts what is pending.
    tools.MaximumLeft->setValue(77);
    // 77 was never applied with "Alkalmaz", so it can only have reached the table through this
    // click.
    QTest::mouseClick(tools.GrafikonSetBtn, Qt::LeftButton);
    EXPECT_FALSE(v.GrafikonSetPanel->isVisible());
    EXPECT_EQ(p.Saved("SELECT MaximumLeft FROM Grafikon WHERE ID=" + QString::number(g)).first().first().toDouble(), 77);

    // "Nyomtat": the shown chart on a page.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::ScreenResolution);
    // PDF output goes to a file and needs no installed printer. The size check below shows that
    // something was drawn, not what.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    tools.PrintChart(printer);
    EXPECT_GT(QFile(dir.filePath("chart.pdf")).size(), 1000);
}

int main(int argc, char **argv)
{
    // Must come before QApplication, which loads the platform plugin when built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
