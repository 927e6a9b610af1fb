// The names the map controls bind: each hands the control's plain data to
// the action logic of the map screens (nothing without one installed).
#include "app/core/MainForm.h"
#include "app/core/SettingsPages.h"
#include "charts/runtime/FormWindows.h"

namespace tv {

// A handler's failure goes to the error line.
#define TV_FORWARD(Name)                                                                                    \
    void TMainForm::Name(const TControlHit &hit)                                                           \
    {                                                                                                      \
        try {                                                                                              \
            if (ControlActions)                                                                            \
                ControlActions->Name(hit);                                                                 \
        } catch (const std::exception &e) {                                                                \
            WErrorInfo(QString::fromUtf8(e.what()) + QStringLiteral(" ID:") + QString::number(hit.ID));    \
        }                                                                                                  \
    }

// Each line expands to a handler that passes the hit to the method of the same name in
// ControlActions, so a new name needs that method there as well. A std::exception ends here as its
// text plus " ID:" and the control's ID; for control 12 the line ends in " ID:12".
TV_FORWARD(BitBtnClickClick)
TV_FORWARD(BitBtnReadOnlyClick)
TV_FORWARD(ValueClick)
TV_FORWARD(CheckBox1Click)
TV_FORWARD(RadioGroup1Click)
TV_FORWARD(BarGraphChange)
TV_FORWARD(PCChange)
TV_FORWARD(ChartDblClick)
TV_FORWARD(CalendarEnter)
TV_FORWARD(ValueDblClickDblClick)
TV_FORWARD(StringGridDblClick)
#undef TV_FORWARD

void TMainForm::StringGridClick(const TControlHit &hit)
{
    // Written out instead of using the macro because the error line has its own prefix and carries
    // no control ID.
    try {
        if (ControlActions)
            ControlActions->StringGridClick(hit);
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Hiba StringGrid.OnClikc ") + QString::fromUtf8(e.what()));
    }
}

int TMainForm::JumpClick(const TControlHit &hit)
{
    try {
        // The caller needs an index in every case: without action logic, or after a failure, it
        // gets back the ImageIndex it sent in the hit.
        return ControlActions ? ControlActions->JumpClick(hit) : hit.ImageIndex;
    } catch (const std::exception &e) {
        WErrorInfo(QString::fromUtf8(e.what()) + QStringLiteral(" ID:") + QString::number(hit.ID));
        return hit.ImageIndex;
    }
}

void TMainForm::ModVarItem(int varID, const TControlHit &hit)
{
    // No try block here, unlike the click handlers: an exception from the action logic reaches the
    // caller, which has to handle it.
    if (ControlActions)
        ControlActions->ModVarItem(varID, hit);
}

void TMainForm::ModVarItem2(int varID, int fmt, const TControlHit &hit, std::optional<double> min,
                            std::optional<double> max)
{
    // The limits are passed on as they come, so an empty min or max stays empty for the action
    // logic to interpret. Exceptions reach the caller here too.
    if (ControlActions)
        ControlActions->ModVarItem2(varID, fmt, hit, min, max);
}

// The recipe buttons of map pages: settings/ holds their work.
void TMainForm::ReceptMentesBtnClick()
{
    if (SettingsPages)
        SettingsPages->ReceptMentesBtnClick();
}
void TMainForm::ReceptReloadBtnClick()
{
    if (SettingsPages)
        SettingsPages->ReceptReloadBtnClick();
}
void TMainForm::ReceptEditBtnClick()
{
    if (SettingsPages)
        SettingsPages->ReceptEditBtnClick();
}
void TMainForm::SelectRecept(std::function<void()> chosen)
{
    // The callback is moved on to the settings pages. Without them it is dropped uncalled, so the
    // caller must not rely on it having run.
    if (SettingsPages)
        SettingsPages->SelectRecept(std::move(chosen));
}
void TMainForm::ChangeSaveReceptID()
{
    if (SettingsPages)
        SettingsPages->ChangeSaveReceptID();
}

// WM_SHOWURLAP (a map button): the form of LParam in a window of its own.
void TMainForm::WMShowUrlap(int, int LParam)
{
    // Only LParam selects the form; the first message parameter is ignored.
    if (FormWindows)
        FormWindows->ShowUrlap(LParam);
}

void TMainForm::DesignReport(const QString &ReportName)
{
    if (FormWindows)
        FormWindows->DesignReport(ReportName);
}

} // namespace tv
