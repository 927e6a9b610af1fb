#pragma once
// The shape dialog "Alakzat tulajdonságok" on the property-dialog frame:
// three tabs, the 25 presets, a settings page per shape, the point grid of a
// polygon and its polygon editor over the map tab.

#include "designer/PolygonFormView.h"
#include "designer/PropertyFrame.h"
#include "designer/runtime/ShapeForm.h"
#include <QPointer>

class QButtonGroup;
class QStackedWidget;
class QTableWidget;

namespace tv {

class TPolygonFormView;

class TShapeFormView : public TPropertyFrame {
    Q_OBJECT
public:
    explicit TShapeFormView(const TPropertyDialogContext &ctx);
    ~TShapeFormView() override;

    QTabWidget *TabsW = nullptr;
    QStackedWidget *Pages = nullptr;     // one page per TShapeForm::Page
    QWidget *CommonBox = nullptr;        // the rectangle-like and line settings
    QButtonGroup *PresetGroup = nullptr; // buttons 1..25 by id
    QTableWidget *PolyGrid = nullptr;    // PolyT: X, Y per vertex
    TPolygonFormView *PolygonEditor() const { return polygon_; }

    void PresetClick(int button);
    void SelectPage();
    void PressPreset();
    void GetPolyPoints();
    TPoints GridPoints() const;
    void SetGridPoints(const TPoints &points);
    void ApplyPositionSwitches();

    QList<QLineEdit *> UjValueEdits() override;
    bool OkWork() override;

protected:
    void Showing() override;

private:
    QPointer<TPolygonFormView> polygon_;
};

void RegisterShapeDialog();

} // namespace tv
