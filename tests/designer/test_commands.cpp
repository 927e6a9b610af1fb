// The designer's commands on a real project: new controls from the tools
// with their default rows, the property dialogs through a test opener,
// z-order, duplication with its variables, find and delete same, the
// inspector's merged rows and the newest size of a kind.
#include "maps/MapFixture.h"
#include "maps/WidgetTestMain.h"
#include "controls/BarGraph.h"
#include "controls/BlinkShape.h"
#include "controls/BlinkText.h"
#include "database/vars/Var.h"
#include "designer/actions/DesignCommands.h"
#include "designer/actions/Duplication.h"
#include "designer/actions/ToolDefaults.h"
#include <QTabWidget>

using namespace tv;
using tvtest::Row;

namespace {

// Answers every dialog at once; records what was opened.
class TestOpener : public TPropertyOpener {
public:
    // Called with the data set while the new or edited row is not yet posted, so a test can write
    // fields as a dialog would. Returning false acts as Cancel.
    std::function<bool(TPropertyDialog, TDataSet &)> answer = [](TPropertyDialog, TDataSet &) { return true; };
    QList<TPropertyDialog> opened;
    // done runs before Open returns. The commands therefore finish inside the call that started
    // them, and the tests can check the result on the next line.
    void Open(TPropertyDialog d, TDataSet &controls, std::function<void(bool)> done) override
    {
        opened << d;
        done(answer(d, controls));
    }
};

// Notes what the commands ask of the view and keeps no selection itself; the tests pass the
// selection to each command as an argument.
class RecordingView : public TDesignerView {
public:
    QList<QList<int>> selected;
    int cleared = 0, activations = 0;
    void Select(const QList<int> &ids) override { selected << ids; }
    void ClearSelection() override { ++cleared; }
    bool ActivateOverlay() override { ++activations; return true; }
    bool inspectorOn = false;
    // Every button but the inspector's reads as up.
    bool ToggleDown(const QString &name) override { return name == "InspectorOnBtn" && inspectorOn; }
};

// The snapshots the history file holds, by title, oldest first.
QStringList titles(TConnection *c, const char *levels)
{
    // levels is the table name and goes into the statement as it is: UndoLevel for the controls,
    // UndoValuesLevel for the variables.
    TSqlQuery q("Q", c);
    q.SetSQL(QStringLiteral("select Operation from UndoDb.") + levels + " order by UndoLevel");
    QStringList l;
    // When the query throws, the titles read so far are returned. A history that cannot be opened
    // thus counts as one without snapshots.
    try {
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            l << q.Fields(0)->AsString();
    } catch (const std::exception &) {
    }
    return l;
}

// Joins the commands to a real project, a recording view and an opener that answers at once. Tests
// describe the selection with sel, run a command, then compare the stored rows, the snapshot
// titles and what the view was told.
class Commands : public tvtest::MapFixture {
protected:
    // The actions come before the commands, which are built on a reference to them. The map's page
    // is then filled and made the current tab, so that commands for the active page find it.
    void SetUp() override
    {
        MapFixture::SetUp();
        actions = std::make_unique<TDesignerActions>(mf.get(), &view);
        cmd = std::make_unique<TDesignCommands>(mf.get(), *actions);
        cmd->SetPropertyOpener(&opener);
        pages->InsertMapControls(1, true);
        tabs->setCurrentWidget(pages->FindMapPage(1, map1));
    }
    void TearDown() override
    {
        // Taken down in reverse order: the commands use the actions, and both were given the main
        // window that the base fixture manages.
        cmd.reset();
        actions.reset();
        MapFixture::TearDown();
    }
    // Items get an empty rectangle, the page as parent, page index -1 and no tab sheet. Tests that
    // need a tab or a position change Items afterwards.
    TDesignSelection sel(const QList<int> &ids = {}, QPoint scroll = {}, double zoom = 1)
    {
        TDesignSelection s;
        s.MapID = map1;
        s.Scroll = scroll;
        s.Zoom = zoom;
        for (int id : ids)
            s.Items << TDesignItem{id, QRect(), TDesignParent::Page, 0, -1, false, QSize()};
        return s;
    }
    // A control created with tool `kind` at `at`; 0 when none was stored.
    int create(int kind, const TDesignSelection &s, TToolClick at = {QPoint(40, 50), QPoint()})
    {
        cmd->toolBtnClick(kind, false);
        // -1 tells a callback that did not run from one that reported 0 for a cancelled control.
        int made = -1;
        cmd->cyResizer1Click(s, at, [&](int id) { made = id; });
        EXPECT_NE(made, -1) << "the command answered";
        return made;
    }
    QStringList undos() { return titles(dm->Connection, "UndoLevel"); }
    QStringList undoValues() { return titles(dm->Connection, "UndoValuesLevel"); }
    int count(const QString &where = "1=1")
    {
        return int(dm->Connection->ScalarValue("select count(*) from controls where " + where).toInt());
    }

    RecordingView view;
    TestOpener opener;
    std::unique_ptr<TDesignerActions> actions;
    std::unique_ptr<TDesignCommands> cmd;
};

} // namespace

TEST_F(Commands, EveryToolStoresItsDefaultRow)
{
    struct Case {
        int kind;
        TPropertyDialog dialog;
        Row expected;   // as the stored text of each column
    };
    // An empty string expects an empty or null column. Colours are stored as unsigned decimal
    // text: 0xFF000005 is expected as 4278190085, not as a negative number.
    const QList<Case> cases = {
        {1, TPropertyDialog::Label, {{"ControlType", "1"}, {"DisplayContent", "0"}, {"Alignment", "4"}, {"FontSize", "14"},
                                     {"Bold", "True"}, {"Sebesseg", "30"}, {"Color1", "16711680"}, {"Color4", ""}}},
        {2, TPropertyDialog::Shape, {{"ControlType", "2"}, {"DisplayContent", "101"}, {"FontSize", "8"}, {"Rotation", "0"},
                                     {"Color4", QString::number(0xFF000005u)}, {"XIncrement", "1"}, {"Bold", ""}}},
        {3, TPropertyDialog::Button, {{"ControlType", "3"}, {"Font2Size", "9"}, {"CaptionValueMax", "10"},
                                      {"Color2", QString::number(0xFF000008u)}, {"CaptionToPopup", "True"}}},
        {4, TPropertyDialog::Value, {{"ControlType", "4"}, {"Width", "80"}, {"Height", "40"}, {"Decimals", "1"},
                                     {"ValueFormat", "1"}, {"Maximum", "100"}, {"ReadOnly", "False"}}},
        {5, TPropertyDialog::BarGraph, {{"ControlType", "5"}, {"Reverse", "F"}, {"SectorColorLow", QString::number(0xFF00)},
                                        {"SectorHi", "90"}, {"NoFrame", "True"}, {"Color1", QString::number(0xFF00000Fu)}}},
        {6, TPropertyDialog::Image, {{"ControlType", "6"}, {"AutoSize", "True"}, {"FontName", ""}, {"Caption", ""}}},
        {7, TPropertyDialog::Meter, {{"ControlType", "7"}, {"StartAngle", "120"}, {"EndAngle", "420"}, {"Karima", "True"},
                                     {"PointerLength", "1"}, {"SectorHiHi", "100"}}},
        {8, TPropertyDialog::Chart, {{"ControlType", "8"}, {"CaptionValueMin", "6"}, {"CaptionValueMax", "5"},
                                     {"YMinimum", "-1"}, {"YMaximum", "31"}, {"YIncrement", "0.1"}, {"ColorValueMax", "0"}}},
    };
    for (const Case &c : cases) {
        // Emptied for each kind, so that the comparison below sees the one dialog this pass
        // opened.
        opener.opened.clear();
        const int id = create(c.kind, sel());
        ASSERT_GT(id, 0) << c.kind;
        EXPECT_EQ(opener.opened, QList<TPropertyDialog>{c.dialog}) << c.kind;
        EXPECT_EQ(column(id, "MapID").toInt(), map1);
        for (const auto &[col, v] : c.expected)
            EXPECT_EQ(column(id, col).toString(), v.toString()) << "kind " << c.kind << " " << col.toStdString();
        EXPECT_EQ(view.selected.last(), QList<int>{id}) << "a new control ends selected";
    }
    // One snapshot for each of the eight tools: opening the dialog and storing the row together
    // make a single undo step.
    EXPECT_EQ(undos(), QStringList(8, QStringLiteral("Új objektum")));
}

// The default table repeats colours that the figure classes set in their constructors. Comparing
// with fresh objects makes a change on one side alone fail here.
TEST(ToolDefaultsTable, ColoursAreTheFigureClassesOwn)
{
    // Kinds count from 1 and the value array from 0, hence kind - 1.
    auto colour = [](int kind, const char *column) {
        for (const TToolDefault &d : ToolDefaults())
            if (QLatin1String(d.column) == QLatin1String(column))
                return TColor(quint32(d.value[size_t(kind - 1)].toInt()));
        // A column missing from the table gives a colour that matches none of the expected ones,
        // so the comparison fails instead of passing by chance.
        return TColor(0xDEAD);
    };
    TBlinkText text;
    TBlinkShape shape;
    TBarGraph bar;
    // Labels and value fields are both checked against the text figure's colours.
    for (int kind : {1, 4}) {
        EXPECT_EQ(colour(kind, "Color1"), text.AbraColor());
        EXPECT_EQ(colour(kind, "Color2"), text.FontColor());
        EXPECT_EQ(colour(kind, "Color3"), text.ToColor());
    }
    EXPECT_EQ(colour(2, "Color1"), shape.AbraColor());
    EXPECT_EQ(colour(2, "Color2"), shape.FrameColor());
    EXPECT_EQ(colour(2, "Color3"), shape.ToColor());
    EXPECT_EQ(colour(5, "Color1"), bar.BackColor());
    EXPECT_EQ(colour(5, "Color2"), bar.FontColor());
    EXPECT_EQ(colour(5, "Color3"), bar.AbraColor());
}

TEST_F(Commands, ZorderFollowsTheHighestAndCancelStoresNothing)
{
    // With no control on the map the highest counts as 0, so the first one gets 1.
    EXPECT_EQ(column(create(1, sel()), "Zorder").toInt(), 1) << "an empty map";
    addControl({{"Zorder", 17}});
    EXPECT_EQ(column(create(1, sel()), "Zorder").toInt(), 18);

    // Cancel: no row, no snapshot, the selection tool is down again.
    const int before = count();
    const QStringList undosBefore = undos();
    // The caption is written before the refusal, so that Cancel has an unposted change to throw
    // away.
    opener.answer = [](TPropertyDialog, TDataSet &c) {
        c.FieldByName("Caption")->SetAsString("elvetve");
        return false;
    };
    EXPECT_EQ(create(3, sel()), 0);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(undos(), undosBefore);
    EXPECT_EQ(cmd->ControlType, 0);
    // Browse means that the appended row was dropped; a row left pending could be posted by the
    // next move of the data set.
    EXPECT_EQ(dm->ControlsT->State(), DataSetState::Browse);

    // With Shift the tool stays for the next click, cancelled or not.
    cmd->toolBtnClick(2, true);
    // The opener still answers with Cancel here, and the tool stays down all the same.
    cmd->cyResizer1Click(sel(), {QPoint(1, 1), QPoint()});
    EXPECT_EQ(cmd->ControlType, 2);
    // Choosing the selection tool ends the repeat mode even with Shift held.
    cmd->toolBtnClick(0, true);
    EXPECT_FALSE(cmd->MoreControl);
}

TEST_F(Commands, PlaceOnAScrolledZoomedPageAndInsideATabOrChart)
{
    // Page at 150 %, scrolled by (30, 60): Round((300 + 30) / 1.5) = 220,
    // Round((301 + 60) / 1.5) = Round(240.67) = 241; no parent.
    int id = create(1, sel({}, QPoint(30, 60), 1.5), {QPoint(300, 301), QPoint()});
    // The scroll is added before dividing by the zoom, since both the click and the scroll are in
    // screen pixels while the stored place is unzoomed.
    EXPECT_EQ(column(id, "Xpoz").toInt(), 220);
    EXPECT_EQ(column(id, "YPoz").toInt(), 241);
    EXPECT_TRUE(column(id, "ParentID").toString().isEmpty());

    // One tab sheet selected: inside it, relative to it, the page's scroll not added.
    const int pc = addControl({{"ControlType2", 2}, {"Caption", "Egy\r\nKettő"}});
    TDesignSelection s = sel({pc}, QPoint(30, 60), 1.5);
    // Marks the second sheet itself as selected; PageIndex counts from 0 and becomes the new
    // control's ParentPageIndex.
    s.Items[0].TabSheet = true;
    s.Items[0].PageIndex = 1;
    // The second point is the container's origin, taken off the click before the zoom is divided
    // out. Had the scroll been added as well, X would come to (330 - 90) / 1.5 = 160 instead of
    // 140.
    id = create(1, s, {QPoint(300, 301), QPoint(90, 100)});
    EXPECT_EQ(column(id, "ParentID").toInt(), pc);
    EXPECT_EQ(column(id, "ParentPageIndex").toInt(), 1);
    EXPECT_EQ(column(id, "Xpoz").toInt(), 140);   // (300 - 90) / 1.5
    EXPECT_EQ(column(id, "YPoz").toInt(), 134);   // Round(201 / 1.5 = 134)

    // A chart selected alone holds it too, without a page index.
    const int chart = addControl({{"ControlType", "8"}});
    // At zoom 1 the place is the plain difference: 50 - 20 = 30 and 70 - 30 = 40.
    id = create(1, sel({chart}), {QPoint(50, 70), QPoint(20, 30)});
    EXPECT_EQ(column(id, "ParentID").toInt(), chart);
    EXPECT_TRUE(column(id, "ParentPageIndex").toString().isEmpty());
    EXPECT_EQ(column(id, "Xpoz").toInt(), 30);
    EXPECT_EQ(column(id, "YPoz").toInt(), 40);

    // Two selected, or one that is no container: on the page.
    const int text = addControl({});
    // In both cases the container origin (20, 30) must be ignored, so X stays 50 and does not
    // become 30.
    for (const QList<int> &ids : {QList<int>{pc, chart}, QList<int>{text}}) {
        id = create(1, sel(ids), {QPoint(50, 70), QPoint(20, 30)});
        EXPECT_TRUE(column(id, "ParentID").toString().isEmpty());
        EXPECT_EQ(column(id, "Xpoz").toInt(), 50);
    }
}

TEST_F(Commands, DoubleClickByPrefixCancelAndOk)
{
    const int text = addControl({{"Caption", "régi"}});
    const int pc = addControl({{"ControlType2", 2}, {"Caption", "Egy\r\nKettő"}});
    const int child = addControl({{"ParentID", pc}, {"ParentPageIndex", 0}, {"Caption", "benne"}});
    // No figure belongs to ControlType 9, so the command has no dialog to choose for it.
    const int odd = addControl({{"ControlType", "9"}});
    // Builds the widgets for the rows just added; the checks below look at widgets as well as
    // rows.
    pages->RebuildActivePage(true);
    ASSERT_NE(box(map1)->findChild<QWidget *>(name(map1, child)), nullptr);

    // An unknown prefix opens nothing and changes nothing.
    bool answered = true;
    cmd->cyResizer1DblClick(sel({odd}), [&](bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(undos().isEmpty());

    // Cancel: the edit is dropped.
    opener.answer = [](TPropertyDialog, TDataSet &c) {
        c.FieldByName("Caption")->SetAsString("új");
        return false;
    };
    cmd->cyResizer1DblClick(sel({text}), [&](bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    EXPECT_EQ(opener.opened, QList<TPropertyDialog>{TPropertyDialog::Label});
    EXPECT_EQ(column(text, "Caption").toString(), "régi");
    EXPECT_TRUE(undos().isEmpty());

    // OK on the page control: stored, rebuilt, and what it holds rebuilt too.
    opener.answer = [](TPropertyDialog, TDataSet &c) {
        c.FieldByName("Caption")->SetAsString("Első\r\nMásodik");
        return true;
    };
    // A QPointer turns null when its widget is destroyed, which makes the release of the old
    // control testable without touching freed memory.
    QPointer<QWidget> old = control(map1, name(map1, pc));
    cmd->cyResizer1DblClick(sel({pc}), [&](bool ok) { answered = ok; });
    EXPECT_TRUE(answered);
    // The title ends with the prefix of the control's name, which picks the dialog too: a page
    // control shares Cim with the labels.
    EXPECT_EQ(undos(), QStringList{"Objektum módosítása: Cim"});
    EXPECT_EQ(column(pc, "Caption").toString(), "Első\r\nMásodik");
    EXPECT_TRUE(old.isNull()) << "the old control is freed";
    auto *rebuilt = qobject_cast<QTabWidget *>(control(map1, name(map1, pc)));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->tabText(0), "Első");
    // The child has ParentPageIndex 0, so it must be found inside the first sheet, not just
    // somewhere on the page.
    QWidget *c = rebuilt->widget(0)->findChild<QWidget *>(name(map1, child));
    EXPECT_NE(c, nullptr) << "the child control is built again inside the page control";

    // The contents of a container alone, built from the current row.
    delete c;
    // InsertChildControls takes its container from the current row of ControlsT, so the cursor has
    // to stand on the page control first.
    ASSERT_TRUE(dm->ControlsT->Locate("ID", pc));
    mf->InsertChildControls();
    EXPECT_NE(rebuilt->widget(0)->findChild<QWidget *>(name(map1, child)), nullptr);
    // One widget of that name: the contents are built once, not a second time beside existing
    // ones.
    EXPECT_EQ(rebuilt->findChildren<QWidget *>(name(map1, child)).size(), 1);
    EXPECT_GE(view.cleared, 1);
    EXPECT_GE(view.activations, 1);
}

TEST_F(Commands, StackingToTheBackAndToTheFront)
{
    const int a = addControl({{"Zorder", 1}}), b = addControl({{"Zorder", 2}}), c = addControl({{"Zorder", 5}});
    // The lowest order on the map is 1 and two controls go below it, in the order of selection: 1
    // - 2 = -1 for a, then 0 for b.
    TDesignTouched t = cmd->toolSendToBackBtnClick(sel({a, b}));
    EXPECT_EQ(column(a, "Zorder").toInt(), -1) << "the first selected ends lowest";
    EXPECT_EQ(column(b, "Zorder").toInt(), 0);
    EXPECT_EQ(t.Changed.size(), 2);
    // The highest order is now 5, so c gets 6 and a gets 7. The order of selection decides, not
    // the former stacking.
    cmd->toolBringToFrontBtnClick(sel({c, a}));
    EXPECT_EQ(column(c, "Zorder").toInt(), 6);
    EXPECT_EQ(column(a, "Zorder").toInt(), 7);
    EXPECT_EQ(undos(), (QStringList{"Hátraküldés", "Előrehoz"}));
    EXPECT_TRUE(cmd->toolSendToBackBtnClick(sel()).IsEmpty());
    EXPECT_EQ(undos().size(), 2) << "an empty selection takes no snapshot";
}

TEST_F(Commands, AlignmentTakesItsSnapshotAndMovesTheSelection)
{
    TDesignSelection s = sel({addControl({}), addControl({})});
    // The alignment works from the rectangles in the selection, which sel leaves empty.
    s.Items[0].Rect = QRect(10, 10, 20, 20);
    s.Items[1].Rect = QRect(50, 40, 20, 20);
    QList<QRect> moved;
    EXPECT_TRUE(cmd->AlignBtnClick("SBAlignTop", s, QSize(100, 100), [&](const QList<QRect> &r) { moved = r; }));
    // The rectangles come back in the order of selection. The second moves up from 40 to 10 and
    // keeps its X and its size.
    EXPECT_EQ(moved, (QList<QRect>{QRect(10, 10, 20, 20), QRect(50, 10, 20, 20)}));
    EXPECT_EQ(undos(), QStringList{"Igazítás felülre"});
    EXPECT_FALSE(cmd->AlignBtnClick("SBAlignTop", sel(), QSize(), {}));
}

TEST(DuplicationGrid, WalkingOrders)
{
    // Cells are (column, row) pairs counted from 1. The source itself is cell (1, 1) and is left
    // out, so a 3 by 2 grid gives 5 cells.
    TDuplaParams p;
    p.Col = 3;
    p.Row = 2;
    p.LeftToRight = kRowByRow;
    EXPECT_EQ(DuplaCells(p), (QList<TDuplaCell>{{2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
    // Now the row runs fastest. The order matters because the copies' variables are numbered along
    // it.
    p.LeftToRight = kColumnByColumn;
    EXPECT_EQ(DuplaCells(p), (QList<TDuplaCell>{{1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}));
}

TEST_F(Commands, DuplicationCopiesWithCountingVariables)
{
    mf->TervezoModStatus = true;
    // A variable row has to name a PLC; the first one in the project will do.
    const int plc = int(dm->Connection->ScalarValue("select min(id) from plc").toInt());
    // Appended through the data set rather than by SQL; the variable list must know the new name
    // straight away, as the check on Tank.Level1 confirms.
    auto var = [&](const QString &n, int word) {
        dm->ValuesSetsT->AppendRecord({{"PlcID", plc}, {"Block", "Tank"}, {"ValueName", n}, {"TypeI", 2},
                                       {"FCode", 3}, {"WordNo", word}, {"BitNo", 0}, {"Scale", 1}});
    };
    var("Level1", 100);
    var("Level3", 101);   // exists already: bound, not created
    var("Lo", 110);
    EXPECT_NE(mf->Vars->GetVarByName("Tank.Level1"), nullptr);

    // CaptionToColor carries the caption's variable over to the colour, so each copy's ColorValue
    // must name its own counted variable. Minimum is a variable and Maximum a plain number.
    const int src = addControl({{"Xpoz", 10}, {"YPoz", 20}, {"Width", 50}, {"Height", 30}, {"CaptionValue", "Tank.Level1"},
                                {"CaptionToColor", true}, {"Minimum", "Tank.Lo"}, {"Maximum", "5"}, {"Zorder", 4}});
    // The dialog's defaults when DuplaT is empty.
    const TDuplaParams d = ReadDuplaParams(dm->Connection);
    EXPECT_EQ(d.Col, 3);
    EXPECT_EQ(d.WithVar, "C");
    EXPECT_EQ(d.LeftToRight, "Sorról sorra");

    TDuplaParams p;
    p.Col = 3;
    p.Row = 2;
    // Turns the counting off for the minimum alone, so all copies go on sharing Tank.Lo.
    p.IncMin = false;
    // The command reads its parameters from the table, not from the dialog, so they are stored
    // before it runs.
    WriteDuplaParams(dm->Connection, p);
    int dialogs = 0;
    // Confirms at once and counts the calls, which shows later that a refused duplication opened
    // no dialog.
    cmd->DuplikalDialog = [&](std::function<void(bool)> done) { ++dialogs; done(true); };

    TDesignTouched t;
    cmd->DuplikacioMenuClick(sel({src}), [&](const TDesignTouched &x) { t = x; });
    // 3 times 2 cells, less the one the source occupies.
    ASSERT_EQ(t.Added.size(), 5);
    EXPECT_EQ(undos(), QStringList{"Duplikálás"});
    EXPECT_EQ(undoValues(), QStringList{"Duplikálás"});
    struct Expect { int x, y; const char *var; };
    // The steps are the source's size plus a gap of 2: 50 + 2 = 52 across and 30 + 2 = 32 down.
    // The numbers go on from Level1 row by row, and the second copy meets the existing Level3.
    const QList<Expect> expected = {{62, 20, "Tank.Level2"}, {114, 20, "Tank.Level3"}, {10, 52, "Tank.Level4"},
                                    {62, 52, "Tank.Level5"}, {114, 52, "Tank.Level6"}};
    for (int i = 0; i < 5; ++i) {
        const int id = t.Added[i];
        EXPECT_EQ(column(id, "Xpoz").toInt(), expected[i].x) << i;
        EXPECT_EQ(column(id, "YPoz").toInt(), expected[i].y) << i;
        EXPECT_EQ(column(id, "CaptionValue").toString(), expected[i].var) << i;
        EXPECT_EQ(column(id, "ColorValue").toString(), expected[i].var) << i;
        EXPECT_EQ(column(id, "Minimum").toString(), "Tank.Lo") << "the minimum is not counted";
        EXPECT_EQ(column(id, "Zorder").toInt(), 4);
        EXPECT_NE(mf->Vars->GetVarByName(expected[i].var), nullptr) << expected[i].var;
    }
    // Created on free addresses after the source's, Level3 left as it was.
    EXPECT_EQ(dm->Connection->ScalarValue("select count(*) from valuessets where block='Tank' and valuename like 'Level%'")
                  .toInt(), 6);
    EXPECT_EQ(dm->Connection->ScalarValue("select WordNo from valuessets where valuename='Level3'").toInt(), 101);
    // The source is at word 100 and Level3 holds 101, so the first free address is 102.
    EXPECT_EQ(dm->Connection->ScalarValue("select WordNo from valuessets where valuename='Level2'").toInt(), 102);
    // The snapshot holds the map as it was: one undo takes the copies away.
    ASSERT_TRUE(actions->History().Undo());
    // The copies were appended last and have the highest IDs, so counting from the first of them
    // covers all five.
    EXPECT_EQ(count(QString("id >= %1").arg(t.Added.first())), 0);
    EXPECT_EQ(count(QString("id = %1").arg(src)), 1);

    // "N" keeps the bindings; two selected refuse with the message.
    p.WithVar = "N";
    p.Col = 2;
    p.Row = 1;
    WriteDuplaParams(dm->Connection, p);
    cmd->DuplikacioMenuClick(sel({src}), [&](const TDesignTouched &x) { t = x; });
    ASSERT_EQ(t.Added.size(), 1);
    EXPECT_EQ(column(t.Added[0], "CaptionValue").toString(), "Tank.Level1");
    const int before = count();
    // No callback is passed; the refusal shows in the message and in the unchanged number of rows.
    cmd->DuplikacioMenuClick(sel({src, t.Added[0]}));
    EXPECT_EQ(pf.prompt.messages.last(), "Csak egy objektumot lehet duplikálni");
    EXPECT_EQ(count(), before);
    // The two accepted runs opened the dialog; the refused one stopped before it.
    EXPECT_EQ(dialogs, 2);
}

// Controls count as the same here when kind and position agree. The first of a group is the
// original, and the later ones are what the search reports and the deletion removes.
TEST_F(Commands, FindAndDeleteSame)
{
    const int a = addControl({{"Xpoz", 5}, {"YPoz", 5}});
    addControl({{"Xpoz", 7}, {"YPoz", 5}});
    const int a2 = addControl({{"Xpoz", 5}, {"YPoz", 5}});
    addControl({{"Xpoz", 5}, {"YPoz", 5}, {"ControlType", "2"}});   // another kind stays
    const int b = addControl({{"Xpoz", 9}, {"YPoz", 9}});
    const int b2 = addControl({{"Xpoz", 9}, {"YPoz", 9}});
    const int b3 = addControl({{"Xpoz", 9}, {"YPoz", 9}});
    TDataSet &c = *dm->ControlsT;
    // Brings in the rows added behind the data set, so that the search sees all seven.
    c.Requery();
    // Each call goes on from the current row and leaves the cursor on the duplicate it found, so
    // the three calls walk through a2, b2 and b3.
    ASSERT_TRUE(FindSameControl(c));
    EXPECT_EQ(c.FieldByName("ID")->AsInteger(), a2);
    ASSERT_TRUE(FindSameControl(c));
    EXPECT_EQ(c.FieldByName("ID")->AsInteger(), b2);
    ASSERT_TRUE(FindSameControl(c));
    EXPECT_EQ(c.FieldByName("ID")->AsInteger(), b3);
    EXPECT_FALSE(FindSameControl(c)) << "the end";
    ASSERT_TRUE(FindSameControl(c)) << "from the first row again";
    EXPECT_EQ(c.FieldByName("ID")->AsInteger(), a2);

    EXPECT_EQ(DeleteSameControls(c), 3);
    EXPECT_EQ(count(), 4);
    // The earliest row of each group is the one that survives.
    EXPECT_EQ(count(QString("id in (%1, %2)").arg(a).arg(b)), 2);
    EXPECT_EQ(DeleteSameControls(c), 0);
}

TEST_F(Commands, MergedRowsAndTheNewestSize)
{
    const int a = addControl({{"Width", 11}, {"Caption", "egy"}, {"FontSize", 9}});
    const int b = addControl({{"Width", 22}, {"Caption", "kettő"}, {"FontSize", 9}, {"ControlType", "2"}, {"DisplayContent", 101}});
    const int c = addControl({{"Width", 33}, {"Height", 44}, {"ControlType", "2"}, {"DisplayContent", 103}});
    TMemTable &mem = *dm->MemControlsT;
    // A click in selection mode with the inspector on merges the selected rows.
    view.inspectorOn = true;
    cmd->toolBtnClick(0, false);
    cmd->cyResizer1Click(sel({a, b}), {});
    // The first row holds the merged values, and one row for each selected control follows in the
    // order of selection.
    ASSERT_EQ(mem.RecordCount(), 3);
    EXPECT_EQ(mem.FieldCount(), dm->ControlsT->FieldCount());
    mem.First();
    // A value shared by all selected rows is kept in the merged row; one that differs becomes
    // null, so the inspector can show it as empty.
    EXPECT_EQ(mem.FieldByName("FontSize")->AsInteger(), 9) << "common";
    EXPECT_TRUE(mem.FieldByName("Width")->IsNull()) << "differing";
    EXPECT_TRUE(mem.FieldByName("Caption")->IsNull());
    mem.Next();
    EXPECT_EQ(mem.FieldByName("Width")->AsInteger(), 11);
    mem.Next();
    EXPECT_EQ(mem.FieldByName("Caption")->AsString(), "kettő");

    // Inspector off: the rows are not merged; one selected: Controls on its row.
    view.inspectorOn = false;
    cmd->cyResizer1Click(sel({a, b}), {});
    // The rows of the earlier merge are cleared as well, so nothing stale is left for the
    // inspector.
    EXPECT_EQ(mem.RecordCount(), 0);
    cmd->cyResizer1Click(sel({c}), {});
    EXPECT_EQ(dm->ControlsT->FieldByName("ID")->AsInteger(), c);

    // The size is written into the row being edited, so a new one is opened first. It is cancelled
    // at the end and leaves nothing stored.
    dm->ControlsT->Append();
    EXPECT_TRUE(mf->GetLastSizeValues("2", "101") || !mf->Designer) << "through the main window";
    // This is b's width: the newest row with ControlType 2 and DisplayContent 101. c is newer but
    // has 103.
    EXPECT_EQ(dm->ControlsT->FieldByName("Width")->AsInteger(), 22);
    EXPECT_TRUE(LastSizeValues(dm->Connection, *dm->ControlsT, "2", ""));
    // An empty DisplayContent matches any row of the kind, so the newest one, c, supplies the
    // height.
    EXPECT_EQ(dm->ControlsT->FieldByName("Height")->AsInteger(), 44);
    // Values are bound: a quote is a value, not SQL.
    EXPECT_FALSE(LastSizeValues(dm->Connection, *dm->ControlsT, "2' or '1'='1", ""));
    // No control of kind 5 exists, so there is no size to take over and the result is false.
    EXPECT_FALSE(LastSizeValues(dm->Connection, *dm->ControlsT, "5", ""));
    dm->ControlsT->Cancel();
}

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }
