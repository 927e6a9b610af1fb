// Pop-up map and chart windows on a real project: opening, the limit, the
// frameless kind, rights with the login, stored places, the refresh's pass
// and the look-up of controls in pop-ups.
#include "MapFixture.h"
#include "WidgetTestMain.h"
#include "controls/BlinkText.h"
#include "maps/BuildContext.h"
#include "maps/PopupMapFormView.h"
#include "maps/runtime/MapControls.h"
#include "maps/runtime/PopupMaps.h"
#include "support/LoginDriver.h"
#include <cstddef>
#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace tv;
using tvtest::Row;

namespace {

class PopupMaps : public tvtest::MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        mf->Popups.Vars = mf->Vars;
        mf->AsyncLoginDialog = [this](std::function<void(bool)> done) {
            ++logins;
            pendingLogin = std::move(done);
        };
    }
    TPopupMaps &popups() { return mf->Popups; }
    TPopupMapFormView *view(int i) { return dynamic_cast<TPopupMapFormView *>(popups().PopupMapList.at(i)->Window); }
    int popupMap(const QString &name, const Row &more = {})
    {
        return addMap(name, Row{{"OnlyPopup", true}} + more);
    }
    void open(int id) { mf->Popups.PopupMap(false, id); }
    int logins = 0;
    std::function<void(bool)> pendingLogin;
};

TEST_F(PopupMaps, SameMapTwiceLeavesOneAndTheEleventhClosesTheOldestBordered)
{
    QList<int> ids;
    for (int i = 0; i < 11; ++i)
        ids << popupMap(QString("Pop%1").arg(i));
    addControl({{"MapID", ids[0]}, {"Caption", "egy"}});
    open(ids[0]);
    open(ids[0]);
    ASSERT_EQ(popups().PopupMapList.size(), 1);
    EXPECT_EQ(view(0)->windowTitle(), "Pop0");
    EXPECT_TRUE(view(0)->Box->FindComponent(name(ids[0], int(dm->ControlsT->FieldByName("ID")->AsInteger()))));
    EXPECT_FALSE(view(0)->windowFlags() & Qt::FramelessWindowHint);
    for (int i = 1; i < 10; ++i)
        open(ids[i]);
    ASSERT_EQ(popups().PopupMapList.size(), 10);
    open(ids[10]);
    ASSERT_EQ(popups().PopupMapList.size(), 10);
    EXPECT_EQ(popups().PopupMapList.first()->Tag, ids[1]);
    EXPECT_EQ(popups().PopupMapList.last()->Tag, ids[10]);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last(), "Túl sok térkép lap. Legkorábban megnyitott bezárva. Pop0");
}

TEST_F(PopupMaps, NoClosePopupIsFramelessRefusesCloseIsSkippedByTheLimitAndReused)
{
    logIn(100);
    const int fixed = popupMap("Fix", {{"NoClosePopup", true}});
    open(fixed);
    ASSERT_EQ(popups().PopupMapList.size(), 1);
    TPopupMapFormView *w = view(0);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->SavePosBtn->isHidden());
    EXPECT_FALSE(w->close());   // the operator's close is refused
    EXPECT_EQ(popups().PopupMapList.size(), 1);
    // Every further request (each alarm of the map) shows the same window.
    open(fixed);
    open(fixed);
    ASSERT_EQ(popups().PopupMapList.size(), 1);
    EXPECT_EQ(view(0), w);

    QList<int> ids;
    for (int i = 0; i < 10; ++i)
        open(ids.emplace_back(popupMap(QString("B%1").arg(i))));
    ASSERT_EQ(popups().PopupMapList.size(), 10);
    EXPECT_EQ(popups().PopupMapList.first()->Tag, fixed);   // skipped: B0 went
    EXPECT_EQ(popups().Find(false, ids[0]), nullptr);
    EXPECT_TRUE(errors.last().endsWith("B0"));
}

TEST_F(PopupMaps, OnlyFramelessWindowsOpenStillLetANewOneOpen)
{
    for (int i = 0; i < 10; ++i)
        open(popupMap(QString("F%1").arg(i), {{"NoClosePopup", true}}));
    const int extra = popupMap("Extra");
    open(extra);
    EXPECT_EQ(popups().PopupMapList.size(), 11);
    EXPECT_NE(popups().Find(false, extra), nullptr);
}

TEST_F(PopupMaps, NotOnlyPopupSelectsThePageAndMissingMapOpensNothing)
{
    const int page = addMap("Oldal");
    pages->InsertMapControls(1, true);
    open(page);
    EXPECT_TRUE(popups().PopupMapList.isEmpty());
    EXPECT_EQ(TagOf(tabs->currentWidget()), page);
    open(987654);
    EXPECT_TRUE(popups().PopupMapList.isEmpty());
}

TEST_F(PopupMaps, RightsUseTheGroupAndTheLoginOpensItLater)
{
    const int m = popupMap("Csoport", {{"Rights", "50"}, {"UserGroup", "Kazán"}});
    logIn(60, "Iroda");   // rights enough, another group
    open(m);
    EXPECT_TRUE(popups().PopupMapList.isEmpty());   // refused at once, the caller does not wait
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 1; }, 2000));
    open(m);   // a second request while the dialog is open opens no second dialog
    QTest::qWait(20);
    EXPECT_EQ(logins, 1);
    pendingLogin(false);   // Cancel
    EXPECT_TRUE(popups().PopupMapList.isEmpty());

    open(m);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 2; }, 2000));
    logIn(60, "Kazán");
    pendingLogin(true);
    ASSERT_EQ(popups().PopupMapList.size(), 1);
    EXPECT_EQ(popups().PopupMapList.first()->Tag, m);

    // The real dialog, not waited for: the map opens once it is answered.
    popups().FreeAll();
    InstallLoginDialogs(mf.get(), nullptr);
    tvtest::AddLoginUser("kazanos", "Goz-2026", 60, "Kazán");
    logIn(60, "Iroda");
    open(m);
    EXPECT_TRUE(popups().PopupMapList.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([] { return tvtest::ShownLoginDialog() != nullptr; }, 2000));
    ASSERT_TRUE(tvtest::AnswerLogin("kazanos", "Goz-2026"));
    ASSERT_EQ(popups().PopupMapList.size(), 1);
    EXPECT_EQ(popups().PopupMapList.first()->Tag, m);
}

TEST_F(PopupMaps, SavePosStoresThePlaceForAdministratorsAndTheReopenUsesIt)
{
    const int m = popupMap("Hely");
    open(m);
    EXPECT_TRUE(view(0)->SavePosBtn->isHidden());   // not for rights below 100
    view(0)->SavePosBtnClick();                      // and refused in the logic
    dm->MapsT->Locate("ID", Variant(m));
    EXPECT_TRUE(dm->MapsT->FieldByName("Width")->IsNull());
    popups().FreeAll();

    logIn(100);
    open(m);
    TPopupMapFormView *w = view(0);
    ASSERT_FALSE(w->SavePosBtn->isHidden());
    w->move(130, 140);
    w->resize(500, 300);
    const QSize before = w->SavePosBtn->size();
    QTest::mouseClick(w->SavePosBtn, Qt::LeftButton);
    EXPECT_EQ(w->SavePosBtn->size(), before * 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->SavePosBtn->size() == before; }, 2000));
    dm->MapsT->Locate("ID", Variant(m));
    EXPECT_EQ(dm->MapsT->FieldByName("Width")->AsInteger(), 500);
    EXPECT_EQ(dm->MapsT->FieldByName("Height")->AsInteger(), 300);
    const QRect saved = w->Place();
    EXPECT_TRUE(w->close());
    open(m);
    EXPECT_EQ(view(0)->Place(), saved);
}

TEST_F(PopupMaps, APlaceOffEveryScreenOpensOnTheMainScreen)
{
    const int m = popupMap("Messze", {{"X", 90000}, {"Y", 90000}, {"Width", 400}, {"Height", 200}});
    open(m);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(view(0)->Place().topLeft()));
    EXPECT_EQ(view(0)->size(), QSize(400, 200));

    // Pure placement: inside stays, outside is centred and clamped.
    const QList<QRect> screens{QRect(0, 0, 800, 600), QRect(800, 0, 1366, 768)};
    EXPECT_EQ(PlaceOnScreens(QRect(900, 10, 300, 200), screens, screens[0]), QRect(900, 10, 300, 200));
    bool moved = false;
    EXPECT_EQ(PlaceOnScreens(QRect(-3000, 10, 1000, 200), screens, screens[0], &moved), QRect(0, 200, 800, 200));
    EXPECT_TRUE(moved);
}

TEST_F(PopupMaps, RefreshPushesPopupControlsAndFindControlByIdSearchesThem)
{
    addVar(7, "B", "V", 42);
    const int m = popupMap("Érték");
    const int id = addControl({{"MapID", m}, {"ControlType", "4"}, {"CaptionValue", "B.V"}, {"ValueFormat", 0}});
    open(m);
    auto *text = qobject_cast<TBlinkText *>(view(0)->Box->Controls().value(0));
    ASSERT_NE(text, nullptr);
    mf->Vars->GetVarByID(7)->Value = TVarValue(43.0);
    pages->TerkepFrissites();
    EXPECT_TRUE(text->Caption().contains("43"));
    EXPECT_EQ(pages->FindControlByID(id), text);
    EXPECT_EQ(pages->PopupMaps().size(), 1);
}

TEST_F(PopupMaps, RegistryEntriesAreKeptPerWindowAndACloseRemovesOnlyItsOwn)
{
    // A map shown both as a page (it sits in the tree) and as a pop-up.
    const int m = popupMap("Mindkettő", {{"Tree", map1}});
    const int id = addControl({{"MapID", m}, {"Caption", "óra"}});
    pages->InsertMapControls(1, true);
    open(m);
    int entries = 0;
    for (int i = 0; i < mf->MapControls.Count(); ++i)
        entries += mf->MapControls.Items(i)->ControlID == id;
    EXPECT_EQ(entries, 2);
    EXPECT_TRUE(view(0)->close());
    ASSERT_NE(mf->MapControls.FindID(id), nullptr);   // the page's entry stays
    EXPECT_EQ(mf->MapControls.FindID(id)->Window, tabs->window());
}

TEST_F(PopupMaps, ChartPopupStoresItsPlaceOnceChangedAndItsLinksStayApart)
{
    // A variable whose ID is also a real control's.
    const int real = addControl({{"MapID", map1}, {"Caption", "valódi"}});
    TVar *v = addVar(real, "B", "Hő", 1);
    v->SetLongName("Kazán hőmérséklet");
    pages->InsertMapControls(1, true);
    popups().Hooks.ScreenWidth = [] { return 1366; };

    popups().PopupMap(true, real);
    ASSERT_EQ(popups().PopupMapList.size(), 1);
    TPopupMapForm *f = popups().PopupMapList.first();
    EXPECT_TRUE(f->Grafikon);
    EXPECT_DOUBLE_EQ(f->Intervall, 1);
    EXPECT_EQ(view(0)->windowTitle(), "Kazán hőmérséklet");
    EXPECT_TRUE(view(0)->SavePosBtn->isHidden());
    ASSERT_TRUE(f->ControlsT);
    EXPECT_EQ(f->ControlsT->FieldByName("FontSize")->AsInteger(), 13);
    EXPECT_EQ(f->ControlsT->FieldByName("Alignment")->AsInteger(), real);
    EXPECT_EQ(v->GrafikonID, QList<int>{-real});   // marked apart from real controls
    // The real control of that ID is found, never the chart window's.
    EXPECT_EQ(pages->FindControlByID(real), control(map1, name(map1, real)));
    // The same variable again replaces its window.
    popups().PopupMap(true, real);
    ASSERT_EQ(popups().PopupMapList.size(), 1);
    EXPECT_EQ(v->GrafikonID, QList<int>{-real});

    view(0)->move(50, 60);
    view(0)->resize(600, 300);
    const QRect place(view(0)->Place().topLeft(), view(0)->OuterSize());
    EXPECT_TRUE(view(0)->close());
    EXPECT_TRUE(v->GrafikonID.isEmpty());
    ASSERT_TRUE(dm->PopupPosT->Locate("Grafikon;MapOrVarId", {Variant(true), Variant(real)}));
    EXPECT_EQ(dm->PopupPosT->FieldByName("X")->AsInteger(), place.left());
    EXPECT_EQ(dm->PopupPosT->FieldByName("Width")->AsInteger(), place.width());
    EXPECT_DOUBLE_EQ(dm->PopupPosT->FieldByName("Intervall")->AsFloat(), 1);

    // Reopened where it closed; an unchanged close writes nothing.
    dm->PopupPosT->Edit();
    dm->PopupPosT->FieldByName("Intervall")->SetAsFloat(2);
    dm->PopupPosT->Post();
    popups().PopupMap(true, real);
    EXPECT_DOUBLE_EQ(popups().PopupMapList.first()->Intervall, 2);
    EXPECT_EQ(QRect(view(0)->Place().topLeft(), view(0)->OuterSize()), place);
    {
        TSqlQuery q("T", dm->ConnectData);
        q.SetSQL("create trigger nowrite before update on PopupPos begin select raise(abort, 'no write'); end");
        q.ExecSQL();
    }
    errors.clear();
    EXPECT_TRUE(view(0)->close());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    popups().PopupMap(true, 424242);   // no such variable
    EXPECT_TRUE(popups().PopupMapList.isEmpty());
}

TEST(PopupChartFont, ByScreenWidth)
{
    const std::pair<int, int> cases[] = {{640, 7}, {800, 7}, {1024, 9}, {1280, 11}, {1366, 13}, {1600, 13}, {1920, 15}};
    for (auto [width, size] : cases)
        EXPECT_EQ(PopupChartFontSize(width), size) << width;
}

TEST_F(PopupMaps, OneCallFreesEveryPopupNewestFirst)
{
    open(popupMap("A", {{"NoClosePopup", true}}));
    open(popupMap("B"));
    QList<QPointer<QWidget>> windows{view(0), view(1)};
    popups().FreeAll();
    EXPECT_TRUE(popups().PopupMapList.isEmpty());
    EXPECT_TRUE(windows[0].isNull());
    EXPECT_TRUE(windows[1].isNull());
}

} // namespace

int main(int argc, char **argv) { return tvtest::RunWidgetTests(argc, argv); }

namespace {

// A closed window is freed by the event loop, which may run only after the
// main window and its list are gone (the program's end). The list's memory
// is then reused by a new list that happens to hold the same entry: the
// late window must leave that list alone.
TEST(PopupWindowLife, AWindowFreedAfterItsListIsGoneLeavesTheNextListAlone)
{
    TMapControls controls;
    TClockControls clocks;
    alignas(TPopupMaps) std::byte storage[sizeof(TPopupMaps)];
    auto *first = new (storage) TPopupMaps(controls, clocks);
    auto logic = std::make_unique<TPopupMapForm>();
    TPopupMapForm *form = logic.get();
    form->Tag = 7;
    QPointer<TPopupMapFormView> w = new TPopupMapFormView(*first, std::move(logic));
    first->PopupMapList.append(form);
    w->CloseWindow();
    EXPECT_TRUE(first->PopupMapList.isEmpty());
    ASSERT_TRUE(w);   // still waiting for the event loop
    first->~TPopupMaps();
    auto *next = new (storage) TPopupMaps(controls, clocks);
    next->PopupMapList.append(form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(next->PopupMapList.size(), 1);   // not reached by the freed window
    next->PopupMapList.clear();                 // the entry died with its window
    next->~TPopupMaps();
}

} // namespace
