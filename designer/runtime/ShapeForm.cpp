/*
 * Supplies the data and arithmetic behind the shape dialog and its polygon editor, as static
 * functions that keep no state beyond constant code lists built on first use. A row's
 * DisplayContent is the key: PageOf turns it into a settings page, UjValueEditors turns that page
 * into the expression edits to check, and PresetOf and PressedPreset map between preset buttons
 * and column values. For polygons, FitPolygon brings stored points to screen scale, points can
 * then be added, deleted or generated, and Unzoom takes them back to map scale together with a new
 * size.
 */
#include "designer/runtime/ShapeForm.h"

#include "common/DelphiFmt.h"
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tv {

// Codes are stored in rows and switched on in PageOf and PressedPreset, so a new code needs a case
// there too. The list order is independent of the code values: 6 comes last.
const QList<TFieldCode> &TShapeForm::ShapeCodes()
{
    static const QList<TFieldCode> c = MakeCodes({{"Téglalap", 0}, {"Ellipszis", 1}, {"Kerek téglalap", 2},
                                              {"Háromszög", 3}, {"Cső", 101}, {"Ív", 102}, {"Ív csővel", 105},
                                              {"Vonal le", 4}, {"Vonal fel", 5}, {"LED", 103}, {"Polygon", 6}});
    return c;
}

// TValueForm::GradientCodes appends its own code to this list, so an entry added here also appears
// in the value dialog.
const QList<TFieldCode> &TShapeForm::GradientCodes()
{
    static const QList<TFieldCode> c =
        MakeCodes({{"Vízszintes", 0}, {"Függőleges", 1}, {"Átlós Előre", 2}, {"Átlós vissza", 3},
               {"Vízszintes tükrözve", 4}, {"Függőleges tükrözve", 5}, {"Átlós Előre tükrözve", 6},
               {"Átlós vissza tükrözve", 7}});
    return c;
}

const QList<TFieldCode> &TShapeForm::BendCodes()
{
    static const QList<TFieldCode> c =
        MakeCodes({{"Balról le", 0}, {"Balról fel", 1}, {"Fentről jobbra", 2}, {"Lentről jobbra", 3},
               {"Balról le jobbra", 4}, {"Balról fel jobbra", 5}, {"Fentről jobbra le", 6}, {"Fentről balra le", 7}});
    return c;
}

// Round (1) stands before rectangle (0), the same order as preset buttons 13 to 16 in PresetOf.
const QList<TFieldCode> &TShapeForm::LedCodes()
{
    static const QList<TFieldCode> c = MakeCodes({{"Kör", 1}, {"Téglalap", 0}, {"Kerekített", 2}, {"Háromszög", 3}});
    return c;
}

// Several editors share one column because its meaning depends on the shape: Sebesseg holds the
// rounding, the triangle's tip shift, the line width, the pipe speed or the bend's pipe width. A
// write through one such editor therefore changes what the others read.
QList<TFieldSpec> TShapeForm::Fields()
{
    using K = TFieldKind;
    const auto e = FieldRow;
    QList<TFieldSpec> f;
    TFieldSpec shape = e("ShapeList", "DisplayContent", K::CodeList, "Alakzat típus");
    shape.Codes = ShapeCodes();
    TFieldSpec grad = e("GradientList", "Alignment", K::CodeList, "Gradiens irány");
    grad.Codes = GradientCodes();
    TFieldSpec frame = e("FrameEdit", "YIncrement", K::Integer, "Keret");
    frame.Min = 0;
    frame.Max = 100;
    TFieldSpec reduce = e("ReductionEdit", "XIncrement", K::Float, "Kicsinyítés");
    reduce.Min = 0.1;
    reduce.Max = 1.0;
    reduce.Decimals = 1;
    // ControlType2 holds the direction of a bend with pipe or the form of a LED, so the same
    // number reads differently under the two code lists: 1 is "Balról fel" here and "Kör" for a
    // LED.
    TFieldSpec bend = e("BendDirList", "ControlType2", K::CodeList, "Irány");
    bend.Codes = BendCodes();
    TFieldSpec led = e("LedFormList", "ControlType2", K::CodeList, "Forma");
    led.Codes = LedCodes();
    TFieldSpec ledCaption = e("LedCaptionMemo", "Fejlec", K::Memo, "Felirat");
    ledCaption.Length = 50;
    f << shape << e("FillEdit", "CaptionValue", K::Expression, "Kitöltés (0..100)") << grad << frame
      << e("TransparentCheck", "Transparent", K::Bool, "Átlátszó háttér")
      << e("NoFrameCheck", "NoFrame", K::Bool, "Keret nélkül") << e("RotatingEdit", "Rotating", K::Expression, "Forgatás")
      << reduce << e("RoundEdit", "Sebesseg", K::Expression, "Lekerekítés")
      << e("TriangleEdit", "Sebesseg", K::Expression, "Csúcs elhúzás")
      << e("LineWidthEdit", "Sebesseg", K::Expression, "Vonal szélesség")
      << e("PipeFlowEdit", "CaptionValue", K::Expression, "Áramlás")
      << e("PipeReverseEdit", "Reverse", K::Expression, "Visszafelé")
      << e("PipeSpeedEdit", "Sebesseg", K::Expression, "Sebesség") << bend
      << e("BendWidthEdit", "Sebesseg", K::Expression, "Cső szélesség")
      << e("BendPipeOnlyCheck", "Karima", K::Bool, "Ívek nélkül, csak cső")
      << e("BendFlowEdit", "CaptionValue", K::Expression, "Áramlás")
      << e("BendReverseEdit", "Reverse", K::Expression, "Visszafelé")
      << e("BendSpeedEdit", "Maximum", K::Expression, "Sebesség") << led
      << e("LedActiveEdit", "CaptionValue", K::Expression, "Aktív") << ledCaption
      << e("LedRotatingEdit", "Rotating", K::Expression, "Forgatás")
      << e("LedTransparentCheck", "Transparent", K::Bool, "Átlátszó háttér")
      << e("AllPageCheck", "AllPage", K::Bool, "Minden oldalra")
      // "Színek"
      << e("VisibleEdit", "Visible", K::Expression, "Látható") << e("BlinkEdit", "Blink", K::Expression, "Villog")
      << e("Color1Combo", "Color1", K::Color, "Háttérszín")
      << e("Color3Combo", "Color3", K::Color, "A második háttérszín (LED sötét)")
      << e("Color2Combo", "Color2", K::Color, "A keret színe (LED világos)")
      << e("ColorValueEdit", "ColorValue", K::Expression, "Kifejezés")
      << e("ColorMinEdit", "ColorValueMin", K::Float, "Minimum") << e("ColorMaxEdit", "ColorValueMax", K::Float, "Maximum")
      << e("FontNameCombo", "FontName", K::FontName, "Betűtípus") << e("FontSizeEdit", "FontSize", K::Integer, "Méret")
      << e("BoldCheck", "Bold", K::Bool, "Félkövér") << e("ItalicCheck", "Italic", K::Bool, "Dőlt");
    TFieldSpec varPoz = e("VarPozCheck", "VarPoz", K::Bool, "Változó koordináták");
    TFieldSpec varSize = e("VarSizeCheck", "VarSize", K::Bool, "Változó méret");
    // These two flags choose between fixed and expression coordinates or sizes; UjValueEditors
    // takes their states as varPoz and varSize.
    varPoz.AtOnce = varSize.AtOnce = true;
    f << varPoz << varSize << e("XEdit", "Xpoz", K::Integer, "X koordináta") << e("YEdit", "YPoz", K::Integer, "Y koordináta")
      << e("VarXEdit", "VarXPoz", K::Expression, "X koordináta") << e("VarYEdit", "VarYPoz", K::Expression, "Y koordináta")
      << e("WidthEdit", "Width", K::Integer, "Szélesség") << e("HeightEdit", "Height", K::Integer, "Magasság")
      << e("VarWidthEdit", "VarWidth", K::Expression, "Szélesség")
      << e("VarHeightEdit", "VarHeight", K::Expression, "Magasság");
    // "Interpoláció": a variable's ID at each compass point.
    for (int a : {0, 45, 90, 135, 180, 225, 270, 315}) {
        // Editor and column names come from the angle: 45 gives Gradient45Combo bound to
        // Gradient45.
        TFieldSpec g{QStringLiteral("Gradient%1Combo").arg(a), QStringLiteral("Gradient%1").arg(a), K::LookUp};
        g.LookUpTable = QStringLiteral("ValuesSetsT");
        g.LookUpFields = QStringLiteral("LongName");
        f << g;
    }
    return f;
}

// Builds the list in three steps: the page's own edits, the three common ones, then the variable
// position and size edits. The names must match the Editor names given in Fields.
QStringList TShapeForm::UjValueEditors(Page page, bool varPoz, bool varSize)
{
    QStringList l;
    switch (page) {
    case Page::Pipe: l << "PipeFlowEdit" << "PipeReverseEdit" << "PipeSpeedEdit"; break;
    case Page::BendPipe: l << "BendFlowEdit" << "BendReverseEdit" << "BendWidthEdit"; break;
    case Page::Led: l << "LedActiveEdit"; break;
    case Page::Line: l << "LineWidthEdit"; break;
    case Page::RoundRect: l << "FillEdit" << "RoundEdit"; break;
    case Page::Triangle: l << "FillEdit" << "TriangleEdit"; break;
    case Page::Rect:
    case Page::Polygon: l << "FillEdit"; break;
    // These pages add no edit of their own, but still get the common ones below.
    case Page::Bend:
    case Page::None: break;
    }
    l << "VisibleEdit" << "BlinkEdit" << "ColorValueEdit";
    if (varPoz)
        l << "VarXEdit" << "VarYEdit";
    if (varSize)
        l << "VarWidthEdit" << "VarHeightEdit";
    return l;
}

// Accepts a number or its text, with surrounding blanks ignored in the conversion.
TShapeForm::Page TShapeForm::PageOf(const Variant &displayContent)
{
    // Unknown values must stop here, since toInt gives 0 for text that is no number and would
    // select the rectangle page.
    if (CodeIndex(ShapeCodes(), displayContent) < 0)
        return Page::None;
    switch (displayContent.toString().trimmed().toInt()) {
    case 0:
    case 1: return Page::Rect;
    case 2: return Page::RoundRect;
    case 3: return Page::Triangle;
    case 4:
    case 5: return Page::Line;
    case 6: return Page::Polygon;
    case 101: return Page::Pipe;
    case 102: return Page::Bend;
    case 103: return Page::Led;
    case 105: return Page::BendPipe;
    default: return Page::None;
    }
}

// Starts from the untouched markers and fills in just what the button's group needs. Buttons 7 and
// 8 give the same result, so the pipe's orientation has to come from its size. A number outside
// 1..25 returns the defaults, with DisplayContent 0.
TShapeForm::Preset TShapeForm::PresetOf(int button)
{
    Preset p;
    if (button >= 1 && button <= 6) {
        p.DisplayContent = button - 1;
    } else if (button == 7 || button == 8) {
        p.DisplayContent = 101;
    } else if (button >= 9 && button <= 12) {
        // Button 11 gives index 2, so a bend rotated by "180".
        static const char *rot[] = {"0", "90", "180", "270"};
        p.DisplayContent = 102;
        p.Rotating = QString::fromLatin1(rot[button - 9]);
        p.Sebesseg = 0;
        p.LastSize = true;
    } else if (button >= 13 && button <= 16) {
        static const int led[] = {1, 0, 2, 3};
        p.DisplayContent = 103;
        p.ControlType2 = led[button - 13];
        p.Rotating = QStringLiteral("-");
    } else if (button >= 17 && button <= 24) {
        static const char *rot[] = {"0", "90", "180", "270", "90", "0", "180", "270"};
        // Both tables are indexed by button - 17 and must stay aligned. Button 19 gives rotation
        // "180" with direction 3; buttons 19 and 20 take directions 3 and 2, so the codes don't
        // simply count up.
        static const int dir[] = {0, 1, 3, 2, 4, 5, 6, 7};
        p.DisplayContent = 105;
        p.Rotating = QString::fromLatin1(rot[button - 17]);
        p.ControlType2 = dir[button - 17];
        p.Sebesseg = 16;
    } else if (button == 25) {
        p.DisplayContent = 6;
    }
    return p;
}

// Inverse of PresetOf, working from the row's values. Its tables must change together with those
// there, or a row made by one button would show another as pressed.
int TShapeForm::PressedPreset(const Variant &displayContent, int width, int height, const QString &rotating,
                              const Variant &controlType2)
{
    if (CodeIndex(ShapeCodes(), displayContent) < 0)
        return 0;
    const int dc = displayContent.toString().trimmed().toInt();
    // A null becomes -1, which falls outside both button tables below; 0 would wrongly select a
    // valid LED form or bend direction.
    const int ct2 = controlType2.isNull() ? -1 : int(controlType2.toString().trimmed().toInt());
    switch (dc) {
    case 0: case 1: case 2: case 3: case 4: case 5: return dc + 1;
    case 6: return 25;
    // A pipe wider than high is button 7; a square one counts as button 8.
    case 101: return height < width ? 7 : 8;
    case 102: {
        static const char *rot[] = {"0", "90", "180", "270"};
        // The text is compared exactly, so an expression or a differently written angle such as
        // "90.0" presses no button.
        for (int i = 0; i < 4; ++i)
            if (rotating == QLatin1String(rot[i]))
                return 9 + i;
        return 0;
    }
    case 103: {
        // Indexed by ControlType2, the reverse of the led table in PresetOf: form 0 is button 14
        // and form 1 is button 13.
        static const int btn[] = {14, 13, 15, 16};
        return ct2 >= 0 && ct2 <= 3 ? btn[ct2] : 0;
    }
    case 105: {
        // Reverses the dir table of PresetOf: direction 2 gives button 20, direction 3 button 19.
        static const int btn[] = {17, 18, 20, 19, 21, 22, 23, 24};
        return ct2 >= 0 && ct2 <= 7 ? btn[ct2] : 0;
    }
    default: return 0;
    }
}

// --- the polygon editor -------------------------------------------------------------

TPoints TPolygonForm::FitPolygon(const TPoints &stored, int width, int height, double zoom)
{
    TPoints p = stored;
    // Extents are measured from the origin, not from the smallest vertex, so an empty margin at
    // the left or top is scaled too.
    int maxX = 0, maxY = 0;
    for (const QPoint &v : p) {
        maxX = std::max(maxX, v.x());
        maxY = std::max(maxY, v.y());
    }
    if (maxX != width || maxY != height) {
        // A polygon without extent on an axis keeps its coordinates there, which avoids a division
        // by zero. With maxX 50 and width 100 the factor is 2.
        const double fx = maxX == 0 ? 1.0 : double(width) / maxX;
        const double fy = maxY == 0 ? 1.0 : double(height) / maxY;
        for (QPoint &v : p)
            v = QPoint(int(Round(v.x() * fx)), int(Round(v.y() * fy)));
    }
    // Zooming starts from the already rounded points. X 5 of 10 stretched to width 15 becomes 7.5,
    // then 8, and at zoom 1.5 gives 12, where a single step would give 11.
    for (QPoint &v : p)
        v = QPoint(int(Round(v.x() * zoom)), int(Round(v.y() * zoom)));
    return p;
}

QPoint TPolygonForm::ClampHandle(QPoint topLeft, QSize box)
{
    // In a box 100 wide the left edge stops at 91. The inner max keeps the upper limit from going
    // below 0 in a box smaller than the handle, as std::clamp requires ordered limits.
    return QPoint(std::clamp(topLeft.x(), 0, std::max(0, box.width() - Handle)),
                  std::clamp(topLeft.y(), 0, std::max(0, box.height() - Handle)));
}

TPoints TPolygonForm::AddPoint(const TPoints &points)
{
    TPoints p = points;
    // An empty polygon starts at (10, 10). The new point isn't held inside a box here.
    p << (p.isEmpty() ? QPoint(10, 10) : p.back() + QPoint(10, 10));
    return p;
}

bool TPolygonForm::DeletePoint(TPoints &points, int index)
{
    // The false result leaves the points unchanged, also for an index of -1 when nothing is
    // selected.
    if (points.size() <= 2 || index < 0 || index >= points.size())
        return false;
    points.remove(index);
    return true;
}

TPoints TPolygonForm::RegularPolygon(int n, QSize box, QSize window)
{
    TPoints p;
    if (n < 2)
        return p;
    const int cx = box.width() / 2, cy = box.height() / 2;
    // Based on the shorter half of the box less a margin of 4 pixels: a 100 x 100 box gives radius
    // 46.
    const double r = std::min(cx, cy) - 4;
    int minX = window.width(), minY = window.height();
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        // Screen Y grows downwards, so subtracting the cosine puts vertex 0 at the top, and
        // subtracting the sine puts the next one to the left. For n = 4 in that box: (50,4),
        // (4,50), (50,96), (96,50).
        const QPoint v(int(Round(cx - std::sin(a) * r)), int(Round(cy - std::cos(a) * r)));
        p << v;
        minX = std::min(minX, v.x());
        minY = std::min(minY, v.y());
    }
    // With minima of 4 and 4 the example becomes (46,0), (0,46), (46,92), (92,46), touching both
    // axes.
    for (QPoint &v : p)
        v -= QPoint(minX, minY);
    return p;
}

// The item at position i stands for n = i + 2, so the order must not change.
QStringList TPolygonForm::RegularNames()
{
    return {QStringLiteral("Vonal"),   QStringLiteral("Háromszög"), QStringLiteral("Négyzet"),
            QStringLiteral("Ötszög"),  QStringLiteral("Hatszög"),   QStringLiteral("Hétszög"),
            QStringLiteral("Nyolcszög"), QStringLiteral("Kilencszög")};
}

TPolygonForm::Result TPolygonForm::Unzoom(const TPoints &screen, double zoom)
{
    // A zero or negative zoom counts as 1, which avoids dividing by zero.
    const double z = zoom > 0 ? zoom : 1.0;
    Result r;
    int maxX = 0, maxY = 0;
    for (const QPoint &v : screen) {
        r.Points << QPoint(int(Round(v.x() / z)), int(Round(v.y() / z)));
        maxX = std::max(maxX, v.x());
        maxY = std::max(maxY, v.y());
    }
    // Rounding keeps order, so this equals the largest unzoomed X, or 0 if none is positive.
    // FitPolygon given this size then skips its stretch. Screen (150,30) at zoom 1.5 gives
    // (100,20) and size 100 x 20.
    r.Width = int(Round(maxX / z));
    r.Height = int(Round(maxY / z));
    return r;
}

QPoint TPolygonForm::EditorPos(QPoint tabOrigin, int xpoz, int ypoz, double zoom)
{
    const double z = zoom > 0 ? zoom : 1.0;
    // The 3 pixels come off after zooming, so the offset is the same at every zoom: origin 200,
    // position 10 and zoom 2 give 217.
    return tabOrigin + QPoint(int(Round(xpoz * z)) - 3, int(Round(ypoz * z)) - 3);
}

} // namespace tv
