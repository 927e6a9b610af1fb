/*
 * Turns the screen rectangles of a selection into stored geometry, one Controls row per item. Each
 * row found by its ID is edited, given an unzoomed place and size, and posted; then the registry
 * entry of the map controls is told the new place. The result names the written rows and the
 * mosaic pictures that TDesignerActions::SavePositions hands to the view for reloading. An
 * exception passes through with earlier rows already posted, so undoing them is left to the
 * caller's step.
 */
#include "designer/actions/SavePositions.h"
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "database/dataset/DataSet.h"
#include "maps/runtime/MapRuntime.h"

namespace tv {

TSavedPositions SavePositions(TMainForm &core, TDataSet &controls, const TDesignSelection &selection)
{
    TSavedPositions out;
    // A zoom of zero or less counts as 1, which keeps the divisions below defined.
    const double zoom = selection.Zoom > 0 ? selection.Zoom : 1;
    for (const TDesignItem &c : selection.Items) {
        if (!controls.Locate(QStringLiteral("ID"), Variant(c.ID)))
            continue;
        // Only a control on the container moves with the page's scroll.
        const bool onPage = c.Parent == TDesignParent::Page;
        const int sx = onPage ? selection.Scroll.x() : 0, sy = onPage ? selection.Scroll.y() : 0;
        // The scroll is added before unzooming: left 150 with scroll 50 at zoom 2 is stored as
        // (150 + 50) / 2 = 100.
        const int x = int(Round((c.Rect.left() + sx) / zoom));
        const int y = int(Round((c.Rect.top() + sy) / zoom));
        const int w = int(Round(c.Rect.width() / zoom));
        const int h = int(Round(c.Rect.height() / zoom));
        controls.Edit();
        controls.FieldByName(QStringLiteral("Xpoz"))->SetAsInteger(x);
        controls.FieldByName(QStringLiteral("YPoz"))->SetAsInteger(y);
        if (controls.FieldByName(QStringLiteral("ControlType"))->AsString() == QLatin1String("6")) {
            // The size check needs the old Width and Height, so it must run before the new ones
            // are set further down.
            TField *autoSize = controls.FieldByName(QStringLiteral("AutoSize"));
            if (autoSize->AsBoolean() && (controls.FieldByName(QStringLiteral("Width"))->AsInteger() != w ||
                                          controls.FieldByName(QStringLiteral("Height"))->AsInteger() != h))
                autoSize->SetAsBoolean(false);
            if (controls.FieldByName(QStringLiteral("Mozaik"))->AsBoolean()) {
                TImageReload r;
                r.ID = c.ID;
                try {
                    QString unknown;
                    bool failed = false;
                    const double v = core.CalcValueOf(ControlName(controls), QStringLiteral("Képváltás"), unknown,
                                                      controls.FieldByName(QStringLiteral("CaptionValue"))->AsString(),
                                                      &failed);
                    r.Index = failed ? 0 : int(Round(v));
                } catch (const std::exception &) {
                    // A failed or throwing expression falls back to picture 0 and does not stop
                    // the save.
                    r.Index = 0;
                }
                r.AutoSize = autoSize->AsBoolean();
                r.Load = ImageFrame(controls.FieldByName(QStringLiteral("Caption"))->AsString(), r.Index,
                                    controls.FieldByName(QStringLiteral("ColorValue"))->AsString(), r.FileName,
                                    r.Transparent);
                out.Images << r;
            }
        }
        controls.FieldByName(QStringLiteral("Width"))->SetAsInteger(w);
        controls.FieldByName(QStringLiteral("Height"))->SetAsInteger(h);
        controls.Post();
        core.MapControls.PlaceInfo(c.ID, x, y);
        out.Saved << c.ID;
    }
    return out;
}

} // namespace tv
