#pragma once
// A stored font description on a real window font: family, style, size
// (points at 96 DPI, as on the map pages) and text colour. Strike-out, which
// the font text does not hold, is left as it was; a family the system lacks
// falls back through Qt's own font matching.

#include "common/FontText.h"
#include <QColor>
#include <QFont>

namespace tv {

void ApplyFontDesc(const TFontDesc &desc, QFont &font, QColor *textColor = nullptr);
// The same on a widget: its font and the text colours of its palette.
void ApplyFontDesc(const TFontDesc &desc, class QWidget *widget);

} // namespace tv
