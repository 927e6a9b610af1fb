/*
 * Builds variable objects from table rows, keeps them searchable, and converts between their
 * scaled values and the raw values of a PLC. TVars owns the objects in list_, which is in address
 * order, while byId_ and byName_ hold plain pointers to the same objects. New entries are
 * appended, and each list counts how many leading entries are in order; the lookups sort the rest
 * before they search, so even a const call may rearrange a list. Writes go from a TVar through its
 * owner's PlcWriter. GetValueByName gives values as text and gathers messages in plcError.
 */
#include "database/vars/Var.h"
#include "common/SysUtils.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/tables/CodeSets.h"
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

#include <limits>

namespace tv {

namespace {

// Delphi's Trim: drops control characters and blanks at both ends.
QString TrimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    // A string with nothing to trim is returned as it is, which spares a new allocation.
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

bool IsBitType(int t) { return t == TValueTypeCode::Bit || t == TValueTypeCode::Bit32; }

// A limit expression's value: the expression engine when installed, else a
// plain number; Null when it cannot be evaluated here.
TVarValue EvalLimit(const TVars *owner, const QString &expr, const QString &longName)
{
    // The engine's list of unknown names is dropped here; only the resulting value counts.
    if (owner && owner->CalcValueOf) {
        QString unknown;
        return TVarValue(owner->CalcValueOf(expr, longName, unknown, expr));
    }
    double d = 0;
    // Without the engine just a literal with a decimal point is understood: "12.5" gives 12.5,
    // "Tank.Max" gives Null.
    if (TryStrToFloat(expr.trimmed(), d, DotFormatSettings()))
        return TVarValue(d);
    return TVarValue::Null();
}

// The raw value range of a register type. Types without one give false and
// `none`, the limit they report: Null for Single, Double and String,
// unassigned for unknown codes.
bool TypeRange(int vtype, double &lo, double &hi, TVarValue &none)
{
    // These are raw limits, before scaling; Min and Max multiply them by Scale, ValueFitsType
    // divides the value instead.
    switch (vtype) {
    case TValueTypeCode::Bit:
    case TValueTypeCode::Bit32: lo = 0; hi = 1; return true;
    case TValueTypeCode::Word: lo = 0; hi = 65535.0; return true;
    case TValueTypeCode::Int16: lo = -32768.0; hi = 32767.0; return true;
    case TValueTypeCode::DWord: lo = 0; hi = 4294967295.0; return true;
    case TValueTypeCode::Int32: lo = -2147483648.0; hi = 2147483647.0; return true;
    case TValueTypeCode::QWord: lo = 0; hi = 18446744073709551615.0; return true;
    case TValueTypeCode::Int64: lo = -9223372036854775808.0; hi = 9223372036854775807.0; return true;
    case TValueTypeCode::Single:
    case TValueTypeCode::Double:
    case TValueTypeCode::String: none = TVarValue::Null(); return false;
    default: none = TVarValue(); return false;
    }
}

// Identifier scan of an expression: starts at a letter, "_" or a character
// above 127 and goes on over those, digits and ".".
bool IdentStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 128;
}
// The dot belongs to the identifier, so "Tank.Level" is scanned as one name with its block.
bool IdentPart(QChar c)
{
    const ushort u = c.unicode();
    return IdentStart(c) || (u >= '0' && u <= '9') || u == '.';
}

// Binary search of a sorted list; cmp(entry) is negative when the entry sorts
// before the key, positive after it.
template <class Cmp>
TVar *Bisect(const std::vector<TVar *> &list, Cmp cmp)
{
    // An empty list starts with hi = -1 and gives null at once. Among entries with equal keys the
    // result is whichever the halving meets first, not necessarily the first of them.
    int lo = 0, hi = int(list.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) >> 1;
        const int c = cmp(list[size_t(mid)]);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
            return list[size_t(mid)];
    }
    return nullptr;
}

} // namespace

// --- row reading -------------------------------------------------------------

TValuesSetsColumns::TValuesSetsColumns(const TDataSet &ds)
{
    // The names must stand in the order of the Col constants, because idx_ is filled by position
    // here and read by constant in read().
    static const char *const names[cCount] = {
        "ID", "PlcID", "Block", "ValueName", "Expression", "TypeI", "FCode", "WordNo", "WrAddr",
        "BitNo", "Scale", "SaveFlag", "LongName", "WriteToPlc", "LifeSign", "VSize",
        "SaveLinkId1", "SaveLinkId2", "SaveLinkId3", "Minimum", "Maximum", "Prefix", "Suffix",
        "VarType", "Decimals", "ReadOnly", "Rights"};
    for (int c = 0; c < cCount; ++c) {
        const TField *f = ds.FindField(QLatin1String(names[c]));
        // -1 marks a column that is missing or not stored; read() then supplies an empty Variant
        // for it instead of touching the row.
        idx_[c] = (f && f->Def().stored()) ? f->Index() : -1;
    }
}

// Shared by Read and ReadCurrent, which differ only in how they fetch the value at a column index.
template <class Get>
TVarRow TValuesSetsColumns::read(Get get) const
{
    auto v = [&](Col c) { return idx_[c] < 0 ? Variant() : get(idx_[c]); };
    auto i = [&](Col c) { return int(v(c).toInt()); };
    auto s = [&](Col c) { return v(c).toString(); };
    // Keeps null apart from 0 for columns where 0 is a real setting, such as write address 0.
    auto opt = [&](Col c) -> std::optional<int> {
        const Variant x = v(c);
        if (x.isNull())
            return std::nullopt;
        return int(x.toInt());
    };
    TVarRow r;
    r.ID = i(cID);
    r.PlcID = i(cPlcID);
    r.Block = s(cBlock);
    r.ValueName = s(cValueName);
    r.Expression = s(cExpression);
    r.TypeI = i(cTypeI);
    r.FCode = i(cFCode);
    r.WordNo = i(cWordNo);
    r.WrAddr = opt(cWrAddr);
    r.BitNo = i(cBitNo);
    r.Scale = v(cScale).toDouble();
    r.SaveFlag = i(cSaveFlag);
    r.LongName = s(cLongName);
    r.WriteToPlc = v(cWriteToPlc).toBool();
    r.LifeSign = i(cLifeSign);
    r.VSize = i(cVSize);
    r.SaveLinkId1 = i(cSaveLinkId1);
    r.SaveLinkId2 = i(cSaveLinkId2);
    r.SaveLinkId3 = i(cSaveLinkId3);
    r.Minimum = s(cMinimum);
    r.Maximum = s(cMaximum);
    r.Prefix = s(cPrefix);
    r.Suffix = s(cSuffix);
    r.VarType = opt(cVarType);
    r.Decimals = i(cDecimals);
    r.ReadOnly = v(cReadOnly).toBool();
    r.Rights = i(cRights);
    return r;
}

// The row must come from a data set with the same column layout as the one the indexes were taken
// from.
TVarRow TValuesSetsColumns::Read(const TDataSet::Row &row) const
{
    return read([&row](int k) -> const Variant & { return row[size_t(k)]; });
}

TVarRow TValuesSetsColumns::ReadCurrent(const TDataSet &ds) const
{
    return read([&ds](int k) { return ds.Fields(k)->Value(); });
}

// --- TVar --------------------------------------------------------------------

TVar::TVar(const TVarRow &row, bool mdHalf)
    : ID(row.ID), Block(row.Block), PlcID(row.PlcID), VType(row.TypeI), FCode(row.FCode),
      FWordNo(row.WordNo), ValueName(row.ValueName), FLongName(row.LongName), Scale(row.Scale),
      SaveFlag(row.SaveFlag), Expression(TrimBlanks(row.Expression)), WriteToPlc(row.WriteToPlc),
      LifeSign(row.LifeSign), MDHalf(mdHalf), SaveLinkId1(row.SaveLinkId1),
      SaveLinkId2(row.SaveLinkId2), SaveLinkId3(row.SaveLinkId3), Minimum(row.Minimum),
      Maximum(row.Maximum), Suffix(row.Suffix), Prefix(row.Prefix), Decimals(row.Decimals),
      ReadOnly(row.ReadOnly), Rights(row.Rights), VSize(row.VSize), FVarType(row.VarType)
{
    // Without a write address of its own, or with a negative one, the variable is written where it
    // is read: WordNo 100 and a null WrAddr give 100, while WrAddr 0 stays 0.
    FWrAddr = (row.WrAddr && *row.WrAddr >= 0) ? *row.WrAddr : FWordNo;
    // -1 stands for "the whole register"; WriteVarToPlc passes the same mark to WritePLC for
    // one-word values.
    BitNo = IsBitType(VType) ? row.BitNo : -1;
    ComputeWireAddresses();
}

void TVar::ComputeWireAddresses()
{
    // In the MD spaces of such a PLC one address covers two registers, so address 5 becomes
    // register 10. Other spaces keep their number even when MDHalf is set.
    const bool twice = MDHalf && TFCode::IsMdSpace(FCode);
    ModbusWordNo = twice ? FWordNo * 2 : FWordNo;
    WrModbusWordNo = twice ? FWrAddr * 2 : FWrAddr;
}

QString TVar::VarName() const
{
    // Without a block the name has no leading dot, which is also the form GetVarByName expects.
    return Block.isEmpty() ? ValueName : Block + QLatin1Char('.') + ValueName;
}

QString TVar::LongName() const
{
    return FLongName.isEmpty() ? VarName() : FLongName;
}

double TVar::AsDouble() const
{
    return Value.ToDouble();
}

int TVar::AsInteger() const
{
    if (Value.IsNull())
        return -1;
    const double d = AsDouble();
    // Converting a double of 2^63 or more to a 64-bit integer is undefined in C++, so such values,
    // infinities and NaN give -1 beforehand.
    if (!std::isfinite(d) || std::fabs(d) >= 0x1p63)
        return -1;
    // Rounds to the nearest integer, halves to even by default (2.5 gives 2), and then keeps the
    // low 32 bits: 4294967295 comes out as -1 and 4294967297 as 1.
    return int(quint32(quint64(qint64(std::nearbyint(d)))));
}

int VarWordCount(int typeI, int vSize)
{
    // Two characters share a register, so a length of 5 takes (5 + 1) / 2 = 3 registers.
    if (typeI == TValueTypeCode::String)
        return (vSize + 1) / 2;
    // Bits and unknown types take one register.
    return std::max(RegisterWordCount(typeI), 1);
}

int TVar::Size() const { return VarWordCount(VType, VSize); }

QString TVar::Info() const
{
    QString s;
    switch (FCode) {
    case TFCode::Coils: s = QStringLiteral("\r\n%M"); break;
    case TFCode::Inputs: s = QStringLiteral("\r\n%I"); break;
    case TFCode::HoldingRegs: s = QStringLiteral("\r\n%MW"); break;
    case TFCode::InputRegs: s = QStringLiteral("\r\n%IW"); break;
    case TFCode::MD: s = QStringLiteral("\r\n%MD"); break;
    case TFCode::MF: s = QStringLiteral("\r\n%MF"); break;
    default: s = QStringLiteral(" FCODE HIBA!"); break;
    }
    s += QString::number(FWordNo);
    if (IsBitType(VType))
        s += QLatin1Char('.') + QString::number(BitNo);
    // A scale of 1 changes nothing and is left out of the text.
    if (Scale != 1)
        s += QStringLiteral("\r\n") + FloatToStr(Scale, DotFormatSettings());

    static const char *const typeNames[] = {"Bit", "Word", "SWord", "DWord", "SDWord", "QWord",
                                            "SQWord", "Single", "Double", "String", "Bit32"};
    // Type codes count from 1, so the table is indexed with VType - 1; a new type code needs its
    // name here and a higher limit.
    if (VType >= 1 && VType <= 11)
        s += QStringLiteral("\r\n") + QLatin1String(typeNames[VType - 1]);

    static const char *const saveNames[] = {
        "Nincs mentés", "Minden változást", "Percenként", "2 Percenként", "5 Percenként",
        "10 Percenként", "15 Percenként", "30 Percenként", "Óránként", "2 óránként", "3 óránként",
        "6 óránként", "12 óránként", "Naponta 6-kor", "Naponta 8-kor", "Naponta 12 órakor",
        "Naponta éjfélkor"};
    // SaveFlag starts at -1, hence the shift by one: -1 picks the first of the 17 names and 15 the
    // last.
    if (SaveFlag >= -1 && SaveFlag <= 15)
        s += QStringLiteral("\r\n") + QString::fromUtf8(saveNames[SaveFlag + 1]);
    return s;
}

// A limit typed in by the user comes first, then the range of the register type, then the fixed
// range of the display type. An unassigned result means that no limit is known.
TVarValue TVar::Min() const
{
    try {
        // An expression that throws ends in the handler below and gives Null, so callers of Min
        // get no exception, unlike those of Max.
        if (!Minimum.isEmpty())
            return EvalLimit(owner_, Minimum, LongName());
        const int t = VarType();
        if (t >= -5 && t <= -1) {
            double lo, hi;
            TVarValue none;
            // The raw limit is turned into the displayed unit: an Int16 with Scale 0.1 starts at
            // -32768 * 0.1 = -3276.8.
            return TypeRange(VType, lo, hi, none) ? TVarValue(lo * Scale) : none;
        }
        // The time and unsigned formats of these codes begin at 0; their upper ends differ and are
        // told apart in Max.
        if (t >= 0 && t <= 14)
            return TVarValue(0.0);
        return TVarValue();
    } catch (...) {
        return TVarValue::Null();
    }
}

TVarValue TVar::Max() const
{
    // A failing limit expression reaches the caller.
    if (!Maximum.isEmpty())
        return EvalLimit(owner_, Maximum, LongName());
    // From here the order is that of Min: a Word with Scale 0.1 ends at 65535 * 0.1 = 6553.5.
    const int t = VarType();
    if (t >= -5 && t <= -1) {
        double lo, hi;
        TVarValue none;
        return TypeRange(VType, lo, hi, none) ? TVarValue(hi * Scale) : none;
    }
    if (t >= 0 && t <= 2)
        return TVarValue(1439.0);    // 23:59 as hour * 60 + minute
    if (t >= 3 && t <= 5)
        return TVarValue(2359.0);    // hour * 100 + minute
    if (t >= 6 && t <= 8)
        return TVarValue(9049.0);    // 0x2359, BCD
    if (t == 9 || t == 10)
        return TVarValue(255.0);
    if (t == 11 || t == 12)
        return TVarValue(65535.0);
    if (t == 13 || t == 14)
        return TVarValue(4294967295.0);
    // Codes outside the ranges above, when there is no expression either, have no upper limit.
    return TVarValue();
}

bool TVar::ValueFitsType(double value) const
{
    // A zero scale is refused before the division below; infinities and NaN fit no type.
    if (Scale == 0 || !std::isfinite(value))
        return false;
    // The test is made on the raw value: 7000 with Scale 0.1 is 70000 raw and does not fit a Word,
    // whose limit is 65535. Fractions are not looked at.
    const double raw = value / Scale;
    double lo = 0, hi = 0;
    TVarValue none;
    if (TypeRange(VType, lo, hi, none))
        return raw >= lo && raw <= hi;
    // Single has no entry in TypeRange, so its limit is the largest finite float.
    if (VType == TValueTypeCode::Single)
        return std::fabs(raw) <= double(std::numeric_limits<float>::max());
    // Dividing by a very small scale can overflow to infinity, so the quotient is tested as well.
    // Strings and unknown types end here with false.
    return VType == TValueTypeCode::Double && std::isfinite(raw);
}

bool TVar::WriteVarToPlc(double NewValue)
{
    // Set before anything can fail, so the new value stays in place also when the scale is 0 or
    // the write does not succeed.
    Value = TVarValue(NewValue);
    if (Scale == 0)
        throw EVarConvertError("Floating point division by zero");
    const double raw = NewValue / Scale;

    // A variable that belongs to no TVars has no writer and takes the same way out as one whose
    // PLC is unknown.
    TPlcWriter *w = owner_ ? owner_->PlcWriter() : nullptr;
    TWordOrder order;
    if (!w || !w->GetPlcWordOrder(PlcID, order))
        return false;   // no PLC window: the value stays set, nothing is written

    switch (VType) {
    case TValueTypeCode::Bit:
    case TValueTypeCode::Bit32: {
        const int bit = raw != 0 ? 1 : 0;   // NaN counts as set
        // A 32-bit bit address spans two registers: bit 20 goes to the next register as bit 20 -
        // 16 = 4.
        if (BitNo <= 15)
            return w->WritePLC(PlcID, FCode, WrModbusWordNo, BitNo, bit);
        return w->WritePLC(PlcID, FCode, WrModbusWordNo + 1, BitNo - 16, bit);
    }
    case TValueTypeCode::Word:
    case TValueTypeCode::Int16: {
        const TPlcWords words = EncodeRaw(VType, raw, order);
        // The -1 in place of a bit number asks for the whole register to be written.
        return w->WritePLC(PlcID, FCode, WrModbusWordNo, -1, words.W[0]);
    }
    case TValueTypeCode::DWord:
    case TValueTypeCode::Int32:
    case TValueTypeCode::QWord:
    case TValueTypeCode::Int64:
    case TValueTypeCode::Single:
    case TValueTypeCode::Double: {
        // EncodeRaw lays the words out in the PLC's order, and all Count of them are handed over
        // in one call, starting at the write register.
        const TPlcWords words = EncodeRaw(VType, raw, order);
        return w->WritePLCMore(PlcID, quint16(FCode), quint16(WrModbusWordNo),
                               std::span<const quint16>(words.W, size_t(words.Count)));
    }
    default:
        return false;   // strings and unknown types are not written
    }
}

void TVar::ResetSavedData(TConnection *connectData)
{
    // A negative SaveFlag means that the variable is not logged, so there is nothing to look up.
    if (SaveFlag < 0 || !connectData)
        return;
    try {
        // The table name is built from the variable's integer ID only.
        const QString table = QStringLiteral("saved") + QString::number(ID);
        // The newest row is taken to be the one with the highest ID, not the one with the latest
        // time.
        QSqlQuery q = connectData->Prepare(QStringLiteral("select idopont, avalue from ") + table
                                           + QStringLiteral(" where ID= (Select max(ID) from ")
                                           + table + QLatin1Char(')'));
        if (!q.exec())
            return;   // a missing table: keep what we have
        if (q.next()) {
            const Variant value = Variant::fromQVariant(q.value(1), FieldType::Float);
            LastSavedValue = value.isNull() ? TVarValue::Null() : TVarValue(value.toDouble());
            const TDateTime t = Variant::fromQVariant(q.value(0), FieldType::DateTime).toDateTime();
            // Both times start from the last logged row, so the saving intervals go on from there
            // after a restart.
            LastSavedTime = t;
            LastSameValueTime = t;
        } else {
            // An existing but empty table clears the memory, whereas a query that fails leaves the
            // earlier values alone.
            LastSavedValue = TVarValue::Null();
            LastSavedTime = 0;
            LastSameValueTime = 0;
        }
    } catch (...) {
    }
}

// --- ordering ----------------------------------------------------------------

int CompareTextAscii(const QString &a, const QString &b)
{
    // Only the letters a to z are folded, to upper case; other characters compare by code unit, so
    // "á" and "Á" differ. Because of the upper case "_" (95) sorts after any letter from A to Z
    // (65 to 90). The name index and its searches must share this order, or the bisection misses
    // entries.
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype k = 0; k < n; ++k) {
        ushort ca = pa[k].unicode();
        ushort cb = pb[k].unicode();
        if (ca == cb)
            continue;
        if (ca >= 'a' && ca <= 'z')
            ca -= 32;
        if (cb >= 'a' && cb <= 'z')
            cb -= 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is the beginning of the other, the shorter comes first: "Tank" before "Tank1".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int TVars::CompareNameKeys(const QString &blockA, const QString &nameA, const QString &blockB,
                           const QString &nameB)
{
    // Ordering by block and then "Block.Name" equals ordering by block and
    // then name, since equal blocks make equal prefixes.
    const int c = CompareTextAscii(blockA, blockB);
    return c != 0 ? c : CompareTextAscii(nameA, nameB);
}

// Orders by PLC, address space, word and bit, with the name deciding between variables at the same
// place. A bit number of -1 puts a whole register before its single bits.
bool TVars::CompareVarAddresses(const TVar *a, const TVar *b)
{
    if (a->PlcID != b->PlcID)
        return a->PlcID < b->PlcID;
    if (a->FCode != b->FCode)
        return a->FCode < b->FCode;
    if (a->FWordNo != b->FWordNo)
        return a->FWordNo < b->FWordNo;
    if (a->BitNo != b->BitNo)
        return a->BitNo < b->BitNo;
    return CompareTextAscii(a->VarName(), b->VarName()) < 0;
}

bool TVars::CompareVarIDs(const TVar *a, const TVar *b)
{
    return a->ID < b->ID;
}

bool TVars::CompareVarNames(const TVar *a, const TVar *b)
{
    return CompareNameKeys(a->Block, a->ValueName, b->Block, b->ValueName) < 0;
}

// --- TVars -------------------------------------------------------------------

TVars::TVars() = default;
TVars::~TVars() = default;

namespace {

// Brings a list whose first `sorted` entries are in order into the order a
// stable sort gives: a few appended entries each placed by bisection, more
// sorted among themselves and merged (both stable, so equal entries keep
// their order of addition).
template <class Vec, class Less>
void SortTail(Vec &v, size_t &sorted, Less less)
{
    // Each placement may shift much of the list, so it pays only for a short tail; longer ones are
    // sorted and merged.
    constexpr size_t kPlaceOneByOne = 16;
    if (sorted >= v.size()) {
        sorted = v.size();
        return;
    }
    if (sorted == 0) {
        std::stable_sort(v.begin(), v.end(), less);
    } else if (v.size() - sorted <= kPlaceOneByOne) {
        for (size_t i = sorted; i < v.size(); ++i) {
            const auto at = v.begin() + qsizetype(i);
            // upper_bound finds the place after equal entries and rotate shifts the rest by one:
            // 1, 3, 5 with a new 3 becomes 1, 3, 3, 5. Rotation moves elements without copying, as
            // the unique_ptr list requires.
            std::rotate(std::upper_bound(v.begin(), at, *at, less), at, at + 1);
        }
    } else {
        const auto mid = v.begin() + qsizetype(sorted);
        std::stable_sort(mid, v.end(), less);
        // Both halves are in order by now, which the merge relies on; on equal keys it takes the
        // earlier half first.
        std::inplace_merge(v.begin(), mid, v.end(), less);
    }
    sorted = v.size();
}

// Moves entry i of an ordered list, whose key changed, to where a stable
// sort puts it: after the equal entries before it or before those after it.
template <class Vec, class Less>
void Reposition(Vec &v, size_t i, Less less)
{
    // The other entries must be in order already. In 1, 7, 3, 5 with i = 1 the 7 is larger than
    // its right neighbour and moves on to give 1, 3, 5, 7; an entry that fits between its
    // neighbours stays.
    const auto at = v.begin() + qsizetype(i);
    if (i > 0 && less(*at, *(at - 1)))
        std::rotate(std::upper_bound(v.begin(), at, *at, less), at, at + 1);
    else if (i + 1 < v.size() && less(*(at + 1), *at))
        std::rotate(at, at + 1, std::lower_bound(at + 1, v.end(), *at, less));
}

bool LessAddress(const std::unique_ptr<TVar> &a, const std::unique_ptr<TVar> &b)
{
    return TVars::CompareVarAddresses(a.get(), b.get());
}

} // namespace

// Sorting moves the owning pointers, not the objects: a TVar pointer stays good, while a position
// in the list may change.
void TVars::EnsureAddressOrder() const
{
    SortTail(list_, addrSorted_, LessAddress);
}

void TVars::EnsureIdOrder() const
{
    SortTail(byId_, idSorted_, CompareVarIDs);
}

void TVars::EnsureNameOrder() const
{
    SortTail(byName_, nameSorted_, CompareVarNames);
}

void TVars::Sort()
{
    // A count of 0 makes the three calls sort everything, which is needed when keys of entries
    // already counted as ordered have changed.
    addrSorted_ = idSorted_ = nameSorted_ = 0;
    EnsureAddressOrder();
    EnsureIdOrder();
    EnsureNameOrder();
}

void TVars::Clear()
{
    // The two indexes are emptied before list_ destroys the objects they point to.
    byId_.clear();
    byName_.clear();
    list_.clear();
    addrSorted_ = idSorted_ = nameSorted_ = 0;
    ++generation_;
}

// The index is a position in address order and is not checked; it may name another variable once
// one has been added or removed.
TVar *TVars::Items(int i) const
{
    EnsureAddressOrder();
    return list_[size_t(i)].get();
}

// Returns the live index itself, not a copy, so adding or deleting variables changes it under the
// caller.
const std::vector<TVar *> &TVars::VarsByID() const
{
    EnsureIdOrder();
    return byId_;
}

const std::vector<TVar *> &TVars::VarsByName() const
{
    EnsureNameOrder();
    return byName_;
}

Variant TVars::PlcValue(int plcId, const QString &field) const
{
    // A plain scan: a project has a handful of PLCs, and this runs once per
    // variable at start-up.
    if (!plcT_ || !plcT_->Active())
        return {};
    const TField *id = plcT_->FindField(QStringLiteral("ID"));
    const TField *f = plcT_->FindField(field);
    // A column that is not stored has no value in the row, so it is treated like a missing one.
    if (!id || !f || !f->Def().stored())
        return {};
    const int n = plcT_->RecordCount();
    for (int i = 0; i < n; ++i) {
        const TDataSet::Row &row = plcT_->VisibleRow(i);
        const Variant &key = row[size_t(id->Index())];
        if (!key.isNull() && key.toInt() == plcId)
            return row[size_t(f->Index())];
    }
    return {};
}

// A missing table, PLC or column and any failure all mean false, which leaves addresses undoubled.
bool TVars::LookupMdHalf(int plcId) const
{
    try {
        const Variant v = PlcValue(plcId, QStringLiteral("MDHalf"));
        return !v.isNull() && v.toBool();
    } catch (...) {
        return false;
    }
}

TVar *TVars::Add(const TVarRow &row, bool mdHalf)
{
    auto v = std::make_unique<TVar>(row, mdHalf);
    // The back pointer gives the variable its expression engine for limits and its PLC writer.
    v->owner_ = this;
    TVar *p = v.get();
    // Appended: the ordered part of each list stays as it is.
    list_.push_back(std::move(v));
    // The ordered counts are left alone, so the new entry is the unsorted tail that the next
    // Ensure call puts in place.
    byId_.push_back(p);
    byName_.push_back(p);
    ++generation_;
    return p;
}

TVar *TVars::NewFromValuesSets(const TDataSet &valuesSets)
{
    const TValuesSetsColumns cols(valuesSets);
    const TVarRow row = cols.ReadCurrent(valuesSets);
    return Add(row, LookupMdHalf(row.PlcID));
}

// For callers that go through many rows: the column positions and the PLC flags found so far are
// kept between calls instead of being looked up for each row.
TVar *TVars::NewFromValuesSets(const TDataSet &valuesSets, const TValuesSetsColumns &cols,
                               std::vector<std::pair<int, bool>> &mdHalf)
{
    const TVarRow row = cols.ReadCurrent(valuesSets);
    return Add(row, MdHalfOnce(row.PlcID, mdHalf));
}

bool TVars::MdHalfOnce(int plcId, std::vector<std::pair<int, bool>> &known) const
{
    // A project has few PLCs.
    auto it = std::find_if(known.begin(), known.end(), [&](const auto &e) { return e.first == plcId; });
    if (it == known.end()) {
        known.emplace_back(plcId, LookupMdHalf(plcId));
        // emplace_back may move the whole vector, so the iterator from the search is no longer
        // usable and is taken anew.
        it = known.end() - 1;
    }
    return it->second;
}

int TVars::LoadFromValuesSets(const TDataSet &valuesSets)
{
    const TValuesSetsColumns cols(valuesSets);
    const int n = valuesSets.RecordCount();
    // Variables already present are kept; the rows are added to them, and the returned number
    // counts just the new ones.
    list_.reserve(list_.size() + size_t(n));
    byId_.reserve(byId_.size() + size_t(n));
    byName_.reserve(byName_.size() + size_t(n));
    std::vector<std::pair<int, bool>> mdHalf;
    addrSorted_ = idSorted_ = nameSorted_ = 0;   // sorted whole below
    for (int i = 0; i < n; ++i) {
        const TVarRow row = cols.Read(valuesSets.VisibleRow(i));
        Add(row, MdHalfOnce(row.PlcID, mdHalf));
    }
    Sort();
    return n;
}

void TVars::UpdateFromValuesSets(const TDataSet &valuesSets)
{
    const TValuesSetsColumns cols(valuesSets);
    const TVarRow row = cols.ReadCurrent(valuesSets);
    // The row is matched by ID, so this update cannot change an ID and the ID index stays in
    // order.
    TVar *v = GetVarByID(row.ID);
    if (!v)
        return;
    // Must be worked out before the fields are overwritten. The comparison is exact, so a change
    // of letter case counts as a rename too.
    const bool renamed = v->Block != row.Block || v->ValueName != row.ValueName;
    // A renamed variable leaves the name index and comes back at its new
    // place: the rest of the index stays in order.
    const bool moveInIndex = renamed && nameSorted_ == byName_.size();
    // While the entry is out, nameSorted_ is one more than the size of the list; the insertion
    // further down makes them equal again, so no name lookup may come in between.
    if (moveInIndex)
        byName_.erase(std::find(byName_.begin(), byName_.end(), v));
    v->ID = row.ID;
    v->PlcID = row.PlcID;
    v->Block = row.Block;
    v->ValueName = row.ValueName;
    v->VType = row.TypeI;
    v->FCode = row.FCode;
    v->FWordNo = row.WordNo;
    v->BitNo = row.BitNo;
    v->Scale = row.Scale;
    v->SaveFlag = row.SaveFlag;
    v->FLongName = row.LongName;
    v->Expression = TrimBlanks(row.Expression);
    v->WriteToPlc = row.WriteToPlc;
    v->SaveLinkId1 = row.SaveLinkId1;
    v->SaveLinkId2 = row.SaveLinkId2;
    v->SaveLinkId3 = row.SaveLinkId3;
    v->VSize = row.VSize;
    // The write address and its wire number stay as loaded until the next load.
    v->MDHalf = LookupMdHalf(v->PlcID);
    v->ModbusWordNo = (v->MDHalf && TFCode::IsMdSpace(v->FCode)) ? v->FWordNo * 2 : v->FWordNo;
    // The address order: the one changed entry moves, or the list is sorted
    // whole when it was not in order anyway.
    if (addrSorted_ == list_.size()) {
        // Found by pointer, since the address keys have just changed and a bisection would go
        // astray.
        const auto at = std::find_if(list_.begin(), list_.end(),
                                     [v](const std::unique_ptr<TVar> &e) { return e.get() == v; });
        Reposition(list_, size_t(at - list_.begin()), LessAddress);
    } else {
        // The whole list is sorted at its next use.
        addrSorted_ = 0;
    }
    // Changes of address, scale or limits alone do not raise the counter; renaming, adding,
    // deleting and clearing do.
    if (renamed)
        ++generation_;
    if (moveInIndex) {
        // The index without v is in order, so one bisection finds the new place, after entries
        // with an equal name.
        byName_.insert(std::upper_bound(byName_.begin(), byName_.end(), v, CompareVarNames), v);
    } else if (renamed) {
        // The index had an unsorted tail already, and v may lie in its ordered part with a changed
        // key, so it is sorted from the start.
        nameSorted_ = 0;
        EnsureNameOrder();
    }
}

bool TVars::DeleteID(int id)
{
    TVar *v = GetVarByID(id);
    if (!v)
        return false;
    // Removing keeps the ordered part ordered; it shrinks when the entry was in it.
    auto erase = [](auto &list, size_t &sorted, auto at) {
        // With 10 of 12 entries in order, removing position 3 leaves 9 of 11, and removing
        // position 11 leaves 10 of 11.
        if (size_t(at - list.begin()) < sorted)
            --sorted;
        list.erase(at);
    };
    erase(byId_, idSorted_, std::find(byId_.begin(), byId_.end(), v));
    erase(byName_, nameSorted_, std::find(byName_.begin(), byName_.end(), v));
    // The owning list comes last because this erase destroys the variable; pointers to it kept
    // elsewhere are invalid from here on.
    erase(list_, addrSorted_, std::find_if(list_.begin(), list_.end(),
                                           [v](const std::unique_ptr<TVar> &p) { return p.get() == v; }));
    ++generation_;
    return true;
}

// Works from FWordNo rather than from the current wire number, so repeated calls do not double the
// address twice.
void TVars::SetMdHalf(int plcId, bool mdHalf)
{
    for (const auto &v : list_)
        if (v->PlcID == plcId)
            v->ModbusWordNo = (mdHalf && TFCode::IsMdSpace(v->FCode)) ? v->FWordNo * 2 : v->FWordNo;
}

TVar *TVars::GetVarByID(int id) const
{
    EnsureIdOrder();
    // Compared with < and > instead of a subtraction, which could overflow for IDs far apart.
    return Bisect(byId_, [id](const TVar *e) { return e->ID < id ? -1 : e->ID > id ? 1 : 0; });
}

TVar *TVars::FindByName(const QString &block, const QString &name) const
{
    // Does not sort by itself: the caller has to bring the name index into order first, as
    // GetVarByName does.
    return Bisect(byName_, [&](const TVar *e) {
        return CompareNameKeys(e->Block, e->ValueName, block, name);
    });
}

TVar *TVars::FindByValueNameOnly(const QString &name) const
{
    // The list is ordered by block first: this finds a variable of another
    // block only where the bisection path meets it.
    return Bisect(byName_, [&](const TVar *e) { return CompareTextAscii(e->ValueName, name); });
}

TVar *TVars::GetVarByName(const QString &valueName) const
{
    try {
        EnsureNameOrder();
        // Split at the first dot: "Tank.Level.Max" is block "Tank" and name "Level.Max". A text
        // without a dot is first looked for among variables with an empty block.
        const qsizetype p = valueName.indexOf(QLatin1Char('.'));
        const QString block = p >= 0 ? valueName.left(p) : QString();
        const QString name = p >= 0 ? valueName.mid(p + 1) : valueName;
        TVar *v = FindByName(block, name);
        // The search across blocks is tried only when no block was written; "Tank.Level" does not
        // fall back to another block's "Level".
        if (!v && p < 0)
            v = FindByValueNameOnly(name);
        return v;
    } catch (const std::exception &e) {
        ShowDbError(QStringLiteral("Hiba TVars.GetWordNo: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

TVar *TVars::GetVarByExp(const QString &expression) const
{
    if (GetVarListFromExp) {
        // The engine sorts the names into known variables, system names and unknown ones; the
        // first known one is taken.
        QStringList exist, system, unknown;
        GetVarListFromExp(expression, exist, system, unknown);
        return exist.isEmpty() ? nullptr : GetVarByName(exist.first());
    }
    // Without the expression engine: the first identifier that names a variable.
    const qsizetype n = expression.size();
    qsizetype k = 0;
    while (k < n) {
        // Digits, operators and blanks are stepped over: "2*Tank.Level" is first tried at the T.
        if (!IdentStart(expression.at(k))) {
            ++k;
            continue;
        }
        qsizetype e = k + 1;
        while (e < n && IdentPart(expression.at(e)))
            ++e;
        if (TVar *v = GetVarByName(expression.mid(k, e - k)))
            return v;
        // Going on behind the whole identifier keeps its inner parts from being tried as names.
        k = e;
    }
    return nullptr;
}

// found is false both for an unknown PLC and for one whose name is null; the returned text is then
// not meant for display.
QString TVars::PlcName(int plcId, bool &found) const
{
    const Variant v = PlcValue(plcId, QStringLiteral("Name"));
    found = !v.isNull();
    return v.toString();
}

bool TVars::PlcIsInternal(int plcId) const
{
    const Variant v = PlcValue(plcId, QStringLiteral("CommTypeI"));
    return !v.isNull() && v.toInt() == TCommType::Internal;
}

QString TVars::GetValueByName(const QString &valueName, bool &lookOk, QString &plcError) const
{
    lookOk = false;
    // A real variable takes precedence over the special names handled below.
    if (TVar *v = GetVarByName(valueName)) {
        lookOk = true;
        TVarValue value;
        ValueOfVar(v, valueName, value, plcError);
        if (value.IsNumber())
            return FloatToStr(value.Number());
        return value.Text();
    }
    TVarValue value;
    QString text;
    try {
        if (writer_) {
            for (const auto &w : writer_->PlcWindows()) {
                // The name of a PLC window followed by ".error" reads as "1" while that PLC has an
                // error, otherwise as "0".
                if (valueName.compare(w.Name + QStringLiteral(".error"), Qt::CaseInsensitive) == 0) {
                    value = TVarValue(QString(w.PlcError ? QStringLiteral("1") : QStringLiteral("0")));
                    lookOk = true;
                    break;
                }
            }
        }
        if (!lookOk && valueName.startsWith(QStringLiteral("eletjel"))) {
            // Skips the seven letters and one separator of any kind: "eletjel_Pump" looks up
            // "Pump" and gives its life sign error as "1" or "0".
            if (TVar *lv = GetVarByName(valueName.mid(8))) {
                value = TVarValue(QString(lv->LifeSignError ? QStringLiteral("1") : QStringLiteral("0")));
                lookOk = true;
            }
        }
        // Decimal commas become dots, so the text can be put into an expression.
        if (value.HasValue())
            text = value.ToString().replace(QLatin1Char(','), QLatin1Char('.'));
    } catch (...) {
        value = TVarValue::Null();
    }
    if (value.IsNull()) {
        AppendOnce(plcError, valueName + QStringLiteral(" nincs értéke."));
        return QStringLiteral("0");
    }
    // An unknown name ends here: lookOk is still false, plcError gets a message, and "0" keeps the
    // expression around it computable.
    if (value.IsEmpty()) {
        AppendOnce(plcError, valueName + QStringLiteral(" nincs inicializálva."));
        return QStringLiteral("0");
    }
    return text;
}

void TVars::ValueOfVar(const TVar *v, const QString &asWritten, TVarValue &value, QString &plcError) const
{
    value = v->Value;
    try {
        // A PLC error adds a message only; the last known value is still handed on.
        if (v->PlcError) {
            bool found = false;
            const QString name = PlcName(v->PlcID, found);
            AppendOnce(plcError, found ? name + QStringLiteral(" plc hiba") : QStringLiteral("plc hiba"));
        }
        // No device supplies values for an internal PLC, so a variable there that has not been set
        // yet counts as "0" without a message.
        if (!value.HasValue() && PlcIsInternal(v->PlcID))
            value = TVarValue(QStringLiteral("0"));
    } catch (...) {
        value = TVarValue::Null();
    }
    // The three branches leave a number or a dotted text behind, with "0" and a message in place
    // of a missing value.
    if (value.IsNull()) {
        AppendOnce(plcError, asWritten + QStringLiteral(" nincs értéke."));
        value = TVarValue(QStringLiteral("0"));
    } else if (value.IsEmpty()) {
        AppendOnce(plcError, asWritten + QStringLiteral(" nincs inicializálva."));
        value = TVarValue(QStringLiteral("0"));
    } else if (value.IsText()) {
        value = TVarValue(QString(value.Text()).replace(QLatin1Char(','), QLatin1Char('.')));
    }
}

double TVars::GetValueByID(int id) const
{
    const TVar *v = GetVarByID(id);
    // An unknown ID gives 4294967295 instead of an exception.
    return v ? v->AsDouble() : 4294967295.0;
}

int TVars::IndexOf(const TVar *v) const
{
    // Ordered first, so the returned position agrees with Items. The search goes by pointer and
    // also gives -1 for null.
    EnsureAddressOrder();
    for (size_t k = 0; k < list_.size(); ++k)
        if (list_[k].get() == v)
            return int(k);
    return -1;
}

TVar *TVars::Next(const TVar *v, bool inBlock) const
{
    if (!v)
        return nullptr;
    const int i = IndexOf(v);
    if (i < 0)
        return nullptr;
    // Starts behind v and does not wrap around; at the end of the list the result is null.
    for (size_t k = size_t(i) + 1; k < list_.size(); ++k) {
        TVar *e = list_[k].get();
        if (inBlock && e->Block != v->Block)
            continue;
        // Variables that share the write address and bit are stepped over.
        if (e->FWrAddr != v->FWrAddr || e->BitNo != v->BitNo)
            return e;
    }
    return nullptr;
}

TVar *TVars::Prior(const TVar *v, bool inBlock) const
{
    if (!v)
        return nullptr;
    const int i = IndexOf(v);
    // A variable not in the list has i = -1, so the loop starts at -2, does not run, and the
    // result is null.
    for (int k = i - 1; k >= 0; --k) {
        TVar *e = list_[size_t(k)].get();
        if (!inBlock || e->Block == v->Block)
            return e;
    }
    return nullptr;
}

} // namespace tv
