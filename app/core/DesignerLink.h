#pragma once
// What TMainForm's designer entries forward to. The designer's action
// library (designer/actions) implements it and the window installs it at
// start-up; without one the entries change nothing.

#include <QString>

namespace tv {

class TDataSet;

class TDesignerLink {
public:
    virtual ~TDesignerLink() = default;

    // --- the mode switch ----------------------------------------------------
    // The mode follows `on` (the checked state of the menu item TervezoMod).
    virtual void TervezoModClick(bool on) = 0;

    // --- history ------------------------------------------------------------
    // Snapshot of Controls before a designer change is stored.
    virtual void MakeUndo(const QString &Operation) = 0;
    // Snapshot of ValuesSets and Plc before the variable or PLC editors store.
    virtual void MakeUndoValues(const QString &Operation) = 0;
    virtual void UndoBtnClick() = 0;
    virtual void RedoBtnClick() = 0;
    // Steps of the variable and PLC snapshots; true when ValuesSets and Plc
    // were replaced (the caller reloads what follows them).
    virtual bool UndoValuesBtnClick() { return false; }
    virtual bool RedoValuesBtnClick() { return false; }
    // One stored change of the catalogues: a transaction holding its snapshot
    // (taken right before storing) and its rows. False when it could not start.
    virtual bool BeginValuesStep(const QString &Operation)
    {
        (void)Operation;
        return false;
    }
    virtual void CommitValuesStep() {}   // throws EDatabaseError
    virtual void RollbackValuesStep() {}

    // --- selection and working area ----------------------------------------
    // The geometry of every selected control back into its Controls row.
    virtual void SavePositions() = 0;
    // The overlay's limits from the active page's size and scroll.
    virtual void SetMaxDim() = 0;
    virtual void RepaintResizer() = 0;
    // Applies the rubber band option of the tool bar's SelectOption toggle.
    virtual void SelectOptionClick() = 0;

    // --- commands -----------------------------------------------------------
    // Width and height of the newest control of that type into the current
    // Controls row; false when there is none or the query fails.
    virtual bool GetLastSizeValues(const QString &ControlType, const QString &DisplayContent) = 0;
    // Places the rows of a clipboard table on the active page (nullptr: the
    // program's clipboard; block files hand their own).
    virtual void Paste(TDataSet *Clipboard) = 0;
    // Builds the controls whose parent is the current Controls row.
    virtual void InsertChildControls() = 0;
};

} // namespace tv
