/*
 * Applies a stored description over a font that already exists, and for a widget starts from its
 * present font and palette so that other attributes and colour roles stay.
 */
#include "controls/FontDesc.h"

#include <QPalette>
#include <QWidget>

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
    // QFont rejects pixel sizes below 1, hence the floor.
    font.setPixelSize(std::max(1, PointsToPixels(desc.Size)));
    if (textColor)
        *textColor = ToQColor(desc.Color);
}

void ApplyFontDesc(const TFontDesc &desc, QWidget *w)
{
    QFont f = w->font();
    QColor c;
    ApplyFontDesc(desc, f, &c);
    w->setFont(f);
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

} // namespace tv
