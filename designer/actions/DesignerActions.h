#pragma once
// The map designer's logic without widgets: the mode switch, the history,
// the edit commands and the clipboard. Commands take the selection as plain
// data and name the controls they touched; the overlay, the tool bar and the
// menus (tv_designer) show the result through TDesignerView.

#include "app/core/DesignerLink.h"
#include "common/DelphiFmt.h"
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <memory>

namespace tv {

class TMainForm;
class TDataSet;
struct TImageReload;

// Where a selected control lies.
enum class TDesignParent { Page, TabSheet, Chart };

struct TDesignItem {
    int ID = 0;          // Controls.ID (a selected tab sheet stands for its page control)
    QRect Rect;          // screen geometry in its parent's coordinates (zoomed)
    TDesignParent Parent = TDesignParent::Page;
    int ParentID = 0;    // Controls.ID of the page control or chart holding it; 0 on the page
    int PageIndex = -1;  // the tab sheet's index when Parent is TabSheet
    bool TabSheet = false;  // the item is a tab sheet of a page control (ID is the page control's)
    QSize Joined;        // width and height when it joined the selection
};

struct TDesignSelection {
    int MapID = 0;             // the active page's map
    QList<TDesignItem> Items;  // in selection order
    QPoint Scroll;             // the page container's scroll position
    double Zoom = 1;           // FZoom
    bool IsEmpty() const { return Items.isEmpty(); }
    QList<int> IDs() const
    {
        QList<int> ids;
        for (const TDesignItem &i : Items)
            ids << i.ID;
        return ids;
    }
};

// The Controls rows a step touched, for the pages to follow by difference.
struct TDesignTouched {
    QList<int> Added;     // new rows (pasted, created, duplicated)
    QList<int> Changed;   // rows whose columns changed beyond geometry
    QList<int> Moved;     // rows whose geometry alone changed
    QList<int> Removed;   // rows deleted
    QList<int> MapIDs;    // maps whose rows changed
    bool IsEmpty() const { return Added.isEmpty() && Changed.isEmpty() && Moved.isEmpty() && Removed.isEmpty(); }
};

// The widgets' side the logic drives; tv_designer implements it and the
// window installs it. Every entry does nothing by default.
class TDesignerView {
public:
    virtual ~TDesignerView() = default;
    // Tool bar, designer menu items, error panel and status widgets of the mode.
    virtual void ShowDesignWidgets(bool on) { (void)on; }
    // The overlay over the active page's container; false when it failed.
    virtual bool ActivateOverlay() { return false; }
    virtual void DeactivateOverlay() {}
    virtual void SetOverlayLimits(int maxWidth, int maxHeight) { (void)maxWidth; (void)maxHeight; }
    virtual void SetOverlayColors(TColor color, TColor workColor) { (void)color; (void)workColor; }
    virtual void RepaintOverlay() {}
    // The overlay's snap (Paste switches it off while it builds).
    virtual void SetSnap(bool on) { (void)on; }
    // A toggle of the tool bar by name (GridVisibleBtn, SnapToGridBtn, SelectOption,
    // InfoViewBtn, InfoViewBtn2, InspectorOnBtn): true when down.
    virtual bool ToggleDown(const QString &name) { (void)name; return false; }
    // The selection as it is now; the selection replaced; emptied.
    virtual TDesignSelection Selection() { return {}; }
    virtual void Select(const QList<int> &ids) { (void)ids; }
    virtual void ClearSelection() {}
    // The editing menu items' enabled state (DisablePaste / EnablePaste).
    virtual void EnableEditMenus(bool on) { (void)on; }
    // The rubber band option from the SelectOption toggle (and its picture).
    virtual void ApplySelectOption() {}
    // Mosaic images whose picture SavePositions named again.
    virtual void ReloadImages(const QList<TImageReload> &images) { (void)images; }
};

// Snapshots of the design tables in the history file and the steps back
// and forth between them. The file is attached once to the design
// connection; each step is one transaction.
class TDesignHistory {
public:
    explicit TDesignHistory(TMainForm *core);
    ~TDesignHistory();
    // Attaches the history file and reads the counters; true when open.
    bool Open(QString *error = nullptr);
    bool IsOpen() const;
    void Close();
    // The history file: the program folder and HistoryDbName.
    static QString FilePath();
    // Snapshot of Controls ("Undo" + level); false when it failed (reported).
    bool MakeUndo(const QString &Operation);
    // Snapshot of ValuesSets and Plc ("UndoValues" / "UndoPlc" + level).
    bool MakeUndoValues(const QString &Operation);
    // One step back or forward; `touched` names the Controls rows that changed.
    bool Undo(TDesignTouched *touched = nullptr);
    bool Redo(TDesignTouched *touched = nullptr);
    // The same steps over the variable and PLC snapshots (UndoValuesLevel);
    // true when the live tables were replaced.
    bool UndoValues();
    bool RedoValues();
    // The one restore of a snapshot level over its live table, by column
    // names, IDs kept; serves Undo, UndoValues and UndoPlc levels.
    enum class TKind { Controls, Values, Plc };
    bool Restore(TKind kind, int level, TDesignTouched *touched = nullptr, QString *error = nullptr);
    // One designer step: a transaction on the design connection that holds
    // its snapshot (when titled) and the step's rows; steps nest. False when
    // it could not start (reported).
    bool BeginStep(const QString &Operation = QString());
    // The same step with a variable and PLC snapshot.
    bool BeginValuesStep(const QString &Operation);
    void CommitStep();     // throws EDatabaseError
    void RollbackStep();
    // Drops surplus map snapshots (at most `keep` kept); the number dropped.
    int ClearOld(int keep = 200);

private:
    bool takeSnapshot(TKind kind, const QString &Operation);
    void snapshotIn(TKind kind, int level, const QString &Operation);
    void restoreIn(TKind kind, int level, TDesignTouched *touched);
    bool stepTo(int level, TDesignTouched *touched);
    bool stepValuesTo(int level);
    bool beginStep(const QString &Operation, TKind kind);
    void reportSnapshotFailure(const QString &text);
    void begin();
    void commit();
    void rollback();
    TMainForm *core_;
    bool attached_ = false;
    int depth_ = 0;
    bool atSnapshot_ = false;   // the rows are the counter's snapshot (after a step)
    bool valuesAtSnapshot_ = false;   // the same for the variable and PLC tables
    QList<QPair<int, int>> saved_;   // the counters when each open step began
};

// The one implementation TMainForm forwards through.
class TDesignerActions : public TDesignerLink {
public:
    // Installs itself as core->Designer; the view may come later (SetView).
    explicit TDesignerActions(TMainForm *core, TDesignerView *view = nullptr);
    ~TDesignerActions() override;
    void SetView(TDesignerView *view) { view_ = view ? view : &noView_; }
    TDesignerView *View() const { return view_; }
    TDesignHistory &History() { return *history_; }

    // TDesignerLink
    void TervezoModClick(bool on) override;
    void MakeUndo(const QString &Operation) override;
    void MakeUndoValues(const QString &Operation) override;
    void UndoBtnClick() override;
    void RedoBtnClick() override;
    bool UndoValuesBtnClick() override;
    bool RedoValuesBtnClick() override;
    bool BeginValuesStep(const QString &Operation) override;
    void CommitValuesStep() override;
    void RollbackValuesStep() override;
    void SavePositions() override;
    void SetMaxDim() override;
    void RepaintResizer() override;
    void SelectOptionClick() override;
    bool GetLastSizeValues(const QString &ControlType, const QString &DisplayContent) override;
    void Paste(TDataSet *Clipboard) override;
    void InsertChildControls() override;

    // --- clipboard ----------------------------------------------------------
    void toolCopyBtnClick();
    void toolCutBtnClick();
    void toolDeleteBtnClick();
    void toolPasteBtnClick();
    // The seven paste items: FCopyAlign 0..5, or -1 to keep it ("Mint az előbb").
    void PasteItemClick(int copyAlign);
    void DisablePaste();
    void EnablePaste();

    // --- selection ----------------------------------------------------------
    // The page size of a map: Maps.Width/Height, else the chosen resolution's
    // (MapsT positioned on the map).
    static QSize PageSize(int mapID);
    // The pages follow the rows a step changed; nothing stays selected.
    void FollowRows(const TDesignTouched &touched);

protected:
    void enterDesign();
    void leaveDesign();
    // The design database's backup on leaving, beside the window's thread.
    void backupDesign();
    // Clipboard steps (Clipboard.cpp).
    QList<int> withContents(const QList<int> &ids);   // the rows with everything inside them
    bool selectedWithContents(QList<int> &ids, const QString &errorPrefix);
    bool storeClipboard(const QList<int> &ids, bool dropFirst);
    void removeSelected(const QString &Operation, bool toClipboard);
    bool pasteRows(TDataSet *source);
    // One paste in one step (titled: with its snapshot); copyAlign -1 keeps FCopyAlign.
    void pasteStep(const QString &Operation, TDataSet *source, int copyAlign);
    void afterPaste();
    bool isParentOnMap(int parentID, int mapID);
    QList<int> pasted_;   // the rows the last paste added
    TMainForm *core_;
    QThreadPool worker_;
    TDesignerView noView_;
    TDesignerView *view_;
    std::unique_ptr<TDesignHistory> history_;
};

} // namespace tv
