/*
 * Turns a list of column names and a row count into stored variables at successive PLC addresses.
 * FormClose drives the work: Validate cleans and checks the input, Plan works out names and
 * addresses without writing, and Generate posts the plan or takes back what it had posted. Each
 * planned variable refers to its column by index, so Oszlop must not change between Plan and
 * Generate. Addresses run down one column before the next one begins.
 */
#include "designer/runtime/NewValsForm.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/VarNames.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/tables/Rename.h"
#include <QSet>

namespace tv {

namespace {

bool isBitType(int t) { return t == TValueTypeCode::Bit || t == TValueTypeCode::Bit32; }
bool isBitSpace(int f) { return f == TFCode::Coils || f == TFCode::Inputs; }

// Null and a stored 0 come out alike by default, so a caller that must tell them apart tests
// isNull first.
int intOf(const Variant &v, int otherwise = 0) { return v.isNull() ? otherwise : int(v.toInt()); }

// Cuts the text to the field's declared size; a size of 0 sets no limit.
void setCut(TDataSet &ds, const char *name, const QString &text)
{
    TField *f = ds.FieldByName(QString::fromUtf8(name));
    const int size = f->Def().size;
    f->SetAsString(size > 0 ? text.left(size) : text);
}

void warn(const QString &text) { UserPrompt().ShowMessage(text, TUserPrompt::Kind::Warning); }

} // namespace

// Works on its own copy of the address, so the caller has to assign the result back.
TVarAddress NextVarAddress(TVarAddress at, int typeI, int fcode, bool mdHalf, int size)
{
    const bool md = TFCode::IsMdSpace(fcode);
    switch (typeI) {
    // Type 0 takes no room: the next variable gets the same address.
    case 0:
        break;
    case TValueTypeCode::Bit:
    case TValueTypeCode::Bit32:
        // In a bit space every bit has an address of its own, so the word number steps and the bit
        // stays 0. In registers the bits fill up first: after 100.15 a Bit goes to 101.0, and
        // after 100.31 a Bit32 goes to 102.0.
        if (isBitSpace(fcode)) {
            ++at.Word;
            at.Bit = 0;
        } else if (++at.Bit > (typeI == TValueTypeCode::Bit ? 15 : 31)) {
            at.Bit = 0;
            at.Word += typeI == TValueTypeCode::Bit ? 1 : 2;
        }
        break;
    case TValueTypeCode::Word:
    case TValueTypeCode::Int16:
        ++at.Word;
        break;
    case TValueTypeCode::QWord:
    case TValueTypeCode::Int64:
    case TValueTypeCode::Double:
        // With mdHalf an address in the MD space advances half as far, here by 2 instead of 4.
        at.Word += md && mdHalf ? 2 : 4;
        break;
    case TValueTypeCode::String:
        // The length is taken as given, even in the MD space; a size of 0 leaves the address where
        // it is.
        at.Word += size;
        break;
    default:
        // Any type not listed above counts as two words, or one in the MD space with mdHalf.
        at.Word += md && mdHalf ? 1 : 2;
        break;
    }
    return at;
}

TVarAddress ColumnStart(TVarAddress at, int prevTypeI, int typeI)
{
    // Twenty Bit rows from 100.0 end at 101.4, so a Word column after them starts at 102.0, while
    // another Bit column goes on at 101.4. After Bit32 the whole two-word unit is skipped: 100.20
    // becomes 102.0. When the last unit was just filled, Bit is already 0 and nothing is skipped.
    if (isBitType(prevTypeI) && typeI != prevTypeI && at.Bit != 0) {
        at.Word += prevTypeI == TValueTypeCode::Bit ? 1 : 2;
        at.Bit = 0;
    }
    return at;
}

int NewValsRegisterCount(int varTypeI, int columns, int rows, int size)
{
    const int n = columns * rows;
    switch (varTypeI) {
    case TValueTypeCode::Bit:
    case TValueTypeCode::Bit32:
        // Bits are packed 16 to a register and rounded up: 3 columns of 6 rows are 18 bits, 17 /
        // 16 + 1 = 2 registers.
        return (n - 1) / 16 + 1;
    case TValueTypeCode::DWord:
    case TValueTypeCode::Int32:
    case TValueTypeCode::Single:
        return n * 2;
    case TValueTypeCode::QWord:
    case TValueTypeCode::Int64:
    case TValueTypeCode::Double:
        return n * 4;
    case TValueTypeCode::String:
        return n * size;
    default:
        return n;
    }
}

QString RegisterCountText(int registers) { return QString::number(registers) + QStringLiteral(" regiszter"); }

QString ColumnNameBase(const QString &column)
{
    const QString base = column.trimmed();
    return base.endsWith(QLatin1Char('_')) ? base : base + QLatin1Char('_');
}

void TNewValsForm::FormCreate()
{
    NewVals = TNewValsRow();
    // Without a current PLC row PLCID stays null, which Validate refuses.
    if (Dm && Dm->PlcT && Dm->PlcT->Active() && !Dm->PlcT->IsEmpty())
        NewVals.PLCID = Dm->PlcT->FieldByName(QStringLiteral("ID"))->Value();
    Oszlop = QList<TNewValsColumn>(EmptyColumns);
    FirstVarId = 0;
}

void TNewValsForm::PlcOrSpaceChanged()
{
    // Until both the PLC and the address space are known, the start address is left as it is.
    if (!Dm || NewVals.PLCID.isNull() || NewVals.FCode.isNull())
        return;
    NewVals.StartAddress = Variant(Dm->GetNewAddress(intOf(NewVals.PLCID), intOf(NewVals.FCode)));
}

// Counts with the one type in VarTypeI for the whole table, whereas Plan places each column by its
// own TypeI.
int TNewValsForm::RegisterCount() const
{
    int named = 0;
    for (const TNewValsColumn &c : Oszlop)
        if (!c.Oszlop.trimmed().isEmpty())
            ++named;
    return NewValsRegisterCount(intOf(NewVals.VarTypeI), named, intOf(NewVals.RowCount), intOf(NewVals.Size));
}

// Changes Oszlop as well as checking it, so it must run before Plan numbers the columns. The first
// failing check decides the message.
QString TNewValsForm::Validate()
{
    // Backwards, so that a removal does not shift the columns still to be visited.
    for (qsizetype i = Oszlop.size() - 1; i >= 0; --i)
        if (Oszlop[i].Oszlop.trimmed().isEmpty())
            Oszlop.removeAt(i);
    switch (VarNameFault(NewVals.Block)) {
    case TNameFault::First:
        return QStringLiteral("A blokk neveknek betűvel kell kezdődnie.");
    case TNameFault::Later:
        return QStringLiteral("A blokk nevek nem tartalmazhatnak speciális karaktereket vagy szóközt. A _ megengedett.");
    case TNameFault::None:
        break;
    }
    if (NewVals.PLCID.isNull())
        return QStringLiteral("Nincs megadva a PLC!");
    // Null is tested separately because intOf would turn it into 0, which is an acceptable
    // address.
    if (NewVals.StartAddress.isNull() || intOf(NewVals.StartAddress) < 0)
        return QStringLiteral("Nincs megadva az első változó címe!");
    if (Oszlop.isEmpty()) {
        // Gives the dialog blank columns to type into again after the cleanup emptied the list.
        Oszlop = QList<TNewValsColumn>(EmptyColumns);
        return QStringLiteral("Nincsenek megadva oszlopok!");
    }
    if (intOf(NewVals.RowCount) <= 0)
        return QStringLiteral("Nincs megadva a sorok száma!");
    if (intOf(NewVals.FCode) <= 0)
        return QStringLiteral("Nincs megadva a címtér!");
    for (const TNewValsColumn &c : Oszlop)
        switch (VarNameFault(c.Oszlop.trimmed())) {
        case TNameFault::First:
            return QStringLiteral("A változó neveknek betűvel kell kezdődnie.");
        case TNameFault::Later:
            return QStringLiteral(
                "A változó nevek nem tartalmazhatnak speciális karaktereket vagy szóközt. Csak _ megengedett.");
        case TNameFault::None:
            break;
        }
    return QString();
}

bool TNewValsForm::mdHalf() const
{
    if (!Dm || !Dm->Connection)
        return false;
    const Variant v = Dm->Connection->ScalarValue(QStringLiteral("SELECT MDHalf FROM Plc WHERE ID = ?"),
                                                  {NewVals.PLCID.toInt()});
    return !v.isNull() && v.toBool();
}

// The order of calls matters: ColumnStart once per column, then NextVarAddress after each row.
// Nothing is written, so names already handed out in this run must be remembered here.
QList<TNewVarPlan> TNewValsForm::Plan(QString *refusal) const
{
    QList<TNewVarPlan> plan;
    if (Oszlop.isEmpty())
        return plan;
    // A blank block takes the first column's name; FormClose applies the same fallback to NewVals
    // afterwards.
    const QString block = NewVals.Block.isEmpty() ? Oszlop.first().Oszlop.trimmed() : NewVals.Block;
    const int fcode = intOf(NewVals.FCode);
    // Read once before the loops, since each call runs a query.
    const bool half = mdHalf();
    const int rows = intOf(NewVals.RowCount);
    TVarAddress at{intOf(NewVals.StartAddress), 0};
    int prevType = -1;
    QSet<QString> planned;   // names of this run, folded
    for (int c = 0; c < Oszlop.size(); ++c) {
        const QString base = ColumnNameBase(Oszlop[c].Oszlop);
        const int type = intOf(Oszlop[c].TypeI);
        at = ColumnStart(at, prevType, type);
        int n = 0;
        for (int r = 0; r < rows; ++r) {
            QString name = NewValueName(block, base, n);
            // Two columns with the same base would be offered the same names, because numbering
            // restarts at 0 for each column. The search moves past the taken number until the name
            // is new, ignoring case.
            while (planned.contains(name.toUpper())) {
                n = int(name.mid(base.size()).toInt()) + 1;
                name = NewValueName(block, base, n);
            }
            // The number is read back from the text after the base: with base "T_" and name "T_7"
            // the next row starts looking from 8.
            n = int(name.mid(base.size()).toInt()) + 1;
            planned.insert(name.toUpper());
            const QString why = VarNameRefusal(name);
            if (!why.isEmpty()) {
                if (refusal)
                    *refusal = why;
                // One refused name drops the whole plan, including the variables already placed.
                return {};
            }
            plan.push_back({block, name, at, c});
            at = NextVarAddress(at, type, fcode, half, intOf(NewVals.Size));
        }
        prevType = type;
    }
    return plan;
}

// Takes a plan made from the present Oszlop. All rows are kept or, on the first failure, the
// posted ones are deleted; FirstVarId is set only on success.
bool TNewValsForm::Generate(const QList<TNewVarPlan> &plan)
{
    if (!Dm || !Dm->ValuesSetsT)
        return false;
    TDataSet &vs = *Dm->ValuesSetsT;
    QList<Variant> made;
    QString failed;
    vs.DisableControls();
    for (const TNewVarPlan &p : plan) {
        const TNewValsColumn &c = Oszlop[p.Column];
        try {
            vs.Append();
            vs.FieldByName(QStringLiteral("PlcID"))->SetValue(NewVals.PLCID);
            setCut(vs, "Block", p.Block);
            vs.FieldByName(QStringLiteral("FCode"))->SetValue(NewVals.FCode);
            vs.FieldByName(QStringLiteral("WordNo"))->SetAsInteger(p.At.Word);
            vs.FieldByName(QStringLiteral("BitNo"))->SetAsInteger(p.At.Bit);
            setCut(vs, "ValueName", p.Name);
            vs.FieldByName(QStringLiteral("Scale"))->SetValue(c.Scale);
            vs.FieldByName(QStringLiteral("TypeI"))->SetValue(c.TypeI);
            // An empty saving period means the dialog's own: not saved.
            vs.FieldByName(QStringLiteral("SaveFlag"))
                ->SetValue(c.SaveFlag.isNull() ? Variant(NewVals.SaveFlag) : c.SaveFlag);
            vs.FieldByName(QStringLiteral("VarType"))->SetValue(c.VarType);
            setCut(vs, "Prefix", c.Prefix);
            setCut(vs, "Suffix", c.Suffix);
            vs.Post();
            // The ID is read after the post and kept so that this run's rows can be found again.
            made << vs.FieldByName(QStringLiteral("ID"))->Value();
        } catch (const EAbort &) {
            failed = p.Block + QLatin1Char('.') + p.Name;
        } catch (const std::exception &e) {
            failed = p.Block + QLatin1Char('.') + p.Name + QStringLiteral("\r") + ExceptionText(e);
        }
        if (!failed.isEmpty())
            break;
    }
    if (!failed.isEmpty()) {
        // The failed row may still be in insert or edit state; it is dropped before the dataset
        // moves to other rows.
        if (vs.State() != DataSetState::Browse)
            vs.Cancel();
        // A half-made table helps nobody: this run's rows go again.
        for (auto it = made.crbegin(); it != made.crend(); ++it)
            try {
                if (vs.Locate(QStringLiteral("ID"), *it))
                    vs.Delete();
            } catch (const std::exception &e) {
                // A row that cannot be deleted is logged, and the rest are still tried.
                ErrorInfo(ExceptionText(e));
            }
        made.clear();
    }
    // Reached on success and failure alike, pairing the DisableControls above, and before the
    // warning box opens.
    vs.EnableControls();
    if (!failed.isEmpty()) {
        warn(QStringLiteral("Hiba a változó táblázat létrehozásakor: ") + failed);
        return false;
    }
    // An empty plan counts as success and leaves 0 here.
    FirstVarId = made.isEmpty() ? 0 : qint32(made.first().toInt());
    return true;
}

// Cancelling skips every check. With OK, a refusal from Validate or Plan comes before the first
// row is written.
bool TNewValsForm::FormClose(bool ok)
{
    if (!ok)
        return true;
    if (const QString why = Validate(); !why.isEmpty()) {
        warn(why);
        return false;
    }
    QString refusal;
    const QList<TNewVarPlan> plan = Plan(&refusal);
    if (!refusal.isEmpty()) {
        warn(refusal);
        return false;
    }
    if (NewVals.Block.isEmpty())
        NewVals.Block = Oszlop.first().Oszlop.trimmed();
    return Generate(plan);
}

} // namespace tv
