/*
 * Builds the field-map rows that dialogs have in common: position, font, colour animation,
 * visibility, caption copying and access. Each builder returns a fresh list by value, which a
 * dialog appends to its own map or picks single rows from. FindFieldSpec looks a row up by editor
 * name in whatever map it is handed.
 */
#include "designer/runtime/DialogFields.h"

namespace tv {

using K = TFieldKind;

// The result refers into `fields`, so that list must outlive it: a lookup in a temporary such as
// PositionFields() leaves a dangling reference once the statement ends. With duplicate editor
// names the first row wins.
const TFieldSpec &FindFieldSpec(const QList<TFieldSpec> &fields, const QString &editor)
{
    for (const TFieldSpec &s : fields)
        if (s.Editor == editor)
            return s;
    // Static because a reference to it is returned and has to stay valid after the call.
    static const TFieldSpec none;
    return none;
}

QList<TFieldSpec> PositionFields()
{
    return {
        {.Editor = "XEdit", .Column = "Xpoz", .Kind = K::Integer, .Caption = "X koordináta", .Min = -100000,
         .Max = 100000},
        {.Editor = "YEdit", .Column = "YPoz", .Kind = K::Integer, .Caption = "Y koordináta", .Min = -100000,
         .Max = 100000},
        {.Editor = "WidthEdit", .Column = "Width", .Kind = K::Integer, .Caption = "Szélesség", .Min = 0, .Max = 100000},
        {.Editor = "HeightEdit", .Column = "Height", .Kind = K::Integer, .Caption = "Magasság", .Min = 0,
         .Max = 100000},
    };
}

QList<TFieldSpec> FontFields()
{
    return {
        {.Editor = "FontNameCombo", .Column = "FontName", .Kind = K::FontName, .Caption = "Betűtípus"},
        {.Editor = "FontSizeEdit", .Column = "FontSize", .Kind = K::Integer, .Caption = "Méret", .Min = 1, .Max = 500},
        {.Editor = "BoldBox", .Column = "Bold", .Kind = K::Bool, .Caption = "Félkövér"},
        {.Editor = "ItalicBox", .Column = "Italic", .Kind = K::Bool, .Caption = "Dőlt"},
    };
}

// `live` reaches only the expression; the two limits are plain numbers with three decimals.
QList<TFieldSpec> ColorAnimationFields(bool live)
{
    return {
        {.Editor = "ColorValueEdit", .Column = "ColorValue", .Kind = K::Expression, .Caption = "Kifejezés",
         .Live = live},
        {.Editor = "ColorMinEdit", .Column = "ColorValueMin", .Kind = K::Float, .Caption = "Minimum", .Decimals = 3},
        {.Editor = "ColorMaxEdit", .Column = "ColorValueMax", .Kind = K::Float, .Caption = "Maximum", .Decimals = 3},
    };
}

QList<TFieldSpec> VisibilityFields(bool live)
{
    return {
        {.Editor = "VisibleEdit", .Column = "Visible", .Kind = K::Expression, .Caption = "Látható", .Live = live},
        {.Editor = "BlinkEdit", .Column = "Blink", .Kind = K::Expression, .Caption = "Villog", .Live = live},
    };
}

// TLabelForm::PageFields takes these rows by index, [0] and [1], so their order and number matter
// there.
QList<TFieldSpec> CaptionCopyFields()
{
    return {
        {.Editor = "CaptionToColorBox", .Column = "CaptionToColor", .Kind = K::Bool,
         .Caption = "Szín animációba másolja a változót", .AtOnce = true},
        {.Editor = "CaptionToPopupBox", .Column = "CaptionToPopup", .Kind = K::Bool,
         .Caption = "Felugró grafikonba másolja a változót", .AtOnce = true},
    };
}

QList<TFieldSpec> AccessFields()
{
    return {
        {.Editor = "ReadOnlyBox", .Column = "ReadOnly", .Kind = K::Bool, .Caption = "Csak olvasható", .AtOnce = true},
        {.Editor = "RightsEdit", .Column = "Rights", .Kind = K::Integer, .Caption = "Jogok", .Min = 0, .Max = 100},
        {.Editor = "AllPageBox", .Column = "AllPage", .Kind = K::Bool, .Caption = "Minden oldalra"},
    };
}

} // namespace tv
