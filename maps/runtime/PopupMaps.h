#pragma once
// Pop-up map and pop-up chart windows without widgets: the rules of opening
// (limit, rights, reuse, stored places), closing and storing the place, and
// the list of open windows. The window layer makes the windows and fills
// their boxes through TPopupHooks; each window carries its TPopupMapForm.

#include "common/DelphiFmt.h"
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

namespace tv {

class TDataSet;
class TMemTable;
class TVars;
class TMapControls;
class TClockControls;

// Font size of a pop-up chart by the screen width.
int PopupChartFontSize(int screenWidth);

// Where a stored place lands: inside one of the screens as it is; off every
// screen on `fallback` (the main window's screen), the size clamped to it.
// `moved` tells whether it had to be moved.
QRect PlaceOnScreens(const QRect &place, const QList<QRect> &screens, const QRect &fallback, bool *moved = nullptr);

// What the logic asks of its window.
class TPopupWindow {
public:
    virtual ~TPopupWindow() = default;
    // Left, top, client width and height.
    virtual QRect Place() const = 0;
    virtual QSize OuterSize() const = 0;
    virtual void Move(int left, int top) = 0;
    virtual void ResizeClient(int width, int height) = 0;
    virtual void ResizeOuter(int width, int height) = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString &caption) = 0;
    virtual void SetColor(TColor color) = 0;
    // Frameless, refusing the operator's close (false: a sizeable frame).
    virtual void SetNoCloseLook(bool noClose) = 0;
    virtual void SetSavePosVisible(bool visible) = 0;
    // The confirmation of a stored place: the save button grows for 250 ms.
    virtual void GrowSaveButton() = 0;
    virtual void ShowWindow() = 0;
    virtual void Raise() = 0;
    // A close the program asks for (the same handler as the operator's).
    virtual void CloseWindow() = 0;
    // Frees the window now, without its close handler.
    virtual void Free() = 0;
    // The window object the registries key on.
    virtual QObject *WindowObject() = 0;
    // The chart's interval picker; false when the chart has none.
    virtual bool ChartInterval(double &interval) const = 0;
};

class TPopupMapForm {
public:
    TPopupMapForm *Selfi = nullptr;   // the entry kept in PopupMapList
    bool NoClose = false;             // refuses the operator's close
    bool Grafikon = false;            // a pop-up chart
    int MapOrVarID = 0;               // the variable of a pop-up chart
    int Tag = 0;                      // map ID, or the variable ID of a chart
    bool SavePosBtnVisible = false;
    double Intervall = 1;             // a chart's interval as opened
    QRect OpenedPlace;                // a chart's place as opened (left, top, outer size)
    bool HasPopupPos = false;         // a chart's PopupPos row existed
    std::unique_ptr<TMemTable> ControlsT;   // the chart row of a pop-up chart
    TPopupWindow *Window = nullptr;

    TPopupMapForm();
    ~TPopupMapForm();
    // SavePosBtn only for rights 100 and a closable map; NoClosePopup makes
    // the window frameless and NoClose.
    void FormCreate(bool noClosePopup, bool admin100);
};

struct TPopupHooks {
    // UserHasRight of the logged-in user.
    std::function<bool(const QString &rights, const QString &group)> HasRight;
    // The logged-in user has rights 100.
    std::function<bool()> Admin100;
    // The login dialog, asynchronous: done(true) after OK. Missing: refused.
    std::function<void(std::function<void(bool ok)> done)> Login;
    // Makes the window of a new logic; the window keeps it.
    std::function<TPopupWindow *(TPopupMapForm &form)> CreateWindow;
    // Places the map's controls in the window's box, scrolled to the top left.
    std::function<void(TPopupMapForm &form, int mapID)> FillMap;
    // Places the chart row of ControlsT in the window's box, filling it.
    std::function<void(TPopupMapForm &form)> FillChart;
    // Selects the map's page in the main window; false when it has none.
    std::function<bool(int mapID)> ShowMapPage;
    std::function<int()> ScreenWidth;
    // Screens and the main window's screen, for stored places.
    std::function<QList<QRect>()> Screens;
    std::function<QRect()> MainScreen;
    // F1 of a pop-up window: the help topic of that keyword.
    std::function<void(const QString &keyword)> Help;
};

class TPopupMaps {
public:
    TPopupMaps(TMapControls &controls, TClockControls &clocks) : controls_(controls), clocks_(clocks) {}
    ~TPopupMaps();

    static constexpr int MaxPopups = 10;
    QList<TPopupMapForm *> PopupMapList;   // open windows, oldest first
    TPopupHooks Hooks;
    TVars *Vars = nullptr;
    // Expires with this object: a window deleted later (closed, then freed by
    // the event loop) must not reach a list that is gone.
    std::weak_ptr<int> Life() const { return life_; }

    void PopupMap(bool Grafikon, int MapOrVarID);
    // The operator's close: false when the window refuses it.
    bool FormCloseQuery(const TPopupMapForm &form) const { return !form.NoClose; }
    // The window closes: its entry, its registry entries and (charts) its
    // links and PopupPos row. The window frees itself afterwards.
    void FormClose(TPopupMapForm &form);
    void SavePosBtnClick(TPopupMapForm &form);
    // Frees every pop-up, newest first, whatever its NoClose; entries removed.
    void FreeAll();
    // Closes every window of that map, frameless ones too (the page is gone).
    void CloseMap(int mapID) { closeTagged(false, mapID); }
    // Open window of that kind and tag; nullptr when none.
    TPopupMapForm *Find(bool grafikon, int tag) const;

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    void makeRoom();
    void openChart(int varID);
    void openMap(int mapID, bool afterLogin);
    void placeWindow(TPopupMapForm &form, QRect place, bool outer);
    void closeTagged(bool grafikon, int tag);
    TMapControls &controls_;
    TClockControls &clocks_;
    bool freeing_ = false;
};

} // namespace tv
