#pragma once
// What TMainForm asks of the map screens' windows. The widget layer
// (maps/) implements it and the window installs it at start-up; without
// one the entries do the runtime part only.

namespace tv {

class TMapScreens {
public:
    virtual ~TMapScreens() = default;
    // Frees every control of every map page and the monitor windows, then
    // builds the pages of the main window and of monitors 2 and 3 again.
    virtual void RebuildAll() = 0;
    // Checks the zoom menu entry of that percent (others keep their marks).
    virtual void CheckZoomMenu(int percent) = 0;
    // One refresh of every shown map control.
    virtual void TerkepFrissites() = 0;
    // The map page change (MapBackColor from the active page's map).
    virtual void MapPagesChange() = 0;
    // Makes the page of that map active in the main window; false when none.
    virtual bool ShowMapPage(int mapID) = 0;
    // Shows the map windows of monitors 2 and 3 that exist.
    virtual void ShowMonitorWindows() = 0;
};

} // namespace tv
