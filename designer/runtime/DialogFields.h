#pragma once
// Field-map rows that several property dialogs share with the same editor
// names, so views and tests find them alike.

#include "designer/runtime/PropertyFields.h"

namespace tv {

// The row of `editor` in a field map (an empty spec when none).
const TFieldSpec &FindFieldSpec(const QList<TFieldSpec> &fields, const QString &editor);

// "X koordináta", "Y koordináta", "Szélesség", "Magasság" (XEdit, YEdit,
// WidthEdit, HeightEdit).
QList<TFieldSpec> PositionFields();
// Font name, size, "Félkövér", "Dőlt" (FontNameCombo, FontSizeEdit,
// BoldBox, ItalicBox).
QList<TFieldSpec> FontFields();
// "Kifejezés", "Minimum", "Maximum" of the colour animation (ColorValueEdit,
// ColorMinEdit, ColorMaxEdit); `live`: the expression checked while typing.
QList<TFieldSpec> ColorAnimationFields(bool live);
// "Látható" and "Villog" (VisibleEdit, BlinkEdit).
QList<TFieldSpec> VisibilityFields(bool live);
// "Szín animációba másolja a változót" and "Felugró grafikonba másolja a
// változót" (CaptionToColorBox, CaptionToPopupBox), written at once.
QList<TFieldSpec> CaptionCopyFields();
// "Csak olvasható" (ReadOnlyBox), "Jogok" 0..100 (RightsEdit), "Minden
// oldalra" (AllPageBox).
QList<TFieldSpec> AccessFields();

} // namespace tv
