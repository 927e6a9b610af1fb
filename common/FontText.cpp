#include "common/FontText.h"

namespace tv {

QString FontToStr(const TFontDesc &font)
{
    QString s;
    s += font.Bold ? QLatin1Char('B') : QLatin1Char(' ');
    s += font.Italic ? QLatin1Char('I') : QLatin1Char(' ');
    s += font.Underline ? QLatin1Char('U') : QLatin1Char(' ');
    s += FormatFloat(QStringLiteral("#0000"), font.Size);
    // System colours are negative and carry their own sign.
    if (font.Color >= 0)
        s += QLatin1Char('+');
    s += FormatFloat(QStringLiteral("#0000000000"), font.Color);
    s += font.Name;
    return s;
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
