/*
 * Holds a constant table tying grids on named pages to datasets, and two small functions that turn
 * stored or requested numbers into usable tab settings. The table carries only names, which the
 * caller has to resolve to real objects. The functions keep no state, so they can be called in any
 * order.
 */
#include "app/core/pages/PageBindings.h"

namespace tv {

namespace {
// A dataset may appear in several rows: GrafikonT feeds one grid on SettingsTab and another on
// GrafikonTab, and SimulatorT feeds two on the same page.
constexpr TGridBinding kBindings[] = {
    {"SettingsTab", "TelefonGroupView", "TelefonGroupT", false},
    {"SettingsTab", "TelefonView", "TelefonT", false},
    {"SettingsTab", "CallEventGroupView", "TelEventLinkT", false},
    {"SettingsTab", "EventGroupView", "EventGroupT", false},
    {"SettingsTab", "EventSetView", "EventExpT", false},
    {"SettingsTab", "PlcView", "PlcT", false},
    {"SettingsTab", "ValuesSetView", "ValuesSetsT", false},
    {"SettingsTab", "HivasView", "HivasT", false},
    {"SettingsTab", "SetGrafikonView", "GrafikonT", false},
    {"SettingsTab", "MapsView", "MapsT", false},
    {"SettingsTab", "ControlsView", "ControlsT", false},
    {"SettingsTab", "CaptionsView", "CaptionSchemaT", false},
    {"SettingsTab", "ColorSchemaS", "ColorSchemaT", false},
    {"SettingsTab", "UserView", "UserT", false},
    {"SettingsTab", "UserGroupView", "UserGroupT", false},
    {"SettingsTab", "ReceptView", "ReceptT", false},
    {"SettingsTab", "ReceptVarView", "ReceptVarT", false},
    {"SettingsTab", "SaveReceptView", "SaveReceptT", false},
    {"SettingsTab", "SaveReceptVarView", "SaveReceptVarT", false},
    {"SettingsTab", "ImageView", "ImageT", false},
    {"SettingsTab", "EmailView", "EmailT", false},
    {"SettingsTab", "EmailTimeView", "EmailTimeT", false},
    {"SettingsTab", "UrlapView", "UrLapT", false},
    {"SettingsTab", "UrlapListView", "UrLapListT", false},
    {"SettingsTab", "StackView", "StackT", false},
    {"SettingsTab", "StackFldView", "StackFieldsT", false},
    {"SettingsTab", "CommandListView", "CommandListT", false},
    {"SettingsTab", "CommandsView", "CommandsT", false},
    {"SettingsTab", "MonitorView", "MonitorT", true},
    {"SettingsTab", "MonitorLineView", "MonitorLineT", true},
    {"AktualTab", "ValuesNowView", "ValuesNowT", false},
    {"GrafikonTab", "GrafikonS", "GrafikonT", false},
    {"GrafikonTab", "GrafikonLinesView", "GrafikonLinesT", false},
    {"AlarmTab", "AlarmView", "AlarmsT", false},
    {"AlarmTab", "AlarmsView", "EventQ", false},
    {"AlarmTab", "UserEventView", "UserEventT", false},
    {"SimulatorTab", "SimulatorCardView", "SimulatorT", false},
    {"SimulatorTab", "SimulatorGridView", "SimulatorT", false},
    {"WeatherTab", "WeatherGrid", "WeatherQ", false},
};
} // namespace

std::span<const TGridBinding> GridBindings() { return kBindings; }

bool TabPlacementOf(int value, TTabPlacement &out)
{
    // An invalid value is decoded as 0, so out is filled even when the result is false.
    const bool valid = value >= 0 && value <= 8;
    if (!valid)
        value = 0;
    // Only Hidden is written here. Side and Rotated keep what the caller had in out, so pass in
    // the current placement when the side matters.
    if (value == 8) {
        out.Hidden = true;
        return true;
    }
    static constexpr TTabSide sides[] = {TTabSide::Top, TTabSide::Bottom, TTabSide::Left, TTabSide::Right};
    // Each side owns two consecutive values, the odd one rotated: 5 gives 5 / 2 = 2, Left, and 5 %
    // 2 = 1, rotated.
    out.Side = sides[value / 2];
    out.Rotated = value % 2 == 1;
    out.Hidden = false;
    return valid;
}

// With no tabs the result is still 0, which then names no existing tab.
int EventTabIndex(int index, int tabCount) { return index < 0 || index >= tabCount ? 0 : index; }

} // namespace tv
