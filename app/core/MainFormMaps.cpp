// TMainForm's entries of the map screens. The widget work goes through the
// installed TMapScreens; what stays here is runtime logic the cycle calls.
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "common/DelphiFmt.h"
#include "common/SysUtils.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"

namespace tv {

void TMainForm::SetZoom(double Percent)
{
    // A factor of 0 or below would divide every written-back size by zero.
    if (!(Percent > 0)) {
        WErrorInfo(QStringLiteral("Hibás nagyítás: ") + FloatToStr(Percent) + QStringLiteral("%"));
        return;
    }
    if (Percent == FZoom * 100)
        return;
    FZoom = Percent / 100;
    // The pages are rebuilt outside designer mode.
    if (TervezoModStatus)
        TervezoModClick(false);
    if (MapScreens) {
        MapScreens->RebuildAll();
        MapScreens->CheckZoomMenu(int(Round(Percent)));
    }
}

void TMainForm::TerkepFrissites()
{
    if (MapScreens)
        MapScreens->TerkepFrissites();
}

void TMainForm::SelectFirstPage()
{
    if (FindRightMap() && Dm && Dm->MapsT && Dm->MapsT->Active() && MapScreens &&
        MapScreens->ShowMapPage(int(Dm->MapsT->FieldByName(QStringLiteral("ID"))->AsInteger()))) {
        emit activePageRequested(QStringLiteral("TerkepTab"));
        return;
    }
    emit activePageRequested(QStringLiteral("NevjegyTab"));
}

void TMainForm::ShowMonitorWindows()
{
    if (MapScreens)
        MapScreens->ShowMonitorWindows();
}

double TMainForm::MapCalcValueOf(const QString &OName, const QString &VName, QString &ErrorText,
                                 const QString &Expression)
{
    // the program's one evaluator
    return CalcValueOf(OName, VName, ErrorText, Expression);
}

} // namespace tv
