// Rules of the variable definitions (ValuesSetsT, and SavedFieldsT over the
// same table): name checks, the variable list, the memory mirrors, the log
// table, the rename, the PLC list flag and the hints of placed controls.
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "common/Win1250.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/tables/CodeSets.h"
#include "database/tables/ExpressionTexts.h"
#include "database/tables/ObjectTables.h"
#include "database/tables/Rename.h"
#include "database/tables/RuleSupport.h"
#include "database/vars/Var.h"
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace tv {
namespace rules {

namespace {

QString Upper(const QString &s) { return s.toUpper(); }

// IDs of the rows named block.name, compared without regard to case in any
// script (SQLite folds ASCII only, so the database preselects and the
// comparison is done here).
QList<qint64> SameNameIDs(TDm &dm, const QString &block, const QString &name)
{
    // The names held in memory answer alike without reading every row.
    if (std::optional<QList<qint64>> ids = VariableNameIDs(dm, block, name))
        return *ids;
    TConnection *c = dm.Connection;
    QSqlQuery q = c->Prepare(QStringLiteral("SELECT ID, Block, ValueName FROM ValuesSets WHERE ValueName LIKE ?"));
    q.bindValue(0, CaseBlindLikePattern(name).mid(1).chopped(1));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    QList<qint64> ids;
    while (q.next())
        if (q.value(2).toString().compare(name, Qt::CaseInsensitive) == 0
            && q.value(1).toString().compare(block, Qt::CaseInsensitive) == 0)
            ids << q.value(0).toLongLong();
    return ids;
}

void BeforeInsert(TDm &dm)
{
    TRuleState &st = dm.Rules();
    dm.NewValues = true;
    st.ValuesSetsOldBlock.clear();
    st.ValuesSetsOldName.clear();
    st.ValuesSetsOldWordNo = -1;
    st.ValuesSetsOldPlcID = -1;
    st.ValuesSetsOldFCode = st.ValuesSetsOldTypeI = st.ValuesSetsOldBitNo = st.ValuesSetsOldVSize = Variant();
}

void BeforeEdit(TDm &dm, TDataSet &ds)
{
    TRuleState &st = dm.Rules();
    dm.NewValues = false;
    st.ValuesSetsOldBlock = Upper(F(ds, "Block")->AsString());
    st.ValuesSetsOldName = Upper(F(ds, "ValueName")->AsString());
    st.ValuesSetsOldWordNo = int(F(ds, "WordNo")->AsInteger());
    st.ValuesSetsOldPlcID = int(F(ds, "PlcID")->AsInteger());
    st.ValuesSetsOldFCode = F(ds, "FCode")->Value();
    st.ValuesSetsOldTypeI = F(ds, "TypeI")->Value();
    st.ValuesSetsOldBitNo = F(ds, "BitNo")->Value();
    st.ValuesSetsOldVSize = ds.FindField(QStringLiteral("VSize")) ? F(ds, "VSize")->Value() : Variant();
}

// A refused name ends the post: the row is discarded, nothing after it runs.
[[noreturn]] void Refuse(TDataSet &ds, const QString &text)
{
    UserPrompt().ShowMessage(text, TUserPrompt::Kind::Warning);
    ds.Cancel();
    Abort();
}

void BeforePost(TDm &dm, TDataSet &ds)
{
    const QString name = F(ds, "ValueName")->AsString();
    const QString block = F(ds, "Block")->AsString();
    const QString refusal = VarNameRefusal(name);
    if (!refusal.isEmpty())
        Refuse(ds, refusal);
    const Variant id = F(ds, "ID")->Value();
    const QList<qint64> ids = SameNameIDs(dm, block, name);
    if (ids.size() > 1 || (ids.size() == 1 && (id.isNull() || ids.first() != id.toInt())))
        Refuse(ds, QStringLiteral("Már létezik ezzel a névvel változó. Nem lehet két azonos nevű ugyanabban a blokkban!\r")
                       + block + QLatin1Char('.') + name);
    dm.Rules().ValuesSetsInserting = ds.State() == DataSetState::Insert;
    if (F(ds, "Scale")->IsNull())
        F(ds, "Scale")->SetAsFloat(1);
}

bool Differs(const Variant &a, const Variant &b) { return Variant::compare(a, b, false) != 0; }

// The log table of a stored variable row, created or extended as the
// start-up does; a failure goes to the error line.
void MakeLogTable(TDm &dm, const TDataSet &src)
{
    TSavedTableNeed need;
    need.varId = int(F(src, "ID")->AsInteger());
    need.saveFlag = int(F(src, "SaveFlag")->AsInteger());
    if (F(src, "SaveFlag")->IsNull())
        need.saveFlag = -1;
    need.saveLinkId[0] = int(F(src, "SaveLinkId1")->AsInteger());
    need.saveLinkId[1] = int(F(src, "SaveLinkId2")->AsInteger());
    need.saveLinkId[2] = int(F(src, "SaveLinkId3")->AsInteger());
    if (need.needed() && dm.ConnectData->Connected()) {
        try {
            QSet<QString> existing;
            if (dm.ConnectData->TableExists(SavedTableName(need.varId)))
                existing.insert(SavedTableName(need.varId).toLower());
            CheckSavedTable(dm.ConnectData, existing, need);
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("A mentés táblát nem lehet létrehozni!\r\r") + ExceptionText(e));
        }
    }
}

// The steps after a variable row is stored; `src` holds the full stored row.
void AfterPost(TDm &dm, const TDataSet &src, TDataSet &posted)
{
    TRuleState &st = dm.Rules();
    const Variant id = F(src, "ID")->Value();
    // A bulk insert: the list, mirrors, log tables and hints follow all its
    // rows at once at the end (TDm::FollowStoredVariables).
    if (st.ValuesSetsDeferred && st.ValuesSetsInserting && &posted == dm.ValuesSetsT) {
        st.ValuesSetsDeferred->append(int(id.toInt()));
        return;
    }

    // 1. The variable list; its three orders are restored before anything
    // reads them again (TVars sorts a list itself when it changed).
    if (dm.Vars) {
        if (st.ValuesSetsInserting)
            dm.Vars->NewFromValuesSets(src);
        else
            dm.Vars->UpdateFromValuesSets(src);
    }

    // 2. The current values.
    if (dm.ValuesNowT->Active()) {
        TDataSet &now = *dm.ValuesNowT;
        now.DisableControls();
        const TDataSet::Bookmark keep = now.GetBookmark();
        const bool found = now.Locate(QStringLiteral("ID"), id);
        try {
            found ? now.Edit() : now.Append();
            CopyRecordFields(now, src);
            now.Post();
        } catch (const std::exception &e) {
            if (now.State() != DataSetState::Browse)
                now.Cancel();
            UserPrompt().ShowMessage((found ? QStringLiteral("Hiba a pillanat tábla frissítésekor. ")
                                            : QStringLiteral("Hiba a pillanat táblába való felvételkor. "))
                                     + ExceptionText(e));
        }
        if (now.Sort() != QLatin1String(ValuesNowSort))
            now.SetSort(QString::fromLatin1(ValuesNowSort));
        now.GotoBookmark(keep);
        now.EnableControls();
    }

    // 3. The saving view and the full view hold the stored row.
    try {
        if (&posted != dm.SavedFieldsT && dm.SavedFieldsT->Active())
            dm.SavedFieldsT->RefreshRow(id);
        if (&posted != dm.ValuesSetsT && dm.ValuesSetsT->Active())
            dm.ValuesSetsT->RefreshRow(id);
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
    }

    // 4. The log table, created or extended as the start-up does.
    MakeLogTable(dm, src);

    // 5. The rename.
    const QString newBlock = F(src, "Block")->AsString();
    const QString newName = F(src, "ValueName")->AsString();
    if (!dm.NewValues && (Upper(newName) != st.ValuesSetsOldName || Upper(newBlock) != st.ValuesSetsOldBlock))
        dm.NameChange(st.ValuesSetsOldBlock, st.ValuesSetsOldName, newBlock, newName);

    // 6. The simulator values.
    if (dm.SimulatorT->Active()) {
        try {
            Unfiltered(*dm.SimulatorT, [&] { MirrorUpdate(*dm.SimulatorT, src); });
        } catch (const std::exception &e) {
            if (dm.SimulatorT->State() != DataSetState::Browse)
                dm.SimulatorT->Cancel();
            ErrorInfo(QStringLiteral("Hiba a pillanat táblába frissítésekor. ") + ExceptionText(e));
        }
    }

    // 7. Anything the PLC read blocks depend on rebuilds them; a name alone
    // leaves a pending rebuild as it is.
    const bool moved = int(F(src, "WordNo")->AsInteger()) != st.ValuesSetsOldWordNo
                       || int(F(src, "PlcID")->AsInteger()) != st.ValuesSetsOldPlcID
                       || Differs(F(src, "FCode")->Value(), st.ValuesSetsOldFCode)
                       || Differs(F(src, "TypeI")->Value(), st.ValuesSetsOldTypeI)
                       || Differs(F(src, "BitNo")->Value(), st.ValuesSetsOldBitNo)
                       || Differs(F(src, "VSize")->Value(), st.ValuesSetsOldVSize);
    if (dm.MainWindow && (moved || st.ValuesSetsInserting || dm.NewValues))
        dm.MainWindow->SetPlcListBad(true);

    // 8. Hints of the placed controls.
    if (dm.MainWindow && dm.Vars)
        if (TVar *v = dm.Vars->GetVarByID(int(id.toInt()))) {
            if (dm.MainWindow->SetVarControlsInfo(v->ID, v->Info()))
                dm.MainWindow->RepaintResizer();
        }
    // The next edit of this row starts from what is stored now.
    st.ValuesSetsOldWordNo = int(F(src, "WordNo")->AsInteger());
    st.ValuesSetsOldPlcID = int(F(src, "PlcID")->AsInteger());
    st.ValuesSetsOldFCode = F(src, "FCode")->Value();
    st.ValuesSetsOldTypeI = F(src, "TypeI")->Value();
    st.ValuesSetsOldBitNo = F(src, "BitNo")->Value();
    st.ValuesSetsOldVSize = F(src, "VSize")->Value();
}

// A post through the saving view: the full row, read by its own ID.
void SavedFieldsAfterPost(TDm &dm, TDataSet &ds)
{
    TSqlQuery row(QStringLiteral("ValuesSetsRowQ"), dm.Connection);
    row.SetFieldDefs(dm.ValuesSetsT->FieldDefs());
    row.SetSQL(QStringLiteral("SELECT * FROM ValuesSets WHERE ID = :id"));
    row.SetParam(QStringLiteral("id"), F(ds, "ID")->Value());
    row.Open();
    if (!row.IsEmpty())
        AfterPost(dm, row, ds);
}

void BeforeDelete(TDm &dm, TDataSet &ds) { dm.Rules().ValuesSetsDeletingID = F(ds, "ID")->Value(); }

// After the row is gone: the variable and its mirror rows follow it. The log
// table stays.
void AfterDelete(TDm &dm, TDataSet &ds)
{
    const Variant id = dm.Rules().ValuesSetsDeletingID;
    dm.Rules().ValuesSetsDeletingID = Variant();
    if (!id.isNull()) {
        try {
            if (dm.Vars)
                dm.Vars->DeleteID(int(id.toInt()));
        } catch (...) {
        }
        try {
            if (dm.ValuesNowT->Active())
                MirrorDelete(*dm.ValuesNowT, id);
        } catch (...) {
        }
        try {
            if (dm.SimulatorT->Active())
                Unfiltered(*dm.SimulatorT, [&] { MirrorDelete(*dm.SimulatorT, id); });
        } catch (...) {
        }
        try {
            TDataSet *other = &ds == dm.ValuesSetsT ? static_cast<TDataSet *>(dm.SavedFieldsT) : dm.ValuesSetsT;
            if (other->Active())
                other->RefreshRow(id);
        } catch (...) {
        }
    }
    if (dm.MainWindow)
        dm.MainWindow->SetPlcListBad(true);
}

QString LongNameText(const TField &f, bool display)
{
    const QString stored = f.AsString();
    if (!stored.isEmpty() || !display)
        return stored;
    const TDataSet &ds = *f.DataSet();
    const QString block = F(ds, "Block")->AsString();
    return (block.isEmpty() ? QString() : block + QLatin1Char('.')) + F(ds, "ValueName")->AsString();
}

} // namespace

void AttachValuesSetsRules(TDm &dm)
{
    TDm *d = &dm;
    for (TDataSet *ds : {static_cast<TDataSet *>(dm.ValuesSetsT), static_cast<TDataSet *>(dm.SavedFieldsT)}) {
        ds->BeforeInsert = [d](TDataSet &) { BeforeInsert(*d); };
        ds->BeforeEdit = [d](TDataSet &x) { BeforeEdit(*d, x); };
        ds->BeforePost = [d](TDataSet &x) { BeforePost(*d, x); };
        ds->BeforeDelete = [d](TDataSet &x) { BeforeDelete(*d, x); };
        ds->AfterDelete = [d](TDataSet &x) { AfterDelete(*d, x); };
        F(ds, "LongName")->OnGetText = LongNameText;
    }
    dm.ValuesSetsT->AfterPost = [d](TDataSet &x) { AfterPost(*d, x, x); };
    dm.SavedFieldsT->AfterPost = [d](TDataSet &x) { SavedFieldsAfterPost(*d, x); };

    F(dm.ValuesSetsT, "BitNo")->OnGetText = [](const TField &f, bool display) {
        const qint64 type = F(*f.DataSet(), "TypeI")->AsInteger();
        if (type == TValueTypeCode::Bit || type == TValueTypeCode::Bit32)
            return f.AsString();
        return display ? QStringLiteral("-") : QStringLiteral("-1");
    };
    F(dm.ValuesSetsT, "VarType")->OnGetText = [](const TField &f, bool) {
        return f.IsNull() ? QStringLiteral("-1") : f.AsString();
    };
    dm.NewValuesT->AfterInsert = [](TDataSet &x) {
        if (TField *m = x.FindField(QStringLiteral("Multi")))
            m->SetAsInteger(1);
    };
    if (TField *ln = dm.NewValuesT->FindField(QStringLiteral("LongName")))
        ln->OnGetText = LongNameText;
}

} // namespace rules

TDeferNewVariables::TDeferNewVariables(TDm &dm) : dm_(dm)
{
    active_ = !dm_.Rules().ValuesSetsDeferred;
    if (active_)
        dm_.Rules().ValuesSetsDeferred = &ids_;
}

TDeferNewVariables::~TDeferNewVariables()
{
    if (active_)
        dm_.Rules().ValuesSetsDeferred = nullptr;
}

void TDeferNewVariables::Finish()
{
    if (!active_)
        return;
    dm_.Rules().ValuesSetsDeferred = nullptr;
    active_ = false;
    if (!ids_.isEmpty())
        dm_.FollowStoredVariables(ids_, {});
}

void TDm::FollowStoredVariables(const QList<int> &added, const QList<int> &removed)
{
    if (!added.isEmpty()) {
        // All new rows at once: each runtime copy follows in one pass, sorted once.
        QStringList ids;
        for (int id : added)
            ids << QString::number(id);
        TSqlQuery rows(QStringLiteral("ValuesSetsRowsQ"), Connection);
        rows.SetFieldDefs(ValuesSetsT->FieldDefs());
        rows.SetSQL(QStringLiteral("SELECT * FROM ValuesSets WHERE ID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')'));
        try {
            rows.Open();
        } catch (const std::exception &e) {
            ErrorInfo(ExceptionText(e));
            return;
        }
        auto each = [&](TDataSet *mirror, const QString &sort, const std::function<void()> &one) {
            if (!mirror || !mirror->Active())
                return;
            mirror->DisableControls();
            mirror->SetSort(QString());
            try {
                rules::Unfiltered(*mirror, [&] {
                    for (rows.First(); !rows.Eof(); rows.Next())
                        one();
                });
            } catch (const std::exception &e) {
                if (mirror->State() != DataSetState::Browse)
                    mirror->Cancel();
                ErrorInfo(ExceptionText(e));
            }
            mirror->SetSort(sort);
            mirror->EnableControls();
        };
        each(ValuesNowT, QString::fromLatin1(ValuesNowSort), [&] {
            ValuesNowT->Append();
            CopyRecordFields(*ValuesNowT, rows);
            ValuesNowT->Post();
        });
        // The mirror's keys read once (not a search per row); new IDs are appended.
        std::optional<QSet<qint64>> simulated;
        each(SimulatorT, SimulatorT->Sort(), [&] {
            if (!simulated) {
                simulated.emplace();
                const int k = rules::F(SimulatorT, "ID")->Index();
                for (int i = 0; i < SimulatorT->RecordCount(); ++i)
                    simulated->insert(SimulatorT->VisibleRow(i)[size_t(k)].toInt());
            }
            const qint64 id = rules::F(rows, "ID")->AsInteger();
            if (simulated->contains(id)) {
                rules::MirrorUpdate(*SimulatorT, rows);
            } else {
                rules::MirrorAppend(*SimulatorT, rows);
                simulated->insert(id);
            }
        });
        // The log tables in one write of the saved-data file.
        bool logTrans = false;
        try {
            if (ConnectData->Connected()) {
                ConnectData->BeginTrans();
                logTrans = true;
            }
        } catch (const std::exception &) {
        }
        for (rows.First(); !rows.Eof(); rows.Next()) {
            if (Vars)
                Vars->NewFromValuesSets(rows);
            rules::MakeLogTable(*this, rows);
            if (MainWindow && Vars)
                if (TVar *v = Vars->GetVarByID(int(rules::F(rows, "ID")->AsInteger())))
                    MainWindow->SetVarControlsInfo(v->ID, v->Info());
        }
        if (logTrans) {
            try {
                ConnectData->CommitTrans();
            } catch (const std::exception &e) {
                ErrorInfo(QStringLiteral("A mentés táblát nem lehet létrehozni!\r\r") + ExceptionText(e));
            }
        }
        for (TDataSet *view : {static_cast<TDataSet *>(ValuesSetsT), static_cast<TDataSet *>(SavedFieldsT)})
            if (view->Active())
                view->Requery();
        if (MainWindow) {
            MainWindow->SetPlcListBad(true);
            MainWindow->RepaintResizer();
        }
    }
    for (int id : removed) {
        Rules().ValuesSetsDeletingID = Variant(id);
        rules::AfterDelete(*this, *SavedFieldsT);
    }
}

} // namespace tv
