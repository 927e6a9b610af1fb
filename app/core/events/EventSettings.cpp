/*
 * Runs the commands of the event settings page on the tables of Dm. Group commands and the
 * deletion of a condition go to the record editor, while creating, editing or copying a condition
 * opens the installed dialog, which answers later through a callback and the eventExpClosed
 * signal. These commands ask Allowed first and return false when nothing was opened or done.
 */
#include "app/core/events/EventSettings.h"

#include "app/core/MainForm.h"
#include "app/core/expression_builder/ExpressionForm.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include <QPointer>

namespace tv {

TEventSettings::TEventSettings(TMainForm *owner) : QObject(owner), owner_(owner)
{
    // The tv:: prefix is needed: inside the class the bare name means this member, not the free
    // function.
    EditExpression = [](TDataSet *ds, const QString &field) { tv::EditExpression(ds, field, false); };
}

// Shows the refusal itself, so callers only have to stop. They test it before looking at Dm or the
// table, so a user without the right gets this message first.
bool TEventSettings::Allowed() const
{
    if (owner_->Admin100)
        return true;
    ErrorInfo(QStringLiteral("Ehhez nincs jogosultsága."));
    return false;
}

bool TEventSettings::NewEventBtnClick() { return Allowed() && Dm && TorzsNewRecord(Dm->EventGroupT); }

bool TEventSettings::ModEventBtnClick() { return Allowed() && Dm && TorzsEditRecord(Dm->EventGroupT); }

qint64 TEventSettings::GroupEventCount(qint64 groupId)
{
    if (!Dm || !Dm->ConnectData || !Dm->ConnectData->Connected())
        return 0;
    try {
        return Dm->ConnectData
            ->ScalarValue(QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventGroupID=?"), {QVariant(groupId)})
            .toInt();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Események számlálása: ") + ExceptionText(e));
        return 0;
    }
}

bool TEventSettings::DelEventBtnClick()
{
    if (!Allowed() || !Dm)
        return false;
    TDataSet *g = Dm->EventGroupT;
    if (!g || !g->Active() || g->IsEmpty())
        return false;
    qint64 id = 0;
    try {
        id = g->FieldByName(QStringLiteral("ID"))->AsInteger();
    } catch (const std::exception &) {
    }
    if (GroupEventCount(id) > 0
        && !UserPrompt().AskYesNo(QStringLiteral("Ehhez az eseménycsoporthoz tartoznak események az esemény "
                                                 "listákban. Mégis törölni akarja?")))
        return false;
    return TorzsDeleteRecord(g);
}

bool TEventSettings::OpenEventExpForm(TEventExpFormMode mode, TDataSet *target, std::function<void(bool ok)> done)
{
    if (!Allowed() || !EventExpForm || !target || !target->Active())
        return false;
    // Edit and Copy start from the current row; New also works on an empty table.
    if (mode != TEventExpFormMode::New && target->IsEmpty())
        return false;
    return EventExpForm(mode, target, std::move(done));
}

bool TEventSettings::NewEventExpBtnClick() { return ConditionDialog(TEventExpFormMode::New); }
bool TEventSettings::ModEventExpBtnClick() { return ConditionDialog(TEventExpFormMode::Edit); }
bool TEventSettings::CopyEventExpBtnClick() { return ConditionDialog(TEventExpFormMode::Copy); }

bool TEventSettings::ConditionDialog(TEventExpFormMode mode)
{
    // The answer may come after this object is gone. The guarded pointer is then null and the
    // signal is dropped.
    QPointer<TEventSettings> self(this);
    return Dm && OpenEventExpForm(mode, Dm->EventExpT, [self](bool ok) {
               if (self)
                   emit self->eventExpClosed(ok);
           });
}

bool TEventSettings::DelEventExpBtnClick() { return Allowed() && Dm && TorzsDeleteRecord(Dm->EventExpT); }

void TEventSettings::NyugtazasFeltetelDblClick()
{
    if (Dm && Dm->SettingsT && EditExpression)
        EditExpression(Dm->SettingsT, QStringLiteral("AcknoledgeEvent"));
}

} // namespace tv
