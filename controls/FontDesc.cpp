#include "controls/FontDesc.h"

#include "controls/Abra.h"

#include <algorithm>

namespace tv {

void ApplyFontDesc(const TFontDesc &desc, QFont &font, QColor *textColor)
{
    if (!desc.Name.isEmpty())
        font.setFamilies({desc.Name});
    font.setBold(desc.Bold);
    font.setItalic(desc.Italic);
    font.setUnderline(desc.Underline);
    font.setPixelSize(std::max(1, PointsToPixels(desc.Size)));
    if (textColor)
        *textColor = ToQColor(desc.Color);
}

} // namespace tv
