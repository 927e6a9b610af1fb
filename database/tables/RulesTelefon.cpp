// Rules of the telephone numbers and groups and their links to event groups.
#include "database/Dm.h"
#include "database/tables/RuleSupport.h"

namespace tv {
namespace rules {

namespace {

// Makes a dataset read its rows afresh. Errors are swallowed, so after a failed Open it simply
// stays closed.
void Reopen(TDataSet *ds)
{
    try {
        ds->Close();
        ds->Open();
    } catch (...) {
    }
}

// Every (telephone group, event group) pair gets a link, active at first.
void CompleteLink(TDm &dm, const Variant &telefonGroup, const Variant &eventGroup)
{
    try {
        // The link is looked for first, so an existing one keeps its Active value: a link switched
        // off by the user is not switched on again when a group is posted.
        const Variant found = dm.Connection->ScalarValue(
            QStringLiteral("SELECT ID FROM TelEventLink WHERE TelefonGroupID = ? AND EventGroupID = ?"),
            {telefonGroup.toQVariant(), eventGroup.toQVariant()});
        if (!found.isNull())
            return;
        dm.Connection->Execute(
            QStringLiteral("INSERT INTO TelEventLink (EventGroupID, TelefonGroupID, Active) VALUES (?, ?, 1)"),
            {eventGroup.toQVariant(), telefonGroup.toQVariant()});
        if (dm.TelEventLinkT->Active())
            dm.TelEventLinkT->Requery();
    } catch (...) {
    }
}

// Deletes the numbers in the database directly, so it does not matter which rows the datasets
// show. Reopening TelefonT afterwards also closes and opens Telefon2T through the handlers set
// below.
void DeleteGroupNumbers(TDm &dm, TDataSet &group)
{
    dm.Connection->Execute(QStringLiteral("DELETE FROM Telefon2 WHERE TelefonGroupID = ?"),
                           {F(group, "ID")->Value().toQVariant()});
    Reopen(dm.TelefonT);
}

} // namespace

void AttachTelefonRules(TDm &dm)
{
    TDm *d = &dm;
    dm.Telefon2T->AfterOpen = [](TDataSet &x) { x.SetSort(QString::fromLatin1(TelefonSort)); };
    dm.TelefonT->AfterOpen = [d](TDataSet &) {
        if (!d->Telefon2T->Active())
            d->Telefon2T->Open();
    };
    dm.TelefonT->AfterClose = [d](TDataSet &) { d->Telefon2T->Close(); };
    // Telefon2T is a separate view of the numbers and shows the posted row only after being read
    // again.
    dm.TelefonT->AfterPost = [d](TDataSet &) { Reopen(d->Telefon2T); };
    // A deleted number leaves a gap in the priorities of its group, which TelefonPrioritas closes.
    // Its own posts run the AfterPost above; when it changes nothing, the Open here is what brings
    // Telefon2T back.
    dm.TelefonT->AfterDelete = [d](TDataSet &) {
        d->Telefon2T->Close();
        d->TelefonPrioritas();
        try {
            d->Telefon2T->Open();
        } catch (...) {
        }
    };
    dm.TelefonT->AfterInsert = [d](TDataSet &x) {
        F(x, "Kiserlet")->SetAsInteger(3);
        F(x, "Varakozas")->SetAsInteger(30);
        if (d->TelefonGroupT->Active() && !d->TelefonGroupT->IsEmpty())
            F(x, "TelefonGroupID")->SetValue(F(d->TelefonGroupT, "ID")->Value());
    };
    // A number without a priority goes to the end of its group: after 1, 2, 3 it gets 4, in an
    // empty group 1. A priority already given is kept.
    dm.TelefonT->BeforePost = [d](TDataSet &x) {
        if (!F(x, "Prioritas")->IsNull())
            return;
        const Variant group = F(x, "TelefonGroupID")->Value();
        // Numbers without a group need their own query, because in SQL a comparison with NULL by =
        // matches no row.
        const Variant top = group.isNull()
            ? d->Connection->ScalarValue(QStringLiteral("SELECT MAX(Prioritas) FROM Telefon2 WHERE TelefonGroupID IS NULL"))
            : d->Connection->ScalarValue(QStringLiteral("SELECT MAX(Prioritas) FROM Telefon2 WHERE TelefonGroupID = ?"),
                                         {group.toQVariant()});
        F(x, "Prioritas")->SetAsInteger(1 + (top.isNull() ? 0 : top.toInt()));
    };

    // The views are read again first, then the group is paired with every event group. This runs
    // on each post, so editing an old group also fills in links it lacks.
    dm.TelefonGroupT->AfterPost = [d](TDataSet &x) {
        if (d->TelefonGroup2T->Active())
            Reopen(d->TelefonGroup2T);
        Reopen(d->Telefon2T);
        Reopen(d->TelefonT);
        if (!d->EventGroupT->Active())
            return;
        const Variant group = F(x, "ID")->Value();
        // Rows are read by their index, without First or Next, so the loop itself does not move
        // the user's place in the event groups.
        for (int i = 0; i < d->EventGroupT->RecordCount(); ++i)
            CompleteLink(*d, group, d->EventGroupT->FieldValue(i, F(d->EventGroupT, "ID")->Index()));
    };
    // Both views of the groups carry the rule, so the numbers go whichever one the group is
    // deleted through.
    dm.TelefonGroupT->BeforeDelete = [d](TDataSet &x) { DeleteGroupNumbers(*d, x); };
    dm.TelefonGroup2T->BeforeDelete = [d](TDataSet &x) { DeleteGroupNumbers(*d, x); };
    dm.TelefonGroupT->AfterDelete = [d](TDataSet &) {
        if (d->TelefonGroup2T->Active())
            Reopen(d->TelefonGroup2T);
    };
    // The same pairing from the other side: the new event group meets every telephone group. The
    // telephone group is always the first of the two arguments.
    dm.EventGroupT->AfterPost = [d](TDataSet &x) {
        if (!d->TelefonGroupT->Active())
            return;
        const Variant event = F(x, "ID")->Value();
        for (int i = 0; i < d->TelefonGroupT->RecordCount(); ++i)
            CompleteLink(*d, d->TelefonGroupT->FieldValue(i, F(d->TelefonGroupT, "ID")->Index()), event);
    };
}

} // namespace rules

// Renumbers the priorities within each group from 1 without gaps. TelefonT must list the rows
// group by group in priority order, as a group is recognised only by comparing a row with the one
// before.
void TDm::TelefonPrioritas()
{
    if (!TelefonT->Active())
        return;
    struct Entry { Variant id, group; qint64 prio; bool null; };
    QList<Entry> entries;
    TField *id = TelefonT->FieldByName(QStringLiteral("ID"));
    TField *group = TelefonT->FieldByName(QStringLiteral("TelefonGroupID"));
    TField *prio = TelefonT->FieldByName(QStringLiteral("Prioritas"));
    // The rows move as their priorities change: take the order first.
    for (TelefonT->First(); !TelefonT->Eof(); TelefonT->Next())
        entries << Entry{id->Value(), group->Value(), prio->AsInteger(), prio->IsNull()};
    qint64 n = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Priorities 1, 3, 4 in one group followed by 2 in the next become 1, 2, 3 and 1. The
        // first row is already right and is not posted.
        n = (i > 0 && entries[i].group == entries[i - 1].group) ? n + 1 : 1;
        if (!entries[i].null && entries[i].prio == n)
            continue;
        // The cursor is set by ID each time because an earlier post may have moved the rows; one
        // that cannot be found is skipped.
        if (!TelefonT->Locate(QStringLiteral("ID"), entries[i].id))
            continue;
        TelefonT->Edit();
        prio->SetAsInteger(n);
        TelefonT->Post();
    }
    TelefonT->First();
}

} // namespace tv
