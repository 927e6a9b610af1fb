#pragma once
// The image dialog "Kép tulajdonságok" without widgets: its field map, the
// picture list text (one line a picture: file, ";", the transparent colour
// or nothing) and the edits checked on OK.

#include "designer/runtime/PropertyFields.h"
#include <QStringList>
#include <optional>

namespace tv {

struct TImageRow {
    QString Image;
    std::optional<qint64> TransparentColor;
    bool operator==(const TImageRow &o) const = default;
};

class TImageForm {
public:
    static constexpr const char *ClassName = "TImageForm";
    static constexpr const char *Caption = "Kép tulajdonságok";

    static const QList<TFieldSpec> &Fields();
    // The jump list with "Képváltás" 5 (a click shows the next picture).
    static const QList<TFieldCode> &JumpCodes();
    // The rows of a stored list; an old single file without ";" takes
    // ColorValue as its colour when that is a whole number.
    static QList<TImageRow> ReadPictureList(const QString &caption, const QString &colorValue);
    // The stored list: every line ends with a line break.
    static QString PictureListText(const QList<TImageRow> &rows);
    // A pixel as a stored colour (blue in the high byte, red in the low).
    static qint64 PixelColor(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }
    // The expression edits checked on OK, in order (editor names).
    static const QStringList &UjValueEditors();
    // The file dialog's filter of picture files.
    static QString PictureFilter();
};

} // namespace tv
