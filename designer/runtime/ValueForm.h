#pragma once
// The value display dialog ("Érték kijelző") without widgets: its field map,
// code lists, the choice between the variable's own display settings and
// the control's, and the copy of the variable's settings on OK.

#include "designer/runtime/PropertyFields.h"

namespace tv {

class TDataSet;

class TValueForm {
public:
    // Every editor of the dialog, in tab order; Row 1: the variable's
    // ValuesSets row (the page "Változóhoz tartozó értékek").
    static const QList<TFieldSpec> &Fields();
    static const TFieldSpec &Field(const QString &editor);
    // "Alak" (DisplayContent) and "Gradiens" (Alignment; 8 "Interpolált").
    static const QList<TFieldCode> &ShapeCodes();
    static const QList<TFieldCode> &GradientCodes();
    static constexpr int Interpolated = 8;
    // The display formats of the value format code set.
    static const QList<TFieldCode> &FormatCodes();
    // The interpolation look-ups: Gradient0 .. Gradient315.
    static const QStringList &GradientColumns();
    // The expression edits checked on OK, in order.
    static const QStringList &UjValueEditors();

    // Decimals of a display format: -5 → 4 ... -2 → 1, anything else 0.
    static int DecimalsOfFormat(const Variant &format);
    // The seven pairs of the control and its variable, equal as texts.
    static bool SameAsVariable(const TDataSet &controls, const TDataSet &variable);
    // The variable's Minimum, Maximum, VarType, Prefix, Suffix, ReadOnly and
    // Rights into the control's columns, then Decimals by the format.
    static void CopyVariableSettings(TDataSet &controls, const TDataSet &variable);
    // The ID of the first variable an expression names; null when none.
    static Variant VariableOf(const QString &expression);
};

} // namespace tv
