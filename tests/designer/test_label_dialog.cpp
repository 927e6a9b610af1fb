// The text dialog opened by the designer's double click on a real project,
// driven through its widgets offscreen.
#include "DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "designer/LabelFormView.h"
#include "maps/Panes.h"
#include <QComboBox>
#include <QPixmap>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace tv;
using tvtest::Row;
using TPage = TLabelForm::TPage;

namespace {

// Runs the text dialog on stored text controls and checks both its working state and the row
// written by OK. The mode list decides which page is shown and which columns that page edits; the
// choice sits in the Binder as ControlType2 until the dialog is closed. The tests add a control,
// open the dialog on its ID, change widgets as a user would and read the columns back by SQL.
// After OK the dialog is finished, so a further look needs a new open.
class LabelDialog : public tvtest::DialogFixture {
protected:
    int addText(const Row &more = {})
    {
        // Entries in more win over the defaults given here, which is how the tab tests replace the
        // caption.
        const int id = addControl(Row{{"ControlType", "1"}, {"Caption", "Szöveg"}} + more);
        pages->InsertMapControls(1, true);
        return id;
    }
    QVariant column(int id, const char *name)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; the ID is
        // bound.
        return dm->Connection->ScalarValue(QString("select %1 from controls where ID = ?").arg(name), {id})
            .toQVariant();
    }
    static void choose(QComboBox *c, const QString &item)
    {
        // An item that is not found gives index -1, which clears the choice, so the text has to
        // match exactly. The signal is emitted by hand because Qt sends activated only for a
        // user's choice.
        c->setCurrentIndex(c->findText(item));
        emit c->activated(c->currentIndex());
    }
};

} // namespace

TEST_F(LabelDialog, ModesStoreTheirCodesAndShowTheirPages)
{
    // Codes 7 and 3 share the Url page, so the page alone does not tell the mode. Both the code
    // and the page are compared.
    struct Case {
        const char *item;
        int code;
        TPage page;
    };
    const Case cases[] = {
        {"Riasztás szöveg", 1, TPage::Events},        {"Változótól függő szöveg", 6, TPage::VariableText},
        {"Web oldal Chrome", 7, TPage::Url},           {"Web oldal Internet Explorer", 3, TPage::Url},
        {"Naptár az ünnep/munkanapoknak", 9, TPage::Nothing}, {"VideoLan video lejátszó", 10, TPage::Video},
        {"Egyszerű szöveg", 0, TPage::SimpleText},
    };
    const int id = addText({{"ControlType2", 0}});
    auto *d = open<TLabelFormView>(id);
    ASSERT_NE(d, nullptr);
    auto *modes = d->findChild<QComboBox *>("ModeList");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        choose(modes, c.item);
        EXPECT_EQ(d->Binder.Value("ControlType2").toInt(), c.code);
        EXPECT_EQ(d->CurrentPage(), c.page);
    }
    // The loop ended on code 0, which is also the stored one. Another mode is chosen so that OK
    // has a change to write.
    choose(modes, "Riasztás szöveg");
    ok(d);
    EXPECT_EQ(column(id, "ControlType2").toInt(), 1);
    // A stored code no item carries shows an empty list and stays.
    exec("update controls set ControlType2 = 42 where ID = " + QString::number(id));
    // The update went past the open table, which has to be read again or the dialog would still
    // get the old code.
    dm->ControlsT->Requery();
    d = open<TLabelFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QComboBox *>("ModeList")->currentIndex(), -1);
    // OK with nothing chosen must leave 42 in place and not store the list's -1.
    ok(d);
    EXPECT_EQ(column(id, "ControlType2").toInt(), 42);
}

TEST_F(LabelDialog, TabListRoundTrip)
{
    // Three tabs, one picture: three rows; written back three lines each,
    // and the page control built from the row has three tabs.
    const int id = addText({{"ControlType2", 2}, {"Caption", "Első\r\nMásodik\r\nHarmadik"}, {"Files", "a.png"}});
    auto *d = open<TLabelFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CurrentPage(), TPage::TabList);
    // The captions have three lines and the pictures one. The longer list sets the row count, and
    // the missing pictures are empty.
    ASSERT_EQ(d->TabGrid->rowCount(), 3);
    EXPECT_EQ(d->TabGrid->item(0, 1)->text(), "a.png");   // no such file: its name
    EXPECT_EQ(d->TabGrid->item(2, 1)->text(), "");
    // The current row decides which tab is deleted. Without "Második" the last row is "Harmadik",
    // which Add then copies.
    d->TabGrid->setCurrentCell(1, 0);
    QTest::mouseClick(d->TabDeleteBtn, Qt::LeftButton);
    QTest::mouseClick(d->TabAddBtn, Qt::LeftButton);   // a copy of the last row
    ASSERT_EQ(d->Tabs().size(), 3);
    EXPECT_EQ(d->Tabs()[2], (TTabRow{"Harmadik", "", 3}));
    ok(d);
    EXPECT_EQ(column(id, "Caption").toString(), "Első\r\nHarmadik\r\nHarmadik\r\n");
    // Empty pictures are written as empty lines, so line n of Files still belongs to line n of
    // Caption.
    EXPECT_EQ(column(id, "Files").toString(), "a.png\r\n\r\n\r\n");
    // The control is taken from the page after OK, so its three tabs come from the row just saved.
    auto *pc = qobject_cast<TMapPageControl *>(control(map1, name(map1, id)));
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->count(), 3);
    EXPECT_EQ(pc->tabText(1), "Harmadik");

    // A picture chosen for a tab is drawn at 32 x 32.
    const int pics = addText({{"ControlType2", 2}, {"Caption", "Egy"}, {"Files", ""}});
    d = open<TLabelFormView>(pics);
    ASSERT_NE(d, nullptr);
    // The picture is 8 x 8, so a size of 32 x 32 in the grid can only come from scaling.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(pf.path("ful.png"), "PNG"));
    pf.prompt.openFileName = pf.path("ful.png");
    d->TabGrid->setCurrentCell(0, 0);
    QTest::mouseClick(d->TabPictureBtn, Qt::LeftButton);
    EXPECT_EQ(d->Tabs()[0].Bitmap, pf.path("ful.png"));
    EXPECT_EQ(d->TabGrid->item(0, 1)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(32, 32));
    ok(d);
    EXPECT_EQ(column(pics, "Files").toString(), pf.path("ful.png") + "\r\n");

    // An empty list gets a first row numbered 1.
    const int empty = addText({{"ControlType2", 2}, {"Caption", ""}, {"Files", ""}});
    d = open<TLabelFormView>(empty);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->TabGrid->rowCount(), 0);
    QTest::mouseClick(d->TabAddBtn, Qt::LeftButton);
    EXPECT_EQ(d->Tabs(), (QList<TTabRow>{{"", "", 1}}));
    cancel(d);
}

TEST_F(LabelDialog, AlignmentKeepsTheHighNibble)
{
    // The low four bits hold the horizontal choice and the high four bits something else that must
    // survive. 0x31 means left with 3 above it; centre is 2, so the result is 0x32.
    const int id = addText({{"ControlType2", 0}, {"TextAlignment", 0x31}});
    auto *d = open<TLabelFormView>(id);
    ASSERT_NE(d, nullptr);
    auto *left = d->findChild<QToolButton *>("SimpleAlignLeft");
    auto *centre = d->findChild<QToolButton *>("SimpleAlignCenter");
    ASSERT_TRUE(left && centre);
    EXPECT_TRUE(left->isChecked());
    QTest::mouseClick(centre, Qt::LeftButton);
    EXPECT_TRUE(d->findChild<QToolButton *>("VariableAlignCenter")->isChecked());   // the other page follows
    ok(d);
    EXPECT_EQ(column(id, "TextAlignment").toInt(), 0x32);
}

TEST_F(LabelDialog, UnknownVariableOffersTheNewVariableCommand)
{
    struct Case {
        int mode;
        const char *editor;
        bool offered;
    };
    // Modes 6 and 10 use the variable, each with its own editor. In mode 0 the unknown name in
    // CaptionValue plays no part, so nothing is offered.
    const Case cases[] = {{6, "VariableEdit", true}, {10, "VideoVariableEdit", true}, {0, nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const int id = addText({{"ControlType2", c.mode}, {"CaptionValue", "Tartaly.Nincs"}});
        auto *d = open<TLabelFormView>(id);
        ASSERT_NE(d, nullptr);
        QStringList offered;
        d->NewVariable = [&](const QString &text, std::function<void()> next) {
            offered << text;
            // OK waits for this call: the dialog hands over the rest of its closing as next.
            // Calling it at once lets the dialog close with true.
            next();
        };
        if (c.editor)
            type(d->LineEdit(c.editor), "Tank.Uj");
        ok(d);
        EXPECT_EQ(offered, c.offered ? QStringList{"Tank.Uj"} : QStringList{});
        EXPECT_EQ(answers, QList<bool>{true});
    }
}

TEST_F(LabelDialog, VariableTextCopiesAndPdfBrowse)
{
    // With CaptionToColor set, what is typed as the variable is also copied into ColorValue.
    const int id = addText({{"ControlType2", 6}, {"CaptionValue", ""}, {"CaptionToColor", true}});
    auto *d = open<TLabelFormView>(id);
    ASSERT_NE(d, nullptr);
    type(d->LineEdit("VariableEdit"), "1+2");
    // The expression is evaluated while typing: 1+2 gives 3, shown after "OK: ".
    EXPECT_EQ(d->VariableResult->text(), "OK: 3");
    EXPECT_EQ(d->Binder.Text("ColorValue"), "1+2");
    // "Tallóz" on the PDF page writes the chosen file's full name.
    choose(d->findChild<QComboBox *>("ModeList"), "Pdf dokumentum megjelenítő");
    // The test writes no such file. The page takes over the name without needing the document.
    pf.prompt.openFileName = pf.path("leiras.pdf");
    QTest::mouseClick(d->PdfBrowseBtn, Qt::LeftButton);
    EXPECT_EQ(d->findChild<QPlainTextEdit *>("PdfMemo")->toPlainText(), pf.path("leiras.pdf"));
    ok(d);
    EXPECT_EQ(column(id, "Caption").toString(), pf.path("leiras.pdf"));
    // The copied expression survives the change of mode and is saved along with the PDF's path.
    EXPECT_EQ(column(id, "ColorValue").toString(), "1+2");
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
