// The PLC windows through their real widgets (offscreen): status-bar panels,
// "PLC adatok" and "PortForm".
#include "PlcRuntimeFixture.h"
#include "app/ui/MainFormView.h"
#include "plc/ui/PlcViews.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace tv;
using namespace tvtest;

class PlcViews : public PlcRuntime {
protected:
    void SetUp() override
    {
        PlcRuntime::SetUp();
        view = std::make_unique<TMainFormView>(mf.get());
        view->FormCreate();
        mf->ScreenWidth = 1000;
    }
    void TearDown() override
    {
        view.reset();
        PlcRuntime::TearDown();
    }
    QColor PanelPixel(int panel)
    {
        view->PlcStatus->resize(1000, 24);
        const QImage img = view->PlcStatus->grab().toImage();
        int x = 0;
        for (int i = 0; i < panel; ++i)
            x += mf->StatusPanels[i].Width;
        return img.pixelColor(x + 2, 2);
    }
    std::unique_ptr<TMainFormView> view;
};

TEST_F(PlcViews, StatusPanelsColourAndOpenThePlcWindow)
{
    TModbusTestServer server;
    ASSERT_TRUE(server.StartTcp());
    const int a = AddPlc("A", 3, {{"Port", QString::number(server.Port())}});
    const int b = AddPlc("B", 3, {{"IP", "127.0.0.2"}, {"Port", "1"}, {"ALarmOut", 0}});
    AddVar(a, 3, 0, 0, 2);
    mf->CreatePLCList();
    // DEMO (internal) has no width; A and B share the width: 1000 / 3.
    ASSERT_EQ(mf->StatusPanels.size(), 4);
    EXPECT_EQ(mf->StatusPanels[0].Width, 0);
    EXPECT_EQ(mf->StatusPanels[1].Width, 200);
    EXPECT_EQ(mf->StatusInfoHeight, 0);
    Plc(b)->SetTimeOuts(0);   // ALarmOut 0: in error at once
    EXPECT_TRUE(Plc(b)->PlcError);
    EXPECT_FALSE(Plc(b)->UjRiasztas);
    EXPECT_EQ(PanelPixel(1), QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(PanelPixel(2), QColor(0xFF, 0x80, 0x80));

    // A double click on A's panel shows "PLC adatok"; right of the last PLC panel nothing.
    QTest::mouseDClick(view->PlcStatus, Qt::LeftButton, {}, QPoint(50, 5));
    mf->StatusInfoDblClick(900);
    int shown = 0;
    TPlcFormView *pv = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TPlcFormView *>(w); v && v->isVisible()) {
            ++shown;
            pv = v;
        }
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(pv->Plc(), Plc(a));
    EXPECT_EQ(pv->windowTitle(), "PLC adatok");

    // The grids are bound while shown and show the image as last read.
    ASSERT_TRUE(Pass());
    QAbstractItemModel *m = pv->ValuesSetGrid->model();
    ASSERT_TRUE(m);
    int col = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Values0_49")
            col = c;
    ASSERT_GE(col, 0);
    EXPECT_EQ(m->data(m->index(0, col), Qt::DisplayRole).toString(), "0000 ");
    EXPECT_TRUE(pv->Stat_Label->text().startsWith(" Statisztika: ")) << pv->Stat_Label->text().toStdString();
    EXPECT_TRUE(pv->PingBtn->isVisibleTo(pv));
    EXPECT_FALSE(pv->NeedClockUpload->isVisibleTo(pv));
    pv->hide();
    EXPECT_EQ(pv->ValuesSetGrid->model(), nullptr);

    // "port ablak" shows every channel window, on top.
    pv->show();
    QTest::mouseClick(pv->PortShowBtn, Qt::LeftButton);
    QList<TPortFormView *> ports;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<TPortFormView *>(w); v && v->isVisible())
            ports << v;
    EXPECT_EQ(ports.size(), mf->PortList.size());
    ASSERT_FALSE(ports.isEmpty());
    EXPECT_TRUE(ports[0]->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(ports[0]->windowTitle(), "PortForm");

    // A rebuilt PLC list takes its windows with it.
    mf->CreatePLCList();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TPlcFormView *>(w) || qobject_cast<TPortFormView *>(w));
}

TEST_F(PlcViews, PingDoubleClickRightsAndHolidayCheckBox)
{
    const int a = AddPlc("A", 3, {{"IP", "127.0.0.1"}, {"Port", "1"}, {"ClockRegister", 10}});
    const int bad = AddPlc("Rossz", 3, {{"IP", "127.0.0.1; rm -rf x"}});
    mf->CreatePLCList();
    TPlcFormView *pv = view->PlcViews->ShowPlc(Plc(a));
    EXPECT_TRUE(pv->NeedClockUpload->isVisible());
    QTest::mouseClick(pv->NeedClockUpload, Qt::LeftButton);
    EXPECT_TRUE(Plc(a)->NeedClockUpload);

    // ping with the address as its own argument.
    QTest::mouseClick(pv->PingBtn, Qt::LeftButton);
    ASSERT_TRUE(pv->Ping);
    EXPECT_EQ(pv->Ping->program(), "ping");
    EXPECT_EQ(pv->Ping->arguments(), QStringList({"-c", "8", "127.0.0.1"}));
    EXPECT_TRUE(WaitFor([&] { return !pv->PingOutput->toPlainText().isEmpty(); }, 5000));
    pv->Ping->kill();
    pv->Ping->waitForFinished(2000);
    TPlcFormView *badView = view->PlcViews->ShowPlc(Plc(bad));
    badView->PingBtnClick();
    EXPECT_EQ(badView->Ping, nullptr);   // a malformed address starts nothing, and says so
    EXPECT_EQ(view->ErrorInfo->text(), "Hibás IP cím, a ping nem indul: 127.0.0.1; rm -rf x");

    // The settings grid's double click needs rights 100.
    QTableView *grid = pv->DmPlcGrid;
    auto dblClick = [&] {
        const QRect r = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    };
    dm->PlcT->First();
    dblClick();
    EXPECT_NE(dm->PlcT->FieldByName("ID")->AsInteger(), a);
    if (!dm->UserNowT->Active())
        dm->UserNowT->Open();
    dm->UserNowT->Append();
    dm->UserNowT->FieldByName("Rights")->SetAsString("100");
    dm->UserNowT->Post();
    dblClick();
    EXPECT_EQ(dm->PlcT->FieldByName("ID")->AsInteger(), a);   // the edit dialog gets this PLC's row

    // "Munkanap+Hétnapja is" sets the channel's copy and the upload setting.
    auto ports = view->PlcViews->ShowPorts();
    TPortFormView *portView = nullptr;
    for (TPortFormView *v : ports)
        if (v->Port() == Plc(a)->PortForm)
            portView = v;
    ASSERT_TRUE(portView);
    QTest::mouseClick(portView->ClockWithHolidays, Qt::LeftButton, {}, QPoint(6, portView->ClockWithHolidays->height() / 2));
    EXPECT_TRUE(Plc(a)->Settings.ClockWithHolidays);
    EXPECT_TRUE(Plc(a)->PortForm->DmPlcT->FieldByName("ClockWithHolidays")->AsBoolean());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
