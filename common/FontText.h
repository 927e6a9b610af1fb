#pragma once
// The settings text of a font (Settings.TreeFont, MapPagesFont, ...), fixed
// positions: style flags "B", "I", "U" (or blanks), the size in points as four
// digits, the colour as a sign and ten digits, then the font name:
//   "B  0010+0000000000Tahoma"
// Runtime code keeps fonts as plain descriptions; the window layer turns them
// into real fonts.

#include "common/DelphiFmt.h"
#include <QString>

namespace tv {

// The system colour of window texts (COLOR_WINDOWTEXT).
inline constexpr TColor clWindowText = TColor(0xFF000008u);

struct TFontDesc {
    QString Name;
    int Size = 9;                 // points
    TColor Color = clWindowText;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

QString FontToStr(const TFontDesc &font);
// Sets `font` from a font text: the styles always, the size and the colour
// when their digits convert, the name from position 19 on (even empty). An
// empty text changes nothing; no text throws.
void StrToFont(TFontDesc &font, const QString &text);

// The font the main window's map tree and page tabs start with: DejaVu Sans
// is on every Linux desktop the program runs on, 9 pt matches the size of the
// window's other texts, and the colour follows the system's text colour.
TFontDesc DefaultWindowFont();

} // namespace tv
