#pragma once
// TMeterFormView: the gauge dialog "Mérő óra" (logic: TMeterForm). Beside
// the tabs a preview gauge "TesztGauge" at the control's size on the map
// page's colour sweeps with the clock's seconds (every 100 ms while shown);
// six preset dials set the start and end angle.

#include "designer/ScaleFormView.h"

class QTimer;

namespace tv {

class TBlinkGauge;

class TMeterFormView : public TScaleFormView {
    Q_OBJECT
public:
    explicit TMeterFormView(const TPropertyDialogContext &ctx);
    TBlinkGauge *TesztGauge = nullptr;
    QWidget *PreviewPanel = nullptr;
    QList<TBlinkGauge *> Presets;
    QTimer *SecondTimer = nullptr;
    void PresetClick(int start, int end);

protected:
    void RowChanged() override;
    void Showing() override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    double calc(const QString &valueName, const QString &column, bool *failed = nullptr);
    void angleEdited(bool start);
    void limitEdited(bool max);
};

void RegisterMeterDialog();

} // namespace tv
