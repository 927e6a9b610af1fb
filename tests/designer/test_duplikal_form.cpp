// The duplication dialog over DuplaT and the map settings page's "Egyező
// törlés" through their real widgets.
#include "maps/MapFixture.h"
#include "maps/WidgetTestMain.h"
#include "app/ui/MapsSetPage.h"
#include "designer/DuplikalForm.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace tv;

namespace {
// Drives the duplication dialog and the "Egyező törlés" button by mouse clicks and then reads the
// database back, so widget, stored row and message are checked together. The first test opens the
// dialog twice on one connection: the row stored by OK must be what the second opening shows. The
// second test clicks the same button twice, with the backup folder blocked and then free, and
// counts the rows left in controls.
class DuplikalForm : public tvtest::MapFixture {};

// The dialog is looked up among the visible top-level widgets; the visibility test passes over one
// already closed but not yet destroyed. The callback holds answers and last by reference, so both
// must outlive the dialog.
TDuplikalForm *openForm(TConnection *c, int &answers, bool &last)
{
    OpenDuplikalForm(c, nullptr, {}, [&](bool ok) { ++answers; last = ok; });
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TDuplikalForm *>(w); f && f->isVisible())
            return f;
    return nullptr;
}
} // namespace

TEST_F(DuplikalForm, OkStoresTheRowCancelKeepsIt)
{
    int answers = 0;
    bool ok = false;
    TDuplikalForm *f = openForm(dm->Connection, answers, ok);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Duplikálás");
    // An empty table showed the defaults.
    EXPECT_EQ(f->Col->value(), 3);
    EXPECT_EQ(f->XGap->value(), 2);
    EXPECT_EQ(f->WithVar->checkedButton()->text(), "Csak akkor ha nem létezik");
    EXPECT_TRUE(f->IncMax->isChecked());
    f->Col->setValue(4);
    f->YGap->setValue(7);
    f->LeftToRight->button(1)->setChecked(true);
    f->WithVar->button(0)->setChecked(true);
    f->IncMin->setChecked(false);
    QTest::mouseClick(f->findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
    // The answer is counted with no event loop run in between, so the callback has to come within
    // the click itself.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(ok);
    TDuplaParams p = ReadDuplaParams(dm->Connection);
    EXPECT_EQ(p.Col, 4);
    EXPECT_EQ(p.YGap, 7);
    EXPECT_EQ(p.LeftToRight, "Oszlopról oszlopra");
    EXPECT_EQ(p.WithVar, "N");
    EXPECT_FALSE(p.IncMin);
    EXPECT_EQ(dm->Connection->ScalarValue("select count(*) from DuplaT").toInt(), 1) << "one row, kept";

    f = openForm(dm->Connection, answers, ok);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Col->value(), 4) << "the last parameters";
    // The 9 reaches only the spin box: after Cancel the row must still read 4.
    f->Col->setValue(9);
    QTest::mouseClick(f->findChild<QPushButton *>("CancelBtn"), Qt::LeftButton);
    EXPECT_EQ(answers, 2);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadDuplaParams(dm->Connection).Col, 4);
}

TEST_F(DuplikalForm, DeleteSameOnlyAfterItsBackup)
{
    tv::DbPath = pf.path("ADAT/");
    addControl({{"Xpoz", 5}});
    addControl({{"Xpoz", 5}});
    // Differs from the first two rows in ControlType, so just one row counts as a duplicate and 3
    // rows become 2.
    addControl({{"Xpoz", 5}, {"ControlType", "2"}});
    TMapsSetPage page(mf.get());
    // No backup folder can be made where a file stands: nothing is deleted.
    QFile(pf.path("ADAT/BACKUP")).open(QIODevice::WriteOnly);
    QTest::mouseClick(page.DelSameControlBtn, Qt::LeftButton);
    EXPECT_EQ(dm->Connection->ScalarValue("select count(*) from controls").toInt(), 3);
    EXPECT_TRUE(errors.join('\n').contains("Adatbázis mentés nem sikerült! ")) << errors.join('\n').toStdString();

    // With the file gone the folder name is free, and the same click now goes through.
    QFile::remove(pf.path("ADAT/BACKUP"));
    QTest::mouseClick(page.DelSameControlBtn, Qt::LeftButton);
    EXPECT_EQ(dm->Connection->ScalarValue("select count(*) from controls").toInt(), 2);
    EXPECT_TRUE(errors.last().startsWith("Adatbázis mentés készült: ")) << errors.last().toStdString();
    EXPECT_EQ(pf.prompt.messages.last(), "1 objektum törölve.");
    EXPECT_FALSE(QDir(pf.path("ADAT/BACKUP")).isEmpty());
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
