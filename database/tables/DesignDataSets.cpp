/*
 * Builds the data module's datasets and queries over the design database and hangs them on the
 * struct's pointers. A table name goes to Def, which looks up its declaration in the catalogue;
 * NewTable and NewPartialTable turn that into a dataset with columns, and filters, sorts and
 * master links are added on top. Nothing is opened here. A master has to exist before Detail links
 * to it, because its pointer is passed at that moment, so the order of the statements matters.
 */
#include "database/tables/DesignDataSets.h"

#include "database/schema/TableCatalog.h"

namespace tv {

namespace {

const TableDef &Def(const char *table)
{
    const TableDef *t = FindTableDef(TableHome::Design, QString::fromLatin1(table));
    Q_ASSERT_X(t, "CreateDesignDataSets", table);
    // Debug builds stop at the assertion above. Where assertions are compiled out, an unknown name
    // yields this shared empty definition, so the reference stays valid but the dataset gets no
    // table name and no columns.
    static const TableDef none;
    return t ? *t : none;
}

// `name` is the dataset's own name, the one pick lists refer to, and `table` is the catalogue
// name. They are separate because two datasets can sit on one table, as TelefonT and Telefon2T do
// on Telefon2.
TSqlTable *NewTable(QObject *owner, TConnection *conn, const char *name, const char *table)
{
    const TableDef &def = Def(table);
    auto *t = new TSqlTable(QString::fromLatin1(name), conn, def.name, owner);
    t->SetFieldDefs(def.fields);
    return t;
}

// A view of some of a table's columns, in the table's order.
TSqlTable *NewPartialTable(QObject *owner, TConnection *conn, const char *name, const char *table,
                           const QStringList &columns)
{
    const TableDef &def = Def(table);
    QList<FieldDef> fields;
    // Walking the declaration instead of `columns` keeps the table's order. A name in `columns`
    // that matches no field is dropped without a message.
    for (const FieldDef &f : def.fields)
        if (columns.contains(f.name, Qt::CaseInsensitive))
            fields.append(f);
    auto *t = new TSqlTable(QString::fromLatin1(name), conn, def.name, owner);
    t->SetFieldDefs(fields);
    return t;
}

TSqlQuery *NewQuery(QObject *owner, TConnection *conn, const char *name, const QStringList &lines)
{
    auto *q = new TSqlQuery(QString::fromLatin1(name), conn, owner);
    q->SetSQL(lines.join(QStringLiteral("\r\n")));
    return q;
}

// `linkField` is a column of the detail; the master side is fixed to ID. With ReceptT on ID 7,
// ReceptVarT is limited to rows whose ReceptID is 7.
void Detail(TDataSet *detail, TDataSet *master, const char *linkField)
{
    detail->SetMaster(master, QStringLiteral("ID"), QString::fromLatin1(linkField));
}

} // namespace

void TDesignDataSets::CreateDesignDataSets(QObject *owner, TConnection *design)
{
    PlcT = NewTable(owner, design, "PlcT", "Plc");
    ValuesSetsT = NewTable(owner, design, "ValuesSetsT", "ValuesSets");
    ValuesSetsT->SetSort(QString::fromLatin1(ValuesSetsSort));
    SavedFieldsT = NewPartialTable(owner, design, "SavedFieldsT", "ValuesSets",
        {QStringLiteral("ID"), QStringLiteral("PlcID"), QStringLiteral("Block"),
         QStringLiteral("ValueName"), QStringLiteral("LongName"), QStringLiteral("TypeI"),
         QStringLiteral("FCode"), QStringLiteral("WordNo"), QStringLiteral("WrAddr"),
         QStringLiteral("BitNo"), QStringLiteral("Scale"), QStringLiteral("SaveFlag"),
         QStringLiteral("SaveLinkId1"), QStringLiteral("SaveLinkId2"), QStringLiteral("SaveLinkId3")});
    // TSaveFlag::NotSaved is -1 and fails this test, EveryChange is 0 and passes. The filter names
    // SaveFlag, so that column has to stay in the list above.
    SavedFieldsT->SetFilter(QStringLiteral("SaveFlag>=0"));
    SavedFieldsT->SetFiltered(true);

    SettingsT = NewTable(owner, design, "SettingsT", "Settings");
    MapsT = NewTable(owner, design, "MapsT", "Maps");
    ControlsT = NewTable(owner, design, "ControlsT", "Controls");
    ColorSchemaT = NewTable(owner, design, "ColorSchemaT", "ColorSchema");
    CaptionSchemaT = NewTable(owner, design, "CaptionSchemaT", "CaptionSchema");

    UserT = NewTable(owner, design, "UserT", "Users");
    UserT->SetFilter(QStringLiteral("AccessDenied<>True"));
    UserT->SetFiltered(true);
    UserGroupT = NewTable(owner, design, "UserGroupT", "UserGroups");
    FelbontasT = NewTable(owner, design, "FelbontasT", "Felbontas");
    ImageT = NewTable(owner, design, "ImageT", "Picture");

    TelefonGroupT = NewTable(owner, design, "TelefonGroupT", "TelefonGroup");
    TelefonGroup2T = NewTable(owner, design, "TelefonGroup2T", "TelefonGroup");
    TelefonT = NewTable(owner, design, "TelefonT", "Telefon2");
    TelefonT->SetSort(QString::fromLatin1(TelefonSort));
    Telefon2T = NewTable(owner, design, "Telefon2T", "Telefon2");
    TelEventLinkT = NewTable(owner, design, "TelEventLinkT", "TelEventLink");
    Detail(TelEventLinkT, TelefonGroupT, "TelefonGroupID");

    EventGroupT = NewTable(owner, design, "EventGroupT", "EventGroup");
    EventExpT = NewTable(owner, design, "EventExpT", "EventExp");

    ReceptT = NewTable(owner, design, "ReceptT", "Recept");
    ReceptVarT = NewTable(owner, design, "ReceptVarT", "ReceptVar");
    Detail(ReceptVarT, ReceptT, "ReceptID");
    SaveReceptT = NewTable(owner, design, "SaveReceptT", "SaveRecept");
    Detail(SaveReceptT, ReceptT, "ReceptID");
    SaveReceptVarT = NewTable(owner, design, "SaveReceptVarT", "SaveReceptVar");
    // Second step of a chain: SaveReceptT itself follows ReceptT, so moving to another recipe
    // changes the saved sets and, through them, these values.
    Detail(SaveReceptVarT, SaveReceptT, "SaveReceptID");

    EmailT = NewTable(owner, design, "EmailT", "Email");
    UrLapT = NewTable(owner, design, "UrLapT", "UrLap");
    UrLapListT = NewTable(owner, design, "UrLapListT", "UrlapList");
    UrLapListT->SetSort(QString::fromLatin1(UrLapListSort));
    Detail(UrLapListT, UrLapT, "UrlapID");

    MonitorT = NewTable(owner, design, "MonitorT", "Monitor");
    MonitorLineT = NewTable(owner, design, "MonitorLineT", "MonitorLine");
    Detail(MonitorLineT, MonitorT, "MonitorID");
    StackT = NewTable(owner, design, "StackT", "StackT");
    StackFieldsT = NewTable(owner, design, "StackFieldsT", "StackFieldsT");
    Detail(StackFieldsT, StackT, "StackID");

    SetByPCT = NewTable(owner, design, "SetByPCT", "SetByPC");
    CommandListT = NewTable(owner, design, "CommandListT", "CommandList");
    CommandsT = NewTable(owner, design, "CommandsT", "CommandsT");
    ALevelT = NewTable(owner, design, "ALevelT", "ALevel");
    DuplaT = NewTable(owner, design, "DuplaT", "DuplaT");

    // Rights are compared as numbers; "100" (everything) until a user logs in.
    EmailMapQ = NewQuery(owner, design, "EmailMapQ",
        {QStringLiteral("select * from maps"), QStringLiteral("where rights is null or rights<= :userrights")});
    // Rows without rights pass at any level. At level 50 a page with rights 50 is listed and one
    // with rights 60 is not.
    EmailMapQ->SetParam(QStringLiteral("userrights"), Variant(100));
    EmailUrlapQ = NewQuery(owner, design, "EmailUrlapQ",
        {QStringLiteral("select * from urlap"), QStringLiteral("where rights is null or rights<= :userrights")});
    EmailUrlapQ->SetParam(QStringLiteral("userrights"), Variant(100));
    // :mapid is the page being edited, so a page cannot be put under itself.
    TreeMapsQ = NewQuery(owner, design, "TreeMapsQ",
        {QStringLiteral("select id, mapname from maps"), QStringLiteral("where tree is null"),
         QStringLiteral("and id <> :mapid")});
    // Only pages that have no parent themselves are offered. The 0 is a starting value, to be
    // replaced by the ID of the page being edited.
    TreeMapsQ->SetParam(QStringLiteral("mapid"), Variant(0));
}

} // namespace tv
