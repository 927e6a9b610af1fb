// Operators' actions on a built map page, written to a libmodbus server on
// 127.0.0.1 and logged in the saved-data file's UserEvent table.
#include "plc/ModbusTestServer.h"
#include "plc/PlcRuntimeFixture.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkText.h"
#include "controls/CheckboxEx.h"
#include "controls/KvScrollBox.h"
#include "maps/EntryForms.h"
#include "maps/MapPages.h"
#include "maps/StringGrid.h"
#include "maps/actions/EntryRules.h"
#include "charts/runtime/ParGraf.h"
#include "charts/ui/MapChartView.h"
#include "charts/ui/ParGrafView.h"
#include "database/tables/CodeSets.h"
#include "maps/runtime/PopupMaps.h"
#include "support/LoginDriver.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace tv;
using tvtest::TModbusTestServer;

namespace {

using Row = QList<QPair<QString, Variant>>;

// Fixture for a map page with real controls wired to a Modbus server inside the test process. A
// test first adds variables and control rows, then calls build(), acts on the widgets or calls a
// handler directly, and runs Pass() so that the writes reach the server before reg() reads them.
// events() counts what was logged. A control row added after build() has no widget until the pages
// are rebuilt, though handlers that work from the control's ID can use it at once.
class ControlActions : public tvtest::PlcRuntime {
protected:
    void SetUp() override
    {
        // The base comes first, since the tables, the main form and the PLC list used below belong
        // to it. The server must be listening before AddPlc, because the port it was given goes
        // into the PLC's row.
        PlcRuntime::SetUp();
        // Starts from no control rows, so the page holds just what the test adds.
        dm->Connection->Execute("delete from controls");
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(800, 600);
        pages = new TMapPages(mf.get(), tabs.get());
        mf->MapScreens = pages;
        // Takes the map from the row MapsT stands on here. Keeping the ID lets a test move that
        // cursor later, for example by adding another map.
        map1 = int(dm->MapsT->FieldByName("ID")->AsInteger());
        ASSERT_TRUE(server.StartTcp());
        // DWordOrderLH false means that a DWord goes out with its high word in the lower register;
        // the key pad test relies on this.
        plc = AddPlc("A", 3, {{"Port", QString::number(server.Port())}, {"DWordOrderLH", false}});
    }
    void TearDown() override
    {
        // Deletes the parentless windows the actions left behind, such as pads, menus and
        // messages, while the page and the base objects still exist. Windows with a parent are
        // left to that parent, and the tab widget goes separately below. topLevelWidgets() returns
        // its list by value, so deleting windows does not change the list being walked.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != tabs.get() && !w->parent())
                delete w;
        tabs.reset();
        PlcRuntime::TearDown();
    }
    // Appends a control row made of defaults overlaid with the given fields and returns its ID.
    // The ID is read from the row the cursor stands on after the append.
    int addControl(const Row &values)
    {
        Row r{{"MapID", map1}, {"Xpoz", 10}, {"YPoz", 300}, {"Width", 80}, {"Height", 40},
              {"FontName", "Arial"}, {"FontSize", 10}};
        for (const auto &v : values) {
            // Drops the earlier entry of the same name, so each field appears once and the last
            // one given wins: {"Xpoz", 100} replaces the default 10.
            r.removeIf([&](const auto &e) { return e.first == v.first; });
            r << v;
        }
        dm->ControlsT->AppendRecord(r);
        return int(dm->ControlsT->FieldByName("ID")->AsInteger());
    }
    QString varName(int id) { return mf->Vars->GetVarByID(id)->VarName(); }
    int add(TDataSet *t, const Row &values)
    {
        t->AppendRecord(values);
        return int(t->FieldByName("ID")->AsInteger());
    }
    // Makes one user with these rights the only row of UserNowT, the table that says who is logged
    // in. Older rows go first, so a second call replaces the user instead of adding one.
    void logIn(int rights)
    {
        TDataSet &u = *dm->UserNowT;
        while (!u.IsEmpty())
            u.Delete();
        u.Append();
        u.FieldByName("Rights")->SetAsInteger(rights);
        u.Post();
    }
    // Builds the page, connects and shows it.
    void build()
    {
        // Reads the PLC and variable rows, so they have to exist by now. The ASSERTs below leave
        // only build() when they fail; the calling test goes on.
        mf->CreatePLCList();
        ASSERT_TRUE(Pass());
        mf->SetZoom(100);
        tabs->show();
        // Mouse events sent by the tests need a window that is really on show and laid out, hence
        // the wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs.get()));
    }
    // Finds a control's widget by its component name, kind_mapID_controlID: control 7 on map 1 as
    // a button is "Button_1_7". The result is null when the page has no box, no component has that
    // name, or the component is of another type than T.
    template <class T> T *control(int id, const char *kind)
    {
        TKvScrollBox *b = pages->BoxOf(pages->FindMapPage(1, map1));
        return b ? qobject_cast<T *>(b->FindComponent(QString::fromLatin1(kind) + '_' + QString::number(map1) + '_' +
                                                     QString::number(id)))
                 : nullptr;
    }
    // Reads the server's own register, not the program's copy of the value, so it shows what
    // really arrived over Modbus.
    quint16 reg(int n) { return server.With([n](modbus_mapping_t &m) { return m.tab_registers[n]; }); }
    // Counts over the whole table, so events of earlier steps in the same test are included. The
    // text is a LIKE pattern: % stands for any run of characters and _ for any single one.
    int events(const QString &like)
    {
        return int(dm->ConnectData->ScalarValue("SELECT COUNT(*) FROM UserEvent WHERE UserEvent LIKE ?", {like}).toInt());
    }
    // Returns the first visible top-level window of type T, or null. The visibility check passes
    // over windows that are closed but not yet deleted.
    template <class T> T *window()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                return t;
        return nullptr;
    }
    // Closes every visible message, then carries out the pending deleteLater calls. The null
    // receiver makes that flush cover all objects, so other closed windows waiting for deletion go
    // too.
    void closeMessages()
    {
        while (auto *m = window<TMyMessageForm>())
            m->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Sets the program's value of a variable without writing a register, so a test can choose the
    // state an action starts from.
    void setValue(int id, double v) { mf->Vars->GetVarByID(id)->Value = TVarValue(v); }

    TModbusTestServer server;
    std::unique_ptr<QTabWidget> tabs;
    // Also handed to the main form as MapScreens in SetUp; control() searches the page through it.
    TMapPages *pages = nullptr;
    // Row IDs of the map the controls are put on and of PLC "A", both set in SetUp.
    int map1 = 0, plc = 0;
};

TEST_F(ControlActions, ButtonsCheckBoxRadioAndBarGraphWrite)
{
    // The third argument is the register that reg() reads later and the fourth the bit in it: bit
    // 3 of register 11 is checked with the mask 8. The colour bar's variable at 20 needs 21 and 22
    // free as well, since it writes three registers.
    const int w = AddVar(plc, 3, 10, 0, 2), bit = AddVar(plc, 3, 11, 3, 1), latch = AddVar(plc, 3, 12, 0, 2);
    const int radio = AddVar(plc, 3, 13, 0, 2), bar = AddVar(plc, 3, 14, 0, 2), rgb = AddVar(plc, 3, 20, 0, 2);
    const int step = addControl({{"ControlType", "3"}, {"ClickOperation", 0}, {"CaptionValue", varName(w)},
                                 {"Caption", "Ki\r\nBe\r\nAuto"}});
    const int bitStep = addControl({{"ControlType", "3"}, {"ClickOperation", 0}, {"CaptionValue", varName(bit)},
                                    {"Caption", "Ki\r\nBe\r\nAuto"}, {"Xpoz", 100}});
    // Operation 5 writes the fixed number in CaptionValueMax. A word register cannot hold -1, so
    // it wraps to 65536 - 1 = 65535.
    const int latchBtn = addControl({{"ControlType", "3"}, {"ClickOperation", 5}, {"CaptionValue", varName(latch)},
                                     {"CaptionValueMax", "-1"}, {"Xpoz", 200}});
    const int readOnly = addControl({{"ControlType", "3"}, {"ClickOperation", 0}, {"CaptionValue", varName(latch)},
                                     {"ReadOnly", true}, {"Xpoz", 300}});
    const int check = addControl({{"ControlType", "3"}, {"ClickOperation", 7}, {"CaptionValue", varName(bit)},
                                  {"Fejlec", "Pipa"}, {"Xpoz", 400}});
    const int group = addControl({{"ControlType", "3"}, {"ClickOperation", 8}, {"CaptionValue", varName(radio)},
                                  {"Caption", "A\r\nB\r\nC"}, {"Xpoz", 500}, {"Height", 120}});
    // The range reaches below zero, so the position -1 used later is a valid place on the bar.
    const int graph = addControl({{"ControlType", "5"}, {"CaptionValue", varName(bar)}, {"CaptionValueMin", "-10"},
                                  {"CaptionValueMax", "100"}, {"Xpoz", 600}, {"Width", 40}, {"Height", 200},
                                  {"YPoz", 50}});
    const int colour = addControl({{"ControlType", "5"}, {"CaptionValue", varName(rgb)}, {"Mozaik", true},
                                   {"Xpoz", 700}, {"Width", 40}, {"Height", 200}, {"YPoz", 50}});
    build();
    setValue(w, 2);
    setValue(bit, 1);
    // Pushes the values set above into the controls. The check box becomes checked here, and the
    // event count below shows that this push is not taken for a click.
    mf->TerkepFrissites();

    auto click = [](QWidget *c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5)); };
    click(control<TBlinkBtn>(step, "Button"));        // 2 → 0 with three captions
    click(control<TBlinkBtn>(bitStep, "Button"));     // a bit at 1 toggles to 0
    click(control<TBlinkBtn>(latchBtn, "Button"));    // -1 → 65535
    auto *box = control<TBlinkCheckBox>(check, "Button");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Checked());                      // pushed without a write
    click(box);                                       // fires before the toggle: writes 0
    auto *rg = control<TBlinkRadioGroup>(group, "Button");
    ASSERT_NE(rg, nullptr);
    rg->Button(2)->click();
    // The clicks have only handed over their writes; the registers are read after this pass has
    // sent them.
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(10), 0);
    EXPECT_EQ(reg(11) & 8, 0);
    EXPECT_EQ(reg(12), 65535);
    EXPECT_EQ(reg(13), 2);
    // The log line carries the old value in brackets, the new value and the caption belonging to
    // it: from 2 to 0, whose caption is the first one, "Ki".
    EXPECT_EQ(events("Vezérlő gomb kattintás, " + varName(w) + "(2)=0 Ki"), 1);
    EXPECT_EQ(events("Választó gomb kattintás, " + varName(latch) + "(%)=65535 Button_%"), 1);
    EXPECT_EQ(events("Ellenőrző pipa kattintás, %"), 2);   // check box and radio group

    // Read-only: the message, nothing written.
    click(control<TBlinkBtn>(readOnly, "Button"));
    auto *msg = window<TMyMessageForm>();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->Label->text(), "Ez nem módosítható.");
    EXPECT_TRUE(msg->Timer1->isActive());
    closeMessages();

    // The bar graph's handler: the rounded position modulo 65536, the logged one unrounded.
    TControlHit hit = HitOf(control<TBarGraph>(graph, "BarGraph"));
    // 12.6 is chosen because rounding shows: the register gets 13 while the event must keep 12.6.
    hit.Position = 12.6;
    mf->BarGraphChange(hit);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(14), 13);
    // Taken modulo 65536, -1 becomes 65535.
    hit.Position = -1;
    mf->BarGraphChange(hit);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(14), 65535);
    // The two patterns fix the layout of the text: no blanks may stand around "=12.6", so the
    // first finds nothing and the second finds the one event.
    EXPECT_EQ(events("Bárgráf kattintás, % =12.6 %"), 0);
    EXPECT_EQ(events("Bárgráf kattintás, %=12.6%"), 1);
    // A real drag on the bar writes where it was released.
    auto *b = control<TBarGraph>(graph, "BarGraph");
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 100));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 100));
    ASSERT_TRUE(Pass());
    // Compares with the position the bar itself reports after the release, so the test does not
    // depend on how pixels map to values.
    EXPECT_EQ(reg(14), quint16(Round(b->Position())));
    // The colour bar writes red, green and blue into three registers.
    TControlHit c = HitOf(control<TBarGraph>(colour, "BarGraph"));
    c.ColorBar = true;
    // Red is the lowest byte: 0x40 = 64 goes to register 20, 0x80 = 128 to 21 and 0xFF = 255 to
    // 22.
    c.BarColor = 0x00FF8040;
    mf->BarGraphChange(c);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(20), 64);
    EXPECT_EQ(reg(21), 128);
    EXPECT_EQ(reg(22), 255);
}

// All three bar kinds go through BarGraphChange, which must find the PLC away before it writes or
// logs anything and report on the error line instead of in a message window.
TEST_F(ControlActions, BarGraphAndGaugeDragsToAnUnreachablePlcWriteNothing)
{
    const int bar = AddVar(plc, 3, 14, 0, 2), rgb = AddVar(plc, 3, 20, 0, 2), needle = AddVar(plc, 3, 30, 0, 2);
    const int graph = addControl({{"ControlType", "5"}, {"CaptionValue", varName(bar)}, {"CaptionValueMax", "100"},
                                  {"Xpoz", 600}, {"Width", 40}, {"Height", 200}, {"YPoz", 50}});
    const int colour = addControl({{"ControlType", "5"}, {"CaptionValue", varName(rgb)}, {"Mozaik", true},
                                   {"Xpoz", 700}, {"Width", 40}, {"Height", 200}, {"YPoz", 50}});
    const int gauge = addControl({{"ControlType", "7"}, {"CaptionValue", varName(needle)}, {"CaptionValueMax", "100"},
                                  {"StartAngle", 225}, {"EndAngle", -45}, {"PointerLength", 0}, {"PointerType", 0},
                                  {"Xpoz", 300}, {"Width", 150}, {"Height", 150}, {"YPoz", 50}});
    // Built while the server still runs, so the link exists first and is then lost.
    build();
    QStringList shown;
    QObject::connect(mf.get(), &TMainForm::errorInfoChanged, [&](const QString &t, bool) { shown << t; });
    // The 7 is a mark no drag here should leave behind; with registers at 0 an unwanted write of 0
    // would go unseen.
    server.With([](modbus_mapping_t &m) { return m.tab_registers[14] = m.tab_registers[20] = m.tab_registers[30] = 7; });
    server.Stop();
    // Lets the program notice that the connection is gone before the bars are used.
    ASSERT_TRUE(Pass());

    auto *b = control<TBarGraph>(graph, "BarGraph");
    ASSERT_NE(b, nullptr);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 100));   // a real drag on the bar
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 100));
    TControlHit c = HitOf(control<TBarGraph>(colour, "BarGraph"));
    c.ColorBar = true;
    c.BarColor = 0x00FF8040;
    mf->BarGraphChange(c);
    // A gauge is also a TBarGraph, found under the kind "Gauge", so it takes the same hit and the
    // same handler.
    TControlHit g = HitOf(control<TBarGraph>(gauge, "Gauge"));
    ASSERT_NE(g.Control, nullptr);
    g.Position = 40;
    mf->BarGraphChange(g);

    // Comparing the whole list checks the order too, and that nothing else was shown. The colour
    // bar gives one message naming its variable, although it would have written three registers.
    EXPECT_EQ(shown, QStringList({EntryText::PlcUnreachable + " " + varName(bar),
                                  EntryText::PlcUnreachable + " " + varName(rgb),
                                  EntryText::PlcUnreachable + " " + varName(needle)}));
    EXPECT_EQ(events("Bárgráf kattintás, %"), 0);
    // The register image can still be read after Stop(), so the marks can be checked without a
    // running server.
    EXPECT_EQ(reg(14), 7);
    EXPECT_EQ(reg(20), 7);
    EXPECT_EQ(reg(30), 7);
}

// A stepping button writes the value plus one while that still has a caption, otherwise 0. With
// three captions 0 gives 1 and 2 gives 0; 7, already past the end, also gives 0 and not a
// remainder. A bit goes back to 0 after 1 even with three captions, and a single caption or none
// leaves only 0.
TEST_F(ControlActions, SteppingButtonsWalkTheirCaptions)
{
    // Type 1 is a bit and type 2 a word. A negative value stands for a variable that has no value
    // yet, and written is the number expected in the register or the bit.
    struct Case { int type, bit; const char *captions; double value; int written; };
    const Case cases[] = {
        {2, 0, "Ki\r\nBe\r\nAuto", 2, 0}, {2, 0, "Ki\r\nBe\r\nAuto", 0, 1}, {2, 0, "Ki\r\nBe\r\nAuto", 7, 0},
        {1, 5, "Ki\r\nBe\r\nAuto", 1, 0}, {1, 5, "Ki\r\nBe", 0, 1},             {1, 5, "Ki", 0, 0},
        {2, 0, "", 5, 0},                     {2, 0, "A\r\nB", -1, 0},  // no value yet: 0
    };
    QList<int> vars, buttons;
    int word = 100;
    for (const Case &c : cases) {
        // Case i gets register 100 + i, which is how the last loop finds its result.
        vars << AddVar(plc, 3, word++, c.bit, c.type);
        buttons << addControl({{"ControlType", "3"}, {"ClickOperation", 0}, {"CaptionValue", varName(vars.last())},
                               {"Caption", c.captions}, {"Xpoz", 10 + 60 * int(buttons.size())}});
    }
    build();
    server.With([](modbus_mapping_t &m) {
        // No word case expects 0xAAAA, and its bit 5 is set, so a written 0 can be told from a
        // register nobody touched.
        for (int i = 100; i < 110; ++i)
            m.tab_registers[i] = 0xAAAA;
        return 0;
    });
    ASSERT_TRUE(Pass());
    for (int i = 0; i < buttons.size(); ++i) {
        if (cases[i].value < 0)
            mf->Vars->GetVarByID(vars[i])->Value = TVarValue::Null();
        else
            setValue(vars[i], cases[i].value);
        // Calls the handler directly instead of clicking, so it does not matter that the buttons,
        // 80 wide and 60 apart, overlap.
        mf->BitBtnClickClick(HitOf(control<TBlinkBtn>(buttons[i], "Button")));
    }
    ASSERT_TRUE(Pass());
    for (int i = 0; i < buttons.size(); ++i) {
        const Case &c = cases[i];
        const quint16 r = reg(100 + i);
        // For a bit only its own place in the word is compared; the other bits still come from the
        // fill.
        if (c.type == 1)
            EXPECT_EQ((r >> c.bit) & 1, c.written) << i;
        else
            EXPECT_EQ(r, c.written) << i;
    }
}

// Goes through the rights rule for a writing button. A button without rights, or with 0, writes
// with nobody logged in unless UserEnterNeed is set; otherwise the user's rights must reach the
// button's. The second half shows that a key pad asks again when its entry is accepted, not just
// when it opens.
TEST_F(ControlActions, RightsRefuseWithoutWritingOrLogging)
{
    const int w = AddVar(plc, 3, 10, 0, 2);
    int logins = 0;
    // Returning false acts as a cancelled login, and the counter shows how often the program
    // asked.
    mf->LoginDialog = [&](QObject *) { ++logins; return false; };   // Cancel
    // userRights -1 means that nobody is logged in, and writes tells whether the click may reach
    // the register.
    struct Case { Variant rights; bool enterNeed; int userRights; bool writes; };
    const Case cases[] = {
        {Variant(), false, -1, true}, {"0", false, -1, true}, {"50", false, -1, false}, {"50", false, 40, false},
        {"50", false, 60, true},      {Variant(), true, -1, false},
    };
    QList<int> buttons;
    // Case i writes i + 1, so no case writes 0 and a 0 in the register means a refusal. The size
    // is read before the new ID is appended, so the first button writes 1.
    for (const Case &k : cases)
        buttons << addControl({{"ControlType", "3"}, {"ClickOperation", 5}, {"CaptionValue", varName(w)},
                               {"CaptionValueMax", QString::number(buttons.size() + 1)}, {"Rights", k.rights}});
    build();
    for (int i = 0; i < buttons.size(); ++i) {
        const Case &k = cases[i];
        dm->SettingsT->Edit();
        dm->SettingsT->FieldByName("UserEnterNeed")->SetAsBoolean(k.enterNeed);
        dm->SettingsT->Post();
        TDataSet &u = *dm->UserNowT;
        while (!u.IsEmpty())
            u.Delete();
        if (k.userRights >= 0) {
            u.Append();
            u.FieldByName("Rights")->SetAsInteger(k.userRights);
            u.Post();
        }
        // Clears the register so that the value an earlier case wrote cannot pass for this one's.
        server.With([](modbus_mapping_t &m) { return m.tab_registers[10] = 0; });
        mf->BitBtnClickClick(HitOf(control<TBlinkBtn>(buttons[i], "Button")));
        ASSERT_TRUE(Pass());
        EXPECT_EQ(reg(10), k.writes ? i + 1 : 0) << i;
    }
    // Three of the six cases write and log; the other three each ask for a login, which is
    // cancelled.
    EXPECT_EQ(events("Választó gomb kattintás%"), 3);
    EXPECT_EQ(logins, 3);

    // The pad outlives the login: logged out before "Oké", nothing is written.
    TKeyPad *pad = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *k = qobject_cast<TKeyPad *>(t); k && k->isVisible())
            pad = k;
    // No pad may be open yet, so the one found further down is the one the double click opens.
    EXPECT_EQ(pad, nullptr);
    const int display = addControl({{"ControlType", "4"}, {"CaptionValue", varName(w)}, {"Rights", "50"},
                                    {"ValueFormat", -1}, {"Xpoz", 600}});
    // The display's row was added after build(), so its widget exists only once the pages are
    // rebuilt.
    pages->RebuildAll();
    TDataSet &u = *dm->UserNowT;
    u.Append();
    u.FieldByName("Rights")->SetAsInteger(60);
    u.Post();
    QTest::mouseDClick(control<TBlinkText>(display, "Value"), Qt::LeftButton, {}, QPoint(5, 5));
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *k = qobject_cast<TKeyPad *>(t); k && k->isVisible())
            pad = k;
    ASSERT_NE(pad, nullptr);
    // Logs the user out while the pad is open. Pressing OK must therefore ask again, which makes
    // the fourth login.
    while (!u.IsEmpty())
        u.Delete();
    pad->Tomeg->setText("77");
    pad->OkBtn->click();
    EXPECT_EQ(logins, 4);
    EXPECT_TRUE(pad->isVisible());
    ASSERT_TRUE(Pass());
    // The last case above was refused and left 0 in the register, so 77 could come only from this
    // entry.
    EXPECT_NE(reg(10), 77);
    EXPECT_EQ(events("Érték változó módosítás%"), 0);
    // An entry that is no number: the conversion message on the error line, nothing written.
    mf->LoginDialog = [&](QObject *) {
        // This login succeeds, so the entry gets past the rights check and fails on the conversion
        // of its text alone.
        u.Append();
        u.FieldByName("Rights")->SetAsInteger(60);
        u.Post();
        return true;
    };
    pad->Tomeg->setText("7-7");
    pad->OkBtn->click();
    EXPECT_TRUE(mf->ErrorInfoText().contains("'7-7' is not a valid floating point value"));
    EXPECT_EQ(events("Érték változó módosítás%"), 0);
}

// A table of three ordered, caption-schema and read-only columns over nine
// word registers, filled column by column.
TEST_F(ControlActions, TableCellsOpenTheirWindowsAndWriteUnderTheRowsRights)
{
    // v[0] to v[2] fill the first column, v[3] to v[5] the second and v[6] to v[8] the third. Row
    // 0 of the grid is the heading, so cell (0, 2) is v[1] at register 51 and cell (1, 2) is v[4]
    // at register 54.
    QList<int> v;
    for (int i = 0; i < 9; ++i)
        v << AddVar(plc, 3, 50 + i, 0, 2);
    const int schema = add(dm->CaptionSchemaT, {{"CaptionName", "Mód"}, {"Caption", "Ki\r\nBe\r\nAuto\r\nKézi"}});
    // One line per column, its fields parted by tabs. The fifth field "<" makes the column
    // ordered, the sixth holds the ID of a caption schema and the eighth, True, makes it
    // read-only. Every tab counts, since an empty field still holds its place.
    const QString cols = "Szint\t\t-1\t\t<\r\nMód\t\t0\t\t-\t" + QString::number(schema) +
                         "\r\nCsak\t\t-1\t\t-\t\t\tTrue\r\n";
    // Alignment holds the ID of the first variable; the table takes the rest of its nine from
    // there.
    const int table = addControl({{"ControlType", "8"}, {"DisplayContent", 4}, {"Caption", cols},
                                  {"CaptionValueMax", "3"}, {"CaptionValueMin", "3"}, {"RowSettings", 1},
                                  {"Alignment", v[0]}, {"Width", 300}, {"Height", 160}, {"Rights", "50"}});
    build();
    for (int i = 0; i < 9; ++i)
        setValue(v[i], 10 * (i + 1));
    // Replaces the 50 from the loop with a number the schema has a caption for: 2 is "Auto". It
    // has to be set before the refresh that fills the cells.
    setValue(v[4], 2);
    mf->TerkepFrissites();
    auto *g = control<TMyStringGrid>(table, "Grafikon");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Cell(1, 2), "Auto");
    auto cell = [&](int c, int r) { return g->CellRect(c, r).center(); };
    logIn(60);

    // The ordered column: the cells above and below bound the middle one.
    QTest::mouseDClick(g, Qt::LeftButton, {}, cell(0, 2));
    auto *pad = window<TKeyPad>();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->Minimum->text(), "10");
    EXPECT_EQ(pad->Maximum->text(), "30");
    pad->Tomeg->setText("35");
    pad->OkBtn->click();
    EXPECT_TRUE(pad->isVisible());
    closeMessages();
    pad->Tomeg->setText("25");
    pad->OkBtn->click();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(51), 25);
    EXPECT_EQ(events("Érték változó módosítás, " + varName(v[1]) + "%"), 1);

    // The caption schema's menu at the cursor, without pictures, the current value selected.
    QTest::mouseClick(g, Qt::LeftButton, {}, cell(1, 2));
    auto *menu = window<TLegorduloForm>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->MenuView->rowCount(), 4);
    // One row more or less makes 37 pixels: four rows give 150 here, and the three-row menu of a
    // later test gives 113.
    EXPECT_EQ(menu->height(), 150);
    EXPECT_TRUE(menu->MenuView->isColumnHidden(0));
    EXPECT_EQ(menu->MenuView->currentRow(), 2);
    // At the cursor (the offscreen platform's frame margin aside).
    EXPECT_LE((menu->pos() - g->mapToGlobal(cell(1, 2))).manhattanLength(), 4);
    // The number of the chosen row is the value written, so row 3, "Kézi", writes 3.
    menu->MenuViewCellClick(3);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(54), 3);

    // The read-only column: its pop-up chart on a click, nothing on a double click.
    QTest::mouseClick(g, Qt::LeftButton, {}, cell(2, 1));
    // The count is still 1 after the double click and the clicks on fixed cells below, so none of
    // them opened a second chart.
    ASSERT_EQ(mf->Popups.PopupMapList.size(), 1);
    QTest::mouseDClick(g, Qt::LeftButton, {}, cell(2, 1));
    EXPECT_EQ(window<TKeyPad>(), nullptr);
    // Fixed cells do nothing.
    QTest::mouseClick(g, Qt::LeftButton, {}, cell(1, 0));
    QTest::mouseDClick(g, Qt::LeftButton, {}, cell(0, 0));
    EXPECT_EQ(window<TKeyPad>(), nullptr);
    EXPECT_EQ(window<TLegorduloForm>(), nullptr);
    EXPECT_EQ(mf->Popups.PopupMapList.size(), 1);
    mf->Popups.FreeAll();

    // Too few rights: the login is asked, and Cancel opens nothing.
    logIn(10);
    int logins = 0;
    mf->LoginDialog = [&](QObject *) { ++logins; return false; };
    QTest::mouseDClick(g, Qt::LeftButton, {}, cell(0, 1));
    QTest::mouseClick(g, Qt::LeftButton, {}, cell(1, 1));
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(window<TKeyPad>(), nullptr);
    EXPECT_EQ(window<TLegorduloForm>(), nullptr);

    // A description spoilt after the build: the click's failure on the error line.
    dm->Connection->Execute("update controls set Caption = ? where id = ?", {"A\t\tx", table});
    dm->ControlsT->Requery();
    QTest::mouseClick(g, Qt::LeftButton, {}, cell(1, 1));
    EXPECT_EQ(mf->ErrorInfoText(), "Hiba StringGrid.OnClikc 'x' is not a valid integer value");
}

// Buttons that only show something ignore their Rights; a button that writes asks. The same button
// is then clicked again with the real login dialog, and the write goes through after a successful
// login.
TEST_F(ControlActions, OnlyWritingButtonsAskForRightsAndTheRealLoginLetsThemWrite)
{
    const int w = AddVar(plc, 3, 14, 0, 2);
    // Adding the map moves the cursor of MapsT; the page's own map is not affected, because map1
    // was read in SetUp.
    const int popup = add(dm->MapsT, {{"MapName", "Felugró"}, {"OnlyPopup", true}, {"Color", 0xFFFFFF}});
    dm->MapsT->Requery();
    int logins = 0;
    mf->LoginDialog = [&](QObject *) { ++logins; return false; };   // Cancel
    QList<int> infos;
    // The opener refers to the local list, so it is taken out again at the end of the test, before
    // the list goes.
    SetInfoFormOpener([&](int id) { infos << id; });
    const int info = addControl({{"ControlType", "3"}, {"ClickOperation", 1}, {"Rights", "90"}, {"Caption", "Súgó"}});
    const int map = addControl({{"ControlType", "3"}, {"ClickOperation", 3}, {"Rights", "90"}, {"PopupMap", popup},
                                {"Xpoz", 100}});
    // Writes 7 and not 0, so the untouched register, which reads 0, shows that the cancelled login
    // wrote nothing.
    const int radio = addControl({{"ControlType", "3"}, {"ClickOperation", 5}, {"Rights", "90"},
                                  {"CaptionValue", varName(w)}, {"CaptionValueMax", "7"}, {"Xpoz", 200}});
    build();
    logIn(10);
    QTest::mouseClick(control<TBlinkBtn>(info, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(control<TBlinkBtn>(map, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(logins, 0);   // no rights asked for showing
    EXPECT_EQ(infos, QList<int>{info});
    ASSERT_EQ(mf->Popups.PopupMapList.size(), 1);
    EXPECT_EQ(mf->Popups.PopupMapList.first()->Tag, popup);
    QTest::mouseClick(control<TBlinkBtn>(radio, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(logins, 1);   // writing asks, and Cancel writes nothing
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(14), 0);

    // The real dialog, answered as a user does: the value is written.
    InstallLoginDialogs(mf.get(), nullptr);
    tvtest::AddLoginUser("muszakvezeto", "Valtas-9", 95);
    bool answered = false;
    // Must be set up before the click: the dialog opens and is answered while the click is still
    // being handled, so answered can be checked right after it.
    tvtest::AnswerNextLogin("muszakvezeto", "Valtas-9", &answered);
    QTest::mouseClick(control<TBlinkBtn>(radio, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(answered);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(14), 7);
    EXPECT_EQ(dm->UserNowT->FieldByName("UserNev")->AsString(), "muszakvezeto");
    mf->Popups.FreeAll();
    SetInfoFormOpener(nullptr);
}

// Takes the pad through its checks in turn: the display's limits, the type's range, the link to
// the PLC. A refused entry shows a message, keeps the pad open and leaves no event; an accepted
// one closes the pad.
TEST_F(ControlActions, KeyPadChecksThenWrites)
{
    // The DWord fills registers 31 and 32 and the Single 40 and 41, so the signed word at 33 lies
    // just behind the DWord. The Single's last argument is its scale, 0.5.
    const int word = AddVar(plc, 3, 30, 0, 2), dword = AddVar(plc, 3, 31, 0, 4);
    const int single = AddVar(plc, 3, 40, 0, 8, 0, 0.5), signedWord = AddVar(plc, 3, 33, 0, 3);
    auto display = [&](int var, const Row &more) {
        Row r{{"ControlType", "4"}, {"CaptionValue", varName(var)}, {"ValueFormat", -1}};
        // A field may occur twice here, as ValueFormat does for the scaled display. addControl
        // lets the later one win, so -3 replaces -1.
        return addControl(r + more);
    };
    const int limited = display(word, {{"Maximum", "100"}, {"Minimum", "10"}});
    const int wide = display(dword, {{"Xpoz", 100}});
    const int scaled = display(single, {{"Xpoz", 200}, {"ValueFormat", -3}, {"Decimals", 2}});
    // An expression has no single variable to write to, so this display must refuse to open a pad.
    const int computed = addControl({{"ControlType", "4"}, {"CaptionValue", varName(word) + "+1"}, {"Xpoz", 300}});
    const int ro = display(word, {{"Xpoz", 400}, {"ReadOnly", true}});
    const int sw = display(signedWord, {{"Xpoz", 500}});
    build();
    setValue(single, 12.5);

    // Gives null when the double click opened no pad. It returns the first visible one, so an
    // earlier pad must be closed before the next call.
    auto open = [&](int id) {
        QTest::mouseDClick(control<TBlinkText>(id, "Value"), Qt::LeftButton, {}, QPoint(5, 5));
        return window<TKeyPad>();
    };
    // Types through the pad's own buttons, after clearing it. The digit buttons are found by
    // object name, so "Szamjegy5" is the key for 5.
    auto type = [](TKeyPad *pad, const QString &text) {
        pad->ClearBtn->click();
        for (QChar ch : text) {
            if (ch == '.')
                pad->BackBtn->click();
            else if (ch == '-')
                pad->SignBtn->click();
            else
                pad->findChild<QPushButton *>(QStringLiteral("Szamjegy") + ch)->click();
        }
    };
    // Above the maximum: the message, the pad stays.
    TKeyPad *pad = open(limited);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->Maximum->text(), "100");
    type(pad, "150");
    pad->OkBtn->click();
    ASSERT_NE(window<TMyMessageForm>(), nullptr);
    EXPECT_EQ(window<TMyMessageForm>()->Label->text(), EntryText::AboveMaximum);
    EXPECT_TRUE(pad->isVisible());
    closeMessages();
    type(pad, "55");
    pad->OkBtn->click();
    // A closed pad is deleted only when the event loop runs; sending the pending deletions does
    // this at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window<TKeyPad>(), nullptr);

    // A DWord beyond a Word, written high word first.
    pad = open(wide);
    // 1234567 is 0x0012D687: 0x0012 goes to register 31 and 0xD687 to 32.
    type(pad, "1234567");
    pad->OkBtn->click();
    // The scaled Single: 12.50 shown, +1 step and +10 steps.
    pad = open(scaled);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->Tomeg->text(), "12.50");
    // Opened with the value selected: a digit typed replaces it.
    QTest::keyClicks(pad->Tomeg, "7");
    EXPECT_EQ(pad->Tomeg->text(), "7");
    pad->Tomeg->setText("12.50");
    // With two decimals a step is 0.01 and ten steps are 0.1, hence 12.51 and then 12.61.
    pad->IncButton->click();
    EXPECT_EQ(pad->Tomeg->text(), "12.51");
    pad->IncTenButton->click();
    EXPECT_EQ(pad->Tomeg->text(), "12.61");
    EXPECT_TRUE(pad->IncButton->autoRepeat());
    EXPECT_EQ(pad->IncButton->autoRepeatInterval(), 50);
    pad->OkBtn->click();
    // A signed word below its type: the type message, the pad stays, nothing written.
    pad = open(sw);
    // Below -32768, the least a signed word can hold. The -3 entered next fits and is stored as
    // 65536 - 3 = 0xFFFD.
    type(pad, "-40000");
    EXPECT_EQ(pad->Tomeg->text(), "-40000");
    pad->OkBtn->click();
    ASSERT_NE(window<TMyMessageForm>(), nullptr);
    EXPECT_EQ(window<TMyMessageForm>()->Label->text(), EntryText::OutOfType);
    closeMessages();
    pad->Tomeg->setText("-3");
    pad->OkBtn->click();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(30), 55);
    EXPECT_EQ(reg(31), 0x0012);
    EXPECT_EQ(reg(32), 0xD687);
    // The register holds the shown value divided by the scale, 12.61 / 0.5 = 25.22. Copying the
    // bytes of the float gives the bit pattern to compare word by word.
    const float f = 12.61f / 0.5f;
    quint32 bits;
    memcpy(&bits, &f, 4);
    EXPECT_EQ(reg(40), quint16(bits & 0xFFFF));   // Single: the PLC's order puts the low word first
    EXPECT_EQ(reg(41), quint16(bits >> 16));
    EXPECT_EQ(reg(33), 0xFFFD);
    // One event each for 55, 1234567, 12.61 and -3. The refused 150 and -40000 left none.
    EXPECT_EQ(events("Érték változó módosítás, %"), 4);

    // A computed value and a read-only display open no pad.
    QTest::mouseDClick(control<TBlinkText>(computed, "Value"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(window<TMyMessageForm>(), nullptr);
    EXPECT_TRUE(window<TMyMessageForm>()->Label->text().endsWith("\r\r" + varName(word) + "+1"));
    closeMessages();
    QTest::mouseDClick(control<TBlinkText>(ro, "Value"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(window<TMyMessageForm>(), nullptr);
    EXPECT_EQ(window<TMyMessageForm>()->Label->text(), EntryText::ReadOnlyField);
    closeMessages();
    EXPECT_EQ(window<TKeyPad>(), nullptr);

    // A stopped server: the PLC is not reachable, the pad stays and nothing is logged.
    server.Stop();
    // The program has to notice the lost link first; the pad still opens after that, and only OK
    // is refused.
    ASSERT_TRUE(Pass());
    pad = open(wide);
    type(pad, "7");
    pad->OkBtn->click();
    ASSERT_NE(window<TMyMessageForm>(), nullptr);
    EXPECT_EQ(window<TMyMessageForm>()->Label->text(), EntryText::PlcUnreachable);
    EXPECT_TRUE(pad->isVisible());
    closeMessages();
    EXPECT_EQ(events("Érték változó módosítás, %"), 4);
    // In simulator mode the same entry goes into the simulator image.
    mf->CommMode = TCommMode::Simulator;
    pad->OkBtn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window<TKeyPad>(), nullptr);
    EXPECT_EQ(events("Érték változó módosítás, %"), 5);
}

TEST_F(ControlActions, HourMinuteEntryAndMenuRows)
{
    // The last variable is bit 18 of a 32-bit value at 52 and 53. 18 - 16 = 2, so it is bit 2,
    // mask 4, of register 53.
    const int bcd = AddVar(plc, 3, 50, 0, 2), bit = AddVar(plc, 3, 51, 2, 1), bit32 = AddVar(plc, 3, 52, 18, 11);
    // 4869 is 0x1305, and read as hour and minute digits this is the 13:05 the form shows as its
    // maximum.
    const int shown = addControl({{"ControlType", "4"}, {"CaptionValue", varName(bcd)}, {"ValueFormat", 2},
                                  {"Maximum", "4869"}});
    const int menu = addControl({{"ControlType", "3"}, {"ClickOperation", 2}, {"CaptionValue", varName(bit)},
                                 {"Caption", "Ki\r\nBe\r\nAuto"}, {"Xpoz", 100}});
    const int menu32 = addControl({{"ControlType", "3"}, {"ClickOperation", 2}, {"CaptionValue", varName(bit32)},
                                   {"Caption", "Ki\r\nBe"}, {"Xpoz", 200}});
    build();
    // The hexadecimal digits are the time: 0x1230 opens as 12 and 30.
    setValue(bcd, 0x1230);
    // Sets one bit in each word that has nothing to do with the menu. Both must survive the write:
    // 0x8000 with the mask 4 added is 0x8004.
    server.With([](modbus_mapping_t &m) { return m.tab_registers[52] = 0x0001, m.tab_registers[53] = 0x8000; });
    ASSERT_TRUE(Pass());
    QTest::mouseDClick(control<TBlinkText>(shown, "Value"), Qt::LeftButton, {}, QPoint(5, 5));
    auto *form = window<TModValueForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Hour->value(), 12);
    EXPECT_EQ(form->Minute->value(), 30);
    EXPECT_EQ(form->Max->text(), "Maximum:\n13:05");
    // The hour opens selected: the hour typed replaces the shown one.
    QTest::keyClicks(form->Hour, "13");
    EXPECT_EQ(form->Hour->value(), 13);
    // 13:06 is over the maximum and turns the label red; 13:05 equals it and is allowed, so the
    // limit is inclusive.
    form->Minute->setValue(6);
    EXPECT_EQ(form->Max->palette().color(QPalette::Window), QColor(Qt::red));
    form->Minute->setValue(5);
    EXPECT_NE(form->Max->palette().color(QPalette::Window), QColor(Qt::red));
    form->cyBitBtn1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window<TModValueForm>(), nullptr);

    QTest::mouseClick(control<TBlinkBtn>(menu, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(LegorduloForm);
    // All three captions are offered although the variable is a single bit.
    EXPECT_EQ(LegorduloForm->MenuView->rowCount(), 3);
    EXPECT_EQ(LegorduloForm->height(), 113);
    LegorduloForm->MenuViewCellClick(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pointer turns null once the menu is deleted, so the next menu cannot be mistaken for
    // this one.
    EXPECT_FALSE(LegorduloForm);
    QTest::mouseClick(control<TBlinkBtn>(menu32, "Button"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(LegorduloForm);
    LegorduloForm->MenuViewCellClick(1);
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(50), 0x1305);
    EXPECT_EQ(reg(51) & 4, 4);          // the row value 2 sets the bit
    EXPECT_EQ(reg(52), 0x0001);         // bit 18 lies in the second word; the first keeps its bits
    EXPECT_EQ(reg(53), 0x8004);
    EXPECT_EQ(events("Menü gomb választás, %"), 2);
}

} // namespace

// The tests below main() run as well, because each registers itself before main() starts.
int main(int argc, char **argv)
{
    // Widgets cannot be made without an application object, so it is created before any test runs
    // and outlives them all.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The curve editor's table goes to the chart's variables one by one, each at
// its own address, type, scale and word order, the run kept in its block.
class CurveWrites : public ControlActions {
protected:
    void SetUp() override
    {
        ControlActions::SetUp();
        // Catches the editor before a window is made. The tests edit the form directly and call
        // done with its table, as the editor's button would; done tells whether the table was
        // accepted.
        SetParGrafOpener([this](std::unique_ptr<TParGrafForm> f, TParGrafDone d) {
            form = std::move(f);
            done = std::move(d);
        });
    }
    void TearDown() override
    {
        // The opener refers to this fixture, so it is taken out first. The form goes before the
        // base tears down what it was built on.
        SetParGrafOpener({});
        form.reset();
        ControlActions::TearDown();
    }
    // A numeric-axis chart of two break points and one curve over the block.
    int addCurveChart(int firstVar, const QString &fix = QString())
    {
        return addControl({{"ControlType", "8"}, {"DisplayContent", 1}, {"Alignment", QString::number(firstVar)},
                           {"CaptionValueMin", "2"}, {"CaptionValueMax", "1"}, {"VarsInBlock", true},
                           {"YMinimum", "-100"}, {"YMaximum", "100"}, {"FixToresPont", fix}});
    }
    // Drops the old form first, so true means that this double click really opened an editor. The
    // hit carries just an ID and a name, so the chart needs no widget on the page.
    bool open(int chart)
    {
        form.reset();
        TControlHit hit;
        hit.ID = chart;
        hit.Name = QStringLiteral("Chart_%1").arg(chart);
        mf->ChartDblClick(hit);
        return form != nullptr;
    }
    // Returns the text of the open message and closes it, or an empty string if there is none.
    // Closing keeps the next check from reading an old message.
    QString message()
    {
        auto *m = window<TMyMessageForm>();
        const QString text = m ? m->Label->text() : QString();
        closeMessages();
        return text;
    }
    std::unique_ptr<TParGrafForm> form;
    TParGrafDone done;
};

// Sends the same table to two PLCs with opposite word orders, through variables of three types
// that do not lie next to one another. Each value must land in its own registers.
TEST_F(CurveWrites, EachValueToItsOwnVariableInBothWordOrders)
{
    TModbusTestServer server2;
    ASSERT_TRUE(server2.StartTcp());
    const int plc2 = AddPlc("B", 3, {{"Port", QString::number(server2.Port())}, {"DWordOrderLH", true},
                                     {"SingleOrderLH", 1}});
    // Moves the cursor back to the first PLC before editing. With SingleOrderLH 0 its Singles go
    // high word first, which makes the two PLCs exact opposites.
    dm->PlcT->Locate("ID", plc);
    dm->PlcT->Edit();
    dm->PlcT->FieldByName("SingleOrderLH")->SetAsInteger(0);
    dm->PlcT->Post();
    // Another block's variable lies amid each run: only the block keeps it out.
    using namespace TValueTypeCode;
    const Fields b1{{"Block", "P1"}}, b2{{"Block", "P2"}};
    AddVar(plc, 3, 12, 0, Int16, 0, 1, {{"Block", "Q"}});
    AddVar(plc2, 3, 12, 0, Int16, 0, 1, {{"Block", "Q"}});
    QList<int> v1, v2;
    // The rows of the two blocks are added in turn, so the variables of one chart do not follow
    // each other in the table.
    v1 << AddVar(plc, 3, 10, 0, Int16, 0, 1, b1);
    v2 << AddVar(plc2, 3, 10, 0, Int16, 0, 1, b2);
    v1 << AddVar(plc, 3, 11, 0, Int16, 0, 1, b1);
    v2 << AddVar(plc2, 3, 11, 0, Int16, 0, 1, b2);
    v1 << AddVar(plc, 3, 20, 0, Single, 0, 1, b1);
    v2 << AddVar(plc2, 3, 20, 0, Single, 0, 1, b2);
    v1 << AddVar(plc, 3, 30, 0, DWord, 0, 0.1, b1);
    v2 << AddVar(plc2, 3, 30, 0, DWord, 0, 0.1, b2);
    build();
    const int chart1 = addCurveChart(v1[0]), chart2 = addCurveChart(v2[0]);

    for (int chart : {chart1, chart2}) {
        ASSERT_TRUE(open(chart));
        EXPECT_EQ(form->RowCount(), 2);
        // Column -1 is the break point and column 0 the first curve. The four cells match the
        // variables in the order they were added: both break points, then both values.
        form->SetCell(0, -1, -15);
        form->SetCell(1, -1, 20);
        form->SetCell(0, 0, 12.5);
        form->SetCell(1, 0, 23.4);
        EXPECT_TRUE(done(form->Table(), QPoint(10, 10)));
    }
    ASSERT_TRUE(Pass());
    auto regs = [](TModbusTestServer &s, int n) { return s.With([n](modbus_mapping_t &m) { return m.tab_registers[n]; }); };
    for (TModbusTestServer *s : {&server, &server2}) {
        const bool lh = s == &server2;
        SCOPED_TRACE(lh ? "low word first" : "high word first");
        EXPECT_EQ(regs(*s, 10), quint16(-15));
        EXPECT_EQ(regs(*s, 11), 20);
        // The other block's variable lies here; it must stay at 0, between the break points and
        // the curve's values.
        EXPECT_EQ(regs(*s, 12), 0);
        // 12.5f is 0x41480000, a whole Single; 23.4 over the scale 0.1 is 234.
        EXPECT_EQ(regs(*s, lh ? 20 : 21), 0x0000);
        EXPECT_EQ(regs(*s, lh ? 21 : 20), 0x4148);
        EXPECT_EQ(regs(*s, lh ? 30 : 31), 234);
        EXPECT_EQ(regs(*s, lh ? 31 : 30), 0);
    }
    // Two charts with four changed variables each.
    EXPECT_EQ(events("Paraméter görbe módosítás, %"), 8);
    EXPECT_EQ(events("Paraméter görbe módosítás, " + varName(v1[3]) + "%"), 1);

    // Read back through the scan, the editor opens on what was written; an
    // unchanged table writes again but logs nothing.
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(open(chart1));
    EXPECT_DOUBLE_EQ(form->RowX(0), -15);
    EXPECT_DOUBLE_EQ(form->RowValue(0, 0), 12.5);
    // 234 times 0.1 has no exact binary form, so this is compared with a tolerance; 12.5 is exact.
    EXPECT_NEAR(form->RowValue(1, 0), 23.4, 1e-9);
    EXPECT_TRUE(done(form->Table(), QPoint(10, 10)));
    EXPECT_EQ(events("Paraméter görbe módosítás, %"), 8);
}

// The whole table is checked before the first register is written, so one bad value also holds
// back the good ones. Each refusal returns false, which tells the editor to stay open.
TEST_F(CurveWrites, RefusalsWriteNothingAndKeepTheEditorOpen)
{
    using namespace TValueTypeCode;
    QList<int> v;
    v << AddVar(plc, 3, 10, 0, Word) << AddVar(plc, 3, 11, 0, Word) << AddVar(plc, 3, 12, 0, Int16)
      << AddVar(plc, 3, 13, 0, Int16);
    server.With([](modbus_mapping_t &m) {
        // Each register holds its own number, so a later check shows at once whether it was
        // overwritten.
        for (int i = 10; i < 14; ++i)
            m.tab_registers[i] = quint16(i);
        return 0;
    });
    build();
    const int chart = addCurveChart(v[0]);
    const QPoint at(40, 50);

    // A value the variable's type cannot take names the variable; nothing goes.
    ASSERT_TRUE(open(chart));
    // 40000 is over 32767, the most an Int16 can hold. The 5 beside it is valid, yet register 13
    // must keep its 13.
    form->SetCell(0, 0, 40000);
    form->SetCell(1, 0, 5);
    EXPECT_FALSE(done(form->Table(), at));
    EXPECT_EQ(message(), EntryText::OutOfType + " " + varName(v[2]));
    form->SetCell(0, -1, -1);   // a Word break point below 0
    // Puts the first fault right, so the message can only name the break point.
    form->SetCell(0, 0, 5);
    EXPECT_FALSE(done(form->Table(), at));
    EXPECT_EQ(message(), EntryText::OutOfType + " " + varName(v[0]));
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(10), 10);
    EXPECT_EQ(reg(12), 12);
    EXPECT_EQ(reg(13), 13);
    EXPECT_EQ(events("Paraméter görbe módosítás, %"), 0);

    // A stopped server: the PLC's text, nothing written once it is back.
    form->SetCell(0, -1, 1);
    // Kept so that the server can come back on the port stored in the PLC's row.
    const int port = server.Port();
    server.Stop();
    ASSERT_TRUE(Pass());
    EXPECT_FALSE(done(form->Table(), at));
    EXPECT_EQ(message(), EntryText::PlcUnreachable);
    EXPECT_EQ(events("Paraméter görbe módosítás, %"), 0);

    // Opened while the PLC is away, the unread values keep the table from
    // the PLC until they are typed, also once the link is back.
    mf->Vars->GetVarByID(v[3])->Value = TVarValue::Null();
    ASSERT_TRUE(open(chart));
    ASSERT_TRUE(server.StartTcp(port));
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());
    // With the link proved to be back, the next refusal can only come from the unread cell.
    ASSERT_TRUE(Plc(plc)->Connected());
    EXPECT_FALSE(done(form->Table(), at));
    EXPECT_EQ(message(), ParGrafText::BadData);
    EXPECT_EQ(reg(13), 13);
    // Filling the one empty cell is enough. The other cells hold what this editor was opened with,
    // so the first break point goes back as 10 and not as the 1 typed into the earlier form.
    form->SetCell(1, 0, 7);
    EXPECT_TRUE(done(form->Table(), at));
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(13), 7);
    EXPECT_EQ(reg(10), 10);
}

// The whole way: the chart's double click opens the real editor window, its
// button writes through the scan and closes it.
TEST_F(CurveWrites, DoubleClickOpensTheWindowWhoseButtonWrites)
{
    // Brings in the real editor window, so this test uses neither the caught form nor done.
    RegisterMapCharts();
    using namespace TValueTypeCode;
    QList<int> v;
    v << AddVar(plc, 3, 40, 0, Word) << AddVar(plc, 3, 41, 0, Word) << AddVar(plc, 3, 42, 0, Int16)
      << AddVar(plc, 3, 43, 0, Int16);
    server.With([](modbus_mapping_t &m) {
        m.tab_registers[40] = 360;
        // This chart's axis is a time of day: 720 opens as 720 / 1440 = 0.5 of a day. The editor
        // shows three rows for its two break points, where the numeric chart showed two.
        m.tab_registers[41] = 720;
        m.tab_registers[42] = 5;
        return m.tab_registers[43] = 6;
    });
    const int chart = addControl({{"ControlType", "8"}, {"DisplayContent", 0}, {"Alignment", QString::number(v[0])},
                                  {"CaptionValueMin", "2"}, {"CaptionValueMax", "1"}, {"YMinimum", "-10"},
                                  {"YMaximum", "100"}, {"Width", 300}, {"Height", 200}, {"YPoz", 50}});
    build();
    ASSERT_TRUE(Pass());
    TKvScrollBox *box = pages->BoxOf(pages->FindMapPage(1, map1));
    ASSERT_NE(box, nullptr);
    auto *view = box->findChild<TMapChartView *>();
    ASSERT_NE(view, nullptr);
    // The view is a scroll area, which takes its mouse events through the viewport, so the click
    // is sent there.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    auto *editor = window<TParGrafFormView>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), view->window());
    ASSERT_EQ(editor->Form()->RowCount(), 3);
    EXPECT_NEAR(editor->Form()->RowX(1), 0.5, 1e-12);
    EXPECT_EQ(editor->Form()->RowValue(1, 0), 6);
    editor->Form()->SetCell(1, 0, 9);
    // Turns null when the window is deleted, which proves that saving destroyed it and did not
    // merely hide it.
    QPointer<TParGrafFormView> alive(editor);
    QTest::mouseClick(editor->SaveBtn, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    ASSERT_TRUE(Pass());
    EXPECT_EQ(reg(43), 9);
    // The unchanged break point keeps its value, and the only event is for the value that was
    // edited.
    EXPECT_EQ(reg(40), 360);
    EXPECT_EQ(events("Paraméter görbe módosítás, " + varName(v[3]) + "%"), 1);
}
