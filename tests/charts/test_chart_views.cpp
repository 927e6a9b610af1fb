// The chart tab's view and the drop-down tree box, offscreen through their
// real widgets.
#include "ChartFixture.h"
#include "charts/ui/GrafikonView.h"
#include "charts/ui/PlotLayer.h"
#include "controls/DkTreeBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace tv;
using namespace tvtest;

namespace {
// The view shown at 900x600 with the page's chart started on it.
void showStarted(TGrafikonView &v, TGrafikonPage &page)
{
    page.View = &v;
    v.resize(900, 600);
    v.show();
    page.StartGrafikonBtnClick();
    QApplication::processEvents();
}
} // namespace

TEST_F(ChartFixture, ViewDrawsTheChartAndForwardsTheUser)
{
    Variable(1, "T1", "Hőfok");
    Variable(2, "T2");
    Log(1, At(10, 8), 5.0);
    Log(2, At(10, 8), 2.0);
    const int g = Chart("Nézet", At(10, 8), At(10, 10));
    G()->Edit();
    G()->FieldByName("BackGroundColor")->SetAsInteger(0xFFFFFF);
    G()->FieldByName("MinMax")->SetAsBoolean(true);
    G()->FieldByName("MinimumLeft")->SetAsFloat(0);
    G()->FieldByName("MaximumLeft")->SetAsFloat(10);
    G()->Post();
    LineOpts red;
    red.color = 0x0000FF;   // TColor: red
    const int l1 = Line(g, 1, red);
    LineOpts off;
    off.visible = false;
    Line(g, 2, off);
    TGrafikonView v(&page, nullptr);
    showStarted(v, page);

    ASSERT_EQ(v.Series.size(), 2);
    EXPECT_FALSE(v.Series[1]->isVisible());   // switched off in its row
    ASSERT_TRUE(v.Legend->Box(v.Series[0]));
    EXPECT_EQ(v.Legend->Box(v.Series[0])->text(), "Hőfok");
    EXPECT_FALSE(v.Legend->Box(v.Series[1])->isChecked());
    EXPECT_TRUE(v.GrafikonMinMaxPanel->isVisible());
    EXPECT_EQ(v.GMinMaxGrid->columnCount(), 2);   // a column per line, also one switched off
    EXPECT_EQ(v.GMinMaxGrid->item(0, 0)->text(), "Hőfok");

    // The flat line of 5 on a 0..10 axis: red on its pixel row.
    const QImage img = v.DBChart1->grab().toImage();
    const QPoint px(qRound(v.DBChart1->xAxis->coordToPixel(At(10, 9))), qRound(v.DBChart1->yAxis->coordToPixel(5)));
    const QRgb c = img.pixel(px);
    EXPECT_TRUE(qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80) << qRed(c) << "," << qGreen(c) << "," << qBlue(c);

    // The legend's check box stores Visible; the mouse shows the read-out.
    p.dm->GrafikonLinesT->Requery();
    QTest::mouseClick(v.Legend->Box(v.Series[0]), Qt::LeftButton, {}, QPoint(4, 6));
    EXPECT_EQ(p.Saved("SELECT Visible FROM GrafikonLines WHERE ID=" + QString::number(l1)).first().first().toInt(), 0);
    QTest::mouseMove(v.DBChart1->viewport(), px);
    EXPECT_TRUE(v.AXLabel->text().startsWith("2026.03.10. "));
    EXPECT_TRUE(v.AYLabel->text().endsWith(" \u25BA"));

    // Navigation buttons reach the page.
    const double start = G()->FieldByName("StartTime")->AsDateTime();
    QTest::mouseClick(v.GrafikonPrevBtn, Qt::LeftButton);
    EXPECT_NEAR(G()->FieldByName("StartTime")->AsDateTime(), start - 1, 1e-9);
}

// The read-out labels run along both edges at the mouse's height; at the
// buttons' height they cover none of them: each button is what a click there hits.
TEST_F(ChartFixture, ReadOutLabelsLeaveTheNavigationButtonsFree)
{
    Variable(1, "T1");
    Log(1, At(10, 8), 5.0);
    const int g = Chart("Gombok", At(10, 8), At(10, 10));
    Line(g, 1, LineOpts());
    TGrafikonView v(&page, nullptr);
    showStarted(v, page);

    const QList<QToolButton *> buttons{v.GrafikonFirstBtn,  v.GrafikonRewindBtn, v.GrafikonPrevBtn,
                                       v.GrafikonLeftBtn,   v.GrafikonRightBtn,  v.GrafikonNextBtn,
                                       v.GrafikonForwardBtn, v.GrafikonLastBtn};
    const auto inView = [&v](const QWidget *w) { return QRect(w->mapTo(&v, QPoint(0, 0)), w->size()); };
    for (QToolButton *aimed : {v.GrafikonFirstBtn, v.GrafikonPrevBtn, v.GrafikonLastBtn}) {
        const int y = v.DBChart1->mapFrom(&v, inView(aimed).center()).y();
        QTest::mouseMove(v.DBChart1->viewport(), QPoint(v.DBChart1->width() / 2, y));
        ASSERT_TRUE(v.AYLabel->isVisible() && v.BYLabel->isVisible()) << aimed->objectName().toStdString();
        for (QLabel *l : {v.AYLabel, v.BYLabel}) {
            // Still at the edge, centred on the mouse.
            EXPECT_NEAR(l->geometry().center().y(), y, 1);
            EXPECT_LE(l == v.AYLabel ? l->x() : v.DBChart1->width() - l->geometry().right() - 1, 2);
            for (QToolButton *b : buttons)
                EXPECT_FALSE(inView(l).intersects(inView(b)))
                    << l->objectName().toStdString() << " over " << b->objectName().toStdString();
        }
        for (QToolButton *b : buttons)
            EXPECT_EQ(v.childAt(inView(b).center()), b) << b->objectName().toStdString();
    }
}

TEST(TreeBox, ChoosingEscapeTabAndParking)
{
    QWidget w;
    w.resize(400, 300);
    auto *box = new TdkTreeBox(&w);
    auto *other = new QLineEdit(&w);
    other->move(0, 100);
    box->move(10, 10);
    auto *root = new QTreeWidgetItem(box->Items(), {"Térképek"});
    auto *kazan = new QTreeWidgetItem(root, {"Kazán"});
    box->Items()->expandAll();
    int closeUps = 0;
    box->OnCloseUp = [&] { ++closeUps; };
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    QApplication::processEvents();

    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->ListVisible());
    QTest::mouseMove(box->PopupList()->viewport(), box->PopupList()->visualItemRect(kazan).center());
    QTest::mouseClick(box->PopupList()->viewport(), Qt::LeftButton, {}, box->PopupList()->visualItemRect(kazan).center());
    EXPECT_FALSE(box->ListVisible());
    EXPECT_EQ(box->Text(), "Kazán");
    EXPECT_EQ(closeUps, 1);

    // Escape: hidden, text kept, OnCloseUp fires.
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(box->ListVisible());
    box->PopupList()->setCurrentItem(root);
    QTest::keyClick(box->PopupList(), Qt::Key_Escape);
    EXPECT_FALSE(box->ListVisible());
    EXPECT_EQ(box->Text(), "Kazán");
    EXPECT_EQ(closeUps, 2);

    // A lone modifier opens nothing; Tab moves on and takes the selection.
    QTest::keyClick(box, Qt::Key_Shift);
    EXPECT_FALSE(box->ListVisible());
    QTest::keyClick(box, Qt::Key_Down);
    box->PopupList()->setCurrentItem(root);
    // (the offscreen platform drops the activation when a tool window hides)
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->ListVisible());
    EXPECT_EQ(box->Text(), "Térképek");
    EXPECT_TRUE(other->hasFocus());

    // Selecting from the program shows the text without opening or firing.
    box->SelectNode(kazan);
    EXPECT_EQ(box->Text(), "Kazán");
    EXPECT_EQ(closeUps, 3);
    EXPECT_FALSE(box->ListVisible());

    // Parked off the window: Tab passes it by and no key opens it.
    box->move(-1000, -1000);
    box->SetParked(true);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_FALSE(box->ListVisible());
}

TEST(TreeBox, OpensUpwardsAtTheScreensBottom)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TdkTreeBox box;
    box.SetListHeight(200);
    box.move(0, screen.bottom() - 60);
    box.show();
    box.DropDown();
    EXPECT_LT(box.PopupList()->y(), box.mapToGlobal(QPoint(0, 0)).y());
    box.CloseUp(false);
    box.move(0, 0);
    box.DropDown();
    EXPECT_EQ(box.PopupList()->y(), box.mapToGlobal(QPoint(0, box.height())).y());
    box.CloseUp(false);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
