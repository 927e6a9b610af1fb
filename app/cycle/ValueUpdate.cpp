#include "app/cycle/ValueUpdate.h"

#include "common/ErrorLine.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"

#include <algorithm>
#include <new>

namespace tv {

void TValueUpdate::Say(const QString &s) const
{
    if (Report)
        Report(s);
    else
        ErrorInfo(s);
}

void TValueUpdate::Run()
{
    if (JelzoW)
        *JelzoW &= ~quint16(1);
    if (!Vars || !ValuesNowT || !ValuesNowT->Active())
        return;
    TDataSet &t = *ValuesNowT;
    if (t.RecordCount() != Vars->Count())
        Say(QStringLiteral("Vars list error ") + QString::number(t.RecordCount()) + QStringLiteral("<>") +
            QString::number(Vars->Count()));

    Columns c;
    auto idx = [&](const char *name) {
        const TField *f = t.FindField(QString::fromLatin1(name));
        return f ? f->Index() : -1;
    };
    c.id = idx("ID");
    c.block = idx("Block");
    c.name = idx("ValueName");
    c.vsize = idx("VSize");
    c.saveFlag = idx("SaveFlag");
    c.value = idx("Value");
    if (c.id < 0 || c.value < 0)
        return;

    const int keepId = t.IsEmpty() ? 0 : int(t.FieldValue(t.RecNo() - 1, c.id).toInt());
    if (!t.ControlsDisabled())
        t.DisableControls();
    // The codes of the computed rows and their operands lie all over the
    // memory: they are asked for a few rows ahead in stages (see
    // TFormulaBinder::Prefetch), so that no evaluation waits for them.
    constexpr size_t ahead = 4;
    for (t.First(); !t.Eof(); t.Next()) {
        if (Closing && Closing())
            break;
        TFormulaBinder::PrefetchAhead(size_t(t.RecNo() - 1), rows_.size(), ahead,
                                      [this](size_t k) -> const TFormulaBinder::THandle & { return rows_[k].code; });
        UpdateRow(c);
    }
    if (AktualTabActive && AktualTabActive()) {
        t.Locate(QStringLiteral("ID"), {Variant(keepId)});
        while (t.ControlsDisabled())
            t.EnableControls();
    }
}

void TValueUpdate::UpdateRow(Columns &c)
{
    TDataSet &t = *ValuesNowT;
    const int row = t.RecNo() - 1;
    const int id = int(t.FieldValue(row, c.id).toInt());
    TVar *v = RowVar(row, id);
    if (!v) {
        Say((c.block >= 0 ? t.FieldValue(row, c.block).toString() : QString()) + QLatin1Char('.') +
            (c.name >= 0 ? t.FieldValue(row, c.name).toString() : QString()) +
            QStringLiteral(" nincs felvéve a Vars listába."));
        return;
    }
    TPlcImageRef plc;
    if (!GetPLCForm || !GetPLCForm(v->PlcID, plc))
        return;

    // one variable's failure is reported with its name; the pass goes on
    try {
        QString text;
        const bool isString = v->VType == TValueTypeCode::String;
        const int vsize = c.vsize >= 0 ? int(t.FieldValue(row, c.vsize).toInt()) : v->VSize;
        const double raw = DecodeImageValue(plc.Image, v->VType, v->FCode, v->ModbusWordNo, v->BitNo, plc.Order,
                                            vsize, isString ? &text : nullptr);
        const double scaled = raw * v->Scale;

        if (v->LifeSign > 0) {
            if (v->Value == TVarValue(scaled)) {
                if (v->LifeSignErrors < v->LifeSign)
                    ++v->LifeSignErrors;
                v->LifeSignError = v->LifeSignErrors >= v->LifeSign;
            } else {
                v->LifeSignErrors = 0;
                v->LifeSignError = false;
            }
        }

        auto writeRow = [&](double value) { t.PostField(c.value, Variant(value)); };

        // computed when the expression holds more than white space (as
        // trimmed() tells, without making the trimmed copy)
        const QString &expr = v->Expression;
        if (std::any_of(expr.cbegin(), expr.cend(), [](QChar ch) { return !ch.isSpace(); })) {
            QString err;
            TCalcOutcome o;
            Row &r = rows_[size_t(row)];
            const double result = CalcValueOf ? CalcValueOf(QStringLiteral("Értékadás "), RowVarName(r, *v), err,
                                                            v->Expression, &o, &r.code)
                                              : 0.0;
            if (o.failed) {
                v->Value = TVarValue::Null();
                v->CalcError = true;
                Say(err);
            } else {
                // look-up notes (no value, PLC error) are reported, the value stands
                if (!err.isEmpty())
                    Say(err);
                if (v->Value != TVarValue(result)) {
                    writeRow(result);
                    if (v->WriteToPlc) {
                        // only the saving PC writes; elsewhere the value is shown all the same
                        if (SavingPc && SavingPc())
                            v->WriteVarToPlc(result);
                        else
                            v->Value = TVarValue(result);
                    } else {
                        v->Value = isString ? TVarValue(text) : TVarValue(result);
                    }
                    v->CalcError = false;
                }
            }
        } else {
            v->Value = isString ? TVarValue(text) : TVarValue(scaled);
            writeRow(scaled);
            if (GMinMaxT && GMinMaxT->Active() && c.saveFlag >= 0 && t.FieldValue(row, c.saveFlag).toInt() >= 0 &&
                GrafikonTabActive && GrafikonTabActive())
                SetMinMaxNow(v->ID, scaled);
        }
        v->PlcError = plc.PlcError;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        if (t.State() == DataSetState::Edit)
            t.Cancel();
        v->PlcError = plc.PlcError;
        Say(v->VarName() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

TVar *TValueUpdate::RowVar(int row, int id)
{
    if (rowVarsOf_ != Vars || rowVarsGeneration_ != Vars->Generation()) {
        for (Row &r : rows_)
            r.var = nullptr;
        rowVarsOf_ = Vars;
        rowVarsGeneration_ = Vars->Generation();
    }
    if (row >= int(rows_.size()))
        rows_.resize(size_t(row) + 1);
    TVar *&v = rows_[size_t(row)].var;
    // a row may hold another ID since it was last seen
    if (!v || v->ID != id)
        v = Vars->GetVarByID(id);
    return v;
}

const QString &TValueUpdate::RowVarName(Row &r, const TVar &v)
{
    // The kept texts share their characters with the variable's: while
    // those are the same characters (address and length), the texts are
    // the same; any change of them makes new ones.
    auto same = [](const QString &a, const QString &b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    if (!same(r.block, v.Block) || !same(r.name, v.ValueName) || r.full.isNull()) {
        r.block = v.Block;
        r.name = v.ValueName;
        r.full = v.VarName();
    }
    return r.full;
}

void TValueUpdate::SetMinMaxNow(int id, double value)
{
    TDataSet &g = *GMinMaxT;
    g.DisableControls();
    const auto mark = g.GetBookmark();
    // Every row of the variable: a chart may show it on more than one line.
    TField *valueId = g.FieldByName(QStringLiteral("ValueID"));
    for (g.First(); !g.Eof(); g.Next())
        if (valueId->AsInteger() == id) {
            g.Edit();
            g.FieldByName(QStringLiteral("Now"))->SetAsFloat(value);
            g.Post();
        }
    g.GotoBookmark(mark);
    g.EnableControls();
}

} // namespace tv
