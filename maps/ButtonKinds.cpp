// Creators of the button kinds (ControlType '3'): buttons, check boxes and
// radio groups, by click operation.
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "controls/Abra.h"
#include "controls/BlinkBtn.h"
#include "controls/CheckboxEx.h"
#include "controls/KvScrollBox.h"
#include "database/dataset/DataSet.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/PictureCache.h"
#include "maps/EntryForms.h"
#include "maps/runtime/MapRuntime.h"
#include <QPalette>

namespace tv {

QStringList CaptionLines(const QString &text);

namespace {
// The flags, not the colours, decide what changes: a role whose flag is off keeps the widget's own
// colour. A back colour also needs autoFillBackground, since a plain child widget does not paint
// its Window role by itself.
void setColours(QWidget *w, TColor back, TColor text, bool hasBack, bool hasText)
{
    QPalette pal = w->palette();
    if (hasBack) {
        w->setAutoFillBackground(true);
        pal.setColor(QPalette::Window, ToQColor(back));
    }
    if (hasText)
        pal.setColor(QPalette::WindowText, ToQColor(text));
    w->setPalette(pal);
}
} // namespace

// The box fires before it toggles: the state handed over is the old one.
void BindCheckBox(TMainForm *core, TBlinkCheckBox *c)
{
    c->OnClick = [core, c](QObject *) {
        TControlHit hit = HitOf(c);
        hit.Checked = c->Checked();
        core->CheckBox1Click(hit);
    };
}

void BindRadioGroup(TMainForm *core, TBlinkRadioGroup *r)
{
    r->OnClick = [core, r](QObject *) {
        TControlHit hit = HitOf(r);
        hit.Item = r->ItemIndex();
        // An index outside the list, such as -1 for no choice, is still reported, with an empty
        // text.
        hit.ItemText = hit.Item >= 0 && hit.Item < r->Items().size() ? r->Items()[hit.Item] : QString();
        core->RadioGroup1Click(hit);
    };
}

QFont TMapPages::rowFont(TBuildContext &ctx)
{
    QFont font = MapFont(ctx.s("FontName"), ctx.b("Bold"), ctx.b("Italic"));
    // Zoom is applied to the points before they become pixels. The floor of 1 is there because
    // QFont rejects a pixel size of 0 or less, which a small font at a low zoom could reach.
    font.setPixelSize(std::max(1, PointsToPixels(Zoomed(ctx.i("FontSize"), ctx.zoom))));
    return font;
}

QWidget *TMapPages::InsertButtonControl(TBuildContext &ctx)
{
    const int op = ctx.i("ClickOperation");
    // An operation outside 0 to 14 is reported and yields no control, so callers must accept a
    // null result.
    if (op < 0 || op > 14) {
        badCode(ctx, QStringLiteral("gomb művelet"), op);
        return nullptr;
    }
    QWidget *w = op == 7 ? insertCheckBox(ctx) : op == 8 ? insertRadioGroup(ctx) : insertButton(ctx, op);
    // Operations 0, 2, 5, 7 and 8 fall to the default and get their Info from varInfo; 14 leaves
    // Info as it was.
    switch (op) {
    case 1: ctx.Info = QStringLiteral("Info"); break;
    case 3: ctx.Info = QStringLiteral("Térképre"); break;
    case 4: ctx.Info = QStringLiteral("Grafikonra"); break;
    case 6: ctx.Info = QStringLiteral("URL"); break;
    case 9: case 10: case 11: ctx.Info = QStringLiteral("Recept"); break;
    case 12: ctx.Info = QStringLiteral("Űrlap"); break;
    case 13: ctx.Info = QStringLiteral("Nyugta"); break;
    case 14: break;
    default: varInfo(ctx); break;
    }
    return w;
}

QWidget *TMapPages::insertButton(TBuildContext &ctx, int op)
{
    auto *b = ctx.make<TBlinkBtn>();
    const QFont font = rowFont(ctx);
    b->setFont(font);
    // Only the four right angles are applied, after rounding: 89.6 becomes 90 and turns the
    // caption, while 45 leaves the button's default orientation.
    const int orientation = int(Round(calc(ctx, QStringLiteral("Rotation"), "Rotation")));
    if (orientation == 0 || orientation == 90 || orientation == 180 || orientation == 270)
        b->SetCaptionOrientation(orientation);
    // Starts from the button's present gradient, so a null Color1 or Color3 keeps that end of it.
    TcyDegrade degrade = b->Degrade();
    if (!ctx.isNull("Color1"))
        degrade.FromColor = TColor(ctx.i("Color1"));
    if (!ctx.isNull("Color3"))
        degrade.ToColor = TColor(ctx.i("Color3"));
    b->SetDegrade(degrade);
    if (!ctx.isNull("Color2"))
        b->SetFontColor(TColor(ctx.i("Color2")));
    b->SetFejlec(ctx.s("BtnFejlec"));
    QFont header = font;
    const int headerPoints = ctx.i("Font2Size");
    // The header's size is not zoomed, unlike the caption font from rowFont. Anything below 1
    // point is replaced by 7.
    header.setPixelSize(std::max(1, PointsToPixels(headerPoints < 1 ? 7 : headerPoints)));
    b->SetFontFejlec(header);
    b->SetSpacing(0);
    b->SetMargin(4);
    // FollowControlRows finds the control again by this tag, so it has to equal the row's ID.
    SetTag(b, ctx.ID());
    // Operations 0 and 2 hold a list of captions and begin with its first entry; the others show
    // Fejlec. An empty list leaves the button's caption untouched.
    if (op != 0 && op != 2) {
        b->SetCaption(ctx.s("Fejlec"));
    } else {
        const QStringList steps = CaptionLines(ctx.s("Caption"));
        if (!steps.isEmpty())
            b->SetCaption(steps.first());
    }
    // An Alignment outside the glyph layouts keeps the button's default layout.
    const int layout = ctx.i("Alignment");
    if (layout >= blGlyphLeft && layout <= blGlyphBottom)
        b->SetLayout(layout);
    const QStringList files = CaptionLines(ctx.s("Files"));
    if (!files.isEmpty() && !files.first().isEmpty()) {
        QImage glyph;
        // Only the first file is used. After a failed load the glyph is reset, so whatever the
        // attempt left in it is not shown.
        if (!LoadMapPicture(glyph, files.first()))
            glyph = QImage();
        b->SetGlyphX(glyph);
    }
    // Only operation 5 joins a group, with DisplayContent as the group's index.
    if (op == 5) {
        b->SetGroupIndex(ctx.i("DisplayContent"));
        b->SetAllowAllUp(true);
    }
    sizeControl(ctx, b, !ctx.isNull("Width"), b->width(), b->height(), false, false);
    // Read-only rows say so, except the recipe and form operations.
    TMainForm *core = core_;
    // A read-only row with operation 10 still runs BitBtnClickClick, while one with operation 13
    // goes to BitBtnReadOnlyClick.
    if (ctx.b("ReadOnly") && (op < 9 || op > 12))
        b->OnClick = [core, b](QObject *) { core->BitBtnReadOnlyClick(HitOf(b)); };
    else
        b->OnClick = [core, b](QObject *) { core->BitBtnClickClick(HitOf(b)); };
    return b;
}

QWidget *TMapPages::insertCheckBox(TBuildContext &ctx)
{
    auto *c = ctx.make<TBlinkCheckBox>();
    c->SetCaption(ctx.s("Fejlec"));
    c->SetFullSizeCheck(true);
    c->setFont(rowFont(ctx));
    if (!ctx.isNull("Color1"))
        c->SetColor(TColor(ctx.i("Color1")));
    if (!ctx.isNull("Color2"))
        c->SetFontColor(TColor(ctx.i("Color2")));
    if (!ctx.isNull("Color3"))
        c->SetCheckColor(TColor(ctx.i("Color3")));
    SetTag(c, ctx.ID());
    sizeControl(ctx, c, !ctx.isNull("Width"), c->width(), c->height(), false, false);
    // A read-only box gets no click handler but is not disabled here, in contrast to the radio
    // group.
    if (!ctx.b("ReadOnly"))
        BindCheckBox(core_, c);
    return c;
}

QWidget *TMapPages::insertRadioGroup(TBuildContext &ctx)
{
    auto *r = ctx.make<TBlinkRadioGroup>();
    r->setTitle(ctx.s("Fejlec"));
    r->setFont(rowFont(ctx));
    // The 0 stands in for a null column only to fill the argument; the flag beside it is then
    // false, so it does not reach the palette.
    setColours(r, TColor(ctx.isNull("Color1") ? 0 : ctx.i("Color1")),
               TColor(ctx.isNull("Color2") ? 0 : ctx.i("Color2")), !ctx.isNull("Color1"), !ctx.isNull("Color2"));
    SetTag(r, ctx.ID());
    r->SetItems(CaptionLines(ctx.s("Caption")));
    sizeControl(ctx, r, !ctx.isNull("Width"), r->width(), r->height(), false, false);
    // Read-only disables the whole group, so the user cannot move the choice, and no handler is
    // bound either.
    r->setEnabled(!ctx.b("ReadOnly"));
    if (!ctx.b("ReadOnly"))
        BindRadioGroup(core_, r);
    return r;
}

} // namespace tv
