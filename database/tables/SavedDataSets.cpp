/*
 * Creates the data module's datasets: SQL tables and queries over four connections, and a set of
 * in-memory tables. Small helpers build each SQL dataset and hand it to the owner, taking columns
 * from the table catalogue, where a missing entry raises an exception. Memory tables come from one
 * list of names and member pointers, which serves both their creation and their search by name.
 * The members start as null, so the two create methods must run before anything uses a dataset.
 */
#include "database/tables/SavedDataSets.h"

#include "database/dataset/PartialQuery.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/CodeSets.h"
#include <utility>

namespace tv {

namespace {

// Turns a missing catalogue entry into an exception, so callers can read `.fields` without a null
// check. When it throws during creation, the member being set and those after it keep their old
// value, null on a first run.
const TableDef &DefOf(TableHome home, const char *table)
{
    const TableDef *d = FindTableDef(home, QString::fromLatin1(table));
    if (!d)
        throw EDatabaseError(QStringLiteral("Nincs ilyen tábla a katalógusban: ") + QString::fromLatin1(table));
    return *d;
}

// `table` serves both as the SQL table name and as the catalogue key, so the two must agree.
// `name` is only the dataset's own name, which lets several datasets share one table.
TSqlTable *MakeTable(QObject *owner, const char *name, TConnection *conn, TableHome home,
                     const char *table)
{
    auto *t = new TSqlTable(QString::fromLatin1(name), conn, QString::fromLatin1(table), owner);
    t->SetFieldDefs(DefOf(home, table).fields);
    return t;
}

// Sets no columns: a caller that wants them fixed in advance adds SetFieldDefs itself. Without
// `sql` the text starts out empty.
TSqlQuery *MakeQuery(QObject *owner, const char *name, TConnection *conn, const QString &sql = {})
{
    auto *q = new TSqlQuery(QString::fromLatin1(name), conn, owner);
    q->SetSQL(sql);
    return q;
}

using MemberT = TMemTable *TMemoryDataSets::*;

// Each name is used as the object name, as the catalogue key under TableHome::Memory and as the
// search name in LookupDataSet. A new memory table needs a member, a row here and a catalogue
// entry; without the row its pointer stays null.
const std::pair<const char *, MemberT> kMemoryTables[] = {
    {"MemControlsT", &TMemoryDataSets::MemControlsT},
    {"ValuesNowT", &TMemoryDataSets::ValuesNowT},
    {"UserNowT", &TMemoryDataSets::UserNowT},
    {"EventXT", &TMemoryDataSets::EventXT},
    {"EventXT1", &TMemoryDataSets::EventXT1},
    {"HivasT", &TMemoryDataSets::HivasT},
    {"SimulatorT", &TMemoryDataSets::SimulatorT},
    {"SimulatorCopyT", &TMemoryDataSets::SimulatorCopyT},
    {"EmailTimeT", &TMemoryDataSets::EmailTimeT},
    {"UrlapTimeT", &TMemoryDataSets::UrlapTimeT},
    {"NewValuesT", &TMemoryDataSets::NewValuesT},
    {"ModValueT", &TMemoryDataSets::ModValueT},
    {"ValuesEditT", &TMemoryDataSets::ValuesEditT},
    {"SValuesEditT", &TMemoryDataSets::SValuesEditT},
    {"GMinMaxT", &TMemoryDataSets::GMinMaxT},
    {"UrlapListFiltersT", &TMemoryDataSets::UrlapListFiltersT},
    {"DocFormatT", &TMemoryDataSets::DocFormatT},
    {"MonitorFormatT", &TMemoryDataSets::MonitorFormatT},
    {"FrequencyOfT", &TMemoryDataSets::FrequencyOfT},
    {"UrlapIntervallT", &TMemoryDataSets::UrlapIntervallT},
    {"CommandTypeT", &TMemoryDataSets::CommandTypeT},
    {"DisplayContentT", &TMemoryDataSets::DisplayContentT},
    {"AudChT", &TMemoryDataSets::AudChT},
    {"TableFormatT", &TMemoryDataSets::TableFormatT},
    {"FCodeT", &TMemoryDataSets::FCodeT},
    {"ImageTypeT", &TMemoryDataSets::ImageTypeT},
    {"ValueTypeT", &TMemoryDataSets::ValueTypeT},
    {"CommTypeT", &TMemoryDataSets::CommTypeT},
    {"ManufacturerT", &TMemoryDataSets::ManufacturerT},
    {"IntervallT", &TMemoryDataSets::IntervallT},
    {"Intervall2T", &TMemoryDataSets::Intervall2T},
    {"SaveFlagT", &TMemoryDataSets::SaveFlagT},
    {"ControlTypeT", &TMemoryDataSets::ControlTypeT},
    {"PointerTypeT", &TMemoryDataSets::PointerTypeT},
    {"PointerLengthT", &TMemoryDataSets::PointerLengthT},
    {"ClickOperationT", &TMemoryDataSets::ClickOperationT},
    {"BtnClickOperationT", &TMemoryDataSets::BtnClickOperationT},
    {"AlakzatT", &TMemoryDataSets::AlakzatT},
    {"GradientT", &TMemoryDataSets::GradientT},
    {"LineStyleT", &TMemoryDataSets::LineStyleT},
    {"ClockFormatT", &TMemoryDataSets::ClockFormatT},
    {"PointStyleT", &TMemoryDataSets::PointStyleT},
    {"FieldTypeT", &TMemoryDataSets::FieldTypeT},
    {"AvgT", &TMemoryDataSets::AvgT},
    {"EmailAlarmOptionT", &TMemoryDataSets::EmailAlarmOptionT},
};

} // namespace

// There is no Open call here, so opening is left to the users of the datasets. A second call would
// overwrite the pointers while the first set still belongs to its owner.
void TSavedDataSets::CreateSavedDataSets(QObject *owner, TConnection *data, TConnection *undo,
                                         TConnection *clip, TConnection *block)
{
    const TableHome S = TableHome::SavedData;
    EventsT = MakeTable(owner, "EventsT", data, S, "Events");
    AlarmsT = MakeTable(owner, "AlarmsT", data, S, "Alarms");
    AlarmsT->SetSort(QStringLiteral("Idopont DESC"));
    UserEventT = MakeTable(owner, "UserEventT", data, S, "UserEvent");
    UserEventT->SetSort(QStringLiteral("Idopont DESC"));
    CallDoneT = MakeTable(owner, "CallDoneT", data, S, "CallDone");
    SentEmailT = MakeTable(owner, "SentEmailT", data, S, "SentEmail");
    GrafikonT = MakeTable(owner, "GrafikonT", data, S, "Grafikon");
    GrafikonT->SetSort(QStringLiteral("GIndex"));
    GrafikonLinesT = MakeTable(owner, "GrafikonLinesT", data, S, "GrafikonLines");
    // Needs GrafikonT to exist already. The master's field comes first, then the detail's: with
    // the chart of ID 7 current, the lines shown are those with GrafikonID 7.
    GrafikonLinesT->SetMaster(GrafikonT, QStringLiteral("ID"), QStringLiteral("GrafikonID"));
    GrafikonLinesT->SetSort(QStringLiteral("LIndex"));
    WeatherT = MakeTable(owner, "WeatherT", data, S, "Weather");
    WeatherT->SetFilter(QStringLiteral("ID=1"));
    WeatherT->SetFiltered(true);
    WeatherCodeT = MakeTable(owner, "WeatherCodeT", data, S, "WeatherCode");
    // Two more datasets over the table of WeatherCodeT, so each can hold its own filter and
    // current row.
    TodayImgT = MakeTable(owner, "TodayImgT", data, S, "WeatherCode");
    TomorrowImgT = MakeTable(owner, "TomorrowImgT", data, S, "WeatherCode");
    PopupPosT = MakeTable(owner, "PopupPosT", data, S, "PopupPos");
    // Here the catalogue key itself ends in T, unlike "Events" or "Alarms".
    StackValuesT = MakeTable(owner, "StackValuesT", data, S, "StackValuesT");
    StackFilterT = MakeTable(owner, "StackFilterT", data, S, "StackFilterT");

    EmailGraphQ = MakeQuery(owner, "EmailGraphQ", data,
                            QStringLiteral("select * from grafikon\nwhere rights is null or rights<= :userrights"));
    // A starting value: charts with rights 100 or less are listed, one with 101 is not, and those
    // with null rights are listed whatever the value.
    EmailGraphQ->SetParam(QStringLiteral("userrights"), Variant(100));
    // Supplies the choices for the Tree field of Grafikon, which needs both selected columns.
    // Chart 1 is left out even when it has no parent.
    TreeGrafQ = MakeQuery(owner, "TreeGrafQ", data,
                          QStringLiteral("select id, grafikon from grafikon where tree is null and id <> 1"));
    SentEmailQ = MakeQuery(owner, "SentEmailQ", data);
    // The columns are fixed before any SQL is known, so a text given later should return the
    // columns of the SentEmail table.
    SentEmailQ->SetFieldDefs(DefOf(S, "SentEmail").fields);
    // The event list refreshes by reading back only the events that changed.
    EventQ = new TPartialQuery(QStringLiteral("EventQ"), data, owner);
    EventQ->SetFieldDefs(DefOf(S, "Events").fields);
    CallDoneQ = MakeQuery(owner, "CallDoneQ", data);
    CallDoneQ->SetFieldDefs(DefOf(S, "CallDone").fields);
    WeatherQ = MakeQuery(owner, "WeatherQ", data);
    WeatherQ->SetFieldDefs(DefOf(S, "Weather").fields);

    const TableHome H = TableHome::History;
    UndoLevelT = MakeTable(owner, "UndoLevelT", undo, H, "UndoLevel");
    UndoValuesLevelT = MakeTable(owner, "UndoValuesLevelT", undo, H, "UndoValuesLevel");
    UndoT = MakeTable(owner, "UndoT", undo, H, "Undo");
    UndoValuesSetsT = MakeTable(owner, "UndoValuesSetsT", undo, H, "UndoValuesSets");
    UndoPlcT = MakeTable(owner, "UndoPlcT", undo, H, "UndoPlc");

    const TableHome C = TableHome::Clipboard;
    ClipBoardT = MakeTable(owner, "ClipBoardT", clip, C, "ClipBoard");
    // The connection and the catalogue home differ here: the data is in the block database, but
    // the definition is filed under the clipboard. `block` may still be null at this point.
    BlockValuesT = MakeTable(owner, "BlockValuesT", block, C, "ValuesSets");
    BlockExpressionT = MakeTable(owner, "BlockExpressionT", block, C, "BlockExpression");
    BlockExpressionT->SetKeyField(QStringLiteral("Id"));
}

void TMemoryDataSets::CreateMemoryDataSets(QObject *owner)
{
    for (const auto &[name, member] : kMemoryTables) {
        auto *t = new TMemTable(QString::fromLatin1(name), owner);
        // A name missing from the catalogue throws here, before the member is set; the tables of
        // earlier rows are already in place.
        t->SetFieldDefs(DefOf(TableHome::Memory, name).fields);
        this->*member = t;
    }
}

TMemTable *TMemoryDataSets::LookupDataSet(const QString &name) const
{
    // Keeps working tables out of reach: a name listed in kMemoryTables still gives nullptr unless
    // FindLookupTable knows it.
    if (!FindLookupTable(name))
        return nullptr;
    // Case is ignored in this comparison, so "fcodet" matches the row of FCodeT.
    for (const auto &[n, member] : kMemoryTables)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return this->*member;
    return nullptr;
}

// The sort is set on every call, so a queue that is already open gets its order back without being
// reopened.
void TMemoryDataSets::OpenHivasT()
{
    HivasT->SetSort(QString::fromLatin1(HivasIndexSort));
    if (!HivasT->Active())
        HivasT->Open();
}

} // namespace tv
