#include "designer/actions/SavePositions.h"
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "database/dataset/DataSet.h"
#include "maps/runtime/MapRuntime.h"

namespace tv {

namespace {
// Info's first line names the place: "X:<x> Y:<y>".
void placeInfo(TMainForm &core, int tag, int x, int y)
{
    TMapControl *entry = core.MapControls.FindID(tag);
    if (!entry || !entry->Info.startsWith(QLatin1Char('X')))
        return;
    const qsizetype br = entry->Info.indexOf(QLatin1Char('\n'));
    const QString rest = br < 0 ? QString() : entry->Info.mid(br);
    entry->Info = QStringLiteral("X:") + QString::number(x) + QStringLiteral(" Y:") + QString::number(y) + rest;
}
} // namespace

TSavedPositions SavePositions(TMainForm &core, TDataSet &controls, const QList<TPlacedControl> &selection,
                              int scrollX, int scrollY, double zoom)
{
    TSavedPositions out;
    if (zoom <= 0)
        zoom = 1;
    for (const TPlacedControl &c : selection) {
        if (!controls.Locate(QStringLiteral("ID"), Variant(c.Tag)))
            continue;
        const int sx = c.OnContainer ? scrollX : 0, sy = c.OnContainer ? scrollY : 0;
        const int x = int(Round((c.Rect.left() + sx) / zoom));
        const int y = int(Round((c.Rect.top() + sy) / zoom));
        const int w = int(Round(c.Rect.width() / zoom));
        const int h = int(Round(c.Rect.height() / zoom));
        controls.Edit();
        controls.FieldByName(QStringLiteral("Xpoz"))->SetAsInteger(x);
        controls.FieldByName(QStringLiteral("YPoz"))->SetAsInteger(y);
        if (controls.FieldByName(QStringLiteral("ControlType"))->AsString() == QLatin1String("6")) {
            TField *autoSize = controls.FieldByName(QStringLiteral("AutoSize"));
            if (autoSize->AsBoolean() && (controls.FieldByName(QStringLiteral("Width"))->AsInteger() != w ||
                                          controls.FieldByName(QStringLiteral("Height"))->AsInteger() != h))
                autoSize->SetAsBoolean(false);
            if (controls.FieldByName(QStringLiteral("Mozaik"))->AsBoolean()) {
                TImageReload r;
                r.Tag = c.Tag;
                QString unknown;
                bool failed = false;
                const double v = core.CalcValueOf(c.Name, QStringLiteral("Képváltás"), unknown,
                                                  controls.FieldByName(QStringLiteral("CaptionValue"))->AsString(),
                                                  &failed);
                r.Index = failed ? 0 : int(Round(v));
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
        placeInfo(core, c.Tag, x, y);
        out.Saved << c.Tag;
    }
    return out;
}

} // namespace tv
