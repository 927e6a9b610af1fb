#pragma once
// TcySpeedButton: the speed button the map buttons stand on: a gradient face
// (Degrade), a glyph strip (GlyphX) fitted to the button, glyph placement
// with margin and spacing, caption orientation, and grouped Down state among
// one parent's buttons.

#include "common/DelphiFmt.h"
#include <QImage>
#include <QWidget>
#include <functional>

namespace tv {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TcyDegrade {
    TColor FromColor = TColor(0xFFFFFF);
    TColor ToColor = TColor(0xC0C0C0);
};

// The shown size of one glyph: higher than the client it is scaled to the
// client height, then, still wider, to the client width, keeping proportions.
QSize FitGlyph(QSize glyph, QSize client);

// The glyph and caption places in the client (the platform's button layout):
// margin -1 centres, spacing -1 spreads evenly.
struct ButtonLayout {
    QPoint glyph;
    QRect caption;
};
ButtonLayout CalcButtonLayout(QSize client, QSize glyph, QSize text, TButtonLayout layout, int margin, int spacing);

class TcySpeedButton : public QWidget {
    Q_OBJECT
public:
    explicit TcySpeedButton(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    TcyDegrade Degrade() const { return FDegrade; }
    void SetDegrade(const TcyDegrade &v);
    // The glyph strip and how many glyphs it holds (up, disabled, pressed, down).
    void SetGlyphX(const QImage &strip, int numGlyphs = 1);
    const QImage &GlyphX() const { return FGlyph; }
    int NumGlyphs() const { return FNumGlyphs; }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(int v);
    int Margin() const { return FMargin; }
    void SetMargin(int v);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int v);
    int CaptionOrientation() const { return FOrientation; }
    void SetCaptionOrientation(int v);   // 0, 90, 180, 270
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v);
    bool Down() const { return FDown; }
    void SetDown(bool v);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool v);
    TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor v);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor v);

    std::function<void(QObject *)> OnClick;
    std::function<void(QObject *)> OnDblClick;

protected:
    // Face, glyph and caption; returns the caption rectangle.
    QRect DrawBackgroundAndGlyph(QPainter &p);
    virtual void DrawButton(QPainter &p);
    // Text size the layout reserves for the caption.
    virtual QSize CaptionSize() const;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

    QString FCaption;
    TcyDegrade FDegrade;
    QImage FGlyph;
    int FNumGlyphs = 1;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    int FOrientation = 0;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
    TColor FDisabledColor = TColor(0x808080);
    TColor FFontColor = 0;
    bool pressed_ = false;
};

} // namespace tv
