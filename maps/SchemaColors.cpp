/*
 * Hands the colours of a schema to whichever setters the control's class has for them. The class
 * is found by a chain of casts in which the first match wins, and an unknown class falls through
 * untouched. Each colour passes through one small filter that drops clNone, so a partly filled
 * schema changes only part of a control.
 */
#include "maps/SchemaColors.h"
#include "controls/BarGraph.h"
#include "controls/BlinkShape.h"
#include "controls/BlinkText.h"
#include "controls/CheckboxEx.h"
#include "controls/Cso.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "controls/SpeedButton.h"
#include <QPalette>

namespace tv {

void ApplySchemaColors(QWidget *control, const TMyColorArray &c)
{
    // fn runs at once, inside the call, so the lambdas passed in may capture locals by reference.
    const auto set = [](TColor col, auto &&fn) {
        if (col != clNone)
            fn(col);
    };
    const TColor back = c[0], backTwo = c[1], font = c[2];
    if (auto *t = qobject_cast<TBlinkText *>(control)) {
        set(back, [&](TColor v) { t->SetAbraColor(v); });
        set(backTwo, [&](TColor v) { t->SetToColor(v); });
        set(font, [&](TColor v) { t->SetFontColor(v); });
    } else if (auto *s = qobject_cast<TBlinkShape *>(control)) {
        set(back, [&](TColor v) { s->SetAbraColor(v); });
        set(backTwo, [&](TColor v) { s->SetToColor(v); });
    } else if (auto *l = qobject_cast<TLed *>(control)) {
        // The LED paints its caption in a colour of its own: fore two has no
        // place to show.
        set(back, [&](TColor v) { l->SetAbraColor(v); });
        set(font, [&](TColor v) { l->SetColorLight(v); });
    } else if (auto *b = qobject_cast<TBarGraph *>(control)) {
        // bar graph and gauge
        set(back, [&](TColor v) { b->SetAbraColor(v); });
        set(backTwo, [&](TColor v) { b->SetBackColor(v); });
        set(font, [&](TColor v) { b->SetFontColor(v); });
    } else if (auto *p = qobject_cast<TCso *>(control)) {
        // pipe and bend; the bend's own colour is its keyed-out black, so the
        // white-to-silver rule has nothing to change
        set(back, [&](TColor v) { p->SetAbraColor(v); });
    } else if (auto *btn = qobject_cast<TcySpeedButton *>(control)) {
        // Both ends of the gradient live in one value, so they are changed on a copy and set
        // together. If only the back colour is given, ToColor keeps its old value; if neither
        // differs, SetDegrade isn't called.
        const TcyDegrade old = btn->Degrade();
        TcyDegrade d = old;
        set(back, [&](TColor v) { d.FromColor = v; });
        set(backTwo, [&](TColor v) { d.ToColor = v; });
        if (d.FromColor != old.FromColor || d.ToColor != old.ToColor)
            btn->SetDegrade(d);
        set(font, [&](TColor v) { btn->SetFontColor(v); });
    } else if (auto *cb = qobject_cast<TCheckboxEx *>(control)) {
        set(back, [&](TColor v) { cb->SetColor(v); });
        set(font, [&](TColor v) { cb->SetFontColor(v); });
    } else if (auto *rg = qobject_cast<TBlinkRadioGroup *>(control)) {
        // The radio group has no colour setters in use here, so its colours go through a copy of
        // the palette.
        QPalette pal = rg->palette();
        set(back, [&](TColor v) {
            // A child widget doesn't paint its Window colour by itself; without this the new
            // background would not show.
            rg->setAutoFillBackground(true);
            pal.setColor(QPalette::Window, ToQColor(v));
        });
        set(font, [&](TColor v) { pal.setColor(QPalette::WindowText, ToQColor(v)); });
        // Setting a palette triggers a change event and a repaint, so an equal one is skipped.
        if (pal != rg->palette())
            rg->setPalette(pal);
    }
}

} // namespace tv
