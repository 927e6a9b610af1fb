#pragma once
// The shape dialog "Alakzat tulajdonságok" (TShapeForm) and its polygon
// editor "Polygon" (TPolygonForm) without widgets: code lists, the 25
// presets, the settings page of a shape, and the polygon arithmetic.

#include "designer/runtime/PropertyFields.h"
#include "maps/runtime/PolyPoints.h"
#include <QSize>

namespace tv {

class TShapeForm {
public:
    static constexpr const char *HelpKeyword = "alakzatobjektumtulajdonságok";

    // "Alakzat típus" on DisplayContent.
    static const QList<TFieldCode> &ShapeCodes();
    // "Gradiens irány" on Alignment (0..7; 8..10 have no item).
    static const QList<TFieldCode> &GradientCodes();
    // "Irány" of a bend with pipe on ControlType2.
    static const QList<TFieldCode> &BendCodes();
    // "Forma" of a LED on ControlType2.
    static const QList<TFieldCode> &LedCodes();

    // The settings page a DisplayContent shows (an unknown code: none).
    enum class Page { None, Rect, RoundRect, Triangle, Pipe, Bend, BendPipe, Line, Led, Polygon };
    static Page PageOf(const Variant &displayContent);
    // Every bound editor of the dialog (the jump target, schema and hint
    // pieces of the frame aside).
    static QList<TFieldSpec> Fields();
    // The expression edits checked on OK, in order, by the page shown
    // (positions and sizes only while VarPoz / VarSize).
    static QStringList UjValueEditors(Page page, bool varPoz, bool varSize);

    // One preset button (1..25): the columns it sets.
    struct Preset {
        int DisplayContent = 0;
        QString Rotating;          // empty: untouched; "-": emptied
        int ControlType2 = -1;     // -1: untouched
        int Sebesseg = -1;         // -1: untouched
        bool LastSize = false;     // the bends: size of the newest bend, else 16 x 16
    };
    static Preset PresetOf(int button);
    // The button a row presses (0: none).
    static int PressedPreset(const Variant &displayContent, int width, int height, const QString &rotating,
                             const Variant &controlType2);

    // The grid's vertices from Files (the default trapezoid when none).
    static TPoints GetPolyPoints(const QString &files) { return StrToPolyPoints(files); }
    static QString SavePolyPoints(const TPoints &points) { return PolyPointsToStr(points); }
};

class TPolygonForm {
public:
    static constexpr const char *HelpKeyword = "poligonszerkesztőablak";
    static constexpr int Handle = 9;   // handle size in pixels

    // Loading: the stored points stretched to the row's size (unless their
    // largest X and Y already equal it), then zoomed; halves to even.
    static TPoints FitPolygon(const TPoints &stored, int width, int height, double zoom);
    // A handle dragged to `topLeft`, kept inside the box.
    static QPoint ClampHandle(QPoint topLeft, QSize box);
    // "Új pont": the last vertex plus (10, 10).
    static TPoints AddPoint(const TPoints &points);
    // "Törlés": vertex `index` (0-based) removed when more than 2 remain.
    static bool DeletePoint(TPoints &points, int index);
    // The generator: n vertices (2..9) in a box, vertex 0 at the top,
    // counter-clockwise, shifted so the smallest X and Y (taken from the
    // window's size down) become 0.
    static TPoints RegularPolygon(int n, QSize box, QSize window);
    // The generator's menu items, n = 2..9.
    static QStringList RegularNames();
    // "Rendben": the vertices and size unzoomed.
    struct Result {
        TPoints Points;
        int Width = 0;
        int Height = 0;
    };
    static Result Unzoom(const TPoints &screen, double zoom);
    // The editor's top-left over the map: the tab's screen origin plus the
    // row's position zoomed, less 3.
    static QPoint EditorPos(QPoint tabOrigin, int xpoz, int ypoz, double zoom);
};

} // namespace tv
