// The value push of the figure and button kinds on a built page, and the
// actions that write no PLC: jumps, picture stepping, page controls,
// calendars.
#include "MapFixture.h"
#include "app/cycle/Platform.h"
#include "common/HoliDays.h"
#include "common/Clock.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkImage.h"
#include "controls/CalendarX.h"
#include "controls/CheckboxEx.h"
#include "controls/Cso.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "database/UserEvents.h"
#include "maps/EntryForms.h"
#include "maps/Panes.h"
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace tv;
using tvtest::Row;

// Builds map pages from control rows, then drives them through changed variable values and
// simulated clicks, and reads the result back from the widgets, the control rows, the event log
// and files. A test first adds its variables and rows, then calls SetZoom, which builds the page,
// and only then looks controls up. A changed value reaches the widgets through TerkepFrissites, so
// checks come after that call. The URL handler registration, the test clock and the holiday
// calendar outlive a single test's page, so the tests that use them put them back at their end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so a test can tell which click caused which entry.
    QList<QUrl> opened;
    // QDesktopServices finds the handler by its name through the meta-object. Without Q_INVOKABLE
    // the call would find nothing and the list would stay empty.
    Q_INVOKABLE void open(const QUrl &u) { opened << u; }
};

namespace {

class PushActions : public tvtest::MapFixture {
protected:
    // The kind is part of the widget's name, and the radio group and check box also go by
    // "Button". A missing control or a wrong T gives null, and most callers use the result
    // directly, so both must match the control row.
    template <class T> T *at(int id, const char *kind) { return qobject_cast<T *>(control(map1, name(map1, id, kind))); }
    // Changes the variable alone; the page shows the old value until the next TerkepFrissites.
    void setValue(int id, double v) { mf->Vars->GetVarByID(id)->Value = TVarValue(v); }
    // Takes an SQL LIKE pattern, so % stands for any text. Tests compare with an exact count,
    // which catches an event logged twice as well as a missing one.
    int events(const QString &like)
    {
        return int(dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent WHERE UserEvent LIKE ?", {like}).toInt());
    }
};

TEST_F(PushActions, FigureAndButtonKinds)
{
    addVar(501, "B", "x", 0);
    // Binds a control to B.x, so one setValue drives nearly the whole page. The bend is the
    // exception: it takes the variable through Rotating.
    auto x = [](const Row &r) { return Row{{"CaptionValue", "B.x"}} + r; };
    const int step = addControl(x({{"ControlType", "3"}, {"ClickOperation", 0}, {"Caption", "Ki\r\nBe\r\nAuto"},
                                   {"Blink", "2"}}));
    const int check = addControl(x({{"ControlType", "3"}, {"ClickOperation", 7}, {"ReadOnly", true}}));
    const int radio = addControl(x({{"ControlType", "3"}, {"ClickOperation", 8}, {"Caption", "A\r\nB"}}));
    const int latch = addControl(x({{"ControlType", "3"}, {"ClickOperation", 5}, {"CaptionValueMax", "2"},
                                    {"DisplayContent", 1}}));
    const int bar = addControl(x({{"ControlType", "5"}, {"CaptionValueMin", "0"}, {"CaptionValueMax", "100"}}));
    const int gauge = addControl(x({{"ControlType", "7"}, {"CaptionValueMin", "0"}, {"CaptionValueMax", "10"}}));
    const int pipe = addControl(x({{"ControlType", "2"}, {"DisplayContent", 101}, {"Sebesseg", "7"}}));
    const int bend = addControl({{"ControlType", "2"}, {"DisplayContent", 102}, {"Rotating", "B.x"}});
    const int led = addControl(x({{"ControlType", "2"}, {"DisplayContent", 103}}));
    // The expression is 0 only when x is 2. The other cases give -2, 1 and -3, so a negative
    // result must count as visible too.
    const int hidden = addControl(x({{"ControlType", "3"}, {"ClickOperation", 0}, {"Visible", "B.x-2"}}));
    mf->SetZoom(100);

    struct Case { double x; const char *caption; bool checked; int item; bool down; };
    // Values are zero-based line numbers: 2 picks "Auto", 3 is past the three captions and gives
    // "^^^^", and -1 gives "....". The radio group has two items, so 2 is already beyond it and
    // selects nothing (-1). The latch is down only when x equals its CaptionValueMax of 2, so 3
    // leaves it up.
    const Case cases[] = {{0, "Ki", false, 0, false}, {2, "Auto", true, -1, true}, {3, "^^^^", true, -1, false},
                          {-1, "....", true, -1, false}};
    for (const Case &c : cases) {
        setValue(501, c.x);
        mf->TerkepFrissites();
        EXPECT_EQ(at<TBlinkBtn>(step, "Button")->Caption(), c.caption) << c.x;
        EXPECT_EQ(at<TBlinkCheckBox>(check, "Button")->Checked(), c.checked) << c.x;
        EXPECT_EQ(at<TBlinkRadioGroup>(radio, "Button")->ItemIndex(), c.item) << c.x;
        EXPECT_EQ(at<TBlinkBtn>(latch, "Button")->Down(), c.down) << c.x;
        EXPECT_EQ(at<TBarGraph>(bar, "BarGraph")->Position(), c.x) << c.x;
        EXPECT_EQ(at<TCso>(pipe, "Cso")->Folyik(), c.x != 0) << c.x;
        EXPECT_EQ(at<TLed>(led, "LED")->Active(), c.x != 0) << c.x;
        // Visibility is asked relative to tabs, which gives the control's own state even though
        // this test never shows the window.
        EXPECT_EQ(at<TBlinkBtn>(hidden, "Button")->isVisibleTo(tabs.get()), c.x != 2) << c.x;
    }
    EXPECT_EQ(at<TBlinkBtn>(step, "Button")->Blinking(), 2);
    EXPECT_EQ(at<TCso>(pipe, "Cso")->Sebesseg(), 7);
    // The last case left x at -1. The gauge passes it on as it is, not clamped to the 0 its range
    // begins with.
    EXPECT_EQ(at<TBlinkGauge>(gauge, "Gauge")->Position(), -1);
    // A read-only check box has no handler: a click toggles the screen only.
    EXPECT_FALSE(at<TBlinkCheckBox>(check, "Button")->OnClick);
    EXPECT_TRUE(at<TBlinkRadioGroup>(radio, "Button")->OnClick);

    // The bend's direction from its angle; out of range keeps it.
    for (auto [angle, dir] : {std::pair{316.0, int(BalrolLe)}, {100.0, int(BalrolFel)}, {400.0, int(BalrolFel)},
                              {-1.0, int(BalrolFel)}, {200.0, int(JobbrolFel)}}) {
        // The order of the angles matters: 400 and -1 follow 100, so a kept direction shows as
        // BalrolFel. The final 200 proves that the bend still turns after values it ignored.
        setValue(501, angle);
        mf->TerkepFrissites();
        EXPECT_EQ(at<TIv>(bend, "Iv")->Irany(), dir) << angle;
    }
}

TEST_F(PushActions, RangeMovesDownAndSchemaColoursByKind)
{
    addVar(501, "B", "x", 25);
    addVar(502, "B", "lo", -50);
    TMemTable row("ColorSchemaT");
    row.SetFieldDefs({IntField("ID"), IntField("MaxColors"), IntField("Back1"), IntField("Back2"), IntField("BackTwo1"),
                      IntField("BackTwo2"), IntField("Font1"), IntField("Font2"), FloatField("Exchange1")});
    // The fields must be defined before the table is opened, and the table opened before a record
    // is appended.
    row.Open();
    // Each pair of colours (Back1 and Back2, and so on) holds one value twice, so the checks below
    // hold whichever of the two is picked. The three groups differ, which shows which group lands
    // in which property.
    row.AppendRecord({{"ID", 7}, {"MaxColors", 2}, {"Back1", 0x0000FF}, {"Back2", 0x0000FF}, {"BackTwo1", 0x00FF00},
                      {"BackTwo2", 0x00FF00}, {"Font1", 0xFF0000}, {"Font2", 0xFF0000}, {"Exchange1", 100}});
    mf->ColorSchemaList->Add(row);
    const Row schema{{"ColorSchema", 7}, {"ColorValue", "B.x"}, {"ColorValueMin", "0"}, {"ColorValueMax", "100"}};
    // With lo at -50 the three expressions give a position of -20 in a range of -50 to -10.
    const int bar = addControl(schema + Row{{"ControlType", "5"}, {"CaptionValue", "B.lo+30"},
                                            {"CaptionValueMin", "B.lo"}, {"CaptionValueMax", "B.lo+40"}});
    const int btn = addControl(schema + Row{{"ControlType", "3"}, {"ClickOperation", 1}});
    const int check = addControl(schema + Row{{"ControlType", "3"}, {"ClickOperation", 7}});
    const int pipe = addControl(schema + Row{{"ControlType", "2"}, {"DisplayContent", 101}});
    const int led = addControl(schema + Row{{"ControlType", "2"}, {"DisplayContent", 103}});
    // No schema 9 was added to the list, so Color3 is the only colour this bar has.
    const int unknown = addControl(Row{{"ColorSchema", 9}, {"ColorValue", "B.x"}, {"ColorValueMin", "0"},
                                       {"ColorValueMax", "100"}, {"ControlType", "5"}, {"Color3", 0x123456}});
    mf->SetZoom(100);
    auto *b = at<TBarGraph>(bar, "BarGraph");
    EXPECT_EQ(b->Minimum(), -50);   // the configured range, not -50..1
    EXPECT_EQ(b->Maximum(), -10);
    // The new range, -200 to -160, lies wholly below the old one. A push that set the new maximum
    // first would briefly have it under the old minimum, yet both ends and the position, -200 + 30
    // = -170, must arrive.
    mf->Vars->GetVarByID(502)->Value = TVarValue(-200);
    mf->TerkepFrissites();
    EXPECT_EQ(b->Minimum(), -200);
    EXPECT_EQ(b->Maximum(), -160);
    EXPECT_EQ(b->Position(), -170);
    // Back goes to the figure or the start of the button's gradient, BackTwo to the background or
    // the gradient's end, and Font to the text. The lamp has no text checked here: its light
    // colour takes Font.
    EXPECT_EQ(b->AbraColor(), 0x0000FF);
    EXPECT_EQ(b->BackColor(), 0x00FF00);
    EXPECT_EQ(b->FontColor(), 0xFF0000);
    EXPECT_EQ(at<TBlinkBtn>(btn, "Button")->Degrade().FromColor, 0x0000FF);
    EXPECT_EQ(at<TBlinkBtn>(btn, "Button")->Degrade().ToColor, 0x00FF00);
    EXPECT_EQ(at<TBlinkBtn>(btn, "Button")->FontColor(), 0xFF0000);
    EXPECT_EQ(at<TBlinkCheckBox>(check, "Button")->Color(), 0x0000FF);
    EXPECT_EQ(at<TCso>(pipe, "Cso")->AbraColor(), 0x0000FF);
    EXPECT_EQ(at<TLed>(led, "LED")->AbraColor(), 0x0000FF);
    EXPECT_EQ(at<TLed>(led, "LED")->Color_Light(), 0xFF0000);
    // A schema that does not exist: colours kept, the error mark, one line.
    mf->TerkepFrissites();
    auto *u = at<TBarGraph>(unknown, "BarGraph");
    EXPECT_EQ(u->AbraColor(), 0x123456);
    EXPECT_TRUE(u->ErrorFlag());
    // The page has been refreshed twice since it was built, so a count of 1 shows that the message
    // is not repeated at each refresh.
    EXPECT_EQ(errors.count("Ismeretlen színséma: 9 ID:" + QString::number(unknown)), 1);
}

TEST_F(PushActions, JumpsPicturesPagesAndAcknowledgement)
{
    UrlCatcher catcher;
    QList<QUrl> &opened = catcher.opened;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    for (int k = 0; k < 3; ++k) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(k * 40);
        ASSERT_TRUE(img.save(pf.path(QString("p%1.bmp").arg(k))));
    }
    // The picture index is the zero-based place in this line-separated list.
    const QString files = pf.path("p0.bmp") + "\r\n" + pf.path("p1.bmp") + "\r\n" + pf.path("p2.bmp");
    const int image = addControl({{"ControlType", "6"}, {"Caption", files}, {"CaptionValue", "2"},
                                  {"ClickOperation", 5}});
    const int url = addControl({{"ControlType", "2"}, {"DisplayContent", 0}, {"ClickOperation", 3},
                                {"URL", "https://example.org/x"}, {"Xpoz", 100}});
    // A relative path with a backslash and a space: the opened URL must be a local file with
    // forward slashes and the space intact.
    const int doc = addControl({{"ControlType", "3"}, {"ClickOperation", 6}, {"Caption", "docs\\a b.pdf"},
                                {"Xpoz", 200}});
    const int ack = addControl({{"ControlType", "3"}, {"ClickOperation", 13}, {"Xpoz", 300}});
    const int chart = addControl({{"ControlType", "3"}, {"ClickOperation", 4}, {"GrafikonID", 999}, {"Xpoz", 400}});
    const int pc = addControl({{"ControlType", "1"}, {"ControlType2", 2}, {"Caption", "A\r\nB\r\nC"},
                               {"PageIndex", 1}, {"Xpoz", 500}, {"Width", 200}, {"Height", 100}});
    mf->SetZoom(100);
    tabs->show();

    auto *img = at<TBlinkImage>(image, "Image");
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->ImageIndex(), 2);
    // Picture 2 is the last of three, so the step wraps to 0. The new index is also stored in the
    // row's CaptionValue, and the refresh below must not bring the old 2 back.
    QTest::mouseClick(img, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(img->ImageIndex(), 0);
    EXPECT_EQ(column(image, "CaptionValue").toString(), "0");
    mf->TerkepFrissites();
    EXPECT_EQ(img->ImageIndex(), 0);

    QTest::mouseClick(at<QWidget>(url, "Alakzat"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(at<QWidget>(doc, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl("https://example.org/x"));
    EXPECT_TRUE(opened[1].isLocalFile());
    EXPECT_TRUE(opened[1].toLocalFile().endsWith("/docs/a b.pdf"));

    // 0x0D is binary 1101. Acknowledging clears the bit worth 8 and leaves the other two, giving
    // 0101, or 0x05.
    mf->JelzoW = 0x0D;
    QTest::mouseClick(at<QWidget>(ack, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(mf->JelzoW, 0x05);
    EXPECT_EQ(events("Nyugtázás térképen.%"), 1);

    // A deleted chart definition still shows the chart tab, selecting no chart.
    QSignalSpy page(mf.get(), &TMainForm::activePageRequested), chartTab(mf.get(), &TMainForm::chartTabRequested);
    // The spies are created before the click because a spy records only signals emitted after it
    // exists.
    QTest::mouseClick(at<QWidget>(chart, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0][0].toString(), "GrafikonTab");
    EXPECT_EQ(chartTab.size(), 0);

    // The page control remembers the operator's page; a rebuild writes nothing.
    auto *tabsControl = at<QTabWidget>(pc, "Cimke");
    ASSERT_NE(tabsControl, nullptr);
    EXPECT_EQ(tabsControl->currentIndex(), 1);
    // Stands in for the operator's choice of a page; the control's row takes the new index at
    // once.
    tabsControl->setCurrentIndex(2);
    EXPECT_EQ(column(pc, "PageIndex").toInt(), 2);
    mf->SetZoom(100);
    // Looked up again after the rebuild, because tabsControl may point to a widget that the
    // rebuild has replaced.
    EXPECT_EQ(at<QTabWidget>(pc, "Cimke")->currentIndex(), 2);
    EXPECT_EQ(column(pc, "PageIndex").toInt(), 2);
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
}

TEST_F(PushActions, CalendarChangesOnlyWithRightsAndLogsTheDay)
{
    QFile f(pf.path("HoliDays.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SaturdayIsWeekDay=1\r\nH12.25\r\n");
    f.close();
    // The calendars open on the clock's month, so the time must be fixed before SetZoom builds
    // them. Otherwise the December dates below would have no cell.
    TClock::SetTestTime(QDateTime(QDate(2024, 12, 11), QTime(10, 0)));
    int logins = 0;
    mf->LoginDialog = [&](QObject *) { ++logins; return false; };
    const int refused = addControl({{"ControlType", "1"}, {"ControlType2", 9}, {"Rights", "50"}, {"Width", 300},
                                    {"Height", 250}});
    const int allowed = addControl({{"ControlType", "1"}, {"ControlType2", 9}, {"Xpoz", 320}, {"Width", 300},
                                    {"Height", 250}});
    mf->SetZoom(100);
    tabs->show();
    // Searches the six weeks shown for the date and returns the widget in the same row and column,
    // or null when the date is not displayed. The layout is read afresh on each call.
    auto cell = [](TmxCalendarX *c, QDate d) -> TmxPanel * {
        const TmxMonthLayout l = c->Model().Layout();
        for (int r = 0; r < 6; ++r)
            for (int k = 0; k < 7; ++k)
                if (l[r][k].date == d)
                    return c->DayCell(r, k);
        return nullptr;
    };
    // Reads from disk each time, so the checks see what was stored and not what a calendar holds
    // in memory.
    auto file = [&] {
        QFile r(pf.path("HoliDays.txt"));
        r.open(QIODevice::ReadOnly);
        return QString::fromUtf8(r.readAll());
    };
    auto *no = dynamic_cast<TmxCalendarX *>(control(map1, name(map1, refused)));
    auto *yes = dynamic_cast<TmxCalendarX *>(control(map1, name(map1, allowed)));
    ASSERT_TRUE(no && yes);
    QTest::mouseDClick(cell(no, QDate(2024, 12, 11)), Qt::LeftButton);
    // The control asks for rights of 50 and the login is declined, so exactly one dialog appears
    // and the file stays as it was.
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(file().contains("H12.11"));
    QTest::mouseDClick(cell(yes, QDate(2024, 12, 11)), Qt::LeftButton);
    EXPECT_TRUE(file().contains("H12.11"));
    EXPECT_EQ(events("Naptár módosítás: 2024.12.11. ünnepnap"), 1);
    QTest::mouseDClick(cell(yes, QDate(2024, 12, 15)), Qt::LeftButton);   // a Sunday works
    EXPECT_EQ(events("Naptár módosítás: 2024.12.15. munkanap"), 1);
    // A second double click takes the Sunday back to a day off ("szabadnap"), not to a holiday
    // ("ünnepnap") like the Wednesday above.
    QTest::mouseDClick(cell(yes, QDate(2024, 12, 15)), Qt::LeftButton);
    EXPECT_EQ(events("Naptár módosítás: 2024.12.15. szabadnap"), 1);

    // The other calendar shows the change once the focus comes into it.
    EXPECT_FALSE(no->HoliDays().contains("12.11"));
    // The focus is put into the other calendar first, so that no->setFocus() is a real change. A
    // widget that already has the focus gets no focus event and would not reload.
    yes->setFocus();
    QApplication::setActiveWindow(tabs.get());
    cell(no, QDate(2024, 12, 2))->setFocusPolicy(Qt::ClickFocus);
    no->setFocus();
    EXPECT_TRUE(no->HoliDays().contains("12.11"));
    // The clock and the holiday calendar are shared by the whole process; a later test would
    // otherwise run on this date and these holidays.
    TClock::UseSystemClock();
    FreeHoliDayCalendar();
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any widget and outlive the test run. It also takes Qt's own arguments out
    // before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_push_actions.moc"
