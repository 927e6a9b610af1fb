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
    // Leaving designer mode and the resizer belong to the designer.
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

void TMainForm::cxMapPagesChange()
{
    // The rest of the page change (rights, trees, designer) comes with page navigation.
    if (MapScreens)
        MapScreens->MapPagesChange();
}

bool TMainForm::FindRightMap() { return false; }   // page navigation: the first map the user may open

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
    if (Expression.trimmed().isEmpty())
        return 0;
    // Until the cycle's CalcValueOf is here: the engine over the variable list.
    static TArtFormula f;
    // Variable names may hold a block dot and accented letters.
    static const bool literals = (f.SetVarNameLiterals(f.VarNameLiterals() + ExtendedVarNameLiterals()), true);
    Q_UNUSED(literals);
    f.ExternGetVar = true;
    QString unknown;
    f.GetVarValue = [&](const QString &name, int, QString &value, bool) {
        bool ok = false;
        QString plcError;
        value = Vars->GetValueByName(name, ok, plcError);
        if (!ok) {
            unknown = name;
            value = QStringLiteral("0");
        }
    };
    f.GetVarsCount = [](const QString &, int &count, bool) { count = 1; };
    QString msg;
    double result = 0;
    try {
        const QString text = f.ComputeStr(Expression);
        if (!unknown.isEmpty())
            msg = QStringLiteral("Ismeretlen változó: ") + unknown;
        else if (!TryStrToFloat(text, result))
            msg = QStringLiteral("Hibás eredmény: ") + Expression + QStringLiteral("; ") + text;
    } catch (const FormulaException &e) {
        msg = QStringLiteral("Hibás képlet: ") + Expression + QStringLiteral("; ") + e.Message();
    } catch (const std::exception &e) {
        msg = QStringLiteral("Hiba változó kiszámításakor! ") + QString::fromUtf8(e.what()) + ' ' + OName + ' ' + VName +
              '=' + Expression;
    }
    if (msg.isEmpty())
        return result;
    AppendOnce(ErrorText, msg);
    if (!TervezoModStatus)
        WErrorInfo(msg);
    return 0;
}

} // namespace tv
