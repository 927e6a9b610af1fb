// The recovery from an edit conflict: another PC changed the row since it
// was read. The fields this edit changed are applied again to the row as it
// is stored now, so the other PC's changes to other columns survive.
#include "common/ErrorLine.h"
#include "database/Dm.h"
#include "database/tables/RuleSupport.h"

namespace tv {

// Saves the pending values, drops the edit, reopens the dataset, finds the row again by ID and
// posts those values once more. On the early returns Action stays as the caller set it, so other
// errors take their normal course.
void TDm::EventsTPostError(TDataSet &DataSet, const EDatabaseError &E, DataAction &Action)
{
    // The conflict is recognised by its message text alone, so this wording must match the one
    // used where the error is raised.
    if (!E.message().contains(QStringLiteral("valószínűleg megváltozott")))
        return;
    // The Post below can fail and call this handler again for the same dataset. The busy mark
    // makes that inner call return at once, so there is one retry and no endless recursion.
    if (DataSet.State() != DataSetState::Edit || rules_->PostErrorBusy.contains(&DataSet))
        return;
    TField *keyField = DataSet.FindField(QStringLiteral("ID"));
    if (!keyField)
        return;
    // What this edit changed: the pending values against the row as read.
    const TDataSet::Row &read = DataSet.VisibleRow(DataSet.RecNo() - 1);
    QList<std::pair<int, Variant>> changed;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *f = DataSet.Fields(i);
        // Calculated and automatically numbered fields are not for the user to write, so they are
        // never reapplied.
        if (!f->Def().stored() || f->Def().isAutoInc())
            continue;
        // Null is tested apart from the comparison, so a change between null and an empty or zero
        // value counts whatever compare makes of it. The index i serves both the field and the row
        // as read.
        if (Variant::compare(f->Value(), read[size_t(i)], false) != 0 || f->Value().isNull() != read[size_t(i)].isNull())
            changed.append({i, f->Value()});
    }
    // Copied now, because read refers to a row inside the dataset and must not be used once it is
    // closed.
    const Variant id = read[size_t(keyField->Index())];

    rules_->PostErrorBusy.insert(&DataSet);
    DataSet.DisableControls();
    try {
        try {
            DataSet.Cancel();
        } catch (...) {
        }
        try {
            DataSet.Close();
        } catch (...) {
            // A failed close is tried once more; a second failure goes to the outer handler, which
            // reports it.
            DataSet.Close();
        }
        DataSet.Open();
        if (DataSet.Locate(QStringLiteral("ID"), id)) {
            try {
                DataSet.Edit();
                // If the other PC changed the name and this edit the port from 502 to 503, only
                // the port is written and the new name stays. Where both changed the same column,
                // this edit's value wins.
                for (const auto &[i, v] : changed)
                    DataSet.Fields(i)->SetValue(v);
                DataSet.Post();
            } catch (const std::exception &) {
                try {
                    DataSet.Cancel();
                } catch (...) {
                }
                ErrorInfo(QStringLiteral("Hiba: a rekord ismételten megváltozott. ") + DataSet.Name());
            }
        } else {
            // The row is no longer found, for instance because it was deleted meanwhile; the
            // pending values are dropped.
            ErrorInfo(QStringLiteral("Hiba: a rekord nem található. ") + DataSet.Name());
        }
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }
    DataSet.EnableControls();
    rules_->PostErrorBusy.remove(&DataSet);
    // Set after a failed retry too, since the failure has already been reported here.
    Action = DataAction::Abort;
}

namespace rules {

void AttachPostErrorRule(TDm &dm)
{
    static const char *const names[] = {
        "ValuesSetsT", "PlcT", "TelefonT", "GrafikonT", "SettingsT", "WeatherT", "WeatherCodeT", "MapsT",
        "ControlsT", "ColorSchemaT", "ClipBoardT", "UserT", "TomorrowImgT", "TodayImgT", "UndoLevelT", "UndoT",
        "UndoValuesLevelT", "UndoValuesSetsT", "UndoPlcT", "BlockValuesT", "CaptionSchemaT", "TelefonGroupT",
        "EventGroupT", "EventExpT", "EventsT", "ReceptT", "ReceptVarT", "SaveReceptVarT", "SaveReceptT",
        "GrafikonLinesT", "UserEventT", "EmailT", "UrLapT", "UrLapListT", "UrlapTableT", "UrlapFilterT",
        "CommandListT", "CommandsT", "SetByPCT", "TelEventLinkT", "CallDoneT", "BlockExpressionT", "PopupPosT",
        "SentEmailT", "StackFieldsT", "StackValuesT", "StackFilterT", "ALevelT"};
    TDm *d = &dm;
    // Tables are found by object name among the direct children of dm. A name with no match is
    // skipped silently, so a renamed table must be renamed in this list too or it loses the
    // recovery.
    for (const char *name : names)
        if (TDataSet *ds = dm.findChild<TDataSet *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            ds->OnPostError = [d](TDataSet &x, const EDatabaseError &e, DataAction &a) { d->EventsTPostError(x, e, a); };
}

} // namespace rules
} // namespace tv
