/*
 * Describes the bar graph's property dialog as data: each entry ties an editor name to a Controls
 * column, a kind of value and, where needed, limits or codes. ScaleFields gives the part shared
 * with the gauge, and TBarGraphForm::Fields extends it with common groups and the bar graph's own
 * entries. Editor names are the link between the field list and the list of expressions checked on
 * OK, so renaming one means changing both.
 */
#include "designer/runtime/BarGraphForm.h"
#include "designer/runtime/DialogFields.h"

namespace tv {

using K = TFieldKind;

QString WritableExpressionWarning(const QString &captionValue)
{
    // The carriage return ends the question, so the offending expression appears on a line of its
    // own.
    return QStringLiteral("A megadott változó egy kifejezés, amit csak olvasható vezérlőben lehet használni. "
                          "Javítja?\r") +
           captionValue;
}

// Scale, sector and look fields the gauge dialog shares.
QList<TFieldSpec> ScaleFields(const QString &valueCaption)
{
    // A new list is built on each call, because the caption of the value differs per dialog. The
    // caller can therefore append to its copy without changing what the other dialog receives.
    return {
        {.Editor = "ValueEdit", .Column = "CaptionValue", .Kind = K::Expression, .Caption = valueCaption,
         .Live = true},
        {.Editor = "MinEdit", .Column = "CaptionValueMin", .Kind = K::Expression, .Caption = "Skála minimum értéke",
         .Live = true},
        {.Editor = "MaxEdit", .Column = "CaptionValueMax", .Kind = K::Expression, .Caption = "Skála maximum értéke",
         .Live = true},
        {.Editor = "SectorsBox", .Column = "Sectors", .Kind = K::Bool, .Caption = "Szektorok"},
        {.Editor = "ScaleTicksBox", .Column = "ScaleTicks", .Kind = K::Bool, .Caption = "Skála vonalak"},
        {.Editor = "TransparentBox", .Column = "Transparent", .Kind = K::Bool, .Caption = "Átlátszó háttér"},
        {.Editor = "XIncrementEdit", .Column = "XIncrement", .Kind = K::Integer,
         .Caption = "Skála és szektor szélesség", .Min = 0, .Max = 1000},
        {.Editor = "SectorColorHiHiCombo", .Column = "SectorColorHiHi", .Kind = K::Color, .Caption = "Legfelső",
         .AtOnce = true},
        {.Editor = "SectorColorHiCombo", .Column = "SectorColorHi", .Kind = K::Color, .Caption = "Felső", .AtOnce = true},
        {.Editor = "SectorColorMedCombo", .Column = "SectorColorMed", .Kind = K::Color, .Caption = "Középső",
         .AtOnce = true},
        {.Editor = "SectorColorLowCombo", .Column = "SectorColorLow", .Kind = K::Color, .Caption = "Alsó",
         .AtOnce = true},
        {.Editor = "SectorColorLoLoCombo", .Column = "SectorColorLoLo", .Kind = K::Color, .Caption = "Legalsó",
         .AtOnce = true},
        {.Editor = "SectorHiHiEdit", .Column = "SectorHiHi", .Kind = K::Expression, .Live = true},
        {.Editor = "SectorHiEdit", .Column = "SectorHi", .Kind = K::Expression},
        {.Editor = "SectorLowEdit", .Column = "SectorLow", .Kind = K::Expression},
        {.Editor = "SectorLoLoEdit", .Column = "SectorLoLo", .Kind = K::Expression},
    };
}

const QList<TFieldSpec> &TBarGraphForm::Fields()
{
    // The lambda runs once, on the first call; later calls return the same list.
    static const QList<TFieldSpec> fields = [] {
        QList<TFieldSpec> f = ScaleFields(QStringLiteral("Skála érték"));
        f << CaptionCopyFields() << AccessFields() << FontFields() << PositionFields() << ColorAnimationFields(true)
          << VisibilityFields(false);
        // DirectionList and AlignmentList edit the two numbers a preview stands for: horizontal
        // (1) with the scale to the right or bottom (2) is preview 2 * 2 + 1 = 5. Changing these
        // codes would break that arithmetic as well as the meaning of stored rows. The Mozaik
        // column is shared with image rows, where SavePositions reads it to reload a picture.
        f << QList<TFieldSpec>{
            {.Editor = "DirectionList", .Column = "DisplayContent", .Kind = K::CodeList, .Caption = "Irány",
             .Codes = {{"Függőleges", 0}, {"Vízszintes", 1}}},
            {.Editor = "AlignmentList", .Column = "Alignment", .Kind = K::CodeList, .Caption = "Igazítás",
             .Codes = {{"Skála balra/fel", 0}, {"Skála középre", 1}, {"Skála jobbra/le", 2}}},
            {.Editor = "ReverseBox", .Column = "Reverse", .Kind = K::Bool, .Caption = "Fordított skála"},
            {.Editor = "NoFrameBox", .Column = "NoFrame", .Kind = K::Bool, .Caption = "Keret nélkül"},
            {.Editor = "MozaikBox", .Column = "Mozaik", .Kind = K::Bool, .Caption = "Színválasztó"},
            {.Editor = "DecimalsEdit", .Column = "Decimals", .Kind = K::Integer,
             .Caption = "Tizedesek száma az értékben", .Min = 0, .Max = 10},
            {.Editor = "MajorTicksEdit", .Column = "MajorTicks", .Kind = K::Integer,
             .Caption = "Hosszabb skála vonalak", .Min = 0, .Max = 1000},
            {.Editor = "MinorTicksEdit", .Column = "MinorTicks", .Kind = K::Integer, .Caption = "Rövid skála vonalak ",
             .Min = 0, .Max = 1000},
            {.Editor = "Color1Combo", .Column = "Color1", .Kind = K::Color, .Caption = "Háttérszín"},
            {.Editor = "Color3Combo", .Column = "Color3", .Kind = K::Color,
             .Caption = "A mutató színe és a kijelzett érték háttere"},
            {.Editor = "Color2Combo", .Column = "Color2", .Kind = K::Color,
             .Caption = "Skála vonalak és a kijelzett érték színe"},
        };
        return f;
    }();
    return fields;
}

const QStringList &TBarGraphForm::UjValueEditors()
{
    // These are editor names, not column names: SectorHiHiEdit stands for the column SectorHiHi.
    // An added expression field is checked on OK only if its editor is listed here too.
    static const QStringList names{"ValueEdit",      "MinEdit",        "MaxEdit",      "VisibleEdit",
                                   "BlinkEdit",      "ColorValueEdit", "SectorHiHiEdit", "SectorHiEdit",
                                   "SectorLowEdit",  "SectorLoLoEdit"};
    return names;
}

} // namespace tv
