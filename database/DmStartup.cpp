// The second half of the data module's start-up, once the connections are
// open: upgrades of older project files keyed on missing columns, the opening
// of the tables, the per-variable log tables, the memory and lookup tables,
// the default rows of an empty project, the colour schemas and the variables.
// Every step reports its own failure and the start-up goes on.
#include "database/SimulatorRules.h"
#include "database/Dm.h"
#include "database/Maintenance.h"
#include "database/UserEvents.h"

#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/FontText.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "common/Splash.h"
#include "common/SysUtils.h"
#include "common/UiHooks.h"
#include "database/ColorSchema.h"
#include "database/PasswordHash.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/CodeSets.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <fcntl.h>
#include <unistd.h>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace tv {

namespace {

// Turns the UTF-8 literals of this source into QString; the field helpers and the ini reader below
// pass their names through it, so those can stay plain char pointers at the call sites.
QString L(const char *s) { return QString::fromUtf8(s); }

// The system colour of window backgrounds (COLOR_WINDOW), as the signed
// integer the colour columns store.
constexpr TColor clWindow = TColor(0xFF000005u);

// Column names of a table as the database lists them; a missing table lists
// none. When the catalogue cannot be read, the columns of an empty query on
// the table are taken instead; throws when that fails too.
QStringList ColumnNames(TConnection *c, const QString &table)
{
    // Stays empty when the table does not exist, and callers rely on that: an empty list means
    // there are no old rows to convert, while an exception means the columns could not be learnt
    // at all.
    QStringList names;
    try {
        for (const DbColumn &col : ReadTableColumns(c, table))
            names << col.name;
        return names;
    } catch (const std::exception &) {
    }
    // Asks for zero rows: the result set still carries its column descriptions, which is all that
    // is needed, and the size of the table does not matter.
    QSqlQuery q = c->Prepare(c->Dialect().selectFirst(0, QStringLiteral("* FROM ") + c->Dialect().quoteIdentifier(table)));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    return names;
}

// The case is ignored because SQL column names are not case-sensitive: "typei" counts as "TypeI".
// An empty list answers false, so a table that does not exist yet is handled like one that lacks
// the column, and the sync that follows creates it.
bool Has(const QStringList &columns, const char *name)
{
    return columns.contains(QLatin1String(name), Qt::CaseInsensitive);
}

// Every row of a query, as plain values.
QList<QVariantList> SelectRows(TConnection *c, const QString &sql, const QVariantList &params = {})
{
    // The whole result is copied into memory and the query is gone before the caller gets the
    // rows. The conversions depend on this: they update the same table they have just read, with
    // no cursor left open on it.
    QSqlQuery q = c->Prepare(sql);
    // Values are bound by position, so params must follow the order of the question marks in the
    // statement.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

// Runs f inside one transaction: a row walk either completes or leaves the
// table as it was.
template <class F> void InTransaction(TConnection *c, F &&f)
{
    // Outside the try on purpose of order: when the transaction cannot even begin, there is
    // nothing to roll back and the exception goes straight to the caller.
    c->BeginTrans();
    try {
        f();
        c->CommitTrans();
    } catch (...) {
        // A failing rollback is swallowed so that the caller receives the first exception, the one
        // that tells why the walk stopped.
        try {
            c->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

// Old Plc.CommType texts. "COM" is tested before "RTU": a serial RTU line
// names both.
int CommTypeFromText(const QString &t)
{
    // The tests are case-sensitive substring searches and the first hit wins. "RTU COM1" gives
    // ModbusRtuCom, "RTU TCP" gives ModbusRtuTcp, and an empty, NULL or unknown text falls through
    // to ModbusTcp.
    if (t.contains(QLatin1String("Bel")))
        return TCommType::Internal;
    if (t.contains(QLatin1String("FINS")))
        return TCommType::FinsTcp;
    if (t.contains(QLatin1String("COM")))
        return TCommType::ModbusRtuCom;
    if (t.contains(QLatin1String("RTU")))
        return TCommType::ModbusRtuTcp;
    return TCommType::ModbusTcp;
}

// Old ValuesSets.Type texts; the order keeps "DWord" and "QWord" from
// reading as "Word".
int TypeFromText(const QString &t)
{
    // First hit wins: "DWord" stops at 5 and "QWord" at 7 before the plain "Word" test could claim
    // them with 3. An empty or unknown text ends as 3 too, the same code as "Word", so the
    // conversion always yields a type.
    if (t.contains(QLatin1String("Bit")))
        return 1;
    if (t.contains(QLatin1String("QWord")))
        return 7;
    if (t.contains(QLatin1String("DWord")))
        return 5;
    if (t.contains(QLatin1String("Word")))
        return 3;
    if (t.contains(QLatin1String("Float")))
        return 8;
    if (t.contains(QLatin1String("Double")))
        return 9;
    return 3;
}



// Writes one field of the current row. The callers bracket it with Edit or Append before and Post
// after; a new call needs the same bracket.
void Set(TDataSet *ds, const char *field, const Variant &v) { ds->FieldByName(L(field))->SetValue(v); }
bool IsNull(const TDataSet *ds, const char *field) { return ds->FieldByName(L(field))->IsNull(); }

QString IniUsers(const char *key) { return IniFile().ReadString(QStringLiteral("Users"), L(key)); }

// Without a set initial password the administrator of a new project gets a
// generated one, written (never logged) into an owner-only file of the
// program folder; a line is added per generated password. Empty when the
// line is not on the disk: a hash stored without it would lock the
// administrator out, so nothing is stored and the next start tries again.
QString GeneratedAdminPassword()
{
    const QString password = RandomPassword(16);
    const QString fileName = ProgramDir() + QStringLiteral("admin-jelszo.txt");
    const QString line = FormatDateTime(QStringLiteral("yyyy.mm.dd hh:nn"), TClock::Now()) + QLatin1Char(' ') +
                         DbName + QStringLiteral(" admin: ") + password + QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    QFile f(fileName);
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The order of the chain matters, as it stops at the first failure. The rights are set again
    // after the open because the ones given there count only for a newly created file, and this
    // happens before the password is written. Flush hands Qt's buffer to the system and fsync
    // waits until the disk has it.
    const bool written = f.open(QIODevice::Append | QIODevice::Text, owner) && f.setPermissions(owner)
                         && f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    if (!written) {
        // Read before the close, so that closing cannot replace the reason shown to the user.
        const QString reason = f.errorString();
        f.close();
        ErrorInfo(QStringLiteral("Az \"admin\" felhasználó jelszava nem írható ki: ") + fileName + QStringLiteral(" (")
                  + reason + QStringLiteral("). A felhasználó nem jött létre, a következő indítás újra próbálja."));
        return {};
    }
    f.close();
    // the file's entry in its folder on the disk too
    const int dir = ::open(QFile::encodeName(ProgramDir()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    WriteLog(QStringLiteral("Az \"admin\" felhasználó kezdő jelszava a fájlban: ") + fileName);
    return password;
}

// The salted hash of the installation's initial administrator password;
// empty when a generated one could not be kept.
QString InitialAdminPasswordHash()
{
    // A password set in the ini wins and no file is written; only an empty setting leads to a
    // generated one. The legacy migration and the empty user table both take their hash from here.
    QString password = IniUsers("InitialAdminPassword");
    if (password.isEmpty())
        password = GeneratedAdminPassword();
    // An empty password must not reach HashPassword: its hash would be a non-empty text, and the
    // callers, which test the result for empty, would store an account with a blank password
    // instead of waiting for the next start.
    return password.isEmpty() ? QString() : HashPassword(password);
}

} // namespace

QString TDm::SetByPcName()
{
    // A host name may be longer than the column: the row is written and
    // looked up under the name as the column holds it, or this computer
    // would never find its row and would add one at every start.
    QString name = GetComputerNameStr();
    // Without a definition of the column, or with a size of 0, the full name is used. With a size
    // of 15, "WORKSTATION-HALL-07" becomes "WORKSTATION-HAL". The filter on SetByPCT and the row
    // added for a new computer both use this function, so they agree on the cut name.
    if (const TableDef *t = FindTableDef(TableHome::Design, QStringLiteral("SetByPC")))
        if (const FieldDef *f = t->find(QStringLiteral("PcName")); f && f->size > 0)
            name = name.left(f->size);
    return name;
}

// This may return: a handler in OnEndProcess decides itself when the process ends, and only
// without one does std::exit stop it here. A caller must therefore leave its own work after the
// call, as UpgradePlcAndValuesSets does by returning false.
void TDm::EndProcess(const QString &text)
{
    UserPrompt().ShowMessage(text, TUserPrompt::Kind::Error);
    if (OnEndProcess)
        OnEndProcess();
    else
        std::exit(1);
}

// Runs the start-up steps in the order their data needs: column upgrades before the tables are
// opened, log tables and charts once the saved-data verdict is taken, variables after the tables
// they are read from. Most steps handle their own errors, so only a failed type conversion stops
// the sequence early.
void TDm::StartupTables()
{
    if (!UpgradePlcAndValuesSets())
        return;
    // The design database's steps first: they need nothing of the saved
    // data, so they run while the worker still checks that file.
    UpgradeDesignColumns();
    // Remembered across the saved-data steps: when the first design tables failed to open, the
    // large group in OpenStartupTables is skipped, but the later steps are still tried.
    const bool designOpen = OpenDesignStartupTables();
    TakeSavedDataVerdict();
    UpgradeSavedDataColumns();
    if (designOpen)
        OpenStartupTables();
    UpgradeControlsAndValuesSets();
    OpenSchemaTables();
    CheckLogTables();
    FillMemoryTablesAndDefaults();
    CheckCharts();
    CheckSettings();
    LoadColorSchemas();
    CheckMaps();
    CheckUrlapListOrder();
    // These steps build on one another and share one try, so the first failure skips the rest.
    // AddDefaultMap, for example, names the variable on which ValuesSetsT stands, and in an empty
    // project that row exists only after AddDefaultPlcAndVariable.
    try {
        LoadVariables();
        AddDefaultPlcAndVariable();
        OpenHivasT();
        LinkTelefonGroups();
        AddDefaultMap();
        SortStartupTables();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (Controls)") + ExceptionText(e));
    }
}

// --- upgrades keyed on missing columns ----------------------------------------

bool TDm::UpgradePlcAndValuesSets()
{
    // The PLC connection kind was a text once; the single word order followed
    // the double word order.
    try {
        const QStringList cols = ColumnNames(Connection, QStringLiteral("Plc"));
        // Decided from the column list read before any sync. The sync for CommTypeI works on the
        // whole table and may add this column as well; a check made after it would then find the
        // column present and leave it unfilled.
        const bool singleMissing = !Has(cols, "SingleOrderLH");
        if (!Has(cols, "CommTypeI")) {
            SyncTableStructure(PlcT);
            // No columns means the table was not there before the sync: it has no old rows, and
            // selecting CommType would fail.
            if (!cols.isEmpty()) {
                const auto rows = SelectRows(Connection, QStringLiteral("SELECT ID, CommType FROM Plc"));
                InTransaction(Connection, [&] {
                    for (const QVariantList &r : rows)
                        Connection->Execute(QStringLiteral("UPDATE Plc SET CommTypeI=? WHERE ID=?"),
                                            {CommTypeFromText(r[1].toString()), r[0]});
                });
            }
        }
        if (singleMissing) {
            SyncTableStructure(PlcT);
            // A single word order starts as a copy of the double word order: any non-zero
            // DWordOrderLH gives 1, and 0 gives 0. NULL gives 0 as well, because NULL<>0 is not
            // true and the ELSE branch applies.
            Connection->Execute(QStringLiteral(
                "UPDATE Plc SET SingleOrderLH = CASE WHEN DWordOrderLH<>0 THEN 1 ELSE 0 END"));
        }
    } catch (const std::exception &) {
    }

    // The variable type was a text once. A project whose types cannot be
    // converted cannot run.
    QStringList cols;
    try {
        cols = ColumnNames(Connection, QStringLiteral("ValuesSets"));
    } catch (const std::exception &) {
        // Columns that cannot be read are no proof of an old project, so the start goes on; only a
        // conversion that was begun and failed ends the program.
        return true;
    }
    if (Has(cols, "TypeI"))
        return true;
    try {
        SyncTableStructure(ValuesSetsT);
        // Left closed while the types are filled in by SQL; OpenDesignStartupTables opens it later
        // and so reads the converted values.
        ValuesSetsT->Close();
        if (!cols.isEmpty() && !Has(cols, "Type")) {
            // Rows without either type column cannot be given a type.
            if (Connection->ScalarValue(QStringLiteral("SELECT COUNT(*) FROM ValuesSets")).toInt() > 0)
                throw EDatabaseError(QStringLiteral("ValuesSets: Field 'Type' not found"));
        } else if (!cols.isEmpty()) {
            // The list in cols dates from before the sync, so Type is known to be a column of the
            // old table. A NULL in it reads as an empty text and becomes 3.
            const auto rows = SelectRows(Connection, QStringLiteral("SELECT ID, Type FROM ValuesSets"));
            InTransaction(Connection, [&] {
                for (const QVariantList &r : rows)
                    Connection->Execute(QStringLiteral("UPDATE ValuesSets SET TypeI=? WHERE ID=?"),
                                        {TypeFromText(r[1].toString()), r[0]});
            });
        }
    } catch (const std::exception &e) {
        EndProcess(QStringLiteral("A type konverzió nem sikerült.\r") + ExceptionText(e));
        // Reached when the end-of-process handler returned; false makes StartupTables stop before
        // it opens anything on unconverted types.
        return false;
    }
    return true;
}

void TDm::UpgradeSavedDataColumns()
{
    // Its failure to open was reported; every step on it would only repeat that.
    if (!ConnectData->Connected())
        return;

    QStringList cols;
    // Separates "could not read the columns" from "the column is not there". Both leave cols
    // empty, but only the second may run the update below, which overwrites GridColor in the whole
    // table.
    bool listed = true;
    try {
        cols = ColumnNames(ConnectData, QStringLiteral("Grafikon"));
    } catch (const std::exception &) {
        listed = false;
    }
    if (listed && !Has(cols, "GridColor")) {
        try {
            SyncTableStructure(GrafikonT);
            // Plain SQL without a condition: it is acceptable only because the column has just
            // been added and holds no colour chosen by a user. On a table the sync has just
            // created it touches no row.
            ConnectData->Execute(QStringLiteral("UPDATE Grafikon SET GridColor=12632256"));
            GrafikonT->Close();
        } catch (const std::exception &e) {
            UserPrompt().ShowMessage(QStringLiteral("A Rács color hozzáadása nem sikerült.\r") + ExceptionText(e));
        }
    }

    try {
        if (!Has(ColumnNames(ConnectData, QStringLiteral("GrafikonLines")), "Stair")) {
            SyncTableStructure(GrafikonLinesT);
            GrafikonLinesT->Close();
            // A try of its own, so a failure to fill the defaults is reported as that and not as a
            // failure to add the columns.
            try {
                ConnectData->Execute(QStringLiteral("UPDATE GrafikonLines SET Smooth=0, Stair=0, Invert=0"));
            } catch (const std::exception &e) {
                ErrorInfo(QStringLiteral("A grafikon vonal alapbeállítások az új verzióhoz nem sikerültek. ")
                          + ExceptionText(e));
            }
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("A grafikon stílus inicializálása nem sikerült.\r") + ExceptionText(e));
    }
}

// Each upgrade has its own try, so a failure in one does not keep the next from running. The
// pattern is the same throughout: look for a column, sync the table when it is absent, close the
// dataset, then fill the new column with SQL.
void TDm::UpgradeDesignColumns()
{
    try {
        if (!Has(ColumnNames(Connection, QStringLiteral("EventExp")), "EventOff")) {
            SyncTableStructure(EventExpT);
            EventExpT->Close();
            Connection->Execute(QStringLiteral("UPDATE EventExp SET EventOff=1"));
        }
    } catch (const std::exception &) {
    }
    try {
        if (!Has(ColumnNames(Connection, QStringLiteral("Controls")), "CaptionToPopup")) {
            SyncTableStructure(ControlsT);
            ControlsT->Close();
            Connection->Execute(QStringLiteral("UPDATE Controls SET CaptionToPopup=1"));
        }
    } catch (const std::exception &) {
    }
    try {
        // The new format is minus the number of decimals minus one: 0 decimals give -1, 2 give -3,
        // 3 give -4, and anything else, such as 6, gives -5. NULL decimals count as 0. Rows with
        // XDateTime set are left out by the condition.
        if (!Has(ColumnNames(Connection, QStringLiteral("Controls")), "RowSettings")) {
            SyncTableStructure(ControlsT);
            ControlsT->Close();
            // The decimals became a value format; date-time columns keep theirs.
            Connection->Execute(QStringLiteral(
                "UPDATE Controls SET ValueFormat = CASE COALESCE(Decimals, 0) WHEN 0 THEN -1 WHEN 1 THEN -2 "
                "WHEN 2 THEN -3 WHEN 3 THEN -4 ELSE -5 END WHERE XDateTime IS NULL OR XDateTime=0"));
        }
    } catch (const std::exception &) {
    }
    try {
        // Not tied to a missing column, so it runs at every start; rows that already have a scale
        // are not touched.
        Connection->Execute(QStringLiteral("update valuessets set scale= 1 where scale is null"));
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("ValuesSets Scale null clear error. ") + ExceptionText(e));
    }
    try {
        if (!Has(ColumnNames(Connection, QStringLiteral("ColorSchema")), "MaxColors")) {
            SyncTableStructure(ColorSchemaT);
            ColorSchemaT->Close();
            // SQL goes past the dataset's rules, so the switch points the rule of MaxColors would
            // spread are written out here. They are ninths of 100, rounded to one decimal: the
            // first is 100/9 = 11.1, the fifth 500/9 = 55.6, the eighth 800/9 = 88.9.
            Connection->Execute(QStringLiteral(
                "Update ColorSchema Set MaxColors=10, Exchange1= 11.1, Exchange2= 22.2, Exchange3= 33.3, "
                "Exchange4= 44.4, Exchange5= 55.6, Exchange6= 66.7, Exchange7= 77.8, Exchange8= 88.9"));
        }
    } catch (const std::exception &) {
    }
}

// --- the tables ---------------------------------------------------------------

bool TDm::OpenDesignStartupTables()
{
    try {
        OpenCheckedTable(UserT);
        OpenCheckedTable(PlcT);

        // Versions before the version key kept no word order setting.
        if (VersionChanged && PreviousVersion.isEmpty() && PlcT->Active() && !PlcT->IsEmpty()) {
            UserPrompt().ShowMessage(
                QStringLiteral("Program verzió váltás történt. A plck dword sorrend beállítását ellenőrizni kell."));
            // The rule run after a post is taken off for this walk, so it does not fire once per
            // PLC. It must be put back on both ways out, or later edits of a PLC would pass
            // without it.
            const DataSetEvent rule = std::exchange(PlcT->AfterPost, DataSetEvent());
            try {
                for (PlcT->First(); !PlcT->Eof(); PlcT->Next()) {
                    // Rows that already have the setting are not posted, so the walk writes only
                    // what it changes.
                    if (PlcT->FieldByName(QStringLiteral("DWordOrderLH"))->AsBoolean())
                        continue;
                    PlcT->Edit();
                    Set(PlcT, "DWordOrderLH", true);
                    PlcT->Post();
                }
            } catch (...) {
                PlcT->AfterPost = rule;
                throw;
            }
            PlcT->AfterPost = rule;
        }

        for (TDataSet *t : std::initializer_list<TDataSet *>{ValuesSetsT, TelefonGroupT, TelefonT, TelEventLinkT, SettingsT})
            OpenCheckedTable(t);
        // Quotes are doubled because the name becomes a text literal in the filter: PC'1 turns
        // into PcName='PC''1'. Left single, the quote would end the literal early and break the
        // filter expression.
        QString pc = SetByPcName();
        pc.replace(QLatin1Char('\''), QStringLiteral("''"));
        SetByPCT->SetFilter(QStringLiteral("PcName='") + pc + QLatin1Char('\''));
        // From here on SetByPCT shows only the row of this computer. CheckSettings builds on that:
        // an empty SetByPCT there means this computer is new to the project, not that the table is
        // empty.
        SetByPCT->SetFiltered(true);
        OpenCheckedTable(SetByPCT);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. ") + ExceptionText(e));
        QThread::msleep(3000);
        return false;
    }
    return true;
}

void TDm::OpenStartupTables()
{
    try {
        for (TDataSet *t : std::initializer_list<TDataSet *>{WeatherT, WeatherCodeT, MapsT, ReceptT, ReceptVarT,
                            SaveReceptT, SaveReceptVarT, ImageT, EmailT})
            OpenCheckedTable(t);
        // Only the structure is brought up to date; unlike its neighbours this table is not opened
        // here. The same holds for CallDoneT below.
        SyncTableStructure(SentEmailT);
        for (TDataSet *t : std::initializer_list<TDataSet *>{UrLapT, UrLapListT, StackT, StackFieldsT, DuplaT})
            OpenCheckedTable(t);

        // Takes StackT as its input, so it has to come after StackT was opened in the loop above.
        SyncStackTables(StackValuesT, *StackT);

        for (TDataSet *t : std::initializer_list<TDataSet *>{MonitorT, MonitorLineT, EventGroupT, EventExpT})
            OpenCheckedTable(t);
        SyncTableStructure(CallDoneT);
        // The user events, their sort and the EventXT copy each have a try of their own: a failure
        // there is reported, but the events, alarms and PLC steps below still run.
        try {
            OpenCheckedTable(UserEventT);
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("UserEventT megnyitás hiba. ") + ExceptionText(e));
        }
        try {
            UserEventT->SetSort(QStringLiteral("Idopont DESC"));
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("UserEventT rendezés hiba. ") + ExceptionText(e));
        }

        try {
            EventXT->Open();
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("EventXT megnyitás hiba. ") + ExceptionText(e));
        }
        try {
            EventXT->DisableControls();
            try {
                // EventXT is filled with a copy of every EventExpT row. The field pairing is built
                // once, before the loop, and needs both datasets open.
                const TRecordFieldCopy copy(*EventXT, *EventExpT);
                for (EventExpT->First(); !EventExpT->Eof(); EventExpT->Next()) {
                    EventXT->Append();
                    copy.Copy(*EventXT, *EventExpT);
                    EventXT->Post();
                }
            } catch (...) {
                // The exception path must undo DisableControls too, or whatever is bound to
                // EventXT would stay frozen for the rest of the run.
                EventXT->EnableControls();
                throw;
            }
            EventXT->EnableControls();
            EventExpT->First();
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("EventXT áttöltés hiba. ") + ExceptionText(e));
        }

        OpenCheckedTable(EventsT);
        OpenCheckedTable(AlarmsT);

        // A missing or negative register offset becomes 0: NULL and -5 both do, 12 stays. The
        // statement changes the table behind PlcT's back, so PlcT is closed and opened again to
        // pick up the new values.
        Connection->Execute(QStringLiteral("UPDATE PLC SET RegOffs=0 Where (RegOffs is null) or (Regoffs<0)"));
        PlcT->Close();
        PlcT->Open();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. ") + ExceptionText(e));
        QThread::msleep(3000);
    }
}

void TDm::UpgradeControlsAndValuesSets()
{
    try {
        // One list, read before the syncs, decides all four Controls steps below. The sync made
        // for one step may add the columns of the others, and a list read again in between would
        // then skip their conversion.
        const QStringList cols = ColumnNames(Connection, QStringLiteral("Controls"));
        if (!Has(cols, "ClickOperation")) {
            SyncTableStructure(ControlsT);
            ControlsT->Close();
            Connection->Execute(QStringLiteral(
                "UPDATE Controls SET ClickOperation=Alignment, PopupMap=DisplayContent Where ControlType='Gomb'"));
        }
        if (!Has(cols, "ValueFormat")) {
            SyncTableStructure(ControlsT);
            ControlsT->Close();
            // The order of the two updates matters: first every row gets 0, then those with
            // YDateTime=1 get 1. Reversed, the general update would wipe out the special one.
            Connection->Execute(QStringLiteral("UPDATE Controls SET ValueFormat=0"));
            Connection->Execute(QStringLiteral("UPDATE Controls SET ValueFormat=1 Where YDateTime=1"));
        }
        if (!Has(cols, "CaptionValue")) {
            SyncTableStructure(ControlsT);
            ControlsT->Close();
            // Buttons and charts named their variable by ID; the caption now
            // holds its name.
            const QString statements[] = {
                QStringLiteral("UPDATE Controls SET CaptionValue=(SELECT ValuesSets.ValueName FROM ValuesSets "
                               "WHERE ValuesSets.ID=Controls.DisplayContent) WHERE Controls.ControlType='3' AND "
                               "EXISTS (SELECT 1 FROM ValuesSets WHERE ValuesSets.ID=Controls.DisplayContent)"),
                QStringLiteral("UPDATE Controls SET CaptionValue=(SELECT ValuesSets.ValueName FROM ValuesSets "
                               "WHERE ValuesSets.ID=Controls.Alignment) WHERE Controls.ControlType='8' AND "
                               "EXISTS (SELECT 1 FROM ValuesSets WHERE ValuesSets.ID=Controls.Alignment)"),
                QStringLiteral("UPDATE Controls SET CaptionValue=Caption Where Controls.ControlType='2' "
                               "and DisplayContent=101"),
                QStringLiteral("UPDATE Controls SET CaptionValue=Caption Where Controls.ControlType='4'"),
            };
            // Each statement has its own try, so one failure does not cost the others. In the
            // first two, EXISTS limits the change to IDs that still name a variable: with ID 17
            // named "Temp" the caption value becomes "Temp", while an ID without a variable leaves
            // the row alone instead of writing NULL.
            for (const QString &sql : statements) {
                try {
                    Connection->Execute(sql);
                } catch (const std::exception &) {
                }
            }
        }
        if (!Has(cols, "ControlType2")) {
            // The column must exist before it can be filled.
            SyncTableStructure(ControlsT);
            ControlsT->Close();
            // Rows without a value get 0 first; the second update then raises those whose caption
            // is a web link to 3, whatever they held before.
            Connection->Execute(QStringLiteral("UPDATE Controls SET ControlType2=0 Where ControlType2 is null"));
            Connection->Execute(QStringLiteral("UPDATE Controls SET ControlType2=3 Where Caption LIKE 'http://%'"));
        }
    } catch (const std::exception &) {
    }

    try {
        // Noted before the upgrade, which may close the dataset. Only a dataset that was open is
        // opened again; one that failed to open earlier is not forced open here.
        const bool wasOpen = ValuesSetsT->Active();
        if (!Has(ColumnNames(Connection, QStringLiteral("ValuesSets")), "FCode")) {
            SyncTableStructure(ValuesSetsT);
            ValuesSetsT->Close();
            Connection->Execute(QStringLiteral("UPDATE ValuesSets SET FCode=3 WHERE FCode IS NULL"));
        }
        // Repeated at every start for rows that still have no code. Right after the upgrade above
        // it finds nothing and counts 0, but the dataset is closed then, and it is the reopening
        // below that brings in the new values.
        int changed = Connection->Execute(QStringLiteral("UPDATE ValuesSets SET FCode=3 WHERE FCode IS NULL"));
        changed += Connection->Execute(QStringLiteral("UPDATE ValuesSets SET SaveFlag=-1 WHERE SaveFlag IS NULL"));
        // The variables are loaded from this dataset: it must hold what the table holds.
        if (wasOpen && !ValuesSetsT->Active())
            ValuesSetsT->Open();
        else if (changed > 0 && ValuesSetsT->Active())
            ValuesSetsT->Requery();
    } catch (const std::exception &) {
    }

    try {
        OpenCheckedTable(ControlsT);
        if (Has(ColumnNames(Connection, QStringLiteral("Controls")), "MinimumValue")) {
            // Closed while its table loses two columns, then opened again on the new structure.
            // The copying comes before the drops: if it throws, the old columns and their values
            // are still there for the next start.
            ControlsT->Close();
            Connection->Execute(QStringLiteral(
                "UPDATE Controls SET minimum=minimumvalue, yminimum=minimumvalue, startangle=minimumvalue"));
            Connection->Execute(QStringLiteral(
                "UPDATE Controls SET maximum=maximumvalue, ymaximum=maximumvalue, endangle=maximumvalue"));
            Connection->Execute(QStringLiteral("ALTER TABLE Controls DROP COLUMN maximumvalue"));
            Connection->Execute(QStringLiteral("ALTER TABLE Controls DROP COLUMN minimumvalue"));
            ControlsT->Open();
        }
    } catch (const std::exception &) {
    }
}

void TDm::OpenSchemaTables()
{
    try {
        for (TDataSet *t : std::initializer_list<TDataSet *>{ColorSchemaT, CaptionSchemaT, UserT, UserGroupT, FelbontasT})
            OpenCheckedTable(t);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (ColorSchema)") + ExceptionText(e));
    }
    try {
        const QStringList indexes = TableIndexNames(Connection, QStringLiteral("ValuesSets"));
        // The index makes the pair of Block and ValueName unique, so the same name may appear in
        // two blocks but not twice in one. A table that already holds such a pair refuses the
        // index; that is passed over and the start goes on without it.
        if (!indexes.contains(QStringLiteral("ValuesNdx"), Qt::CaseInsensitive))
            Connection->Execute(QStringLiteral("CREATE UNIQUE INDEX ValuesNdx ON ValuesSets (Block, ValueName)"));
    } catch (const std::exception &) {
    }
}

void TDm::CheckLogTables()
{
    SplashInfo(QStringLiteral("Mentés táblák ellenőrzése."), 1);
    // Both sides are needed: ValuesSetsT tells which variables exist, and ConnectData holds the
    // table of each. With either one closed there is nothing to compare.
    if (!ConnectData->Connected() || !ValuesSetsT->Active())
        return;
    try {
        // One transaction: a project that meets its saved-data database for
        // the first time creates thousands of tables, and a commit each would
        // take minutes.
        // Older tables without their time index get it from a worker
        // after the start: for thousands of them it takes minutes.
        unindexed_.clear();
        // The check also notes in unindexed_ the variables whose log table has no time index yet.
        // If the walk throws, the transaction is rolled back, so no half-made set of tables
        // remains.
        InTransaction(ConnectData, [&] { CheckSavedTables(ConnectData, *ValuesSetsT, &unindexed_); });
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba a mentés táblák ellenőrzése közben. ") + ExceptionText(e));
    }
}

// --- memory tables and default rows ---------------------------------------------

void TDm::FillMemoryTablesAndDefaults()
{
    try {
        SplashInfo(QStringLiteral("Color sémák ellenőrzése."), 1);
        for (ColorSchemaT->First(); !ColorSchemaT->Eof(); ColorSchemaT->Next()) {
            if (!IsNull(ColorSchemaT, "MaxColors"))
                continue;
            ColorSchemaT->Edit();
            // The rule of MaxColors spreads the switch points.
            Set(ColorSchemaT, "MaxColors", 10);
            ColorSchemaT->Post();
        }
        ColorSchemaT->First();

        SplashInfo(QStringLiteral("Memória táblák ellenőrzése."), 1);
        NewValuesT->Open();
        // The default screen sizes are passed as a callback because they are computed from this
        // object's ScreenMetrics, which FillLookupTables is not given by itself.
        FillLookupTables(*this, [this] { AddDefaultScreenSizes(); });

        OpenCheckedTable(SavedFieldsT);
        MigrateLegacyAccount();
        OpenUserTables();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (AppendRecord)") + ExceptionText(e));
    }
}

void TDm::AddDefaultScreenSizes()
{
    // A list that already has rows is left as it is, so the defaults come in only once.
    if (!FelbontasT->IsEmpty())
        return;
    struct Size { const char *text; int width, height; };
    // Each page fits its screen: the window frame on both sides, the title
    // bar and the program's own bars (91 pixels) above it.
    static const Size sizes[] = {{"640x480", 640, 480},   {"800x600", 800, 600},   {"1024x768", 1024, 768},
                                 {"1366x768", 1366, 768}, {"1600x900", 1600, 900}, {"1920x1080", 1920, 1080}};
    int id = 0;
    // With the default metrics, a frame of 4 and a caption of 23, "1024x768" is stored as 1024 -
    // 2*4 = 1016 wide and 768 - 91 - 23 = 654 high. The IDs run from 0 to 5 in the order of the
    // list.
    for (const Size &s : sizes) {
        FelbontasT->Append();
        Set(FelbontasT, "ID", id++);
        Set(FelbontasT, "Felbontas", s.text);
        Set(FelbontasT, "Width", s.width - 2 * ScreenMetrics.FrameWidth);
        Set(FelbontasT, "Height", s.height - 91 - ScreenMetrics.CaptionHeight);
        FelbontasT->Post();
    }
}

void TDm::MigrateLegacyAccount()
{
    // The built-in account of earlier versions becomes "admin". Its name and
    // password are settings of the installation; without both nothing matches.
    const QString name = IniUsers("LegacyUserName");
    const QString password = IniUsers("LegacyPassword");
    if (name.isEmpty() || password.isEmpty())
        return;
    const auto rows =
        SelectRows(Connection, QStringLiteral("SELECT ID, UserNev, PassNev FROM Users WHERE UserNev=?"), {name});
    for (const QVariantList &r : rows) {
        // The name is compared again here, exactly and with its case, whatever collation the
        // database used for the WHERE. The stored password may be the plain text or a hash, and
        // either form has to match the one from the ini.
        const QString stored = r[2].toString();
        // Old project files hold this one password as plain text.
        if (r[1].toString() != name || (stored != password && !VerifyPassword(password, stored)))
            continue;
        const QString hash = InitialAdminPasswordHash();
        // Without a hash the old account stays as it is, still usable, and the next start comes
        // back to it.
        if (hash.isEmpty())
            return;
        Connection->Execute(QStringLiteral("UPDATE Users SET UserNev=?, PassNev=?, PassNow=? WHERE ID=?"),
                            {QStringLiteral("admin"), hash, hash, r[0]});
        // The row was changed by SQL past the dataset, which would otherwise go on showing the old
        // name and password.
        if (UserT->Active())
            UserT->Requery();
        // Ends after the first match: at most one account is turned into "admin" per start.
        return;
    }
}

void TDm::OpenUserTables()
{
    // Nobody is logged in: one empty row.
    UserNowT->Open();
    UserNowT->Append();
    UserNowT->Post();
    if (UserT->IsEmpty()) {
        const QString hash = InitialAdminPasswordHash();
        // Leaves the user table empty, which is the very condition that makes the next start try
        // again.
        if (hash.isEmpty())
            return;
        UserT->Append();
        Set(UserT, "UserNev", "admin");
        Set(UserT, "PassNev", hash);
        Set(UserT, "PassNow", hash);
        Set(UserT, "Rights", 100);
        Set(UserT, "AccessDenied", false);
        UserT->Post();
        // Rereads the table so that UserT holds the new row as the database stored it.
        UserT->Requery();
    }
}

void TDm::CheckCharts()
{
    if (!ConnectData->Connected())
        return;
    try {
        SplashInfo(QStringLiteral("Grafikon táblák ellenőrzése."), 1);
        OpenCheckedTable(GrafikonT);
        // One name asked for: the file holds a log table per variable.
        if (!ConnectData->TableExists(GrafikonLinesT->TableName())
            && Has(ColumnNames(ConnectData, QStringLiteral("Grafikon")), "LineField1")) {
            // Charts kept up to eight variables in their own row once.
            OpenCheckedTable(GrafikonLinesT);
            // ID comes first in the column list, so in each result row r[0] is the chart and r[n]
            // is LineField n for n from 1 to 8. Changing the order here breaks the indexing below.
            QString cols = QStringLiteral("ID");
            for (int n = 1; n <= 8; ++n)
                cols += QStringLiteral(", LineField") + QString::number(n);
            const auto rows = SelectRows(ConnectData, QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM Grafikon"));
            for (const QVariantList &r : rows) {
                for (int n = 1; n <= 8; ++n) {
                    const QString text = r[n].toString().trimmed();
                    if (text.isEmpty())
                        continue;
                    try {
                        bool ok = false;
                        const int valueId = text.toInt(&ok);
                        if (!ok)
                            throw EDatabaseError(QStringLiteral("'") + text
                                                 + QStringLiteral("' is not a valid integer value"));
                        // Only ValueID is set on the new line, so which chart it belongs to rests
                        // on the row GrafikonT stands on. That is why the chart has to be found
                        // before the append.
                        if (!GrafikonT->Locate(QStringLiteral("ID"), Variant(r[0].toLongLong())))
                            throw EDatabaseError(QStringLiteral("Grafikon ") + r[0].toString()
                                                 + QStringLiteral(" not found"));
                        GrafikonLinesT->Append();
                        Set(GrafikonLinesT, "ValueID", valueId);
                        GrafikonLinesT->Post();
                    } catch (const std::exception &) {
                        // A post that failed leaves the new row pending; it is dropped before
                        // going on. The break then gives up the remaining fields of this chart
                        // only: with "12", "x", "15" the line for 12 is kept, 15 is not reached,
                        // and the next chart starts afresh.
                        if (GrafikonLinesT->State() == DataSetState::Insert)
                            GrafikonLinesT->Cancel();
                        break;
                    }
                }
            }
        } else {
            OpenCheckedTable(GrafikonLinesT);
        }
        if (GrafikonT->IsEmpty()) {
            // A date-time counts days, with the time of day as the fraction, so the floor is
            // today's midnight and adding 1.0 gives the next one: 45000.75 becomes the range 45000
            // to 45001.
            const TDateTime today = std::floor(TClock::Now());
            GrafikonT->Append();
            Set(GrafikonT, "Grafikon", "Grafikon 1.");
            GrafikonT->FieldByName(QStringLiteral("StartTime"))->SetAsDateTime(today);
            GrafikonT->FieldByName(QStringLiteral("EndTime"))->SetAsDateTime(today + 1.0);
            GrafikonT->Post();
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (Grafikon)") + ExceptionText(e));
    }
}

void TDm::CheckSettings()
{
    try {
        if (SettingsT->IsEmpty()) {
            // Stays null when there are no screen sizes to choose from. Otherwise the last row is
            // taken, which in the default list is the largest size.
            Variant felbontas;
            if (FelbontasT->Active() && !FelbontasT->IsEmpty()) {
                FelbontasT->Last();
                felbontas = FelbontasT->FieldByName(QStringLiteral("ID"))->Value();
            }
            SettingsT->Append();
            Set(SettingsT, "SpeechEngine", "eSpeak-HU+F3");
            Set(SettingsT, "SpeechSpeed", -7);
            Set(SettingsT, "SpeechVolume", 78);
            Set(SettingsT, "SpeechPitch", -6);
            Set(SettingsT, "ScanTimeSec", 0.5);
            Set(SettingsT, "Zoom", 100);
            Set(SettingsT, "Felbontas", felbontas);
            // No mail account is built in: server, user and password stay empty.
            Set(SettingsT, "SmtpPort", "587");
            Set(SettingsT, "SmtpTimeOut", 500);
            Set(SettingsT, "MapPagesErth", 0);
            Set(SettingsT, "Tree", 1);
            Set(SettingsT, "TreeLeft", 10);
            Set(SettingsT, "TreeTop", 10);
            Set(SettingsT, "TreeWidth", 200);
            Set(SettingsT, "TreeHeight", 30);
            Set(SettingsT, "GrafPagesErth", 0);
            Set(SettingsT, "GrafTree", 1);
            Set(SettingsT, "GrafTreeLeft", 10);
            Set(SettingsT, "GrafTreeTop", 10);
            Set(SettingsT, "GrafTreeWidth", 200);
            Set(SettingsT, "GrafTreeHeight", 30);
            SettingsT->Post();
        }

        SettingsT->First();
        // Fills a setting only where it is still null, so values chosen by the user survive. The
        // named field stands for its whole group: a null TreeLeft rewrites TreeTop, TreeWidth and
        // TreeHeight with it, while a null TreeTop alone changes nothing.
        auto repair = [this](const char *field, const std::function<void()> &fill) {
            if (SettingsT->IsEmpty() || !IsNull(SettingsT, field))
                return;
            SettingsT->Edit();
            fill();
            SettingsT->Post();
        };
        repair("TreeLeft", [this] {
            Set(SettingsT, "TreeLeft", 10);
            Set(SettingsT, "TreeTop", 10);
            Set(SettingsT, "TreeWidth", 200);
            Set(SettingsT, "TreeHeight", 30);
        });
        repair("GsmModemAudCh", [this] { Set(SettingsT, "GsmModemAudCh", 1); });
        repair("SmsLength", [this] { Set(SettingsT, "SmsLength", 70); });
        repair("GrafTreeLeft", [this] {
            Set(SettingsT, "GrafTreeLeft", 10);
            Set(SettingsT, "GrafTreeTop", 10);
            Set(SettingsT, "GrafTreeWidth", 200);
            Set(SettingsT, "GrafTreeHeight", 30);
        });
        repair("TreeFont", [this] { Set(SettingsT, "TreeFont", FontToStr(DefaultWindowFont())); });
        repair("MapPagesFont", [this] { Set(SettingsT, "MapPagesFont", FontToStr(DefaultWindowFont())); });

        // A computer that meets the project for the first time saves its data.
        if (SetByPCT->IsEmpty()) {
            SetByPCT->Append();
            // Has to be the same shortened name the filter on SetByPCT was built from; under any
            // other name the new row would not pass the filter.
            Set(SetByPCT, "PcName", SetByPcName());
            Set(SetByPCT, "SaveData", true);
            SetByPCT->Post();
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (Settings) ") + ExceptionText(e));
    }
}

void TDm::LoadColorSchemas()
{
    try {
        if (ColorSchemaList)
            for (ColorSchemaT->First(); !ColorSchemaT->Eof(); ColorSchemaT->Next())
                ColorSchemaList->Update(*ColorSchemaT);
        // The built-in schemas are meant for a table without rows; as soon as one schema exists,
        // none of them is added.
        if (!ColorSchemaT->IsEmpty())
            return;
        struct Schema {
            const char *name;
            QList<int> back, font;
        };
        const Schema schemas[] = {
            {"Logikai Lime/Sötétzöld", {65280, 32768}, {65535, 12632256}},
            {"Logikai Piros/Bordó", {255, 128}, {65535, 12632256}},
            {"Logikai Piros/Zöld", {255, 32768}, {65535, 12632256}},
            {"Kékből Piros",
             {16711680, 14483456, 12255232, 10027042, 7798852, 5570662, 3342472, 1114282, 204, 255, 12632256, 12632256},
             QList<int>(12, 16777215)},
        };
        for (const Schema &s : schemas) {
            ColorSchemaT->Append();
            Set(ColorSchemaT, "SchemaName", s.name);
            // The place in the list is the number of the field: the first schema writes
            // Back0=65280 and Back1=32768 and sets no further background. The last one has twelve
            // entries and fills Back0 to Back11. A list must not be longer than the table has such
            // fields.
            for (int i = 0; i < s.back.size(); ++i)
                ColorSchemaT->FieldByName(QStringLiteral("Back") + QString::number(i))->SetAsInteger(s.back[i]);
            for (int i = 0; i < s.font.size(); ++i)
                ColorSchemaT->FieldByName(QStringLiteral("Font") + QString::number(i))->SetAsInteger(s.font[i]);
            // What the colour check gives a schema without a number of colours.
            Set(ColorSchemaT, "MaxColors", 10);
            ColorSchemaT->Post();
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (ColorSchema)") + ExceptionText(e));
    }
}

void TDm::CheckMaps()
{
    try {
        MapsT->First();
        // The first row speaks for the whole table: when its colour is null, every map gets the
        // default, including maps that have one. MapIndex is handled the same way below. With no
        // maps the loops have nothing to do.
        if (IsNull(MapsT, "Color")) {
            for (MapsT->First(); !MapsT->Eof(); MapsT->Next()) {
                MapsT->Edit();
                Set(MapsT, "Color", clWindow);
                MapsT->Post();
            }
        }
        MapsT->First();
        if (IsNull(MapsT, "MapIndex")) {
            // Maps are numbered in the order the dataset has at this point: 100, 101, 102 and so
            // on.
            int index = 100;
            for (MapsT->First(); !MapsT->Eof(); MapsT->Next()) {
                MapsT->Edit();
                Set(MapsT, "MapIndex", index++);
                MapsT->Post();
            }
        }
        // Set only after the walks above, which edit the rows they step through; a sort on a field
        // being changed could move rows during the walk.
        MapsT->SetSort(QString::fromLatin1(MapsSort));
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba táblák megnyitása közben. (Maps)") + ExceptionText(e));
    }
}

void TDm::CheckUrlapListOrder()
{
    // A failure here must not keep the variables from loading.
    try {
        UrLapT->First();
        UrLapListT->First();
        // Only the row the list stands on first is tested; a number there means the order was
        // already set and nothing is renumbered.
        if (!IsNull(UrLapListT, "FIndex"))
            return;
        for (UrLapT->First(); !UrLapT->Eof(); UrLapT->Next()) {
            // The list is sorted on FIndex: take the order first, then number.
            QList<Variant> ids;
            for (UrLapListT->First(); !UrLapListT->Eof(); UrLapListT->Next())
                ids << UrLapListT->FieldByName(QStringLiteral("ID"))->Value();
            // Numbers start again at 1 for each UrLapT row: IDs 7, 3, 9 get 1, 2, 3. Each row is
            // looked up by its ID, since a post may move it in the sorted list, and one that
            // already has the right number is not written.
            for (int k = 0; k < ids.size(); ++k) {
                if (!UrLapListT->Locate(QStringLiteral("ID"), ids[k]))
                    continue;
                TField *f = UrLapListT->FieldByName(QStringLiteral("FIndex"));
                if (!f->IsNull() && f->AsInteger() == k + 1)
                    continue;
                UrLapListT->Edit();
                f->SetAsInteger(k + 1);
                UrLapListT->Post();
            }
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("NEM KEZELT KIVÉTEL!!! ") + ExceptionText(e));
    }
}

// --- variables --------------------------------------------------------------------

void TDm::ReloadVariables()
{
    // Rows being edited are given up first, because they were begun on data that has since been
    // replaced, and posting them would bring old values back.
    for (TDataSet *ds : {static_cast<TDataSet *>(PlcT), static_cast<TDataSet *>(ValuesSetsT)}) {
        if (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert)
            ds->Cancel();
        if (ds->Active())
            ds->Requery();
        else
            ds->Open();
    }
    // The variable list and both mirrors must be empty before LoadVariables, which only appends:
    // left filled, each variable would appear twice. A mirror that is not open is skipped, as
    // LoadVariables opens it.
    if (Vars)
        Vars->Clear();
    for (TDataSet *mirror : {static_cast<TDataSet *>(ValuesNowT), static_cast<TDataSet *>(SimulatorT)}) {
        if (mirror->State() == DataSetState::Edit || mirror->State() == DataSetState::Insert)
            mirror->Cancel();
        if (mirror->Active())
            mirror->EmptyTable();
    }
    LoadVariables();
    if (MainWindow)
        MainWindow->SetPlcListBad(true);
}

void TDm::LoadVariables()
{
    SplashInfo(QStringLiteral("Változók memória táblába másolása."), 1);
    ValuesSetsT->DisableControls();
    ValuesNowT->DisableControls();
    try {
        ValuesNowT->Open();
        if (Vars)
            Vars->SetPlcTable(PlcT);
        const TRecordFieldCopy copy(*ValuesNowT, *ValuesSetsT);
        TField *value = ValuesNowT->FieldByName(QStringLiteral("Value"));
        std::vector<TVar *> loaded;
        const TValuesSetsColumns cols(*ValuesSetsT);
        // Handed to each NewFromValuesSets call of this walk, so what one row leaves in it is
        // there for the following rows. It has to live outside the loop.
        std::vector<std::pair<int, bool>> mdHalf;
        for (ValuesSetsT->First(); !ValuesSetsT->Eof(); ValuesSetsT->Next()) {
            if (Vars)
                loaded.push_back(Vars->NewFromValuesSets(*ValuesSetsT, cols, mdHalf));
            ValuesNowT->Append();
            copy.Copy(*ValuesNowT, *ValuesSetsT);
            // Set after the copy, so a variable starts at 0 whatever the copy brought into this
            // field.
            value->SetAsFloat(0);
            ValuesNowT->Post();
        }
        TLastSavedRows read;
        // The rows read ahead by the start's worker are used once and then released. A later call,
        // such as from ReloadVariables, finds no startRead_, leaves read empty and so goes through
        // ResetSavedDataBatch on ConnectData instead.
        if (startRead_) {
            read = startRead_->lastRows.get();
            startRead_.reset();
        }
        if (read.tables.isEmpty())
            ResetSavedDataBatch(ConnectData, loaded);
        else
            ResetSavedDataFrom(read, ConnectData, loaded);
        // List and mirror are sorted once after filling, not kept in order during the appends.
        if (Vars)
            Vars->Sort();
        ValuesNowT->SetSort(QString::fromLatin1(ValuesNowSort));
    } catch (...) {
        ValuesNowT->EnableControls();
        ValuesSetsT->EnableControls();
        throw;
    }
    ValuesNowT->EnableControls();
    ValuesSetsT->EnableControls();

    SplashInfo(QStringLiteral("Szimulátor tábla feltöltése."), 1);
    SimulatorT->DisableControls();
    try {
        // Attached before the table is opened and filled, so the rules are in place when the first
        // simulator row is posted.
        AttachSimulatorRules(SimulatorT, SimulatorCopyT, PlcT);
        SimulatorT->Open();
        const TRecordFieldCopy copy(*SimulatorT, *ValuesSetsT);
        TField *value = SimulatorT->FieldByName(QStringLiteral("AValue"));
        // The second pass over ValuesSetsT gives the simulator one row per variable, with AValue
        // starting at 0 as Value does in the other mirror.
        for (ValuesSetsT->First(); !ValuesSetsT->Eof(); ValuesSetsT->Next()) {
            SimulatorT->Append();
            copy.Copy(*SimulatorT, *ValuesSetsT);
            value->SetAsFloat(0);
            SimulatorT->Post();
        }
    } catch (...) {
        SimulatorT->EnableControls();
        throw;
    }
    SimulatorT->EnableControls();
}

void TDm::AddDefaultPlcAndVariable()
{
    if (PlcT->IsEmpty()) {
        PlcT->Append();
        Set(PlcT, "Name", "DEMO");
        Set(PlcT, "CommTypeI", TCommType::Internal);
        PlcT->Post();
    }
    if (!ValuesSetsT->IsEmpty())
        return;
    ValuesSetsT->Append();
    // Takes the PLC on which PlcT stands: the "DEMO" row just posted in an empty project,
    // otherwise an existing one. The PLC step therefore has to come first.
    Set(ValuesSetsT, "PlcID", PlcT->FieldByName(QStringLiteral("ID"))->Value());
    Set(ValuesSetsT, "WordNo", 0);
    Set(ValuesSetsT, "FCode", TFCode::HoldingRegs);
    Set(ValuesSetsT, "ValueName", "Érték_0");
    Set(ValuesSetsT, "Block", "Block1");
    Set(ValuesSetsT, "TypeI", TValueTypeCode::Int16);
    Set(ValuesSetsT, "Scale", 0.1);
    Set(ValuesSetsT, "SaveFlag", TSaveFlag::NotSaved);
    ValuesSetsT->Post();
}

void TDm::LinkTelefonGroups()
{
    // Every telephone group hears every event group until told otherwise.
    TelEventLinkT->SetMaster(nullptr, QString(), QString());
    try {
        for (TelefonGroupT->First(); !TelefonGroupT->Eof(); TelefonGroupT->Next()) {
            const Variant group = TelefonGroupT->FieldByName(QStringLiteral("ID"))->Value();
            for (EventGroupT->First(); !EventGroupT->Eof(); EventGroupT->Next()) {
                const Variant event = EventGroupT->FieldByName(QStringLiteral("ID"))->Value();
                // An existing link is left alone even when it is switched off, so a user's choice
                // is kept. Two telephone groups and three event groups make six links in a new
                // project, and none on the next start.
                if (TelEventLinkT->Locate(QStringLiteral("TelefonGroupID;EventGroupID"), {group, event}))
                    continue;
                TelEventLinkT->Append();
                Set(TelEventLinkT, "TelefonGroupID", group);
                Set(TelEventLinkT, "EventGroupID", event);
                Set(TelEventLinkT, "Active", true);
                TelEventLinkT->Post();
            }
        }
    } catch (...) {
        TelEventLinkT->SetMaster(TelefonGroupT, QStringLiteral("ID"), QStringLiteral("TelefonGroupID"));
        throw;
    }
    TelEventLinkT->SetMaster(TelefonGroupT, QStringLiteral("ID"), QStringLiteral("TelefonGroupID"));
}

void TDm::AddDefaultMap()
{
    if (MapsT->IsEmpty()) {
        MapsT->Append();
        Set(MapsT, "MapName", "1. térkép oldal.");
        MapsT->Post();
        // Reread so that the ID taken for the control below is the one the database gave the new
        // map.
        MapsT->Requery();
    }
    if (!ControlsT->IsEmpty())
        return;
    ControlsT->Append();
    Set(ControlsT, "MapID", MapsT->FieldByName(QStringLiteral("ID"))->Value());
    Set(ControlsT, "Xpoz", 50);
    Set(ControlsT, "YPoz", 50);
    Set(ControlsT, "Width", 100);
    Set(ControlsT, "Height", 30);
    Set(ControlsT, "FontName", "Arial");
    Set(ControlsT, "FontSize", 12);
    Set(ControlsT, "Bold", true);
    // The caption value is block and name joined by a dot, taken from the current ValuesSetsT row.
    // In a new project that is "Block1.Érték_0", the variable added by AddDefaultPlcAndVariable.
    Set(ControlsT, "CaptionValue", ValuesSetsT->FieldByName(QStringLiteral("Block"))->AsString() + QLatin1Char('.')
                                       + ValuesSetsT->FieldByName(QStringLiteral("ValueName"))->AsString());
    Set(ControlsT, "ControlType", "4");
    Set(ControlsT, "Minimum", "-1000");
    Set(ControlsT, "Maximum", "1000");
    ControlsT->Post();
}

void TDm::SortStartupTables()
{
    try {
        // The sort comes before the renumbering, since TelefonPrioritas counts through the
        // telephones in group and priority order.
        TelefonT->SetSort(QString::fromLatin1(TelefonSort));
        TelefonPrioritas();
    } catch (const std::exception &) {
    }
    // Each sort has its own try: a table that is not open or cannot be sorted simply keeps its
    // order, and the remaining ones are still sorted.
    try {
        if (AlarmsT->Active())
            AlarmsT->SetSort(QStringLiteral("Idopont DESC"));
    } catch (const std::exception &) {
    }
    try {
        ValuesSetsT->SetSort(QString::fromLatin1(ValuesSetsSort));
    } catch (const std::exception &) {
    }
    try {
        GrafikonT->SetSort(QStringLiteral("GIndex"));
    } catch (const std::exception &) {
    }
    try {
        UrLapListT->SetSort(QString::fromLatin1(UrLapListSort));
    } catch (const std::exception &) {
    }
}

} // namespace tv
