#pragma once
// "Tulajdonságok": the property inspector's logic. The rows (one per
// Controls column), which of them a selection shows, the values of the one
// selected row (Controls) or the merged rows of several (MemControlsT), and
// the edit handler: every applied edit is one designer step "Tulajdonság
// módosítása: " + column; several controls change in one transaction.

#include "database/dataset/Variant.h"
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace tv {

class TDataSet;
class TDesignerActions;
class TMainForm;

enum class TInspectorEditor {
    Hidden,          // ID, MapID
    ControlType,     // the type's name, read-only
    ReadOnly,        // Zorder
    Spin,
    Text,
    Check,
    Expression,      // a button edit opening the builder
    PopupExpression, // Minimum, Maximum: opening the pop-up opens the builder
    FontName,
    Color,           // TColorComboBox
    ColorSchema,     // schema by name
    ClickOperation,  // by name; the button list for buttons
    Map,             // PopupMap: map by name
    Chart,           // GrafikonID: chart by name
    PointerType,
    PointerLength,
};

struct TInspectorRow {
    QString Name;      // InspectorXpoz ...
    QString Column;    // the Controls column it edits
    TInspectorEditor Editor;
    QString Caption;   // its own caption; empty: the column's display label
    bool OnlyOne = false;   // the builder's one-item mode
    QString Parent;    // a child row's parent row (CaptionValue under Caption)
};

// Every row in the grid's order.
const QList<TInspectorRow> &InspectorRows();
int InspectorRowIndex(const QString &name);
// Whether a row applies to a control of type T (the rows not named by the
// type rules always apply; ID and MapID never show).
bool InspectorRowApplies(const QString &name, int T);

class TInspectorForm {
public:
    TInspectorForm(TMainForm *core, TDesignerActions &actions);
    ~TInspectorForm();

    // --- rows -----------------------------------------------------------------
    QVector<bool> Visible;   // by InspectorRows() index
    QString AlignmentCaption = QStringLiteral("Igazítás");
    QString XIncrementCaption = QStringLiteral("Skála szélesség");
    bool ButtonOperations = false;   // the click-operation row lists the button operations
    bool RowVisible(const QString &name) const;
    // The current Controls row's type decides (First: a new selection;
    // later calls keep only the rows every selected control shares).
    void SelectInspectorItem(bool First);
    QString RowCaption(int row) const;

    // --- data -----------------------------------------------------------------
    // The selection's rows (Controls positioned, MemControlsT merged by the
    // designer's selection step); the rows re-chosen; the window told.
    void Bind(const QList<int> &ids);
    // Detached while the selection changes and when designer mode ends.
    void Detach();
    bool Attached() const { return !ids_.isEmpty(); }
    QList<int> IDs() const { return ids_; }
    // Controls for one control, MemControlsT for several, nullptr detached.
    TDataSet *Bound() const;
    Variant Value(const QString &column) const;
    // Re-reads the stored row(s) after a designer change (undo, moves, ...).
    void Refresh();

    // --- edits ----------------------------------------------------------------
    // Applies one value to every bound control as one designer step; false
    // (reported, rows and pages unchanged) when it failed.
    bool EditValue(const QString &column, const Variant &value);
    // The builder over the bound column; on OK the text is applied as above.
    // `done(applied)` always runs once.
    void EditExpressionRow(const QString &column, std::function<void(bool applied)> done = {});

    // --- the window -----------------------------------------------------------
    // The window layer's side: shows or hides it, re-reads rows and values.
    std::function<void(bool show)> ShowWindow;
    std::function<void()> Changed;
    std::function<void()> Destroyed;   // the window goes with its logic
    // InspectorOnBtn down: shown; up: closed. Only in designer mode.
    void InspectorOnBtnClick(bool down);
    bool Shown = false;

private:
    void changed();
    TMainForm *core_;
    TDesignerActions &actions_;
    QList<int> ids_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace tv
