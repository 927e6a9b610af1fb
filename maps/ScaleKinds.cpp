// Creators of the scale kinds: bar graphs (ControlType '5') and gauges ('7').
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "controls/BlinkGauge.h"
#include "controls/KvScrollBox.h"
#include "database/dataset/DataSet.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/EntryForms.h"
#include "maps/runtime/MapRuntime.h"

namespace tv {

namespace {
// A text column that counts as true when it begins with T, t, Y or y.
bool textTrue(const QString &s) { return !s.isEmpty() && QStringLiteral("TtYy").contains(s.at(0)); }
} // namespace

// The range and the sectors of both kinds, from their expressions.
void TMapPages::scaleRange(TBuildContext &ctx, TBarGraph *b)
{
    // calc returns 0 for an empty expression, so a row with only a maximum of 100 gets the range 0
    // to 100.
    const double max = calc(ctx, QStringLiteral("maximum"), "CaptionValueMax");
    const double min = calc(ctx, QStringLiteral("maximum"), "CaptionValueMin");
    b->SetRange(min, max);
    // Reverse is read as text here, by its first letter: "Yes" and "true" turn the scale round,
    // "1" doesn't. pushImage and pushPipe evaluate the same column as an expression.
    b->SetReverse(textTrue(ctx.s("Reverse")));
    b->SetScaleLines(ctx.b("ScaleTicks"));
    b->SetSectors(ctx.b("Sectors"));
    const QString sector = QStringLiteral("Szektor 1");
    // The four limits are set even when the sectors are switched off above, and an empty one
    // becomes 0.
    b->SetSector1(calc(ctx, sector, "SectorLoLo"));
    b->SetSector2(calc(ctx, sector, "SectorLow"));
    b->SetSector3(calc(ctx, sector, "SectorHi"));
    b->SetSector4(calc(ctx, sector, "SectorHiHi"));
}

// The two kinds treat a missing sector colour differently. With always set, as for the bar graph,
// a null column becomes colour 0; without it, as for the gauge, the control keeps the colour it
// already has.
void TMapPages::scaleColours(TBuildContext &ctx, TBarGraph *b, bool always)
{
    static const char *const columns[] = {"SectorColorLoLo", "SectorColorLow", "SectorColorMed", "SectorColorHi",
                                          "SectorColorHiHi"};
    // SetSectorColor counts its sectors from 1 and the array from 0, hence the k - 1.
    for (int k = 1; k <= 5; ++k)
        if (always || !ctx.isNull(columns[k - 1]))
            b->SetSectorColor(k, TColor(ctx.isNull(columns[k - 1]) ? 0 : ctx.i(columns[k - 1])));
    if (!ctx.isNull("Color1"))
        b->SetBackColor(TColor(ctx.i("Color1")));
    if (!ctx.isNull("Color3"))
        b->SetAbraColor(TColor(ctx.i("Color3")));
    if (!ctx.isNull("Color2"))
        b->SetFontColor(TColor(ctx.i("Color2")));
}

// Read-only: a click jumps (hand cursor); otherwise a drag changes the value.
void TMapPages::scaleHandlers(TBuildContext &ctx, TBarGraph *b)
{
    // The two branches exclude each other: a read-only scale gets the jump binding, an editable
    // one gets OnChange.
    b->SetReadOnly(ctx.b("ReadOnly"));
    if (b->ReadOnly()) {
        BindJump(core_, b);
        if (ctx.i("ClickOperation") > 0)
            b->setCursor(Qt::PointingHandCursor);
    } else {
        TMainForm *core = core_;
        b->OnChange = [core, b](TAbra *) {
            // The hit is filled at the moment of the change, with both the position and the bar
            // colour, so BarGraphChange can serve plain and colour bars alike. The lambda is
            // stored in b itself, while core has to outlive the control.
            TControlHit hit = HitOf(b);
            hit.Position = b->Position();
            hit.ColorBar = b->ColorBar();
            hit.BarColor = b->BarColor();
            core->BarGraphChange(hit);
        };
    }
    varInfo(ctx);
}

QWidget *TMapPages::InsertBarGraphControl(TBuildContext &ctx)
{
    auto *b = ctx.make<TBarGraph>();
    b->SetPosition(0);
    // XIncrement and YIncrement serve as the scale width and the frame width for this kind.
    b->SetScaleWidth(int(Round(ctx.f("XIncrement")->AsFloat())));
    b->SetDecimals(ctx.i("Decimals"));
    // Only a default: scaleColours below replaces it when Color2 holds a value, so this line has
    // to stay ahead of that call.
    b->SetFontColor(0);
    b->SetNoFrame(ctx.b("NoFrame"));
    b->SetFrameWidth(int(Round(ctx.f("YIncrement")->AsFloat())));
    b->SetColorBar(ctx.b("Mozaik"));
    scaleColours(ctx, b, true);
    b->SetHorizontal(ctx.i("DisplayContent") == 1);
    b->SetAlignment(ctx.i("Alignment"));
    scaleRange(ctx, b);
    b->SetMajorTicks(ctx.i("MajorTicks"));
    b->SetMinorTicks(ctx.i("MinorTicks"));
    b->setFont(rowFont(ctx));
    SetTag(b, ctx.ID());
    // The flag says whether the row has a width of its own; the control's present size goes along
    // with it.
    sizeControl(ctx, b, !ctx.isNull("Width"), b->width(), b->height(), false, false);
    b->SetTransparent(ctx.b("Transparent"));
    // Bound after the range, position and size are set, so none of those setters can reach
    // BarGraphChange while the control is being built.
    scaleHandlers(ctx, b);
    b->SetOrigin();
    return b;
}

QWidget *TMapPages::InsertGaugeControl(TBuildContext &ctx)
{
    auto *g = ctx.make<TBlinkGauge>();
    g->SetStartAngle(ctx.i("StartAngle"));
    g->SetEndAngle(ctx.i("EndAngle"));
    g->SetTransparent(ctx.b("Transparent"));
    g->SetScaleWidth(int(Round(ctx.f("XIncrement")->AsFloat())));
    g->SetKarima(ctx.b("Karima") ? k_Full : k_None);
    scaleRange(ctx, g);
    // With false, the gauge's own sector colours survive wherever the row leaves a column null.
    scaleColours(ctx, g, false);
    const int length = ctx.i("PointerLength"), type = ctx.i("PointerType");
    // The code is checked against the ends of the enumeration before it is used. An unknown one is
    // reported with the row's ID and the gauge keeps its default pointer length; the pointer type
    // below follows the same rule.
    if (length >= plNone && length <= plToOtherSide)
        g->SetPointerLength(length);
    else
        badCode(ctx, QStringLiteral("mutató hossz"), length);
    if (type >= ptrArrowHead && type <= ptrPotMeter)
        g->SetPointerType(type);
    else
        badCode(ctx, QStringLiteral("mutató"), type);
    g->SetCenterVisible(ctx.b("CenterVisible"));
    g->SetMajorTicks(ctx.i("MajorTicks"));
    g->SetMinorTicks(ctx.i("MinorTicks"));
    SetTag(g, ctx.ID());
    sizeControl(ctx, g, !ctx.isNull("Width"), g->width(), g->height(), false, false);
    g->SetOrigin();
    // As with the bar graph, the change handler comes last, after the values have been set.
    scaleHandlers(ctx, g);
    return g;
}

} // namespace tv
