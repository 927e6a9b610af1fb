/*
 * Copies fields between datasets by matching names, and writes user actions as rows of the event
 * table. The copy first resolves names to index pairs, then uses those pairs for each row. Both
 * logging calls share one helper that may throw; they catch standard exceptions, cancel the
 * unfinished row and write an error line, so such a failure does not reach the caller.
 */
#include "database/UserEvents.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/Dm.h"

namespace tv {

TRecordFieldCopy::TRecordFieldCopy(TDataSet &target, const TDataSet &source)
{
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField *s = source.Fields(i);
        const TField *t = target.FindField(s->FieldName());
        if (t && t->Def().stored() && !t->Def().isAutoInc())
            pairs_.emplace_back(i, t->Index());
    }
}

// The pairs are field positions, so both datasets must have the field layout they had at
// construction.
void TRecordFieldCopy::Copy(TDataSet &target, const TDataSet &source) const
{
    for (const auto &[s, t] : pairs_) {
        try {
            target.Fields(t)->SetValue(source.Fields(s)->Value());
        } catch (const std::exception &) {
        }
    }
}

void CopyRecordFields(TDataSet &target, const TDataSet &source)
{
    TRecordFieldCopy(target, source).Copy(target, source);
}

namespace {
void appendUserEvent(const QString &text)
{
    TDataSet *ue = Dm->UserEventT;
    if (!ue->Active())
        ue->Open();
    // Stays unset when no user is logged in, and the event is still recorded.
    Variant userId;
    if (Dm->UserNowT && Dm->UserNowT->Active() && !Dm->UserNowT->IsEmpty())
        userId = Dm->UserNowT->FieldByName(QStringLiteral("ID"))->Value();
    ue->Append();
    ue->FieldByName(QStringLiteral("Idopont"))->SetAsDateTime(TClock::Now());
    ue->FieldByName(QStringLiteral("UserID"))->SetValue(userId);
    ue->FieldByName(QStringLiteral("UserEvent"))->SetAsString(text);
    ue->Post();
}
} // namespace

void LogUserEvent(const QString &text)
{
    try {
        appendUserEvent(text);
    } catch (const std::exception &) {
        // A row left in insert state is dropped, so the next event does not start on top of a
        // half-filled one.
        if (Dm && Dm->UserEventT && Dm->UserEventT->State() != DataSetState::Browse && Dm->UserEventT->Active())
            Dm->UserEventT->Cancel();
        ErrorInfo(QStringLiteral("A felhasználói esemény rögzítése nem sikerült. ") + text);
    }
}

void LogUserValueChange(const QString &action, const QString &name, const QString &comment, double oldValue,
                        double newValue)
{
    // For example, action "Set", name "T1", 5 to 7 and comment "ok" give "Set, T1(5)=7 ok".
    const QString text = action + QStringLiteral(", ") + name + '(' + FloatToStr(oldValue) + QStringLiteral(")=")
                         + FloatToStr(newValue) + ' ' + comment;
    try {
        appendUserEvent(text);
    } catch (const std::exception &) {
        if (Dm && Dm->UserEventT && Dm->UserEventT->State() != DataSetState::Browse && Dm->UserEventT->Active())
            Dm->UserEventT->Cancel();
        ErrorInfo(QStringLiteral("A felhasználói érték módosítás rögzítése nem sikerült. ") + action);
    }
}

} // namespace tv
