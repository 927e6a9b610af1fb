// The bar graph and gauge dialogs opened by the designer's double click on
// a real project, driven through their widgets offscreen.
#include "DialogFixture.h"
#include "maps/WidgetTestMain.h"
#include "common/Clock.h"
#include "controls/BlinkGauge.h"
#include "designer/BarGraphFormView.h"
#include "designer/MeterFormView.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace tv;
using tvtest::Row;

namespace {

// Checks the bar graph and gauge dialogs from typed text to stored row, and the preview figures in
// between. Rows come from addScale, which also puts the figure on the map so that it can be
// opened; edits go through the dialog's widgets, and column reads the result straight from the
// database. Previews are examined while the dialog is still open, because they follow the editors
// and not the saved row. A last test compares the whole dump and the live control around a
// cancelled edit.
class ScaleDialogs : public tvtest::DialogFixture {
protected:
    int plc = 0;
    // Variables need the ID of an existing Plc row, so it is fetched here once the connection is
    // there.
    void beforeDesign() override { plc = int(dm->Connection->ScalarValue("SELECT MIN(ID) FROM Plc").toInt()); }
    int addVariable(const QString &block, const QString &name)
    {
        // Being static, the counter runs on across calls, so each variable made here gets its own
        // word number, the first one 101.
        static int word = 100;
        return add(dm->ValuesSetsT, Row{{"PlcID", plc}, {"Block", block}, {"ValueName", name}, {"FCode", 3},
                                        {"WordNo", ++word}, {"BitNo", 0}, {"TypeI", 3}, {"Scale", 1.0},
                                        {"SaveFlag", -1}});
    }
    int addScale(const char *type, const Row &more = {})
    {
        // The caller's columns come after the defaults and have to win over them: CaptionValue is
        // "1" here, but the writable-value test passes "1+2" and expects that text.
        const int id = addControl(Row{{"ControlType", type}, {"CaptionValue", "1"}, {"CaptionValueMin", "0"},
                                      {"CaptionValueMax", "100"}, {"ReadOnly", true}, {"StartAngle", 120},
                                      {"EndAngle", 420}, {"Width", 120}, {"Height", 120}} +
                                  more);
        // The row alone is not enough: the figure has to be on the page before a double click can
        // open it.
        pages->InsertMapControls(1, true);
        return id;
    }
    QVariant column(int id, const char *name)
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the ID
        // is bound.
        return dm->Connection->ScalarValue(QString("select %1 from controls where ID = ?").arg(name), {id})
            .toQVariant();
    }
    // A click on the box itself (a wide check box takes clicks only there).
    static void tick(QCheckBox *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    template <class T> T *find(QWidget *d, const char *name) { return d->findChild<T *>(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(ScaleDialogs, BarGraphFieldsReachTheirColumns)
{
    // A stored text that is no Boolean reads as the figure reads it.
    const int id = addScale("5", {{"Reverse", "nem"}, {"DisplayContent", 0}, {"Alignment", 0}});
    auto *d = open<TBarGraphFormView>(id);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(find<QCheckBox>(d, "ReverseBox")->isChecked());
    // DisplayContent 0 with Alignment 0 is the first preview's combination, so it is marked as
    // soon as the dialog opens.
    EXPECT_EQ(d->MarkedPreview(), 0);
    // Preview 3: horizontal, scale in the middle; only it is marked.
    QTest::mouseClick(d->Previews[3], Qt::LeftButton);
    EXPECT_EQ(d->MarkedPreview(), 3);
    EXPECT_EQ(find<QComboBox>(d, "DirectionList")->currentText(), "Vízszintes");
    EXPECT_EQ(find<QComboBox>(d, "AlignmentList")->currentText(), "Skála középre");
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(d->Previews[n]->BackColor(), n == 3 ? 0x800000 : 0x808080) << n;
    // Check boxes reach the six previews; Reverse is stored as text.
    tick(find<QCheckBox>(d, "ReverseBox"));
    tick(find<QCheckBox>(d, "SectorsBox"));
    // All six follow at once, before OK, and not only the marked one.
    for (TBarGraph *b : d->Previews) {
        EXPECT_TRUE(b->Reverse());
        EXPECT_TRUE(b->Sectors());
    }
    // Read-only: "Ugrás" shown, "Jogok" hidden; writable: the reverse.
    EXPECT_FALSE(d->JumpList->isHidden());
    // isVisibleTo also counts hidden parents inside the dialog, so the edit is seen as hidden even
    // when only its container is.
    EXPECT_FALSE(d->Editor("RightsEdit")->isVisibleTo(d));
    tick(find<QCheckBox>(d, "ReadOnlyBox"));
    EXPECT_TRUE(d->JumpList->isHidden());
    EXPECT_TRUE(d->Editor("RightsEdit")->isVisibleTo(d));
    EXPECT_EQ(d->JumpTargetLabelW->text(), "Jogok");
    // Typed while the control is writable, since the edit is hidden otherwise; the 40 is still
    // stored after the box is switched back.
    type(d->LineEdit("RightsEdit"), "40");
    tick(find<QCheckBox>(d, "ReadOnlyBox"));
    type(d->LineEdit("DecimalsEdit"), "2");
    type(d->LineEdit("MajorTicksEdit"), "x5");   // refused: the column keeps its value
    EXPECT_EQ(d->FieldError("MajorTicksEdit"), "Érvénytelen szám: x5");
    ok(d);
    ASSERT_EQ(answers, QList<bool>{true});
    // Preview 3 was only clicked, so its direction and scale position reach the row as 1 and 1
    // through the same columns the lists use.
    EXPECT_EQ(column(id, "DisplayContent").toInt(), 1);
    EXPECT_EQ(column(id, "Alignment").toInt(), 1);
    // The old text "nem" is replaced by the word True, which the rebuilt figure below has to read
    // as set.
    EXPECT_EQ(column(id, "Reverse").toString(), "True");
    EXPECT_EQ(column(id, "Decimals").toInt(), 2);
    EXPECT_EQ(column(id, "Rights").toInt(), 40);
    EXPECT_TRUE(column(id, "ReadOnly").toBool());
    EXPECT_TRUE(column(id, "Sectors").toBool());
    EXPECT_EQ(undoTitles().last(), "Objektum módosítása: Bar");
    // The control built from the written row reads the same.
    auto *live = qobject_cast<TBarGraph *>(control(map1, name(map1, id, "BarGraph")));
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->Reverse());
    EXPECT_TRUE(live->Horizontal());
    EXPECT_EQ(live->Alignment(), 1);
}

TEST_F(ScaleDialogs, WritableValueMustBeAVariable)
{
    // This makes Tank.Level a real variable, so the second case passes the check without a
    // question.
    addVariable("Tank", "Level");
    struct Case {
        const char *value;
        bool readOnly;
        bool asked;
    };
    // The question needs both conditions: 1+2 is asked about in a writable control, but not in a
    // read-only one.
    const Case cases[] = {{"1+2", false, true}, {"Tank.Level", false, false}, {"1+2", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        for (const char *type : {"5", "7"}) {
            const int id = addScale(type, {{"CaptionValue", c.value}, {"ReadOnly", c.readOnly}});
            // Opened by the common base type, because types 5 and 7 have different dialogs that
            // must behave alike here.
            auto *d = open<TPropertyFrame>(id);
            ASSERT_NE(d, nullptr);
            // The prompt is shared by all the rounds, so old questions are removed before the
            // count below.
            pf.prompt.questions.clear();
            pf.prompt.answerYes = true;   // "Javítja?" Yes: stays open for correction
            ok(d);
            if (!c.asked) {
                EXPECT_TRUE(pf.prompt.questions.isEmpty());
                EXPECT_EQ(answers, QList<bool>{true});
                continue;
            }
            ASSERT_EQ(pf.prompt.questions.size(), 1);
            // The text ends with a carriage return and the expression itself, so the user sees
            // what is meant.
            EXPECT_EQ(pf.prompt.questions[0], "A megadott változó egy kifejezés, amit csak olvasható vezérlőben "
                                              "lehet használni. Javítja?\r1+2");
            EXPECT_TRUE(answers.isEmpty());
            EXPECT_TRUE(d->isVisible());
            // The same dialog is closed a second time: Yes kept it open, and No now lets it go
            // with the expression unchanged.
            pf.prompt.answerYes = false;   // No: closes with the expression
            ok(d);
            EXPECT_EQ(answers, QList<bool>{true});
            EXPECT_EQ(column(id, "CaptionValue").toString(), "1+2");
        }
    }
}

TEST_F(ScaleDialogs, GaugeAnglesAndPresets)
{
    const int id = addScale("7");
    auto *d = open<TMeterFormView>(id);
    ASSERT_NE(d, nullptr);
    struct Step {
        const char *editor, *text;
        int start, end;
    };
    // A start above 360 loses a turn, so 400 becomes 40, while 360 itself stays. An end more than
    // 360 past the start loses turns until it fits: with start 120, 500 is 380 past and becomes
    // 140, 900 becomes 180, and 420 is only 300 past and stays.
    const Step steps[] = {
        {"StartAngleEdit", "400", 40, 420},   {"StartAngleEdit", "360", 360, 420},
        {"StartAngleEdit", "120", 120, 420},  {"EndAngleEdit", "500", 120, 140},
        {"EndAngleEdit", "900", 120, 180},    {"EndAngleEdit", "420", 120, 420},
    };
    // The steps share one dialog and build on each other; the third sets the start back to 120
    // before the end angle is tried.
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.editor) + " " + s.text);
        type(d->LineEdit(s.editor), s.text);
        EXPECT_EQ(d->Binder.Value("StartAngle").toInt(), s.start);
        EXPECT_EQ(d->Binder.Value("EndAngle").toInt(), s.end);
        EXPECT_EQ(d->TesztGauge->StartAngle(), s.start);
        EXPECT_EQ(d->TesztGauge->EndAngle(), s.end);
        // The edit shows the corrected number, so after typing 400 it reads 40.
        EXPECT_EQ(d->LineEdit("StartAngleEdit")->text(), QString::number(s.start));
    }
    QTest::mouseClick(d->Presets[1], Qt::LeftButton);   // (300, 600): 600 is within a turn of 300
    EXPECT_EQ(d->LineEdit("StartAngleEdit")->text(), "300");
    EXPECT_EQ(d->LineEdit("EndAngleEdit")->text(), "600");
    ok(d);
    EXPECT_EQ(column(id, "StartAngle").toInt(), 300);
    EXPECT_EQ(column(id, "EndAngle").toInt(), 600);
}

TEST_F(ScaleDialogs, GaugePreview)
{
    // A fixed time makes the needle predictable: the gauge shows the seconds, 42 here.
    TClock::SetTestTime(QDateTime(QDate(2026, 3, 10), QTime(15, 0, 42)));
    const int id = addScale("7", {{"SectorLoLo", "0"}, {"SectorLow", "nem szám"}, {"SectorHi", "2.6"},
                                  {"SectorHiHi", "1+49"}, {"ColorSchema", 9999}, {"Color1", 0x123456},
                                  {"Color3", 0x00FF00}, {"Color2", 0x0000FF}, {"Width", 150}, {"Height", 90}});
    // Colours keep red in the lowest byte: 65535 is 0x00FFFF, so red and green are 255 and blue is
    // 0, the yellow expected below.
    exec("update maps set Color = 65535 where ID = " + QString::number(map1));
    // The update went past the data set, so it has to be read again before the dialog takes the
    // colour from it.
    dm->MapsT->Requery();
    auto *d = open<TMeterFormView>(id);
    ASSERT_NE(d, nullptr);
    TBlinkGauge *g = d->TesztGauge;
    // The clock's second, again every 100 ms while shown.
    EXPECT_EQ(g->Position(), 42);
    TClock::AdvanceTestTime(5000);
    // 42 plus 5 seconds gives 47; the wait lets the dialog's own timer pick up the new time.
    QTRY_COMPARE_WITH_TIMEOUT(g->Position(), 47.0, 2000);
    // Sector limits evaluated and rounded; one that fails is 0 here only.
    EXPECT_EQ(g->Sector(1), 0);
    EXPECT_EQ(g->Sector(2), 0);   // the figure's own default is 60
    // 2.6 is rounded to 3, not cut to 2.
    EXPECT_EQ(g->Sector(3), 3);
    EXPECT_EQ(g->Sector(4), 50);
    // The failed limit counts as 0 only in the figure; the user's text stays in the edit.
    EXPECT_EQ(d->LineEdit("SectorLowEdit")->text(), "nem szám");
    // A missing schema leaves the control's own colours; the page's colour
    // is the panel's.
    EXPECT_EQ(g->BackColor(), 0x123456);
    EXPECT_EQ(g->AbraColor(), 0x00FF00);
    EXPECT_EQ(g->FontColor(), 0x0000FF);
    EXPECT_EQ(d->PreviewPanel->palette().color(QPalette::Window), QColor(255, 255, 0));
    TBlinkGauge same;   // the figure keeps itself round
    // A fresh gauge given the same 150 x 90 works out its own size, so the test needs no fixed
    // number for it.
    same.SetBounds(0, 0, 150, 90);
    EXPECT_EQ(g->size(), same.size());
    cancel(d);
    // The test time is shared by the whole program, so the system clock is put back for the tests
    // that follow.
    TClock::UseSystemClock();
}

TEST_F(ScaleDialogs, ToolMadeAndCancelled)
{
    // A gauge made with the tool is one step titled "Új objektum".
    auto *made = create<TMeterFormView>(7);
    ASSERT_NE(made, nullptr);
    ok(made);
    // Exactly one new row must be reported, which also makes the index below valid.
    ASSERT_EQ(newIDs.size(), 1);
    EXPECT_GT(newIDs[0], 0);
    EXPECT_EQ(undoTitles().last(), "Új objektum");
    // Cancel after edits leaves every row and the live control as they were.
    const QList<QPair<const char *, const char *>> kinds{{"5", "BarGraph"}, {"7", "Gauge"}, {"1", "Cimke"},
                                                        {"6", "Image"}};
    for (const auto &[controlType, kind] : kinds) {
        SCOPED_TRACE(kind);
        // The image gets a file path as its caption and the other kinds a plain text; comparing
        // with a QString compares the characters, not the pointers.
        const int id = addScale(controlType, {{"Caption", controlType == QString("6") ? pf.path("a.png") : "x"}});
        // Taken after the row was added and before the dialog opens, so the later comparison
        // covers just what the dialog did.
        const std::string before = dump();
        QWidget *live = control(map1, name(map1, id, kind));
        ASSERT_NE(live, nullptr);
        auto *d = open<TPropertyFrame>(id);
        ASSERT_NE(d, nullptr);
        type(d->LineEdit("XEdit"), "77");
        // Some of the dialogs may lack this box, so it is ticked only where it is found.
        if (auto *box = d->findChild<QCheckBox *>("AllPageBox"))
            tick(box);
        cancel(d);
        EXPECT_EQ(answers, QList<bool>{false});
        EXPECT_EQ(dump(), before);
        // The same pointer means that the control was not even rebuilt, which equal rows alone
        // would not show.
        EXPECT_EQ(control(map1, name(map1, id, kind)), live);
    }
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
