// Creators of the shape family (ControlType '2'): pipes, pipe bends, LEDs and
// shapes, polygons included.
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "controls/BlinkShape.h"
#include "controls/Iv.h"
#include "controls/KvScrollBox.h"
#include "controls/Led.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/runtime/MapRuntime.h"
#include "maps/runtime/PolyPoints.h"

namespace tv {

// An empty expression gives 0 without asking the main form. The name passed along is that of the
// created control, or one made from the row while no control exists yet. The error text stays in
// err and isn't handed to the caller.
double TMapPages::calc(TBuildContext &ctx, const QString &valueName, const char *column)
{
    const QString exp = ctx.s(column);
    if (exp.isEmpty())
        return 0;
    QString err;
    return core_->MapCalcValueOf(ctx.created ? ctx.created->objectName() : ControlName(ctx.row), valueName, err, exp);
}

void TMapPages::varInfo(TBuildContext &ctx)
{
    const QString exp = ctx.s("CaptionValue");
    // For a row at 10, 20 the text starts with "X:10 Y:20", then the expression on its own line.
    // The variable's details and VarID are added only when the expression leads to a variable;
    // otherwise VarID stays as it was.
    ctx.Info = QStringLiteral("X:") + ctx.s("Xpoz") + QStringLiteral(" Y:") + ctx.s("YPoz") + QStringLiteral("\r\n") + exp;
    if (TVar *v = core_->Vars ? core_->Vars->GetVarByExp(exp) : nullptr) {
        ctx.Info += QStringLiteral("\r\n") + v->Info();
        ctx.VarID = v->ID;
    }
}

// Only reports. The callers skip the setter for a bad code, so the control keeps its default and
// is still created.
void TMapPages::badCode(TBuildContext &ctx, const QString &what, int code)
{
    core_->WErrorInfo(QStringLiteral("Ismeretlen ") + what + QStringLiteral(" kód: ") + QString::number(code) +
                      QStringLiteral(" ID:") + QString::number(ctx.ID()));
}

// The position, and the row's size when it holds a width above 0; a failure
// of the sizing leaves the control where it is.
void TMapPages::sizeFigure(TBuildContext &ctx, QWidget *w)
{
    try {
        // A width of 0 or less counts as no size here, whereas the bar graph and gauge creators
        // test only for null.
        const bool holds = !ctx.isNull("Width") && ctx.i("Width") > 0;
        sizeControl(ctx, w, holds, w->width(), w->height(), false, false);
    } catch (const std::exception &) {
    }
}

// The creator is chosen by DisplayContent, then the steps common to the family follow: tag, jump
// binding, cursor and variable info.
QWidget *TMapPages::InsertShapeControl(TBuildContext &ctx)
{
    QWidget *w = nullptr;
    switch (ctx.i("DisplayContent")) {
    case 101: w = insertPipe(ctx); break;
    // Both codes give a TIv; insertBend reads DisplayContent again to tell them apart.
    case 102: case 105: w = insertBend(ctx); break;
    case 103: w = insertLed(ctx); break;
    // Unknown codes land here as well, and insertShape reports them.
    default: w = insertShape(ctx); break;
    }
    SetTag(w, ctx.ID());
    if (auto *figure = qobject_cast<TAbra *>(w))
        BindJump(core_, figure);
    if (ctx.i("ClickOperation") > 0)
        w->setCursor(Qt::PointingHandCursor);
    varInfo(ctx);
    return w;
}

// Speed, direction and flow aren't set here; pushPipe supplies them with the first values.
QWidget *TMapPages::insertPipe(TBuildContext &ctx)
{
    auto *c = ctx.make<TCso>();
    if (!ctx.isNull("Color1"))
        c->SetAbraColor(TColor(ctx.i("Color1")));
    sizeFigure(ctx, c);
    c->SetOrigin();
    return c;
}

// A bend joined to a pipe (105) takes a width and a direction code from the row, a plain one (102)
// takes its direction from an angle.
QWidget *TMapPages::insertBend(TBuildContext &ctx)
{
    auto *iv = ctx.make<TIv>();
    if (!ctx.isNull("Color1"))
        iv->SetAbraColor(TColor(ctx.i("Color1")));
    const bool withPipe = ctx.i("DisplayContent") == 105;
    if (withPipe) {
        // The width is rounded to a whole number first and zoomed afterwards.
        iv->SetCsoSzelesseg(Zoomed(double(Round(calc(ctx, QStringLiteral("Iv csőszélesség"), "Sebesseg"))), ctx.zoom));
        iv->SetIvNelkul(ctx.b("Karima"));
        const int dir = ctx.i("ControlType2");
        if (dir >= BalrolLe && dir <= LentrolBalraFel)
            iv->SetIrany(dir);
        else
            badCode(ctx, QStringLiteral("ív irány"), dir);
    } else {
        iv->SetCsoSzelesseg(0);
        // The remainder keeps the value's sign: a negative angle keeps the default.
        const int angle = int(Round(calc(ctx, QStringLiteral("Iv"), "Rotating")) % 360);
        // 400 leaves a remainder of 40 and gives BalrolLe, 90 gives BalrolFel, 350 comes round to
        // BalrolLe again, and -30 changes nothing. The borders match those in bendDirection.
        if (angle >= 0)
            iv->SetIrany(angle <= 45 ? BalrolLe : angle <= 135 ? BalrolFel : angle <= 225 ? JobbrolFel
                                                 : angle <= 315 ? JobbrolLe : BalrolLe);
    }
    sizeFigure(ctx, iv);
    iv->SetOrigin();
    return iv;
}

QWidget *TMapPages::insertLed(TBuildContext &ctx)
{
    auto *led = ctx.make<TLed>();
    QFont font = MapFont(ctx.s("FontName"), ctx.b("Bold"), ctx.b("Italic"));
    // Without a font size the caption takes a third of the zoomed height as points: height 60 at
    // zoom 1 gives 20. A given size is only zoomed.
    const double points = ctx.isNull("FontSize") ? double(Round(ctx.i("Height") * ctx.zoom / 3))
                                                 : double(Zoomed(ctx.i("FontSize"), ctx.zoom));
    // Qt refuses a pixel size of 0 or less, so a strongly reduced map still gets 1.
    font.setPixelSize(std::max(1, PointsToPixels(points)));
    led->setFont(font);
    led->SetSzam(ctx.s("Fejlec"));
    SetTag(led, ctx.ID());
    // ControlType2 holds the LED's shape here, while insertBend reads a direction from the same
    // column.
    const int shape = ctx.i("ControlType2");
    if (shape >= tst_Rectangle && shape <= tst_Triangle)
        led->SetShape(shape);
    else
        badCode(ctx, QStringLiteral("LED alak"), shape);
    led->SetRotation(int(Round(calc(ctx, QStringLiteral("Rotation"), "Rotation"))));
    // Color1 is the LED's own colour, Color3 its background and Color2 the lit colour; a null
    // column keeps the default.
    if (!ctx.isNull("Color1"))
        led->SetColor(TColor(ctx.i("Color1")));
    if (!ctx.isNull("Color3"))
        led->SetAbraColor(TColor(ctx.i("Color3")));
    if (!ctx.isNull("Color2"))
        led->SetColorLight(TColor(ctx.i("Color2")));
    led->SetTransparent(ctx.b("Transparent"));
    sizeFigure(ctx, led);
    led->SetOrigin();
    return led;
}

QWidget *TMapPages::insertShape(TBuildContext &ctx)
{
    auto *s = ctx.make<TBlinkShape>();
    const int kind = ctx.i("DisplayContent");
    if (kind >= tst_Rectangle && kind <= tst_Polygon)
        s->SetShape(TShapeType(kind));
    else
        badCode(ctx, QStringLiteral("alakzat"), kind);
    // Read back from the control and not from kind, so points are parsed only if the polygon code
    // was accepted.
    if (s->Shape() == tst_Polygon) {
        bool clean = true;
        // The points are set even when the text wasn't fully readable; clean only decides whether
        // an error is reported.
        s->SetPolygonPoints(StrToPolyPoints(ctx.s("Files"), &clean));
        if (!clean)
            core_->WErrorInfo(QStringLiteral("Hibás sokszög pontok. ID:") + QString::number(ctx.ID()));
    }
    sizeFigure(ctx, s);
    s->SetOrigin();
    SetTag(s, ctx.ID());
    // Rows of old projects kept the rotation expression in Rotation: moved over once.
    if (ctx.isNull("Rotating") && !ctx.isNull("Rotation")) {
        // Has to happen before Rotating is evaluated below, or the first build of such a row would
        // miss its angle. The change is posted to the row, and since Rotating is then filled the
        // condition fails next time.
        ctx.row.Edit();
        ctx.f("Rotating")->SetAsString(ctx.s("Rotation"));
        ctx.f("Rotation")->SetAsString(QString());
        ctx.row.Post();
    }
    s->SetTransparent(ctx.b("Transparent"));
    s->SetNoFrame(ctx.b("NoFrame"));
    if (!ctx.isNull("YIncrement"))
        s->SetFrameWidth(int(Round(ctx.f("YIncrement")->AsFloat())));
    s->SetRotation(int(Round(calc(ctx, QStringLiteral("Rotating"), "Rotating"))));
    // CaptionValue is the fill ratio for shapes; a null column leaves the control's own ratio.
    if (!ctx.isNull("CaptionValue"))
        s->SetFillRatio(int(Round(calc(ctx, QStringLiteral("FillRatio"), "CaptionValue"))));
    if (!ctx.isNull("Color1"))
        s->SetAbraColor(TColor(ctx.i("Color1")));
    if (!ctx.isNull("Color2"))
        s->SetFrameColor(TColor(ctx.i("Color2")));
    if (!ctx.isNull("Color3"))
        s->SetToColor(TColor(ctx.i("Color3")));
    // The radius is 30 when the column is null or its evaluation throws; an expression that yields
    // 0 really gives 0.
    int radius = 30;
    if (!ctx.isNull("Sebesseg")) {
        try {
            radius = int(Round(calc(ctx, QStringLiteral("Sebesseg"), "Sebesseg")));
        } catch (const std::exception &) {
            radius = 30;
        }
    }
    s->SetRadius(radius);
    s->SetZoom(ctx.f("XIncrement")->AsFloat());
    s->SetGradientMode(ctx.isNull("Alignment") ? 4 : ctx.i("Alignment"));
    return s;
}

} // namespace tv
