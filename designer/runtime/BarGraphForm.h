#pragma once
// The bar graph dialog "Szint jelző" without widgets: its field map, the six
// preset previews, the edits checked on OK and the plain-variable warning.

#include "designer/runtime/PropertyFields.h"
#include <QStringList>

namespace tv {

class TBarGraphForm {
public:
    static constexpr const char *ClassName = "TBarGraphForm";
    static constexpr const char *Caption = "Szint jelző";

    static const QList<TFieldSpec> &Fields();
    // Preview n stands for DisplayContent n mod 2 and Alignment n div 2.
    static constexpr int PreviewCount = 6;
    static int PreviewIndex(int displayContent, int alignment) { return alignment * 2 + displayContent; }
    static int PreviewDisplayContent(int n) { return n % 2; }
    static int PreviewAlignment(int n) { return n / 2; }
    // The expression edits checked on OK, in order (editor names).
    static const QStringList &UjValueEditors();
};

// The scale and sector fields the bar graph and the gauge share: the value
// (ValueEdit, with `valueCaption`), the scale limits, the sector colours and
// switch points, "Szektorok", "Skála vonalak", "Átlátszó háttér" and the
// scale width.
QList<TFieldSpec> ScaleFields(const QString &valueCaption);

// The question of the writable bar graph and gauge on OK when the value is
// no plain variable (Yes keeps the dialog open).
QString WritableExpressionWarning(const QString &captionValue);

} // namespace tv
