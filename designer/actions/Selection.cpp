// The selection's geometry written back, the working area, the overlay's options.
#include "designer/actions/DesignerActions.h"
#include "app/core/MainForm.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "designer/actions/SavePositions.h"

namespace tv {

void TDesignerActions::SavePositions()
{
    if (!Dm || !Dm->ControlsT || !Dm->ControlsT->Active())
        return;
    // The rows of one move are one step: stored together or not at all (a
    // savepoint inside the step that took its snapshot).
    TSavedPositions saved;
    // Only when BeginStep returned true does this method commit or roll back the step.
    const bool step = history_->BeginStep();
    try {
        saved = tv::SavePositions(*core_, *Dm->ControlsT, view_->Selection());
        if (step)
            history_->CommitStep();
    } catch (const std::exception &e) {
        if (step)
            history_->RollbackStep();
        // The interrupted row is cancelled before the requery, which then reloads the rows as the
        // database holds them.
        if (Dm->ControlsT->State() != DataSetState::Browse)
            Dm->ControlsT->Cancel();
        Dm->ControlsT->Requery();
        core_->WErrorInfo(QStringLiteral("Hiba a pozíciók mentésekor. ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!saved.Images.isEmpty())
        view_->ReloadImages(saved.Images);
}

// Each side falls back on its own: a map stored as 0 x 600 with a chosen resolution of 800 x 480
// gives 800 x 600. While the maps table is closed the result is a default QSize, (-1, -1).
QSize TDesignerActions::PageSize(int mapID)
{
    QSize size;
    if (!Dm || !Dm->MapsT || !Dm->MapsT->Active())
        return size;
    TDataSet &maps = *Dm->MapsT;
    const QString id = QStringLiteral("ID");
    // Locate moves the shared MapsT cursor, so it is called only when the cursor stands elsewhere.
    if (maps.IsEmpty() || maps.FieldByName(id)->AsInteger() != mapID)
        maps.Locate(id, Variant(mapID));
    Variant resW, resH;
    if (Dm->SettingsT && Dm->SettingsT->Active() && !Dm->SettingsT->IsEmpty() && Dm->FelbontasT &&
        Dm->FelbontasT->Active()) {
        const Variant res = Dm->SettingsT->FieldByName(QStringLiteral("Felbontas"))->Value();
        resW = Dm->FelbontasT->Lookup(id, {res}, QStringLiteral("Width"));
        resH = Dm->FelbontasT->Lookup(id, {res}, QStringLiteral("Height"));
    }
    // Tested again because Locate may have found nothing, and the current row would then be
    // another map's.
    const bool onMap = !maps.IsEmpty() && maps.FieldByName(id)->AsInteger() == mapID;
    const int w = onMap ? int(maps.FieldByName(QStringLiteral("Width"))->AsInteger()) : 0;
    const int h = onMap ? int(maps.FieldByName(QStringLiteral("Height"))->AsInteger()) : 0;
    size.setWidth(w >= 1 ? w : resW.toInt());
    size.setHeight(h >= 1 ? h : resH.toInt());
    return size;
}

// A page 800 wide at zoom 1.5, scrolled by 200, gives the limit 1200 - 200 = 1000. The scroll is
// already in screen pixels, so it is subtracted after zooming.
void TDesignerActions::SetMaxDim()
{
    const TDesignSelection sel = view_->Selection();
    const QSize page = PageSize(sel.MapID);
    // The page is shown zoomed: the limits are screen pixels of the visible part.
    const double zoom = core_->FZoom > 0 ? core_->FZoom : 1;
    view_->SetOverlayLimits(int(Round(page.width() * zoom)) - sel.Scroll.x(),
                            int(Round(page.height() * zoom)) - sel.Scroll.y());
}

void TDesignerActions::RepaintResizer() { view_->RepaintOverlay(); }
void TDesignerActions::SelectOptionClick() { view_->ApplySelectOption(); }

} // namespace tv
