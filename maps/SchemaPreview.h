#pragma once
// A colour schema preview: seven sample controls painted with the schema's
// colours for a test value, which the sample bar graph, the sample gauge and
// the "Teszt" spin box keep in step. A handler setting another control
// detaches that control's change event meanwhile, so nothing echoes.

#include "database/ColorSchema.h"
#include <QObject>
#include <functional>

class QSpinBox;
class QWidget;

namespace tv {

class TBarGraph;
class TBlinkBtn;
class TBlinkGauge;
class TBlinkShape;
class TBlinkText;
class TIv;
class TLed;

class TColorSchemaPreview : public QObject {
    Q_OBJECT
public:
    struct Samples {
        TBlinkShape *Shape = nullptr;
        TBlinkBtn *Button = nullptr;
        TBlinkText *Text = nullptr;
        TBlinkGauge *Gauge = nullptr;
        TBarGraph *Bargraph = nullptr;
        TLed *Led = nullptr;
        TIv *Iv = nullptr;
        QSpinBox *Spin = nullptr;
    };
    // colorsOf gives the four colours of a test value.
    TColorSchemaPreview(const Samples &samples, std::function<TMyColorArray(double)> colorsOf,
                        QObject *parent = nullptr);

    // Paints the samples for the current test value (the gauge's position).
    void CalcColors();
    // The sample bar graph was dragged, the gauge was, the spin was typed in.
    void BargraphChange();
    void GaugeChange();
    void SpinPropertiesChange();
    // Sets the test value from code, all three editors with it.
    void SetTestValue(int value);
    int CalcCount() const { return calcs_; }

private:
    void attach();
    // One sample moved to v: the other and the spin box follow.
    void follow(TBarGraph *other, double v);
    Samples s_;
    std::function<TMyColorArray(double)> colorsOf_;
    int calcs_ = 0;
};

// Makes the seven samples and the "Teszt" spin box (−10..110) on parent with
// their object names (Shape, Button, Text, TGauge, XBargraph, Led, Iv, Spin).
TColorSchemaPreview::Samples MakeSchemaSamples(QWidget *parent);

} // namespace tv
