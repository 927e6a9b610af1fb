/*
 * Runs one user form from opening to closing without drawing anything: the window listens to
 * stateChanged and supplies the Host callbacks. FormActivate comes first, with UrlapID set; it
 * finds the definition row, prepares the record and filter tables, writes the default filter and
 * calls FilterQuery. FilterQuery turns the filter row into a statement and opens UrlapTableTQ,
 * which the editing commands, the Excel export and the reports then share. The query's event
 * handlers fill in times, user and acknowledgement, passing state between them in NyugtaraVar,
 * postWasInsert_ and ackStamped_. ExportUrlapFiles drives the same object with no window.
 */
#include "charts/forms/UrlapForm.h"
#include "charts/forms/UrlapQuery.h"
#include "app/core/MainForm.h"
#include "app/core/export/XlsxExport.h"
#include "app/core/pages/Rights.h"
#include "app/notify/NotifyText.h"
#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"
#include "database/tables/DesignDataSets.h"

#include <QDir>
#include <QPointer>
#include <cmath>

namespace tv {

namespace {

// Gives the window a table of its own, so its cursor moves and edits do not disturb the data
// module's table of the same data. The new table belongs to `owner`; without `from` it gets no
// field definitions here.
TSqlTable *copyTable(QObject *owner, const char *name, TConnection *conn, const TSqlTable *from, const QString &table)
{
    auto *t = new TSqlTable(QString::fromLatin1(name), conn, table, owner);
    // Stored columns only: the data module's look-up datasets are not the window's.
    if (from) {
        QList<FieldDef> defs;
        for (const FieldDef &d : from->FieldDefs())
            if (d.stored())
                defs << d;
        t->SetFieldDefs(defs);
    }
    return t;
}

bool userLoggedIn()
{
    // The row stays when nobody is logged in, its fields cleared.
    return Dm && Dm->UserNowT && Dm->UserNowT->Active() && !Dm->UserNowT->IsEmpty()
           && !Dm->UserNowT->FieldByName(QStringLiteral("ID"))->IsNull();
}

// Null when nobody is logged in, so writing it to a UserID field clears that field.
Variant userId()
{
    return userLoggedIn() ? Dm->UserNowT->FieldByName(QStringLiteral("ID"))->Value() : Variant();
}

} // namespace

TUrlapForm::TUrlapForm(QObject *parent) : QObject(parent)
{
    // Definition and item tables use the design connection, record and filter tables the data
    // connection. Without a data module both are null and the tables are still created.
    TConnection *design = Dm ? Dm->Connection : nullptr;
    TConnection *data = Dm ? Dm->ConnectData : nullptr;
    UrLapT = copyTable(this, "UrLapT", design, Dm ? Dm->UrLapT : nullptr, QStringLiteral("UrLap"));
    UrLapListT = copyTable(this, "UrLapListT", design, Dm ? Dm->UrLapListT : nullptr, QStringLiteral("UrlapList"));
    UrLapListT->SetSort(QString::fromLatin1(UrLapListSort));
    // The item list follows the current definition row, so LocateDefinition has to position UrLapT
    // before the items are read.
    UrLapListT->SetMaster(UrLapT, QStringLiteral("ID"), QStringLiteral("UrlapID"));
    // Both start without a table name. FilterQuery takes the record table's name, fields and
    // connection from UrlapTableT, so MakeUrlapTable has to run before it.
    UrlapTableT = new TSqlTable(QStringLiteral("UrlapTableT"), data, QString(), this);
    UrlapFilterT = new TSqlTable(QStringLiteral("UrlapFilterT"), data, QString(), this);
    UrlapTableTQ = new TSqlQuery(QStringLiteral("UrlapTableTQ"), data, this);
    // The data module's recovery from concurrent changes, on the window's own tables.
    auto postError = [](TDataSet &ds, const EDatabaseError &e, DataAction &a) {
        if (Dm)
            Dm->EventsTPostError(ds, e, a);
    };
    UrlapTableT->OnPostError = postError;
    UrlapFilterT->OnPostError = postError;
    // By now the dataset has left the Insert state, so the choice of text relies on what
    // BeforePost noted. A post that also acknowledged the record writes two log lines.
    UrlapTableTQ->AfterPost = [this](TDataSet &) {
        LogRecord(postWasInsert_ ? QStringLiteral("Űrlap rekord felvétel: ")
                                 : QStringLiteral("Űrlap rekord módosítás: "));
        if (ackStamped_)
            LogRecord(QStringLiteral("Űrlap nyugtázás: "));
        ackStamped_ = false;
    };
    // Notes at the start of an edit whether the record is still unacknowledged;
    // UrLapTableTAcknowledgeChange uses this to decide whether a tick counts as the first one.
    UrlapTableTQ->AfterEdit = [this](TDataSet &ds) {
        if (TField *ack = ds.FindField(QStringLiteral("Acknowledge")); ack && Acknowledge())
            NyugtaraVar = !ack->AsBoolean();
        ackStamped_ = false;
    };
    // A stamp given in a cancelled edit was never stored, so it must not be logged with the next
    // post.
    UrlapTableTQ->AfterCancel = [this](TDataSet &) { ackStamped_ = false; };
}

TUrlapForm::~TUrlapForm() = default;

// --- the definition row ------------------------------------------------------------

namespace {
// Null for a closed or empty table and for an unknown field, so the settings below can be read
// before the definition is open.
Variant defValue(const TSqlTable *t, const char *field)
{
    if (!t->Active() || t->IsEmpty())
        return {};
    const TField *f = t->FindField(QString::fromLatin1(field));
    return f ? f->Value() : Variant();
}
} // namespace

QString TUrlapForm::UrlapName() const { return defValue(UrLapT, "UrlapName").toString(); }
bool TUrlapForm::LastUp() const { return defValue(UrLapT, "LastUp").toBool(); }
bool TUrlapForm::Acknowledge() const { return defValue(UrLapT, "Acknowledge").toBool(); }
bool TUrlapForm::TableReadOnly() const { return defValue(UrLapT, "TableReadOnly").toBool(); }
// A value that does not convert counts as 0 days, which makes the default filter start today.
int TUrlapForm::DefIntervall() const
{
    try {
        return int(defValue(UrLapT, "DefIntervall").toInt());
    } catch (const std::exception &) {
        return 0;
    }
}
QString TUrlapForm::Rights() const { return defValue(UrLapT, "Rights").toString(); }

// --- first activation ------------------------------------------------------------------

QPointer<TUrlapForm> UrlapForm;

bool TUrlapForm::LocateDefinition()
{
    try {
        if (!UrLapT->Active())
            UrLapT->Open();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Űrlap táblázat hiba: ") + ExceptionText(e));
        return false;
    }
    return UrLapT->Locate(QStringLiteral("ID"), Variant(UrlapID));
}

// Does its work once: Elso is cleared before the first step, and later calls return at once. The
// steps build on each other, as the filter row needs the tables and the query needs the filter
// row.
bool TUrlapForm::FormActivate()
{
    if (!Elso)
        return true;
    Elso = false;
    if (!LocateDefinition())
        return false;
    // 1.
    MakeUrlapTable(Dm ? Dm->ConnectData : nullptr, UrlapID, UrLapT, UrLapListT, UrlapTableT, UrlapFilterT,
                   &frxUrlapT, &frxUrlapTableT, &frxUrlapFilterT);
    // 2. The default filter overwrites the shared row at every opening; a
    // failing post is ignored.
    try {
        // Appends only to an empty table and otherwise edits the current row, so the filter table
        // does not grow with each opening.
        if (UrlapFilterT->Active()) {
            if (UrlapFilterT->IsEmpty())
                UrlapFilterT->Append();
            else
                UrlapFilterT->Edit();
            // A TDateTime counts days, so floor gives today's midnight. With DefIntervall 7 the
            // filter runs from midnight seven days ago to today 23:59:59.999, the end being one
            // millisecond short of a full day.
            const TDateTime today = std::floor(TClock::Now());
            UrlapFilterT->FieldByName(QStringLiteral("Idopont_StarT_"))->SetAsDateTime(today - DefIntervall());
            UrlapFilterT->FieldByName(QStringLiteral("Idopont_EnD_"))
                ->SetAsDateTime(today + (86400000.0 - 1.0) / 86400000.0);
            UrlapFilterT->Post();
        }
    } catch (const std::exception &) {
        // Drops the half-made change, so the filter table is not left in edit or insert state for
        // the query and the filter dialog that follow.
        if (UrlapFilterT->State() != DataSetState::Browse && UrlapFilterT->Active())
            UrlapFilterT->Cancel();
    }
    // 3.-5.
    FilterQuery();
    // Forms without acknowledgement get no change handler, so their records are never stamped.
    if (Acknowledge()) {
        AckField = UrlapTableTQ->FindField(QStringLiteral("Acknowledge"));
        if (AckField)
            AckField->OnChange = [this](TField &f) { UrLapTableTAcknowledgeChange(f); };
    }
    // 6. The report datasets show this window's data.
    frxUrlapTableT.DataSet = UrlapTableTQ;
    // This has to come after MakeUrlapTable, which was handed the same report dataset; from here
    // on reports read the filtered query instead of the whole record table.
    frxUrlapTableT.Initialized = true;
    // 7.
    modEnabled_ = !TableReadOnly();
    emit stateChanged();
    return true;
}

// Sets or removes the two handlers that write into a record. AfterPost, AfterEdit and AfterCancel
// stay attached from the constructor.
void TUrlapForm::AttachQueryHandlers(bool on)
{
    UrlapTableTQ->AfterInsert = on ? DataSetEvent([this](TDataSet &ds) { UrlapTableTAfterInsert(ds); }) : nullptr;
    UrlapTableTQ->BeforePost = on ? DataSetEvent([this](TDataSet &ds) { UrlapTableTBeforePost(ds); }) : nullptr;
}

// Can be called again whenever the filter row has changed. The insert and post handlers are off
// while the query is rebuilt, and the destructor of `reattach` puts them back on each way out,
// including the failed open.
bool TUrlapForm::FilterQuery()
{
    UrlapTableTQ->Close();
    AttachQueryHandlers(false);
    struct Reattach {
        TUrlapForm *f;
        ~Reattach() { f->AttachQueryHandlers(true); }
    } reattach{this};

    QStringList columns;
    for (const FieldDef &d : UrlapTableT->FieldDefs())
        columns << d.name;
    // The filter values come from the current filter row and LastUp goes in as well, since the
    // newest record is later looked for at the first or the last row accordingly.
    const TUrlapStatement st =
        UrlapFilterStatement(UrlapTableT->TableName(), columns, UrlapFilterValues(*UrlapFilterT), LastUp());
    lastSql_ = st.Sql;
    UrlapTableTQ->SetConnection(UrlapTableT->Connection());
    UrlapTableTQ->SetSQL(st.Sql);
    // A new filter may need fewer parameters than the last one, so the old ones are cleared before
    // the new ones are set.
    UrlapTableTQ->ClearParams();
    for (const auto &p : st.Params)
        UrlapTableTQ->SetParam(p.first, p.second);
    // 8. The record table's columns: types, visibility and captions (the
    // report's caption where the declaration has none, "Időpont").
    QList<FieldDef> defs = UrlapTableT->FieldDefs();
    // For the field "Idopont" the alias "Idopont=Időpont" gives the caption "Időpont", the text
    // after the equals sign. Matching the sign too keeps "UrlapList1" from taking the caption of
    // "UrlapList12". If several aliases match, the last one wins.
    for (FieldDef &d : defs)
        if (d.displayLabel.isEmpty())
            for (const QString &a : frxUrlapTableT.FieldAliases)
                if (a.startsWith(d.name + QLatin1Char('='), Qt::CaseInsensitive))
                    d.displayLabel = a.mid(d.name.size() + 1);
    UrlapTableTQ->SetFieldDefs(defs);
    // Edits made in the query result are written back to this table, with ID picking out the row.
    UrlapTableTQ->UpdateTable = UrlapTableT->TableName();
    UrlapTableTQ->UpdateKey = QStringLiteral("ID");
    try {
        UrlapTableTQ->Open();
    } catch (const std::exception &e) {
        // The statement is appended to the message so that a bad filter or column can be traced.
        // The signal is still sent, because the window has to show that the grid is now empty.
        if (MainForm)
            MainForm->WErrorInfo(QStringLiteral("Hiba az űrlaptáblázat lekérdezésekor: ") + ExceptionText(e)
                                 + QLatin1Char('\r') + st.Sql);
        else
            ErrorInfo(QStringLiteral("Hiba az űrlaptáblázat lekérdezésekor: ") + ExceptionText(e)
                      + QLatin1Char('\r') + st.Sql);
        emit stateChanged();
        return false;
    }
    // The newest record is current either way.
    if (LastUp())
        UrlapTableTQ->First();
    else
        UrlapTableTQ->Last();
    if (Acknowledge()) {
        AckField = UrlapTableTQ->FindField(QStringLiteral("Acknowledge"));
        if (AckField)
            AckField->OnChange = [this](TField &f) { UrLapTableTAcknowledgeChange(f); };
    }
    emit stateChanged();
    return true;
}

// --- record handlers -------------------------------------------------------------------

void TUrlapForm::UrlapTableTAfterInsert(TDataSet &ds)
{
    // One clock reading serves Idopont, Created and the date items, so these times are equal
    // within a new record.
    const TDateTime now = TClock::Now();
    ds.FieldByName(QStringLiteral("Idopont"))->SetAsDateTime(now);
    if (TField *c = ds.FindField(QStringLiteral("Created")))
        c->SetAsDateTime(now);
    if (TField *u = ds.FindField(QStringLiteral("UserID")))
        u->SetValue(userId());
    if (Acknowledge()) {
        if (TField *ack = ds.FindField(QStringLiteral("Acknowledge"))) {
            // A new record can be ticked only while Acknowledge is still null; if it already holds
            // a value, the field is locked.
            NyugtaraVar = ack->IsNull();
            ack->SetReadOnly(!NyugtaraVar);
        }
    }
    if (!UrLapListT->Active())
        return;
    // The loop moves the cursor of the shared item list, so its position is kept here and restored
    // at the end.
    const auto bm = UrLapListT->GetBookmark();
    for (UrLapListT->First(); !UrLapListT->Eof(); UrLapListT->Next()) {
        // Each item has a column named after its ID: item 12 fills "UrlapList12". Items without
        // such a column are skipped.
        TField *col = ds.FindField(QStringLiteral("UrlapList") + UrLapListT->FieldByName(QStringLiteral("ID"))->AsString());
        if (!col)
            continue;
        const int type = int(UrLapListT->FieldByName(QStringLiteral("FieldType"))->AsInteger());
        const Variant varId = UrLapListT->FieldByName(QStringLiteral("VarID"))->Value();
        // Without a variable only a date item (type 4) is prefilled, with the current time; other
        // items stay empty.
        if (varId.isNull() || varId.toString().isEmpty()) {
            if (type == 4)
                col->SetAsDateTime(now);
            continue;
        }
        Variant value;
        // A failed lookup counts as no value, so one bad variable does not stop the insert. A null
        // value leaves the column empty, even for a date item, which otherwise takes the current
        // time and not the variable's value.
        try {
            if (Dm && Dm->ValuesNowT && Dm->ValuesNowT->Active())
                value = Dm->ValuesNowT->Lookup(QStringLiteral("ID"), {varId}, QStringLiteral("Value"));
        } catch (const std::exception &) {
            value = Variant();
        }
        if (value.isNull())
            continue;
        try {
            // The item type decides the conversion: for a yes/no item anything but 0 is true, and
            // an integer item is rounded with halves away from zero, so 2.5 becomes 3 and -2.5
            // becomes -3.
            switch (type) {
            case 1: col->SetAsBoolean(value.toDouble() != 0); break;
            case 2: col->SetAsInteger(qint64(std::llround(value.toDouble()))); break;
            case 3: col->SetAsFloat(value.toDouble()); break;
            case 4: col->SetAsDateTime(now); break;
            default: break;   // a text item stays empty
            }
        } catch (const std::exception &) {
            // A value that is no number leaves the column empty.
        }
    }
    UrLapListT->GotoBookmark(bm);
}

void TUrlapForm::UrlapTableTBeforePost(TDataSet &ds)
{
    // Must be noted before the post, since AfterPost can no longer tell an insert from a change.
    postWasInsert_ = ds.State() == DataSetState::Insert;
    // Overwritten at each post, so the field names whoever saved the record last and is null if
    // nobody was logged in.
    if (TField *u = ds.FindField(QStringLiteral("UserID")))
        u->SetValue(userId());
    if (TField *m = ds.FindField(QStringLiteral("Modified")))
        m->SetAsDateTime(TClock::Now());
}

void TUrlapForm::UrLapTableTAcknowledgeChange(TField &f)
{
    TDataSet *ds = f.DataSet();
    TField *ackTime = ds->FindField(QStringLiteral("AckTime"));
    // True while the record counts as unacknowledged: it was so when the edit began, or there is
    // no stored AckTime. Setting the field below calls this handler again; the repeated call for a
    // restored tick stops at the `!first` check.
    const bool first = NyugtaraVar || !ackTime || ackTime->IsNull();
    if (!f.AsBoolean()) {
        // Never withdrawn.
        if (!first)
            f.SetAsBoolean(true);
        return;
    }
    if (!first)
        return;
    if (!userLoggedIn()) {
        // Nobody to sign it: the box goes back until someone logs in.
        f.SetValue(Variant());
        if (MainForm) {
            // The answer may arrive after the dataset is gone or the edit has ended, hence the
            // guard and the state check. The field is found again by name, and ticking it
            // re-enters this handler, which now finds a user and writes the stamp.
            QPointer<TDataSet> guard(ds);
            const QString name = f.FieldName();
            MainForm->RequestLogin([guard, name](bool ok) {
                if (ok && guard && userLoggedIn() && (guard->State() == DataSetState::Edit
                                                      || guard->State() == DataSetState::Insert))
                    guard->FieldByName(name)->SetAsBoolean(true);
            });
        }
        return;
    }
    if (ackTime)
        ackTime->SetAsDateTime(TClock::Now());
    if (TField *u = ds->FindField(QStringLiteral("UserID")))
        u->SetValue(userId());
    // With AckTime filled and this flag off, unticking is refused even within the same edit.
    // ackStamped_ makes AfterPost log the acknowledgement once the record is really stored.
    NyugtaraVar = false;
    ackStamped_ = true;
}

// --- toolbar ----------------------------------------------------------------------------

QString TUrlapForm::NoRightText(const QString &name)
{
    return QStringLiteral("Nincs jogosultsága az űrlaphoz: ") + name;
}

// Runs the action at once if the current user has the rights, otherwise after a successful login
// that brings them. Actions therefore check the record state themselves, as it may have changed in
// between.
void TUrlapForm::WithRight(std::function<void()> action)
{
    const QString rights = Rights();
    if (UserHasRight(rights, QString())) {
        action();
        return;
    }
    const QString name = UrlapName();
    if (!MainForm) {
        UserPrompt().ShowMessage(NoRightText(name), TUserPrompt::Kind::Warning);
        return;
    }
    // The form may be destroyed while the login is open. Rights and name were copied beforehand,
    // so the refusal can still be shown, while the action is dropped.
    QPointer<TUrlapForm> self(this);
    MainForm->RequestLogin([self, rights, name, action = std::move(action)](bool ok) {
        if (ok && UserHasRight(rights, QString())) {
            if (self)
                action();
            return;
        }
        UserPrompt().ShowMessage(NoRightText(name), TUserPrompt::Kind::Warning);
    });
}

// Hides the acknowledgement fields while a record is entered or changed through the Torzs
// functions; callers switch them back on afterwards.
void TUrlapForm::ShowAckInEditor(bool on)
{
    if (!Acknowledge())
        return;
    for (const char *n : {"Acknowledge", "AckTime"})
        if (TField *f = UrlapTableTQ->FindField(QString::fromLatin1(n)))
            f->SetVisible(on);
}

bool TUrlapForm::recordEditable() const { return UrlapTableTQ->Active() && UrlapTableTQ->CanModify(); }

void TUrlapForm::UrlapTableNewBtnClick()
{
    // TableReadOnly is not checked here: it bars changing and deleting records, not adding them.
    WithRight([this] {
        if (!recordEditable())
            return;
        ShowAckInEditor(false);
        TorzsNewRecord(UrlapTableTQ);
        ShowAckInEditor(true);
    });
}

void TUrlapForm::UrlapTableModBtnClick()
{
    // Checked before the rights, so nobody is asked to log in for a command the form does not
    // allow.
    if (TableReadOnly())
        return;
    WithRight([this] {
        if (!recordEditable() || UrlapTableTQ->IsEmpty())
            return;
        ShowAckInEditor(false);
        TorzsEditRecord(UrlapTableTQ);
        ShowAckInEditor(true);
    });
}

void TUrlapForm::UrlapTableDelBtnClick()
{
    if (TableReadOnly())
        return;
    WithRight([this] {
        if (!recordEditable() || UrlapTableTQ->IsEmpty())
            return;
        // Read before the deletion, because afterwards the current record is a different one.
        const QString id = UrlapTableTQ->FieldByName(QStringLiteral("ID"))->AsString();
        if (TorzsDeleteRecord(UrlapTableTQ)) {
            LogUserEvent(QStringLiteral("Űrlap rekord törlés: ") + UrlapName() + QStringLiteral(", ID: ") + id);
            FilterQuery();
        }
    });
}

// Logs the query's current record, so it must be called while the cursor is still on the record
// concerned.
void TUrlapForm::LogRecord(const QString &what)
{
    const TField *id = UrlapTableTQ->FindField(QStringLiteral("ID"));
    LogUserEvent(what + UrlapName() + QStringLiteral(", ID: ") + (id ? id->AsString() : QString()));
}

// True when the filter was accepted; callers rebuild the query only then.
bool TUrlapForm::EditFilterRow()
{
    // An empty filter table gets its one row now.
    if (!UrlapFilterT->Active())
        return false;
    return UrlapFilterT->IsEmpty() ? TorzsNewRecord(UrlapFilterT) : TorzsEditRecord(UrlapFilterT);
}

void TUrlapForm::ToolButton6Click()
{
    if (EditFilterRow())
        FilterQuery();
}

void TUrlapForm::ToolButton5Click()
{
    // Exports the query and not the record table, so the workbook holds the filtered records.
    RunExcelExport(QStringLiteral("Űrlap"),
                   [this](const QString &name, QString *error) {
                       return ExportDataSetXlsx(*UrlapTableTQ, name, error);
                   },
                   nullptr, QStringLiteral("ExcelFileName"));
}

QString TUrlapForm::ExpandTemplate(int which, QString &error, QStringList *unknown)
{
    QString html;
    const QString name = ReportTemplateName(int(defValue(UrLapT, "ID").toInt()), which);
    // Anything but a loaded template gives an empty result and leaves `unknown` untouched. A
    // missing template has no error text, which is how the print command tells it from an
    // unreadable one.
    if (LoadReportTemplate(name, html, error) != TTemplateLoad::Loaded)
        return {};
    TReportExpansion x = ExpandReportTemplate(html, Sources());
    if (unknown)
        *unknown = x.Unknown;
    return x.Html;
}

void TUrlapForm::UrlapTablePrintBtnClick(int which)
{
    // The filter dialog comes before each print, and cancelling it cancels the print.
    if (!EditFilterRow())
        return;
    FilterQuery();
    QString error;
    QStringList unknown;
    const QString html = ExpandTemplate(which, error, &unknown);
    const QString name = ReportTemplateName(int(defValue(UrLapT, "ID").toInt()), which);
    // An empty result without an error text means there is no template yet, so the designer is
    // opened under the expected name. The folder is created first because it may not exist either.
    if (html.isEmpty()) {
        if (!error.isEmpty())
            UserPrompt().ShowMessage(error, TUserPrompt::Kind::Error);
        else if (Host.Design) {
            QDir().mkpath(ReportsFolder());
            Host.Design(name);
        }
        return;
    }
    // Unknown placeholders only cause a warning; the preview still opens.
    if (!unknown.isEmpty())
        UserPrompt().ShowMessage(UnknownFieldsText(unknown), TUserPrompt::Kind::Warning);
    if (Host.Preview)
        Host.Preview(html, name);
}

// A pending edit is posted first. If that fails, nothing has been closed or detached yet, so the
// user can correct the record and try again.
bool TUrlapForm::FormClose()
{
    try {
        if (UrlapTableTQ->State() == DataSetState::Edit || UrlapTableTQ->State() == DataSetState::Insert)
            UrlapTableTQ->Post();
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
        return false;
    }
    if (!UrLapT->Active())
        return true;
    // The report datasets let go of their sources before those are closed below.
    for (TReportDataSet *r : {&frxUrlapT, &frxUrlapTableT, &frxUrlapFilterT}) {
        r->DataSet = nullptr;
        r->FieldAliases.clear();
        r->Initialized = false;
    }
    // The query goes first and the definition last, after the item list that depends on it. Each
    // close has its own try, so one failure does not leave the others open.
    for (TDataSet *ds : std::initializer_list<TDataSet *>{UrlapTableTQ, UrlapFilterT, UrlapTableT, UrLapListT, UrLapT}) {
        try {
            ds->Close();
        } catch (const std::exception &) {
        }
    }
    return true;
}

// --- the e-mail export ---------------------------------------------------------------------

QStringList ExportUrlapFiles(int urlapId, const QString &folder, const TReportRender &render, QString &error)
{
    // The window's logic runs unshown; the e-mail export is not gated by rights.
    TUrlapForm form;
    // Activation also writes the default filter to the shared filter row, so the export covers the
    // last DefIntervall days and today, whatever filter was set before.
    form.UrlapID = urlapId;
    if (!form.FormActivate()) {
        error = QStringLiteral("Az űrlap nem található: ") + QString::number(urlapId);
        return {};
    }
    // A value that does not convert becomes 0 and so takes the report branch.
    int docFormat = 0;
    try {
        docFormat = int(defValue(form.UrLapT, "DocFormat").toInt());
    } catch (const std::exception &) {
        docFormat = 0;
    }
    // The base has no extension, as the format decides it. The time ends the name, so an export at
    // 08:05:09 ends in "_080509" and exports made in different seconds do not overwrite each
    // other.
    const QString base = QDir(folder).filePath(QStringLiteral("Urlap_") + SafeFileNamePart(form.UrlapName())
                                               + QLatin1Char('_') + FormatDateTime(QStringLiteral("YYYYMMDD_HHNNSS"),
                                                                                   TClock::Now()));
    QStringList files;
    if (docFormat == 1) {
        const QString file = base + QStringLiteral(".xlsx");
        if (ExportDataSetXlsx(*form.UrlapTableTQ, file, &error))
            files << file;
    } else {
        // The template only for the report formats.
        QString html;
        const QString name = ReportTemplateName(urlapId, 1);
        // The loader gives no text for a missing template, so one is set here; for the remaining
        // outcomes its own error text is kept and the file list stays empty.
        switch (LoadReportTemplate(name, html, error)) {
        case TTemplateLoad::Missing:
            error = QStringLiteral("A nyomtatvány sablon nem található: ") + name;
            break;
        case TTemplateLoad::Loaded:
            if (render)
                files = render(docFormat, ExpandReportTemplate(html, form.Sources()).Html, base, error);
            else
                error = QStringLiteral("Az űrlap export nem érhető el.");
            break;
        default: break;
        }
    }
    form.FormClose();
    return files;
}

} // namespace tv
