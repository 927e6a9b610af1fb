#pragma once
// TBlinkText: a text panel on a shape background, with an optional header
// above the caption, each aligned left, right or centre, the texts
// optionally turned while the background stays upright.

#include "controls/BlinkShape.h"
#include <QFont>

namespace tv {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TBlinkText : public TBlinkShape {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TBlinkText(QWidget *parent = nullptr);

    QString Fejlec() const { return FFejlec; }
    void SetFejlec(const QString &v);
    TAlignment FejlecAlignment() const { return FFejlecAlignment; }
    void SetFejlecAlignment(TAlignment v);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    TAlignment CaptionAlignment() const { return FCaptionAlignment; }
    void SetCaptionAlignment(TAlignment v);
    bool Transparent() const { return FTextTransparent; }
    void SetTransparent(bool v);

    // Fonts in points (at 96 DPI); the header height is shared out by points.
    QFont FejlecFont() const { return FFejlecFont; }
    void SetFejlecFont(const QFont &f, int points);
    void SetTextFont(const QFont &f, int points);
    int FontPoints() const { return fontPoints_; }
    int FejlecFontPoints() const { return fejlecPoints_; }
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    // The header's height for the current sizes (0 without a header).
    int HeaderHeight() const;

protected:
    void DrawBackGround(QPainter &p) override;
    const char *PaintLabel() const override { return " proc: BlinkText.Paint   name: "; }

private:
    void drawText(QPainter &p, const QRect &r, const QString &text, TAlignment al, const QFont &font);

    QString FFejlec;
    TAlignment FFejlecAlignment = taCenter;
    QString FCaption;
    TAlignment FCaptionAlignment = taCenter;
    QFont FFejlecFont;
    bool FTextTransparent = false;
    int fontPoints_ = 8;
    int fejlecPoints_ = 8;
    TColor fontColor_ = 0xFFFFFF;
};

} // namespace tv
