/*
 * Moves or duplicates a block of variables within the values table, shifting their addresses by
 * one offset per address space. Setup() fills a one-row memory table from the current variable,
 * and field handlers keep its offsets in step with the typed start addresses. FormClose() posts
 * that row and calls apply(), which rewrites the block's rows in a single admin step. The source
 * block and PLC are remembered apart from the row, because the user may change the target there.
 */
#include "settings/runtime/MoveValsForm.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/VarNames.h"
#include "database/tables/CodeSets.h"
#include "database/tables/RuleSupport.h"

namespace tv {

namespace {

using rules::F;

bool Editing(const TDataSet &ds)
{
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

QString Num(const char *name, int k) { return QLatin1String(name) + QString::number(k); }

// The offset field of an address space: the %MW offset also serves the
// 32-bit and float views of the holding registers; other spaces keep theirs.
int OffsetSpace(int fcode)
{
    // The result indexes the offsets in apply(), so the four codes returned unchanged must lie in
    // 1 to 4. Zero means that the row's addresses are not shifted.
    switch (fcode) {
    case TFCode::Coils:
    case TFCode::Inputs:
    case TFCode::HoldingRegs:
    case TFCode::InputRegs: return fcode;
    case TFCode::MD:
    case TFCode::MF: return TFCode::HoldingRegs;
    default: return 0;
    }
}

} // namespace

TMoveValsForm::TMoveValsForm(TAdminHost host, TMode mode)
    : host_(std::move(host)), mode_(mode), data_(std::make_unique<TMemTable>(QStringLiteral("MoveDataT")))
{
    QList<FieldDef> defs{IntField(QStringLiteral("PlcID")), TextField(QStringLiteral("Block"), 20)};
    for (int k = 1; k <= 4; ++k)
        defs << IntField(Num("StartWordNo", k)) << IntField(Num("WordNo", k)) << IntField(Num("Offset", k));
    defs << FloatField(QStringLiteral("Scale")) << IntField(QStringLiteral("TypeI"))
         << BoolField(QStringLiteral("ScaleRewrite")) << BoolField(QStringLiteral("TypeRewrite"));
    data_->SetFieldDefs(defs);
    data_->Open();
    for (int k = 1; k <= 4; ++k) {
        // A typed start address recalculates its offset in all four spaces, so it also replaces a
        // %MW offset typed earlier. The handlers capture `this`, which is sound because the form
        // owns the table they hang on.
        data_->FieldByName(Num("WordNo", k))->OnChange = [this, k](TField &) { recompute(k); };
        // A typed %MW offset stays as typed; the others follow the addresses.
        if (k != 3)
            data_->FieldByName(Num("Offset", k))->OnChange = [this, k](TField &) { recompute(k); };
    }
}

TMoveValsForm::~TMoveValsForm() = default;

QString TMoveValsForm::Caption() const
{
    return mode_ == TMode::Move ? QStringLiteral("Változó blokk módosítás") : QStringLiteral("Változó blokk duplikálás");
}

// Offset = new start - old start: WordNo1 120 with StartWordNo1 100 gives Offset1 20. Writing the
// offset can fire its own handler, and inChange_ stops that from coming back here.
void TMoveValsForm::recompute(int k)
{
    if (inChange_ || !Editing(*data_))
        return;
    inChange_ = true;
    TDataSet &d = *data_;
    d.FieldByName(Num("Offset", k))
        ->SetAsInteger(d.FieldByName(Num("WordNo", k))->AsInteger() - d.FieldByName(Num("StartWordNo", k))->AsInteger());
    inChange_ = false;
}

// Needs a current variable, whose block and PLC become the source. False means there is none, and
// the dialog is not opened.
bool TMoveValsForm::Setup()
{
    TDataSet &vs = *Dm->ValuesSetsT;
    if (!vs.Active() || vs.IsEmpty())
        return false;
    TDataSet &d = *data_;
    block_ = F(vs, "Block")->AsString();
    plc_ = int(F(vs, "PlcID")->AsInteger());
    if (!d.IsEmpty())
        d.EmptyTable();
    d.Append();
    // Holds the handlers back while the row is half filled; the loop below sets the offsets
    // itself.
    inChange_ = true;
    F(d, "PlcID")->SetAsInteger(plc_);
    F(d, "Block")->SetAsString(mode_ == TMode::Move ? block_ : UniqueBlockName(block_));
    F(d, "Scale")->SetValue(F(vs, "Scale")->Value());
    F(d, "TypeI")->SetValue(F(vs, "TypeI")->Value());
    F(d, "ScaleRewrite")->SetAsBoolean(false);
    F(d, "TypeRewrite")->SetAsBoolean(false);
    for (int k = 1; k <= 4; ++k) {
        const int start = Dm->GetMinAddress(plc_, block_, k);
        // A move starts from the present addresses, so its offsets begin at 0. A copy proposes new
        // ones: with the block starting at 100 and 250 as the new address, the offset is 150.
        const int word = mode_ == TMode::Move ? start : Dm->GetNewAddress(plc_, k);
        d.FieldByName(Num("StartWordNo", k))->SetAsInteger(start);
        d.FieldByName(Num("WordNo", k))->SetAsInteger(word);
        d.FieldByName(Num("Offset", k))->SetAsInteger(word - start);
    }
    inChange_ = false;
    return true;
}

// The result tells whether the dialog may close. Cancelling always allows it; after a failed
// apply() the row is put back into edit mode, so the entries can be corrected and tried again.
bool TMoveValsForm::FormClose(bool ok)
{
    TDataSet &d = *data_;
    if (!ok) {
        if (Editing(d))
            d.Cancel();
        return true;
    }
    if (Editing(d))
        d.Post();
    if (apply())
        return true;
    d.Edit();
    return false;
}

bool TMoveValsForm::apply()
{
    TDataSet &d = *data_;
    TDataSet &vs = *Dm->ValuesSetsT;
    const int plc = int(F(d, "PlcID")->AsInteger());
    const QString block = F(d, "Block")->AsString();
    const bool scale = F(d, "ScaleRewrite")->AsBoolean(), type = F(d, "TypeRewrite")->AsBoolean();
    // Indexed by address space from 1 to 4; element 0 is unused.
    int offset[5] = {0, 0, 0, 0, 0};
    for (int k = 1; k <= 4; ++k)
        offset[k] = int(d.FieldByName(Num("Offset", k))->AsInteger());
    // A holding register at word 105 with offset 20 moves to 125, and an MF variable at 110 moves
    // to 130 by the same offset. WrAddr shifts along with WordNo, but a null stays null.
    auto shifted = [&](TDataSet &row) {
        const int space = OffsetSpace(int(F(row, "FCode")->AsInteger()));
        if (space == 0)
            return;
        F(row, "WordNo")->SetAsInteger(F(row, "WordNo")->AsInteger() + offset[space]);
        if (!F(row, "WrAddr")->IsNull())
            F(row, "WrAddr")->SetAsInteger(F(row, "WrAddr")->AsInteger() + offset[space]);
    };
    auto rewrite = [&](TDataSet &row) {
        F(row, "PlcID")->SetAsInteger(plc);
        F(row, "Block")->SetAsString(block);
        if (scale)
            F(row, "Scale")->SetValue(F(d, "Scale")->Value());
        if (type)
            F(row, "TypeI")->SetValue(F(d, "TypeI")->Value());
        shifted(row);
    };

    processed_ = 0;
    // The block of the current variable's PLC only; the name is bound.
    TSqlQuery rows(QStringLiteral("MoveBlockQ"), Dm->Connection);
    // The source rows come from a query of their own, because Locate and Append move the cursor of
    // `vs` while the block is being walked.
    rows.SetFieldDefs(vs.FieldDefs());
    rows.SetSQL(QStringLiteral("SELECT * FROM ValuesSets WHERE Block = :block AND PlcID = :plc ORDER BY ID"));
    rows.SetParam(QStringLiteral("block"), block_);
    rows.SetParam(QStringLiteral("plc"), plc_);
    QList<int> posted;
    TAdminStep step(host_, Caption());
    vs.DisableControls();
    try {
        rows.Open();
        rules::Unfiltered(vs, [&] {
            for (rows.First(); !rows.Eof(); rows.Next()) {
                if (mode_ == TMode::Move) {
                    // A row that the table no longer finds is passed over and not counted.
                    if (!vs.Locate(QStringLiteral("ID"), F(rows, "ID")->Value()))
                        continue;
                    vs.Edit();
                } else {
                    vs.Append();
                    CopyRecordFields(vs, rows);
                }
                rewrite(vs);
                vs.Post();
                // Just the copies are new records, so a move hands an empty list to FailStep.
                if (mode_ == TMode::Copy)
                    posted << int(F(vs, "ID")->AsInteger());
                ++processed_;
            }
        });
        step.Commit();
    } catch (const std::exception &e) {
        processed_ = 0;
        FailStep(step, vs, Caption() + QStringLiteral(": ") + ExceptionText(e), posted);
        return false;
    }
    vs.EnableControls();
    LogUserEvent(Caption() + QStringLiteral(": ") + block_ +
                 (block != block_ ? QStringLiteral(" -> ") + block : QString()) +
                 QStringLiteral(" (%1 változó)").arg(processed_));
    return true;
}

namespace {
void OpenMoveVals(const TAdminHost &host, TMoveValsForm::TMode mode, const QString &command)
{
    if (!AdminAllowed(host, command) || !Dm || !Dm->ValuesSetsT)
        return;
    host.EnterDesign();
    // The callback shares ownership of the form, which keeps it alive after this function returns,
    // for as long as the dialog holds the callback.
    auto form = std::make_shared<TMoveValsForm>(host, mode);
    if (!form->Setup() || !AdminDialogs().MoveValsForm)
        return;
    AdminDialogs().MoveValsForm(*form, [form](bool ok) { return form->FormClose(ok); });
}
} // namespace

void MoveValuesBtnClick(const TAdminHost &host)
{
    OpenMoveVals(host, TMoveValsForm::TMode::Move, QStringLiteral("Változó blokk módosítás"));
}

void CopyVarTableBtnClick(const TAdminHost &host)
{
    OpenMoveVals(host, TMoveValsForm::TMode::Copy, QStringLiteral("Változó blokk duplikálás"));
}

} // namespace tv
