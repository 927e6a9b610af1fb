#include "controls/ColorComboBox.h"
#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

TEST(ColorCombo, ListedStoredAndCustomColours)
{
    TColorComboBox c;
    QSignalSpy changed(&c, &TColorComboBox::valueChanged);
    const int listed = c.count();
    c.SetValue(0x0000FF);
    EXPECT_EQ(c.currentText(), "red");
    // A system colour code is not in the list: kept exactly, named by its code.
    const TColor system = TColor(0xFF00000Fu);
    c.SetValue(system);
    EXPECT_EQ(c.Value(), system);
    EXPECT_EQ(c.currentText(), "$FF00000F");
    EXPECT_EQ(c.count(), listed + 1);
    EXPECT_EQ(changed.count(), 0);   // set by code: no event

    // "Egyéb..." (the last item) asks for a colour; the shown one stays meanwhile.
    c.show();
    c.setFocus();
    QTest::keyClick(&c, Qt::Key_End);
    EXPECT_EQ(c.Value(), system);
    auto *dialog = c.findChild<QColorDialog *>();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(1, 2, 3));
    dialog->accept();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<TColor>(), TColor(0x030201));
    EXPECT_EQ(c.Value(), TColor(0x030201));
    QTest::keyClick(&c, Qt::Key_Home);   // an operator's choice fires
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(c.Value(), c.itemData(0).toLongLong());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
