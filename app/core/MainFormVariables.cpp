// The variable commands of the variables page: a new variable, a duplicate at
// the next free address, a table of new variables. Each prepares NewValuesT
// and hands it to the variable dialog of the settings.
#include "app/core/MainForm.h"
#include "app/core/variables/NewValues.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/VarNames.h"
#include "database/tables/CodeSets.h"
#include "database/tables/RuleSupport.h"
#include <memory>

namespace tv {

namespace {
using rules::F;

const QString NewValuesError = QStringLiteral("Hiba új változó memóriatáblába mentésekor. ");

// Columns the variable dialog cannot store without, left empty by the template
// (or by an empty project): holding registers, a signed word, scale 1, not saved.
void FillMissing(TDataSet &nv)
{
    const std::pair<const char *, Variant> defaults[] = {{"FCode", Variant(TFCode::HoldingRegs)},
                                                         {"TypeI", Variant(TValueTypeCode::Int16)},
                                                         {"Scale", Variant(1.0)},
                                                         {"SaveFlag", Variant(TSaveFlag::NotSaved)}};
    for (const auto &[name, value] : defaults)
        if (F(nv, name)->IsNull())
            F(nv, name)->SetValue(value);
}
} // namespace

// The variable dialog over the prepared row; whatever it leaves unposted is
// dropped once it is closed (or when there is no dialog yet).
void TMainForm::RunNewValueForm(bool UjAdat, std::function<void(bool ok)> done)
{
    auto closed = [this, done](bool ok) {
        if (Dm && Dm->NewValuesT) {
            TDataSet &nv = *Dm->NewValuesT;
            if (nv.State() == DataSetState::Edit || nv.State() == DataSetState::Insert)
                nv.Cancel();
        }
        if (done)
            done(ok);
    };
    if (NewValueForm)
        NewValueForm(UjAdat, closed);
    else
        closed(false);
}

// Hand-overs to the designer (designer mode, history snapshots).
void TMainForm::PostEnterDesign()
{
    QMetaObject::invokeMethod(this, [this] { WMEnterDesign(); }, Qt::QueuedConnection);
}

void TMainForm::UjValueBtnClick(const std::optional<QString> &Text, std::function<void(bool ok)> done)
{
    auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (!Admin100 || !Dm || !Dm->NewValuesT || !Dm->ValuesSetsT)
        return finish(false);
    TDataSet &nv = *Dm->NewValuesT;
    TDataSet &vs = *Dm->ValuesSetsT;
    // The template is read on its own: the grid's row may be in an editor
    // (the builder opened on it), and that edit must stay where it is.
    TSqlQuery tpl(QStringLiteral("UjValueTemplateQ"), Dm->Connection);
    Variant plcId;
    bool fromTemplate = false;
    try {
        const Variant maxId = Dm->Connection->ScalarValue(QStringLiteral("select max(id) as maxid from valuessets"));
        if (!maxId.isNull()) {
            tpl.SetSQL(QStringLiteral("SELECT * FROM ValuesSets WHERE ID = :id"));
            tpl.SetParam(QStringLiteral("id"), maxId);
            tpl.Open();
            fromTemplate = !tpl.IsEmpty();
            if (fromTemplate && vs.Active() && vs.State() == DataSetState::Browse)
                vs.Locate(QStringLiteral("ID"), maxId);
        }
        plcId = fromTemplate ? F(tpl, "PlcID")->Value()
                             : Dm->Connection->ScalarValue(QStringLiteral("SELECT MIN(ID) FROM Plc"));
    } catch (const std::exception &e) {
        ErrorInfo(NewValuesError + ExceptionText(e));
        return finish(false);
    }
    if (plcId.isNull()) {
        UserPrompt().ShowMessage(QStringLiteral("Nem adott meg plc nevet."), TUserPrompt::Kind::Warning);
        return finish(false);
    }
    PostEnterDesign();
    MakeUndoValues(QStringLiteral("Új változó"));

    // The variable dialog may be editing NewValuesT (the builder opened from
    // it): its row is kept and comes back after the new variable is done.
    auto kept = std::make_shared<TNewValuesStash>(nv);
    auto restore = [kept, finish](bool ok) {
        try {
            kept->Restore();
        } catch (const std::exception &e) {
            ErrorInfo(NewValuesError + ExceptionText(e));
        }
        finish(ok);
    };
    try {
        RecreateNewValues(nv);
        nv.Append();
        QString block, name;
        if (fromTemplate) {
            CopyRecordFields(nv, tpl);
            F(nv, "LongName")->Clear();
            block = F(tpl, "Block")->AsString();
            name = F(tpl, "ValueName")->AsString();
        }
        FillMissing(nv);
        SetTextCut(nv, "Block", block);
        SetTextCut(nv, "ValueName", UniqueValueName(block, name, true));
        F(nv, "WordNo")->SetAsInteger(Dm->GetNewAddress(int(plcId.toInt()), int(F(nv, "FCode")->AsInteger())));
        if (Text)
            SplitBlockValueName(nv, *Text);
        F(nv, "PlcID")->SetValue(plcId);
        nv.Post();
        nv.Edit();
    } catch (const EAbort &) {
        return restore(false);
    } catch (const std::exception &e) {
        ErrorInfo(NewValuesError + ExceptionText(e));
        return restore(false);
    }
    RunNewValueForm(true, restore);
}

void TMainForm::CopyValueBtnClick(std::function<void(bool ok)> done)
{
    auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (!Admin100 || !Dm || !Dm->NewValuesT || !Dm->ValuesSetsT)
        return finish(false);
    TDataSet &nv = *Dm->NewValuesT;
    TDataSet &vs = *Dm->ValuesSetsT;
    if (!vs.Active() || vs.IsEmpty() || vs.State() == DataSetState::Insert)
        return finish(false);
    PostEnterDesign();
    MakeUndoValues(QStringLiteral("Érték duplikálása"));
    try {
        if (!nv.Active())
            nv.Open();
        // No dialog is open now: what a closed dialog left pending is dropped.
        if (nv.State() == DataSetState::Edit || nv.State() == DataSetState::Insert)
            nv.Cancel();
        nv.Append();
        CopyRecordFields(nv, vs);
        const QString longName = F(vs, "LongName")->AsString();
        if (longName.isEmpty())
            F(nv, "LongName")->Clear();
        else
            SetTextCut(nv, "LongName", IncNameSuffix(longName));
        const QString block = F(vs, "Block")->AsString();
        SetTextCut(nv, "ValueName", UniqueValueName(block, F(vs, "ValueName")->AsString(), true));
        const int step = AddressStep(int(F(vs, "TypeI")->AsInteger()), int(F(vs, "VSize")->AsInteger()));
        int word = int(F(vs, "WordNo")->AsInteger());
        int bit = int(F(vs, "BitNo")->AsInteger());
        FindFreeAddress(int(F(vs, "PlcID")->AsInteger()), int(F(vs, "FCode")->AsInteger()), word, step, bit);
        F(nv, "WordNo")->SetAsInteger(word);
        if (step <= 0)
            F(nv, "BitNo")->SetAsInteger(bit);
    } catch (const EAbort &) {
        return finish(false);
    } catch (const std::exception &e) {
        ErrorInfo(NewValuesError + ExceptionText(e));
        return finish(false);
    }
    RunNewValueForm(true, finish);
}

void TMainForm::UjValueTableBtnClick()
{
    if (!Admin100)
        return;
    PostEnterDesign();
    MakeUndoValues(QStringLiteral("Új változó táblázat"));
    if (NewValsForm)
        NewValsForm();
}

} // namespace tv
