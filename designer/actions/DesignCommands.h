#pragma once
// The designer's edit commands besides the clipboard and the history: the
// tools that create controls, the property dialogs by double click,
// alignment, z-order, duplication, and the inspector's merged rows.
//
// Entries the tool bar and menus call (names of their buttons):
//   toolBtnClick(tag, shift)        toolSelectBtn .. cySpeedButton1
//   cyResizer1Click(selection, at)  a click on the overlay (creates with a tool)
//   cyResizer1DblClick(selection)   the property dialog of the first selected
//   AlignBtnClick(name, ...)        the twenty SB* buttons (Alignment.h)
//   toolSendToBackBtnClick, toolBringToFrontBtnClick
//   DuplikacioMenuClick             "Duplikál"
// Each change of Controls takes its snapshot first and ends with
// FindGrafikonIDs(true); the answer names the rows touched.

#include "designer/actions/Alignment.h"
#include "designer/actions/DesignerActions.h"
#include <QPoint>
#include <functional>
#include <memory>

namespace tv {

class TConnection;
class TMemTable;

// The dialogs of the control kinds.
enum class TPropertyDialog { None, Label, Shape, Button, Value, BarGraph, Meter, Chart, Image };
// By the first three characters of a control's component name; None for
// an unknown prefix.
TPropertyDialog DialogForName(const QString &controlName);
// By the tool / ControlType number 1..8.
TPropertyDialog DialogForKind(int controlType);

// Opens a property dialog over the current row of Controls (in insert or
// edit state) without waiting; `done(true)` after OK, `done(false)` after
// Cancel. The dialogs' windows implement it; until one is installed every
// dialog counts as cancelled.
class TPropertyOpener {
public:
    virtual ~TPropertyOpener() = default;
    virtual void Open(TPropertyDialog dialog, TDataSet &controls, std::function<void(bool ok)> done) = 0;
};

// Where a tool click lands: the overlay's pixel and, with one tab sheet or
// chart selected, that parent's client origin in the overlay's pixels.
struct TToolClick {
    QPoint Pos;
    QPoint ParentOrigin;
};

// The new row's place as SavePositions stores it: on the page scrolled and
// zoomed; inside a tab sheet or chart relative to it, unscrolled.
QPoint NewControlPosition(const TToolClick &click, bool insideParent, QPoint scroll, double zoom);

// Width and height of the newest control of a type (and display content)
// into the current row of `controls`; false when none or on failure.
bool LastSizeValues(TConnection *design, TDataSet &controls, const QString &controlType,
                    const QString &displayContent);

// The inspector's rows of several selected controls (MemControlsT): the
// first record holds the values common to all (a differing field empty), one
// record per control follows. Reset gives `mem` Controls' field definitions
// (names, types, sizes) and opens it empty.
void ResetMemControls(TMemTable &mem, const TDataSet &controls);
void MergeSelectedRow(TMemTable &mem, const TDataSet &controls, bool first);

// One designer step: its snapshot titled `title`, `body`'s rows and the
// snapshot in one transaction; a failure rolls all back, Controls is read
// again and the failure goes to the error line.
bool DesignStep(TMainForm *core, TDesignerActions &actions, const QString &title, const std::function<void()> &body);
// Controls open and in browse state; false without the data module.
bool ControlsReady();

class TDesignCommands {
public:
    TDesignCommands(TMainForm *core, TDesignerActions &actions);
    ~TDesignCommands();

    void SetPropertyOpener(TPropertyOpener *opener) { opener_ = opener; }
    // The duplication dialog (TDuplikalForm): shown without waiting, posts
    // DuplaT and answers done(true) after OK. Unset: duplication stops.
    std::function<void(std::function<void(bool ok)> done)> DuplikalDialog;

    // --- tools ----------------------------------------------------------------
    int ControlType = 0;        // the tool down: 0 selection, 1..8 a kind
    bool MoreControl = false;   // Shift held when the tool was chosen
    void toolBtnClick(int tag, bool shift);
    // With a tool down: a new row of that kind at `at`, its dialog opened;
    // `done` gets the new row's ID after OK, 0 after Cancel or nothing made.
    // With the selection tool: the rows the inspector shows follow the
    // selection (SyncSelectionRows).
    void cyResizer1Click(const TDesignSelection &sel, const TToolClick &at, std::function<void(int newID)> done = {});
    // One selected: Controls stands on its row. Several: MemControlsT is
    // rebuilt and, with the inspector on, holds their merged rows.
    void SyncSelectionRows(const TDesignSelection &sel, bool inspectorOn);
    // The first selected control's property dialog; `done(true)` after OK.
    void cyResizer1DblClick(const TDesignSelection &sel, std::function<void(bool ok)> done = {});

    // --- alignment and z-order --------------------------------------------------
    // The SB* button `name` over the selection: snapshot, the new rectangles
    // handed to `move` (in selection order), positions saved. `parentSize`:
    // the common parent's client size. False when nothing was done.
    bool AlignBtnClick(const QString &name, const TDesignSelection &sel, QSize parentSize,
                       const std::function<void(const QList<QRect> &)> &move);
    TDesignTouched toolSendToBackBtnClick(const TDesignSelection &sel);
    TDesignTouched toolBringToFrontBtnClick(const TDesignSelection &sel);

    // --- duplication ----------------------------------------------------------
    // Only in designer mode and with exactly one control selected; `done`
    // gets the new rows after the dialog's OK.
    void DuplikacioMenuClick(const TDesignSelection &sel, std::function<void(const TDesignTouched &)> done = {});

private:
    // One designer step: its snapshot titled `title`, `body`'s rows and the
    // snapshot in one transaction; a failure rolls all back and is reported.
    bool step(const QString &title, const std::function<void()> &body);
    void restoreTool();
    TDesignTouched stack(const TDesignSelection &sel, bool toFront);
    TMainForm *core() const { return core_; }
    TMainForm *core_;
    TDesignerActions &actions_;
    TPropertyOpener *opener_ = nullptr;
};

} // namespace tv
