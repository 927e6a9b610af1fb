#pragma once
// The gauge dialog "Mérő óra" without widgets: its field map, the six
// preset dials, the angle rules and the edits checked on OK.

#include "designer/runtime/PropertyFields.h"
#include <QStringList>
#include <array>

namespace tv {

struct TMeterPreset {
    int Start;
    int End;
};

class TMeterForm {
public:
    static constexpr const char *ClassName = "TMeterForm";
    static constexpr const char *Caption = "Mérő óra";

    static const QList<TFieldSpec> &Fields();
    static const std::array<TMeterPreset, 6> &Presets();
    // A start angle above 360 loses whole turns until it is at most 360.
    static int NormalStartAngle(int start);
    // An end angle more than a full turn past the start loses whole turns.
    static int NormalEndAngle(int start, int end);
    // The expression edits checked on OK, in order (editor names).
    static const QStringList &UjValueEditors();
    // The fixed help text beneath the preview.
    static QString HelpText();
};

} // namespace tv
