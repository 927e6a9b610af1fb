/*
 * Keeps the sample bar graph, gauge and spin box on one test value and repaints the samples from
 * it. A change in one of them enters through its handler, which moves the other two silently and
 * then calls CalcColors once. CalcColors asks colorsOf_ for the colours of the value and leaves
 * the painting to ApplySchemaColors. The sample pointers may be null, and the value is then taken
 * from what is there.
 */
#include "maps/SchemaPreview.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkShape.h"
#include "controls/BlinkText.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "maps/SchemaColors.h"
#include <QSignalBlocker>
#include <QSpinBox>
#include <cmath>
#include <utility>

namespace tv {

namespace {
// Runs fn with the figure's OnChange detached, then re-attaches it.
template <class F> void Detached(TAbra *figure, F &&fn)
{
    // While fn runs OnChange is empty, so a SetPosition inside it can't call back into the preview
    // and start a second round.
    auto handler = std::exchange(figure->OnChange, nullptr);
    fn();
    figure->OnChange = std::move(handler);
}
} // namespace

TColorSchemaPreview::TColorSchemaPreview(const Samples &samples, std::function<TMyColorArray(double)> colorsOf,
                                         QObject *parent)
    : QObject(parent), s_(samples), colorsOf_(std::move(colorsOf))
{
    attach();
}

void TColorSchemaPreview::attach()
{
    if (s_.Bargraph)
        s_.Bargraph->OnChange = [this](TAbra *) { BargraphChange(); };
    if (s_.Gauge)
        s_.Gauge->OnChange = [this](TAbra *) { GaugeChange(); };
    // With this as the context object, Qt drops the connection when the preview is destroyed.
    if (s_.Spin)
        connect(s_.Spin, &QSpinBox::valueChanged, this, [this] { SpinPropertiesChange(); });
}

void TColorSchemaPreview::CalcColors()
{
    // Without a colour function nothing is painted and the call isn't counted.
    if (!colorsOf_)
        return;
    ++calcs_;
    // The gauge is asked first, as it can hold a fraction: at 42.6 the spin box shows 43, but the
    // colours are those of 42.6. Without a gauge the spin box decides, and without both the value
    // is 0.
    const double value = s_.Gauge ? s_.Gauge->Position() : s_.Spin ? s_.Spin->value() : 0;
    const TMyColorArray c = colorsOf_(value);
    for (QWidget *w : std::initializer_list<QWidget *>{s_.Text, s_.Shape, s_.Led, s_.Button, s_.Bargraph, s_.Gauge,
                                                       s_.Iv})
        if (w)
            ApplySchemaColors(w, c);
}

// The other scale must be moved before CalcColors runs, because after a drag of the bar graph the
// value is read back from the gauge.
void TColorSchemaPreview::follow(TBarGraph *other, double v)
{
    if (other)
        Detached(other, [&] { other->SetPosition(v); });
    if (s_.Spin) {
        // Blocked, since valueChanged would run SpinPropertiesChange and push the rounded number
        // back into both scales.
        const QSignalBlocker block(s_.Spin);
        s_.Spin->setValue(int(std::lround(v)));   // "#0"
    }
    CalcColors();
}

void TColorSchemaPreview::BargraphChange() { follow(s_.Gauge, s_.Bargraph->Position()); }

void TColorSchemaPreview::GaugeChange() { follow(s_.Bargraph, s_.Gauge->Position()); }

void TColorSchemaPreview::SpinPropertiesChange()
{
    const double v = s_.Spin->value();
    if (s_.Bargraph)
        Detached(s_.Bargraph, [&] { s_.Bargraph->SetPosition(v); });
    if (s_.Gauge)
        Detached(s_.Gauge, [&] { s_.Gauge->SetPosition(v); });
    CalcColors();
}

void TColorSchemaPreview::SetTestValue(int value)
{
    if (s_.Spin) {
        const QSignalBlocker block(s_.Spin);
        // setValue emits nothing when the number stays the same, so the signal is blocked and the
        // handler called directly: one repaint either way. The spin box also limits the value to
        // its range, so with the range set below 200 reaches the scales as 110.
        s_.Spin->setValue(value);
        SpinPropertiesChange();
        return;
    }
    // Without a spin box the value goes to the scales as given.
    if (s_.Gauge)
        Detached(s_.Gauge, [&] { s_.Gauge->SetPosition(value); });
    if (s_.Bargraph)
        Detached(s_.Bargraph, [&] { s_.Bargraph->SetPosition(value); });
    CalcColors();
}

// The widgets belong to parent through Qt's ownership; the returned struct only points at them.
TColorSchemaPreview::Samples MakeSchemaSamples(QWidget *parent)
{
    TColorSchemaPreview::Samples s;
    s.Shape = new TBlinkShape(parent);
    s.Shape->setObjectName(QStringLiteral("Shape"));
    s.Button = new TBlinkBtn(parent);
    s.Button->setObjectName(QStringLiteral("Button"));
    s.Button->SetCaption(QStringLiteral("Gomb"));
    s.Text = new TBlinkText(parent);
    s.Text->setObjectName(QStringLiteral("Text"));
    s.Text->SetCaption(QStringLiteral("Szöveg"));
    s.Gauge = new TBlinkGauge(parent);
    s.Gauge->setObjectName(QStringLiteral("TGauge"));
    // The gauge and the bar graph must be editable, as dragging them is how the test value is
    // chosen.
    s.Gauge->SetReadOnly(false);
    s.Bargraph = new TBarGraph(parent);
    s.Bargraph->setObjectName(QStringLiteral("XBargraph"));
    s.Bargraph->SetRange(0, 100);
    s.Bargraph->SetReadOnly(false);
    s.Led = new TLed(parent);
    s.Led->setObjectName(QStringLiteral("Led"));
    s.Led->SetActive(true);
    s.Iv = new TIv(parent);
    s.Iv->setObjectName(QStringLiteral("Iv"));
    s.Spin = new QSpinBox(parent);
    s.Spin->setObjectName(QStringLiteral("Spin"));
    // Reaches 10 beyond each end of the bar's 0 to 100, so values outside that range can be tried
    // too.
    s.Spin->setRange(-10, 110);
    return s;
}

} // namespace tv
