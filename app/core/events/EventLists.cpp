/*
 * Runs the alarm, event and user event lists on the datasets held by Dm, from columns and row
 * colours to printing, export and deletion. Bind loads the name maps, arranges the columns and
 * opens the alarm and user event tables; the event query is loaded separately, when EventTabsShow
 * or a tab change reaches OpenEventQ. OpenEventQ also marks the rows it read in eventRefresh_, so
 * that Refresh can fetch just the differences, with a full reload as the fallback. TabCaptions,
 * TabGroupIDs and TabIndex tie each tab to its group.
 */
#include "app/core/events/EventLists.h"

#include "app/core/MainForm.h"
#include "common/ErrorLine.h"
#include "common/Log.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/dataset/PartialQuery.h"
#include <QSqlQuery>

namespace tv {

// The numbers keep red in the lowest byte and blue in the highest: 0x0000FF is red, 0x00FFFF
// yellow, and 33023 is 0x0080FF, an orange.
TRowColors RowStyleColors(TRowStyle style)
{
    switch (style) {
    case TRowStyle::AlarmLine: return {0x0000FF, 0xFFFFFF};   // clRed, clWhite
    case TRowStyle::AckLine: return {0x00FFFF, 0x000000};     // clYellow
    case TRowStyle::OnEventLine: return {33023, 0x000000};    // red 255, green 128, blue 0
    case TRowStyle::None: break;
    }
    return {0xFFFFFF, 0x000000};
}

namespace {
bool IsTrue(const Variant &v)
{
    if (v.isNull())
        return false;
    try {
        return v.toBool();
    } catch (const std::exception &) {
        return false;
    }
}
} // namespace

// The later test wins: an acknowledged row is AckLine whether or not its alarm flag is set.
TRowStyle AlarmRowStyle(const Variant &alarm, const Variant &acknowledge)
{
    TRowStyle s = TRowStyle::None;
    if (IsTrue(alarm))
        s = TRowStyle::AlarmLine;
    if (IsTrue(acknowledge))
        s = TRowStyle::AckLine;
    return s;
}

// Three states in rising priority: on, alarm, acknowledged. A row that is on and in alarm is
// AlarmLine, and turns AckLine once acknowledged.
TRowStyle EventRowStyle(const Variant &itIsOn, const Variant &alarm, const Variant &acknowledge)
{
    TRowStyle s = TRowStyle::None;
    if (IsTrue(itIsOn))
        s = TRowStyle::OnEventLine;
    if (IsTrue(alarm))
        s = TRowStyle::AlarmLine;
    // Unlike in AlarmRowStyle, Acknowledge is tested for presence, not truth: a non-null value
    // counts, even a number 0, while null or blank text such as two spaces does not.
    if (!acknowledge.isNull()
        && !(acknowledge.kind() == Variant::Kind::Text && acknowledge.toString().trimmed().isEmpty()))
        s = TRowStyle::AckLine;
    return s;
}

// Common head of the list's queries and of the block reads in TEventListRefresh, which reuse the
// list's field definitions, so the columns must stay alike for both. It ends without a separator,
// so whatever is appended must start with a line break or a space.
const QString &EventQSelectText()
{
    static const QString text = [] {
        const char *const lines[] = {
        "select", "Events.ID as ID,", "Events.ATime AS ATime,", "Events.EventStr as EventStr,",
        "Events.EventGroupID as EventGroupID,", "Events.EventExpID as EventExpID,",
        "Events.Acknowledge as Acknowledge,", "Events.AckUser as AckUser,", "Events.Alarm as Alarm,",
        "Events.ItIsOn as ItIsOn,", "Events.LinkID as LinkID", "FROM Events"};
        QStringList l;
        for (const char *line : lines)
            l << QString::fromLatin1(line);
        return l.join(QLatin1Char('\n'));
    }();
    return text;
}

static QString GroupWhere() { return QStringLiteral("\nWhere EventGroupID=:") + QLatin1String(EventGroupParam); }

// TEventListRefresh::Refresh compares the open query's SQL with this text, and any difference
// makes it give up the partial refresh. OpenEventQ must therefore set exactly this string.
QString EventQText(bool oneGroup)
{
    return EventQSelectText()
           + (oneGroup ? GroupWhere() + QStringLiteral(" order by ID DESC") : QStringLiteral("\norder by ID DESC"));
}

// The statement for further pages, given to SetPaging: same columns, group filter and order as
// EventQText, limited to IDs under the floor. With :PageFloor at 5120 it reads from 5119 down.
QString EventQBelowText(bool oneGroup)
{
    return EventQSelectText()
           + (oneGroup ? GroupWhere() + QStringLiteral(" and ID<:PageFloor order by ID DESC")
                       : QStringLiteral("\nWhere ID<:PageFloor order by ID DESC"));
}

QString EventSortFields(TEventSort sort)
{
    return sort == TEventSort::BeKi ? QStringLiteral("LinkID DESC;ID DESC") : QStringLiteral("ID DESC");
}

TEventLists::TEventLists(TMainForm *owner)
    : QObject(owner), owner_(owner), names_(std::make_shared<TNameMaps>())
{
    // Tab 0 lists all events; group ID 0 stands for no filter throughout this class.
    TabCaptions << QStringLiteral("Minden esemény");
    TabGroupIDs << 0;
}

bool TEventLists::SavedDataConnected() const
{
    return Dm && Dm->ConnectData && Dm->ConnectData->Connected();
}

TDataSet *TEventLists::ListDataSet(TList list) const
{
    if (!Dm)
        return nullptr;
    switch (list) {
    case AlarmList: return Dm->AlarmsT;
    case EventList: return Dm->EventQ;
    case UserEventList: return Dm->UserEventT;
    }
    return nullptr;
}

// Fills fresh maps and swaps them in at the end. A missing connection or failed query leaves a map
// empty or partly filled, and ShowNames then displays plain IDs.
void TEventLists::ReadNames()
{
    auto maps = std::make_shared<TNameMaps>();
    auto read = [](const QString &sql, QHash<qint64, QString> &into) {
        if (!Dm || !Dm->Connection || !Dm->Connection->Connected())
            return;
        try {
            QSqlQuery q = Dm->Connection->Prepare(sql);
            q.setForwardOnly(true);
            if (!q.exec())
                return;
            while (q.next())
                into.insert(q.value(0).toLongLong(), q.value(1).toString());
        } catch (const std::exception &) {
        }
    };
    read(QStringLiteral("SELECT ID, UserNev FROM Users"), maps->Users);
    read(QStringLiteral("SELECT ID, EventGroup FROM EventGroup"), maps->Groups);
    // Handlers installed earlier still hold the previous maps through their own shared pointer, so
    // ShowNames has to run again after this, as Bind does through ArrangeColumns.
    names_ = maps;
}

namespace {

struct TColumn {
    const char *name;
    const char *label;
};

// Puts the dataset's fields into the grid's order with its captions; the
// fields not named are kept at the end, hidden. Only a closed dataset can
// take new fields: an open one is closed and opened again once.
void Arrange(TDataSet *ds, std::initializer_list<TColumn> columns)
{
    if (!ds)
        return;
    QList<FieldDef> defs = ds->FieldDefs();
    QList<FieldDef> wanted;
    // The outer loop runs over the requested columns, which sets the order; a name the dataset
    // lacks is skipped. Fields ID, ATime, ItIsOn with ATime, ID requested become ATime, ID, then
    // ItIsOn hidden.
    for (const TColumn &c : columns)
        for (const FieldDef &d : defs)
            if (d.name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
                FieldDef x = d;
                x.visible = true;
                x.displayLabel = QString::fromUtf8(c.label);
                wanted << x;
            }
    for (const FieldDef &d : defs) {
        bool named = false;
        for (const FieldDef &w : wanted)
            named = named || w.name == d.name;
        if (!named) {
            FieldDef x = d;
            x.visible = false;
            wanted << x;
        }
    }
    // Same order, visibility and captions means nothing to do, which spares an open dataset the
    // close and reopening.
    bool same = wanted.size() == defs.size();
    for (int i = 0; same && i < defs.size(); ++i)
        same = defs[i].name == wanted[i].name && defs[i].visible == wanted[i].visible
               && defs[i].displayLabel == wanted[i].displayLabel;
    if (same)
        return;
    const bool wasOpen = ds->Active();
    if (wasOpen)
        ds->Close();
    ds->SetFieldDefs(wanted);
    if (wasOpen)
        ds->Open();
}

// An ID column shown as the name the map holds (the ID itself when the map
// has none).
void ShowNames(TDataSet *ds, const char *field, std::shared_ptr<TNameMaps> maps, bool users)
{
    TField *f = ds ? ds->FindField(QLatin1String(field)) : nullptr;
    if (!f)
        return;
    f->OnGetText = [maps, users](const TField &x) {
        const Variant v = x.Value();
        if (v.isNull())
            return QString();
        qint64 id = 0;
        try {
            id = v.toInt();
        } catch (const std::exception &) {
            return v.toString();
        }
        const QHash<qint64, QString> &m = users ? maps->Users : maps->Groups;
        const auto it = m.constFind(id);
        return it == m.constEnd() ? QString::number(id) : *it;
    };
}

} // namespace

void TEventLists::ArrangeColumns()
{
    if (!Dm)
        return;
    try {
        Arrange(Dm->AlarmsT, {{"ID", "ID"}, {"Idopont", "Időpont"}, {"Message2", "Üzenet"}, {"Alarm", "Riasztás"},
                              {"Acknowledge", "Nyugta"}, {"UserId", "Felhasználó"}});
        Arrange(Dm->EventQ, {{"ATime", "Időpont"}, {"EventStr", "Esemény"}, {"EventGroupID", "Esemény csoport"},
                             {"Alarm", "Riasztás"}, {"Acknowledge", "Nyugtázva"}, {"AckUser", "Nyugtázta"},
                             {"ID", "ID"}, {"LinkID", "LinkID"}});
        Arrange(Dm->UserEventT, {{"ID", "ID"}, {"Idopont", "Időpont"}, {"UserID", "Felhasználó"},
                                 {"UserEvent", "Esemény"}});
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Esemény listák megnyitása: ") + ExceptionText(e));
    }
    ShowNames(Dm->AlarmsT, "UserId", names_, true);
    ShowNames(Dm->EventQ, "EventGroupID", names_, false);
    ShowNames(Dm->EventQ, "AckUser", names_, true);
    ShowNames(Dm->UserEventT, "UserID", names_, true);
}

// Works once until Unbind: a second call returns false and leaves everything alone. Names are read
// before the columns are arranged because ArrangeColumns hands the current names_ to the field
// handlers.
bool TEventLists::Bind()
{
    if (bound_)
        return false;
    bound_ = true;
    ReadNames();
    ArrangeColumns();
    if (Dm) {
        for (TDataSet *ds : {static_cast<TDataSet *>(Dm->AlarmsT), static_cast<TDataSet *>(Dm->UserEventT)}) {
            if (!ds)
                continue;
            if (!SavedDataConnected()) {
                // Rows read earlier are not shown as if they were current.
                ds->Close();
                continue;
            }
            try {
                ds->Active() ? ds->Requery() : ds->Open();
            } catch (const std::exception &e) {
                ErrorInfo(ds->Name() + QStringLiteral(" megnyitás hiba. ") + ExceptionText(e));
            }
        }
    }
    emit boundChanged(true);
    return true;
}

// The event query is closed and its digests dropped even when nothing was bound, since OpenEventQ
// does not depend on bound_; the signal is sent only on a real change.
void TEventLists::Unbind()
{
    eventRefresh_.Forget();
    if (Dm && Dm->EventQ)
        Dm->EventQ->Close();
    if (!bound_)
        return;
    bound_ = false;
    emit boundChanged(false);
}

// Rebuilds the tabs from the open group table, caption and ID at the same index: groups 3 and 7
// give TabGroupIDs 0, 3, 7. The chosen index is kept while it still exists, otherwise tab 0 is
// taken, and the event query is reopened in either case.
void TEventLists::EventTabsShow()
{
    TabCaptions = {QStringLiteral("Minden esemény")};
    TabGroupIDs = {0};
    TDataSet *g = Dm ? Dm->EventGroupT : nullptr;
    if (g && g->Active()) {
        const TField *id = g->FindField(QStringLiteral("ID"));
        const TField *name = g->FindField(QStringLiteral("EventGroup"));
        for (int r = 0; id && name && r < g->RecordCount(); ++r) {
            TabCaptions << g->FieldValue(r, name->Index()).toString();
            qint64 key = 0;
            try {
                key = g->FieldValue(r, id->Index()).toInt();
            } catch (const std::exception &) {
            }
            TabGroupIDs << key;
        }
    }
    if (TabIndex >= TabCaptions.size())
        TabIndex = 0;
    emit tabsChanged(TabCaptions, TabIndex);
    EventViewPagesChange(TabIndex);
}

// Order matters: the digests are forgotten as soon as the old rows are closed, the SQL, paging and
// parameters are set on the closed query, and Mark comes after Open because it digests the rows
// just read.
void TEventLists::OpenEventQ(qint64 groupId)
{
    TSqlQuery *q = Dm ? Dm->EventQ : nullptr;
    if (!q)
        return;
    q->Close();
    eventRefresh_.Forget();
    q->SetSQL(EventQText(groupId != 0));
    // Paging is given TEventListRefresh::BlockSize because the digests work on whole blocks; a
    // block held only in part could not be compared with the database's digest.
    if (auto *paged = dynamic_cast<TPartialQuery *>(q))
        paged->SetPaging(QStringLiteral("ID"), EventPageRows, TEventListRefresh::BlockSize,
                         EventQBelowText(groupId != 0));
    // After a switch from a group to all events, a leftover group parameter would not match group
    // 0, and Refresh would turn down every partial refresh.
    q->ClearParams();
    if (groupId != 0)
        q->SetParam(QLatin1String(EventGroupParam), Variant(groupId));
    if (!SavedDataConnected())
        return;
    try {
        q->Open();
        eventRefresh_.Mark(q, groupId);   // what the refresh compares against
    } catch (const std::exception &e) {
        eventRefresh_.Forget();
        ErrorInfo(QStringLiteral("EventQ megnyitás hiba. ") + ExceptionText(e));
    }
}

void TEventLists::EventViewPagesChange(int index)
{
    if (index < 0 || index >= TabCaptions.size())
        index = 0;
    TabIndex = index;
    qint64 groupId = 0;
    if (index > 0) {
        groupId = TabGroupIDs.value(index);
        // The group's row becomes current, as the tab names it.
        if (TDataSet *g = Dm ? Dm->EventGroupT : nullptr; g && g->Active())
            try {
                g->Locate(QStringLiteral("ID"), Variant(groupId));
            } catch (const std::exception &) {
            }
    }
    OpenEventQ(groupId);
    ApplySort();
}

void TEventLists::ApplySort()
{
    TDataSet *q = Dm ? Dm->EventQ : nullptr;
    // The sort stays with the dataset across a reopen: set only when it changes.
    if (q && q->Sort() != EventSortFields(Sort))
        q->SetSort(EventSortFields(Sort));
    emit sortChanged(Sort);
}

void TEventLists::EventsSortByTimeBtnClick()
{
    Sort = TEventSort::Time;
    ApplySort();
}

void TEventLists::EventsSortByLinkIDClick()
{
    Sort = TEventSort::BeKi;
    ApplySort();
}

// Does nothing unless the alarm page is shown, and the alarm table is requeried only along with an
// open event query.
void TEventLists::Refresh()
{
    if (!Dm || !owner_->PageShown("AlarmTab"))
        return;
    auto rerun = [](TDataSet *ds, const std::function<void()> &reload) {
        if (!ds || !ds->Active())
            return;
        ds->DisableControls();
        try {
            reload();   // finds the current row again by its ID
        } catch (const std::exception &e) {
            ErrorInfo(ds->Name() + QStringLiteral(" frissítés hiba. ") + ExceptionText(e));
        }
        ds->EnableControls();
    };
    if (Dm->EventQ && Dm->EventQ->Active()) {
        TSqlQuery *q = Dm->EventQ;
        rerun(q, [this, q] {
            if (eventRefresh_.Refresh(q))
                return;
            // Nothing was marked, a statement failed or the query changed: read it all again, then
            // mark anew with the current tab's group, since the old digests describe rows no
            // longer held.
            q->Requery();
            eventRefresh_.Mark(q, TabGroupIDs.value(TabIndex));
        });
        rerun(Dm->AlarmsT, [] { Dm->AlarmsT->Requery(); });
    }
}

TRowStyle TEventLists::AlarmViewStylesGetContentStyle(int row) const
{
    TDataSet *ds = Dm ? Dm->AlarmsT : nullptr;
    if (!ds || !ds->Active() || row < 0 || row >= ds->RecordCount())
        return TRowStyle::None;
    const TField *alarm = ds->FindField(QStringLiteral("Alarm"));
    const TField *ack = ds->FindField(QStringLiteral("Acknowledge"));
    return AlarmRowStyle(alarm ? ds->FieldValue(row, alarm->Index()) : Variant(),
                         ack ? ds->FieldValue(row, ack->Index()) : Variant());
}

// Despite the near-identical name this one styles the event query's rows, not the alarm table's.
TRowStyle TEventLists::AlarmsViewStylesGetContentStyle(int row) const
{
    TDataSet *ds = Dm ? Dm->EventQ : nullptr;
    if (!ds || !ds->Active() || row < 0 || row >= ds->RecordCount())
        return TRowStyle::None;
    const TField *on = ds->FindField(QStringLiteral("ItIsOn"));
    const TField *alarm = ds->FindField(QStringLiteral("Alarm"));
    const TField *ack = ds->FindField(QStringLiteral("Acknowledge"));
    return EventRowStyle(on ? ds->FieldValue(row, on->Index()) : Variant(),
                         alarm ? ds->FieldValue(row, alarm->Index()) : Variant(),
                         ack ? ds->FieldValue(row, ack->Index()) : Variant());
}

namespace {
bool Refused()
{
    ErrorInfo(QStringLiteral("Ehhez nincs jogosultsága."));
    return false;
}
} // namespace

// Only the user event list needs Admin90. The rows are completed before the signal, and if that
// fails nothing is sent.
bool TEventLists::Print(TList list)
{
    if (list == UserEventList && !owner_->Admin90)
        return Refused();
    if (!ReadAllRows(list))
        return false;
    emit printRequested(list);
    return true;
}

bool TEventLists::ReadAllRows(TList list)
{
    TDataSet *ds = ListDataSet(list);
    if (!ds || !ds->Active())
        return true;
    try {
        ds->FetchAll();   // a paged list prints every row, not the ones scrolled to
        return true;
    } catch (const std::exception &e) {
        ErrorInfo(ds->Name() + QStringLiteral(" frissítés hiba. ") + ExceptionText(e));
        return false;
    }
}

QString TEventLists::ExportIniSection(TList list)
{
    switch (list) {
    case AlarmList: return QStringLiteral("AlarmListaExcelExport");
    case EventList: return QStringLiteral("EseményListaExcelExport");
    case UserEventList: return QStringLiteral("UserEventListaExcelExport");
    }
    return {};
}

TExportResult TEventLists::Export(TList list)
{
    if (list == UserEventList && !owner_->Admin90) {
        Refused();
        return TExportResult::Cancelled;
    }
    TDataSet *ds = ListDataSet(list);
    // The dataset is looked up now, but fetching and writing happen when RunExcelExport calls back
    // with a file name; errors travel out through the string instead of ErrorInfo.
    return RunExcelExport(ExportIniSection(list), [ds](const QString &file, QString *error) {
        if (!ds) {
            *error = QStringLiteral("Nincs adatbázis.");
            return false;
        }
        try {
            if (ds->Active())
                ds->FetchAll();   // a paged list exports every row, not the ones scrolled to
        } catch (const std::exception &e) {
            *error = ExceptionText(e);
            return false;
        }
        return ExportDataSetXlsx(*ds, file, error);
    });
}

bool TEventLists::UserEventRecordDelBtnClick()
{
    if (!owner_->Admin90)
        return Refused();
    TDataSet *ue = Dm ? Dm->UserEventT : nullptr;
    if (!ue || !SavedDataConnected() || !ue->Active() || ue->IsEmpty())
        return false;
    try {
        ue->Delete();
        return true;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Felhasználói esemény törlése: ") + ExceptionText(e));
        return false;
    }
}

bool TEventLists::UserEventsDelBtnClick()
{
    if (!owner_->Admin90)
        return Refused();
    // Runs before the question, so also when the answer is No.
    if (!owner_->TervezoModStatus && EnterDesign)
        EnterDesign();
    if (!UserPrompt().AskYesNo(QStringLiteral("Biztos?")))
        return false;
    if (!Dm || !Dm->UserEventT || !SavedDataConnected())
        return false;
    QString user;
    if (Dm->UserNowT && Dm->UserNowT->Active() && !Dm->UserNowT->IsEmpty())
        if (TField *f = Dm->UserNowT->FindField(QStringLiteral("UserNev")))
            user = f->AsString();
    bool done = false;
    try {
        // The table is closed while the statement deletes its rows behind it, and reopened below
        // whether or not that worked, so the list shows what is really stored.
        Dm->UserEventT->Close();
        Dm->ConnectData->Execute(QStringLiteral("DELETE FROM UserEvent"));
        done = true;
        WriteLog(QStringLiteral("Felhasználói események törölve: ") + user);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Felhasználói események törlése: ") + ExceptionText(e));
    }
    try {
        Dm->UserEventT->Open();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("UserEventT megnyitás hiba. ") + ExceptionText(e));
    }
    // Reports the deletion alone: a failed reopening is shown to the user but does not turn the
    // result to false.
    return done;
}

} // namespace tv
