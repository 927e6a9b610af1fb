#pragma once
// Short modifiers of field map rows (FieldRow), so a dialog's map reads as
// one line per editor.

#include "designer/runtime/PropertyFields.h"

namespace tv::fieldspec {

inline TFieldSpec OnVariable(TFieldSpec s)   // the second binder's row
{
    s.Row = 1;
    return s;
}

inline TFieldSpec Ranged(TFieldSpec s, double min, double max)
{
    s.Min = min;
    s.Max = max;
    return s;
}

inline TFieldSpec Sized(TFieldSpec s, int length)
{
    s.Length = length;
    return s;
}

inline TFieldSpec Coded(TFieldSpec s, const QList<TFieldCode> &codes)
{
    s.Codes = codes;
    return s;
}

inline TFieldSpec AtOnce(TFieldSpec s)
{
    s.AtOnce = true;
    return s;
}

inline TFieldSpec Quiet(TFieldSpec s)   // an expression checked only on showing and closing
{
    s.Live = false;
    return s;
}

// The row of `editor` in a field map (an empty spec when none).
inline const TFieldSpec &Find(const QList<TFieldSpec> &fields, const QString &editor)
{
    for (const TFieldSpec &s : fields)
        if (s.Editor == editor)
            return s;
    static const TFieldSpec none;
    return none;
}

} // namespace tv::fieldspec
