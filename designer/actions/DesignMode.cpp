// Entering and leaving designer mode: the one switch of TervezoModStatus.
#include "designer/actions/DesignerActions.h"
#include "designer/actions/Inspector.h"
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "app/alarms/AlarmEngine.h"
#include "app/alarms/AlarmForm.h"
#include "common/Clock.h"
#include "common/Log.h"
#include "database/Dm.h"
#include "database/Maintenance.h"
#include "database/schema/Sync.h"
#include "designer/runtime/VariableNames.h"
#include <QThreadPool>
#include <QTimer>

namespace tv {

void TDesignerActions::TervezoModClick(bool on)
{
    if (on)
        enterDesign();
    else
        leaveDesign();
    // Both directions: the update button stays hidden (no update server), the
    // trees follow the mode.
    core_->CreateTree();
}

void TDesignerActions::enterDesign()
{
    // The rights are checked here, whatever path asked for the mode.
    if (!core_->Admin100) {
        WriteLog(QStringLiteral("Tervező mód elutasítva: nincs rendszergazda jogosultság."));
        return;
    }
    TMapScreens *screens = core_->MapScreens;
    view_->ShowDesignWidgets(true);
    core_->TervezoModStatus = true;
    if (screens) {
        screens->SetDesignerMode(true);
        screens->HideMonitorWindows();
    }
    QString error;
    if (!history_->Open(&error))
        core_->WErrorInfo(QStringLiteral("A visszavonás adatbázis nem érhető el. ") + error);
    // Pop-up maps are not designed in their windows: every one is closed,
    // the alarm window too.
    core_->Popups.FreeAll();
    if (AlarmForm)
        AlarmForm->Hide();
    core_->SetMaxDim();
    if (core_->PageShown("TerkepTab"))
        view_->ActivateOverlay();
    view_->SetSnap(view_->ToggleDown(QStringLiteral("SnapToGridBtn")));
    if (Dm && Dm->ClipBoardT && !Dm->ClipBoardT->Active()) {
        try {
            if (!Dm->ClipConnection->Connected())
                Dm->ClipConnection->Open();
            OpenCheckedTable(Dm->ClipBoardT);
        } catch (const std::exception &e) {
            core_->WErrorInfo(QStringLiteral("Hiba a Clipboard tábla megnyitásakor. ") + ExceptionText(e));
        }
    }
    // Pages of pop-up-only maps are built and every tab shows.
    if (screens)
        screens->SetDesignTabs(true);
    // The inspector is made at the first entry; it starts detached and shows
    // when its button is down.
    Inspector().Detach();
    core_->cxMapPagesChange();
    InspectorOnBtnClick();
    if (core_->PageShown("TerkepTab"))
        view_->RepaintOverlay();
    // The property dialogs' variable list is built once the mode switch is
    // shown, before the operator's first double click rather than in it.
    QTimer::singleShot(0, &VariableNames(), [] {
        if (Dm)
            VariableNames().Prepare();
    });
}

void TDesignerActions::leaveDesign()
{
    if (!core_->TervezoModStatus)
        return;
    TMapScreens *screens = core_->MapScreens;
    view_->ShowDesignWidgets(false);
    if (screens)
        screens->SetDesignerMode(false);
    core_->TervezoModStatus = false;
    core_->TervezoModLastTime = TClock::Now();
    core_->SetPlcErrors();
    if ((core_->JelzoW & 1) && AlarmForm && !AlarmForm->Showing() && core_->Alarms)
        AlarmForm->ShowNoActivate(core_->Alarms->Settings.AlarmWindowStayOnTop);
    // Tabs of pop-up-only maps hide again unless a tree shows them; the active
    // page moves to the first visible one when its tab went.
    if (screens)
        screens->SetDesignTabs(false);
    if (inspector_) {
        inspector_->Detach();
        inspector_->InspectorOnBtnClick(false);
    }
    if (Dm && Dm->ClipBoardT && Dm->ClipBoardT->Active())
        Dm->ClipBoardT->Close();
    view_->DeactivateOverlay();
    core_->OpenPopupMaps();
    if (FreeFindForm)
        FreeFindForm();
    core_->TerkepFrissites();
    backupDesign();
    history_->ClearOld();
    if (screens)
        screens->ShowMonitorWindows();
}

void TDesignerActions::backupDesign()
{
    if (!Dm || DbName.isEmpty())
        return;
    // The copy runs beside the window's thread; its result comes back to the error line.
    TMainForm *core = core_;
    const QString path = DbPath + DbName;
    worker_.start([core, path] {
        QString p = path, error;
        const bool ok = BackupFile(p, &error);
        QMetaObject::invokeMethod(core, [core, ok, p, error] {
            if (ok)
                core->WErrorInfo(QStringLiteral("Adatbázis mentés: ") + p);
            else
                core->WErrorInfo(QStringLiteral("Adatbázis mentés sikertelen: ") + p + QLatin1Char(' ') + error);
        }, Qt::QueuedConnection);
    });
}

} // namespace tv
