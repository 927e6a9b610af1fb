/*
 * Supplies the gauge dialog with constant tables and angle arithmetic, and keeps no state for an
 * open dialog. The field table is assembled once, from field groups shared with other dialogs
 * followed by the gauge's own rows. The two angle functions belong together in a fixed order: the
 * start is reduced first, because the end is then limited relative to that start.
 */
#include "designer/runtime/MeterForm.h"
#include "designer/runtime/BarGraphForm.h"
#include "designer/runtime/DialogFields.h"

namespace tv {

// Angles grow clockwise from 3 o'clock, so {180, 360} is the upper half and {270, 450} the right
// half. An end may pass 360 but stays within start + 360, so both angle functions leave these
// pairs unchanged.
const std::array<TMeterPreset, 6> &TMeterForm::Presets()
{
    static const std::array<TMeterPreset, 6> presets{
        {{120, 420}, {300, 600}, {180, 360}, {0, 180}, {90, 270}, {270, 450}}};
    return presets;
}

// The result for large input lies in 1..360, not 0..359: 361 becomes 1, while 720 becomes 360
// because of the "- 1". Zero and negative angles pass through unchanged.
int TMeterForm::NormalStartAngle(int start)
{
    // Whole turns at once: a typed 1e9 must not loop.
    if (start > 360)
        start -= ((start - 1) / 360) * 360;
    return start;
}

int TMeterForm::NormalEndAngle(int start, int end)
{
    // 64-bit, because start + 360 and the rounding below could overflow an int.
    const qint64 limit = qint64(start) + 360;
    // The + 359 rounds up to the whole turns needed: with start 90 the limit is 450, so 451
    // becomes 91 and 810 becomes 450. An end below the start is not raised.
    if (end > limit)
        end -= int(((qint64(end) - limit + 359) / 360) * 360);
    return end;
}

const QStringList &TMeterForm::UjValueEditors() { return TBarGraphForm::UjValueEditors(); }

const QList<TFieldSpec> &TMeterForm::Fields()
{
    using K = TFieldKind;
    static const QList<TFieldSpec> fields = [] {
        QList<TFieldSpec> f = ScaleFields(QStringLiteral("Kijelzett érték"));
        f << CaptionCopyFields() << AccessFields() << PositionFields() << VisibilityFields(true);
        // The loop takes copies, so the flag can be set here without touching the shared list.
        for (TFieldSpec s : ColorAnimationFields(true)) {
            s.AtOnce = true;
            f << s;
        }
        f << QList<TFieldSpec>{
            {.Editor = "StartAngleEdit", .Column = "StartAngle", .Kind = K::Integer, .Caption = "Start szög",
             .Min = -100000, .Max = 100000, .AtOnce = true},
            {.Editor = "EndAngleEdit", .Column = "EndAngle", .Kind = K::Integer, .Caption = "Záró szög",
             .Min = -100000, .Max = 100000, .AtOnce = true},
            {.Editor = "ReverseBox", .Column = "Reverse", .Kind = K::Bool,
             .Caption = "Óramutató járásával ellenkező irányba forog"},
            {.Editor = "KarimaBox", .Column = "Karima", .Kind = K::Bool, .Caption = "Karima"},
            {.Editor = "CenterVisibleBox", .Column = "CenterVisible", .Kind = K::Bool, .Caption = "Mutató középpont"},
            {.Editor = "MajorTicksEdit", .Column = "MajorTicks", .Kind = K::Integer,
             .Caption = "Hosszabb skála vonalak száma", .Min = 0, .Max = 1000},
            {.Editor = "MinorTicksEdit", .Column = "MinorTicks", .Kind = K::Integer,
             .Caption = "Rövid skála vonalak száma", .Min = 0, .Max = 1000},
            {.Editor = "PointerTypeList", .Column = "PointerType", .Kind = K::CodeList, .Caption = "Mutató típus",
             .Codes = {{"Nyílhegy", 0}, {"Vonal", 1}, {"Keskeny nyíl", 2}, {"Nyíl", 3}, {"Vastag nyíl", 4},
                       {"Szélirány", 5}, {"Kard", 6}, {"Forgató gomb", 7}}},
            {.Editor = "PointerLengthList", .Column = "PointerLength", .Kind = K::CodeList,
             .Caption = "Mutató másik vége",
             .Codes = {{"Nincs", 0}, {"Rövid", 1}, {"Közepes", 2}, {"Hosszú", 3}, {"Hosszabb", 4}, {"Végigérő", 5}}},
            {.Editor = "Color1Combo", .Column = "Color1", .Kind = K::Color, .Caption = "Háttérszín", .AtOnce = true},
            {.Editor = "Color3Combo", .Column = "Color3", .Kind = K::Color, .Caption = "A mutató és a karima színe",
             .AtOnce = true},
            {.Editor = "Color2Combo", .Column = "Color2", .Kind = K::Color,
             .Caption = "Skála vonalak és a középpont színe", .AtOnce = true},
        };
        return f;
    }();
    return fields;
}

QString TMeterForm::HelpText()
{
    // The two examples are start + 360, the same limit NormalEndAngle applies; keep them in step.
    return QStringLiteral("Hogyan rajzolj órát: a start szög legyen 360 foknál kisebb. "
                          "0° a 3 óránál, 90° a 6 óránál, 180° a 9 óránál, 270° a 12 óránál van. "
                          "A záró szög legyen nagyobb a start szögnél, és a skála legfeljebb egy teljes kör "
                          "(start 90 mellett a záró szög legfeljebb 450, start 270 mellett legfeljebb 630).");
}

} // namespace tv
