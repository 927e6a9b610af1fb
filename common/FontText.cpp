/*
 * Packs a font into text with fixed columns and reads it back: three style letters, four
 * characters of size, eleven of signed colour, then the name. FontToStr and StrToFont must agree
 * on these widths.
 */
#include "common/FontText.h"

namespace tv {

QString FontToStr(const TFontDesc &font)
{
    QString s;
    s += font.Bold ? QLatin1Char('B') : QLatin1Char(' ');
    s += font.Italic ? QLatin1Char('I') : QLatin1Char(' ');
    s += font.Underline ? QLatin1Char('U') : QLatin1Char(' ');
    // Size 9 becomes "0009", which keeps the later columns in place.
    s += FormatFloat(QStringLiteral("#0000"), font.Size);
    // System colours are negative and carry their own sign.
    if (font.Color >= 0)
        s += QLatin1Char('+');
    s += FormatFloat(QStringLiteral("#0000000000"), font.Color);
    s += font.Name;
    return s;
}

void StrToFont(TFontDesc &font, const QString &text)
{
    if (text.isEmpty())
        return;
    auto at = [&](int i, char c) { return i < text.size() && text[i] == QLatin1Char(c); };
    font.Bold = at(0, 'B');
    font.Italic = at(1, 'I');
    font.Underline = at(2, 'U');
    int v = 0;
    // A size or colour that does not parse leaves the caller's value.
    if (TryStrToInt(text.mid(3, 4), v))
        font.Size = v;
    if (TryStrToInt(text.mid(7, 11), v))
        font.Color = TColor(v);
    font.Name = text.mid(18);
}

TFontDesc DefaultWindowFont()
{
    TFontDesc f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Size = 9;
    f.Color = clWindowText;
    return f;
}

} // namespace tv
