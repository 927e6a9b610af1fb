#pragma once
// What TMainForm asks of the map screens' windows. The widget layer
// (maps/) implements it and the window installs it at start-up; without
// one the entries do the runtime part only.

#include <QList>
#include <QString>

class QObject;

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

    // Page navigation and management (empty where a screen has no such part).
    // The values of that map's page pushed at once (live charts left alone).
    virtual void PushPageValues(int mapID) { (void)mapID; }
    // The screen figures' designer flag; the designer switch sets it here only.
    virtual void SetDesignerMode(bool on) { (void)on; }
    // Designer mode on: pages of maps without one are built and every tab
    // shows. Off: tabs of pop-up-only maps show only when a tree holds
    // them, and a hidden active page gives way to the first visible one.
    virtual void SetDesignTabs(bool designer) { (void)designer; }
    virtual void HideMonitorWindows() {}
    // Designer mode shows every control of the active page, unblinking.
    virtual void DesignerPageShow() {}
    // Rebuild of the active page's controls (all freed first when `freeFirst`).
    virtual void RebuildActivePage(bool freeFirst) { (void)freeFirst; }
    // Stacking order of the active page's controls by ZOrder.
    virtual void ReZorder() {}
    // Builds the active page's controls whose parent is that container row.
    virtual void InsertChildControls(int parentID) { (void)parentID; }
    // The live control of a Controls row (FindControlByID); nullptr when none.
    virtual QObject *LiveControlByID(int ID) { (void)ID; return nullptr; }
    // The tags of the controls the designer's overlay has selected.
    virtual QList<int> SelectedControlTags() { return {}; }
    // Brings every built page to the Controls rows after a designer step:
    // rows whose geometry alone changed are moved in place, changed rows
    // rebuilt, new rows added, gone rows freed; then the stacking order.
    virtual void FollowControlRows(const QList<int> &moved, const QList<int> &changed, const QList<int> &added,
                                   const QList<int> &removed)
    { (void)moved; (void)changed; (void)added; (void)removed; }
    virtual void AddMapTab(int mapID, const QString &caption, unsigned color)
    { (void)mapID; (void)caption; (void)color; }
    virtual void RemoveMapTab(int mapID) { (void)mapID; }
    // Moves that map's tab one place left (-1) or right (+1).
    virtual void MoveMapTab(int mapID, int delta) { (void)mapID; (void)delta; }
};

} // namespace tv
