/*
 * Carries freshly calculated values into map controls that already exist. PushFigureValues picks a
 * helper by the first character of ControlType, and for the figures also by DisplayContent and the
 * control's class. The helper evaluates the row's columns through calc and passes the results to
 * the control's setters. A control whose class doesn't fit the row is passed over, as the result
 * of each cast is tested. Since calc gives 0 on failure, a failed expression acts as a real zero:
 * a button shows its first caption, a pipe stops.
 */
#include "maps/PushKinds.h"
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "controls/BarGraph.h"
#include "controls/BlinkBtn.h"
#include "controls/BlinkGauge.h"
#include "controls/BlinkImage.h"
#include "controls/BlinkShape.h"
#include "controls/BlinkText.h"
#include "controls/CheckboxEx.h"
#include "controls/Cso.h"
#include "controls/Iv.h"
#include "controls/Led.h"
#include "database/vars/Var.h"
#include "maps/BuildContext.h"
#include "maps/PictureCache.h"
#include <QPalette>

namespace tv {

QStringList CaptionLines(const QString &text);

namespace {
// ImageID remembers the index on show, so a push that repeats the value costs no image load. The
// range test runs on the 64-bit value before it is narrowed to int. A picture that can't be loaded
// becomes an empty glyph, and its index is still recorded.
void glyph(TBlinkBtn *b, const QStringList &files, qint64 n)
{
    if (n < 0 || n >= files.size() || b->ImageID == n)
        return;
    b->ImageID = int(n);
    QImage img;
    if (!LoadPictureCached(img, files[int(n)].trimmed()))
        img = QImage();
    b->SetGlyphX(img);
    b->update();
}

void pushButton(TMainForm *core, TBuildContext &ctx, QWidget *control, const TPushCalc &calc)
{
    // ClickOperation decides which class is expected: 7 a check box, 8 a radio group, the rest a
    // TBlinkBtn. The first two return even when the cast fails, so they never fall through to the
    // button code.
    const int op = ctx.i("ClickOperation");
    if (op == 7) {
        if (auto *c = qobject_cast<TBlinkCheckBox *>(control)) {
            const bool checked = calc("CaptionValue", QStringLiteral("CaptionValue")) != 0;
            // The handler is taken off before the state is set, so a pushed value can't be taken
            // for a user's click. It is bound again only for a row that isn't read-only.
            c->OnClick = nullptr;
            c->SetChecked(checked);
            if (!ctx.b("ReadOnly"))
                BindCheckBox(core, c);
        }
        return;
    }
    if (op == 8) {
        if (auto *r = qobject_cast<TBlinkRadioGroup *>(control)) {
            const qint64 n = Round(calc("CaptionValue", QStringLiteral("CaptionValue")));
            r->OnClick = nullptr;
            // An index outside the items clears the choice: with three items 2 selects the last
            // one, 3 and -1 select none.
            r->SetItemIndex(n >= 0 && n < r->Items().size() ? int(n) : -1);
            if (!ctx.b("ReadOnly"))
                BindRadioGroup(core, r);
        }
        return;
    }
    auto *b = qobject_cast<TBlinkBtn *>(control);
    if (!b)
        return;
    if (op == 0 || op == 2) {
        const qint64 n = Round(calc("CaptionValue", QStringLiteral("CaptionValue")));
        const QStringList captions = CaptionLines(ctx.s("Caption"));
        // With two captions, 0 and 1 show their own text, -1 shows "....", and 2 or more shows
        // "^^^^", so a value out of range stays visible to the operator.
        const QString text = n < 0 ? QStringLiteral("....") : n >= captions.size() ? QStringLiteral("^^^^")
                                                                                 : captions[int(n)];
        glyph(b, CaptionLines(ctx.s("Files")), n);
        if (b->Caption() != text)
            b->SetCaption(text);
    } else if (op == 5) {
        const qint64 n = Round(calc("CaptionValue", QStringLiteral("CaptionValue")));
        const qint64 r = Round(calc("CaptionValueMax", QStringLiteral("Rádió gomb érték")));
        // The button is down while the variable equals the button's own value. Picture 1 is the
        // down state and picture 0 the up state, so fewer than two files leave the glyph alone.
        b->SetDown(n == r);
        const QStringList files = CaptionLines(ctx.s("Files"));
        if (files.size() > 1)
            glyph(b, files, n == r ? 1 : 0);
    }
}

// Red, green and blue from the variable CaptionValue names and the two that
// follow it in its block; missing ones keep their byte at 0.
bool colourBar(TMainForm *core, TBuildContext &ctx, TBarGraph *b)
{
    TVar *v = core->Vars->GetVarByExp(ctx.s("CaptionValue"));
    if (!v)
        return false;
    quint32 rgb = 0;
    // The first variable fills the lowest byte, which is red in a TColor: 255, 128 and 0 give
    // 0x0080FF. The mask keeps a value above 255 from spilling into the next colour.
    for (int k = 0; v && k < 3; ++k, v = core->Vars->Next(v, true))
        rgb |= quint32(v->AsInteger() & 0xFF) << (8 * k);
    b->SetBarColor(TColor(rgb));
    return true;
}

void pushScale(TMainForm *core, TBuildContext &ctx, TBarGraph *b, const TPushCalc &calc, bool bar)
{
    const double max = calc("CaptionValueMax", QStringLiteral("Maximum"));
    const double min = calc("CaptionValueMin", QStringLiteral("Minimum"));
    const double v = calc("CaptionValue", QStringLiteral("Érték"));
    const double s1 = calc("SectorLolo", QStringLiteral("Legalsó Szektor"));
    const double s2 = calc("SectorLow", QStringLiteral("Alsó szektor"));
    const double s3 = calc("SectorHi", QStringLiteral("Felső szektor"));
    const double s4 = calc("SectorHiHi", QStringLiteral("Legfelső szektor"));
    // The configured range whichever way it moved.
    b->SetRange(min, max);
    // A colour bar shows its value as a colour, so its position isn't pushed. Gauges arrive with
    // bar false and take the position in any case.
    if (bar && b->ColorBar())
        colourBar(core, ctx, b);
    else
        b->SetPosition(v);
    b->SetSector1(s1);
    b->SetSector2(s2);
    b->SetSector3(s3);
    b->SetSector4(s4);
}

void pushImage(TBuildContext &ctx, TBlinkImage *img, const TPushCalc &calc)
{
    const qint64 n = Round(calc("CaptionValue", QStringLiteral("Képváltás")));
    // A value from 0 up picks a still picture, a negative one starts the movement. Move() is
    // tested too, because a moving image whose index already equals n must still be stopped.
    if (n >= 0 && (n != img->ImageIndex() || img->Move())) {
        img->SetMove(false);
        img->SetImageIndex(int(n));
    } else if (n < 0 && !img->Move()) {
        img->SetMove(true);
    }
    if (!ctx.isNull("Reverse"))
        img->SetMirror(int(Round(calc("Reverse", QStringLiteral("Tükrözés")))));
    if (!ctx.isNull("Rotation"))
        img->SetRotation(int(Round(calc("Rotation", QStringLiteral("Elforgatás")))));
    if (!ctx.isNull("Rotating"))
        img->SetRotating(calc("Rotating", QStringLiteral("Forgás")) != 0);
    // Without an expression the speed goes back to 5, and the setter is called only when that
    // changes something.
    if (!ctx.isNull("Sebesseg"))
        img->SetSpeed(int(Round(calc("Sebesseg", QStringLiteral("Kép sebesség")))));
    else if (img->Speed() != 5)
        img->SetSpeed(5);
}

void pushPipe(TBuildContext &ctx, TCso *c, const TPushCalc &calc, const char *speedColumn)
{
    const bool flows = calc("CaptionValue", QStringLiteral("Folyik")) != 0;
    c->SetFolyik(flows);
    // Speed and direction are evaluated only while the pipe flows; a stopped pipe keeps its last
    // ones.
    if (flows) {
        const int s = int(Round(calc(speedColumn, QStringLiteral("Sebesség"))));
        const bool back = calc("Reverse", QStringLiteral("Visszafelé")) != 0;
        c->SetSebesseg(s);
        c->SetVissza(back);
    }
}

int bendDirection(qint64 a, int current)
{
    // Whole degrees map to four quarters centred on 0, 90, 180 and 270: 45 gives BalrolLe, 46
    // gives BalrolFel. Angles aren't wrapped here, so -10 or 400 keeps the current direction.
    if ((a >= 0 && a <= 45) || (a >= 316 && a <= 360))
        return BalrolLe;
    if (a >= 46 && a <= 135)
        return BalrolFel;
    if (a >= 136 && a <= 225)
        return JobbrolFel;
    if (a >= 226 && a <= 315)
        return JobbrolLe;
    return current;
}
} // namespace

void PushFigureValues(TMainForm *core, TBuildContext &ctx, QWidget *control, const TPushCalc &calc)
{
    const QString type = ctx.s("ControlType");
    const QChar t = type.isEmpty() ? QChar() : type.at(0);
    const int content = ctx.i("DisplayContent");
    if (t == '2') {
        if (auto *bend = qobject_cast<TIv *>(control); bend && content == 102) {
            bend->SetIrany(bendDirection(Round(calc("Rotating", QStringLiteral("Rotating"))), bend->Irany()));
        } else if (auto *pipe = qobject_cast<TCso *>(control); pipe && (content == 101 || content == 105)) {
            // For content 105 insertBend reads the pipe width from Sebesseg, so the speed of that
            // figure comes from Maximum.
            pushPipe(ctx, pipe, calc, content == 105 ? "Maximum" : "Sebesseg");
        } else if (auto *led = qobject_cast<TLed *>(control)) {
            led->SetActive(calc("CaptionValue", QStringLiteral("Aktív LED ")) != 0);
            led->SetRotation(int(Round(calc("Rotating", QStringLiteral("Rotating")))));
        }
    } else if (t == '3') {
        pushButton(core, ctx, control, calc);
    } else if (t == '5' || t == '7') {
        if (auto *b = qobject_cast<TBarGraph *>(control))
            pushScale(core, ctx, b, calc, t == '5');
    } else if (t == '6') {
        if (auto *img = qobject_cast<TBlinkImage *>(control))
            pushImage(ctx, img, calc);
    }
}

bool SetKindBlinking(QWidget *control, int blink)
{
    // The classes are tried in turn and the first match takes the code.
    if (auto *a = qobject_cast<TAbra *>(control)) {
        a->SetBlinking(blink);
        return true;
    }
    if (auto *b = qobject_cast<TBlinkBtn *>(control)) {
        b->SetBlinking(blink);
        return true;
    }
    if (auto *c = qobject_cast<TBlinkCheckBox *>(control)) {
        c->SetBlinking(blink);
        return true;
    }
    if (auto *r = qobject_cast<TBlinkRadioGroup *>(control)) {
        r->SetBlinking(blink);
        return true;
    }
    return false;
}

} // namespace tv
