#pragma once
// The variable model: one TVar per ValuesSets row, all held by TVars in PLC
// address order, with two index lists (by ID, by block and name) searched by
// bisection.

#include "common/DelphiFmt.h"
#include "database/dataset/DataSet.h"
#include "database/vars/VarValue.h"
#include "database/vars/WordCodec.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tv {

class TConnection;
class TVars;

// Registers a variable occupies: a String its characters two a word
// ((vSize + 1) / 2), bits and unknown types one. The one rule of sizes,
// address steps, free addresses and read blocks.
int VarWordCount(int typeI, int vSize);

// One ValuesSets row as the variable list reads it.
struct TVarRow {
    int ID = 0;
    int PlcID = 0;
    QString Block;
    QString ValueName;
    QString Expression;
    int TypeI = 0;
    int FCode = 0;
    int WordNo = 0;
    std::optional<int> WrAddr;      // null in the table: none
    int BitNo = 0;
    double Scale = 0;
    int SaveFlag = 0;
    QString LongName;
    bool WriteToPlc = false;
    int LifeSign = 0;
    int VSize = 0;
    int SaveLinkId1 = 0, SaveLinkId2 = 0, SaveLinkId3 = 0;
    QString Minimum, Maximum, Prefix, Suffix;
    std::optional<int> VarType;     // null in the table: none
    int Decimals = 0;
    bool ReadOnly = false;
    int Rights = 0;
};

// Column positions of a dataset with the ValuesSets columns, resolved once so
// that thousands of rows are read without looking fields up by name. Columns
// the dataset lacks read as null.
class TValuesSetsColumns {
public:
    explicit TValuesSetsColumns(const TDataSet &ds);
    // A stored row of the dataset (TDataSet::VisibleRow).
    TVarRow Read(const TDataSet::Row &row) const;
    // The current row, pending edits included.
    TVarRow ReadCurrent(const TDataSet &ds) const;

private:
    template <class Get> TVarRow read(Get get) const;
    enum Col {
        cID, cPlcID, cBlock, cValueName, cExpression, cTypeI, cFCode, cWordNo, cWrAddr,
        cBitNo, cScale, cSaveFlag, cLongName, cWriteToPlc, cLifeSign, cVSize,
        cSaveLinkId1, cSaveLinkId2, cSaveLinkId3, cMinimum, cMaximum, cPrefix, cSuffix,
        cVarType, cDecimals, cReadOnly, cRights, cCount
    };
    int idx_[cCount];
};

// The PLC side of the variable model, installed by the main window's PLC list:
// the hand-over point of every variable write (TMainForm.GetPLCForm,
// TMainForm.WritePLC, TMainForm.WritePLCMore) and the state of the open PLC
// windows for the "<plc>.error" names.
class TPlcWriter {
public:
    struct PlcWindowState {
        QString Name;        // the window's copy of Plc.Name
        bool PlcError = false;
    };
    virtual ~TPlcWriter() = default;
    // The word order of the PLC's window; false when the PLC has no window.
    virtual bool GetPlcWordOrder(int plcId, TWordOrder &order) = 0;
    // One register (bitNo -1) or one bit of a register.
    virtual bool WritePLC(int plcId, int fCode, int wordNo, int bitNo, int value) = 0;
    // Consecutive registers, the first at wordNo.
    virtual bool WritePLCMore(int plcId, quint16 fCode, quint16 wordNo,
                              std::span<const quint16> values) = 0;
    // The open PLC windows in list order.
    virtual QList<PlcWindowState> PlcWindows() { return {}; }
};

// The expression engine's services (TMainForm.CalcValueOf, GetVarListFromExp).
using TCalcValueOf = std::function<double(const QString &oName, const QString &vName,
                                          QString &unknown, const QString &expression)>;
using TGetVarListFromExp = std::function<void(const QString &expression, QStringList &existLst,
                                              QStringList &systemLst, QStringList &unknownLst)>;

class TVar {
public:
    TVar(const TVarRow &row, bool mdHalf);

    int ID = 0;
    QString Block;
    int PlcID = 0;
    int VType = 0;               // TValueTypeCode
    int FCode = 0;               // TFCode
    int FWordNo = 0;
    int FWrAddr = 0;             // the row's WrAddr, or FWordNo when null or negative
    int BitNo = -1;
    QString ValueName;
    QString FLongName;
    double Scale = 1;
    int SaveFlag = -1;
    QString Expression;
    bool WriteToPlc = false;
    int LifeSign = 0;
    TVarValue Value;
    bool CalcError = false;
    bool PlcError = false;
    bool LifeSignError = false;
    int LifeSignErrors = 0;
    QList<int> GrafikonID;
    QList<int> GrafikonLineID;
    TVarValue LastSavedValue;
    TDateTime LastSavedTime = 0;
    TDateTime LastSameValueTime = 0;
    bool MDHalf = false;
    int ModbusWordNo = 0;
    int WrModbusWordNo = 0;
    int SaveLinkId1 = 0, SaveLinkId2 = 0, SaveLinkId3 = 0;
    QString Minimum, Maximum;
    QString Suffix, Prefix;
    int Decimals = 0;
    bool ReadOnly = false;
    int Rights = 0;
    int VSize = 0;               // characters of a String variable

    // Display format code (TTableFormat); -1 when none is set.
    int VarType() const { return FVarType.value_or(-1); }
    void SetVarType(std::optional<int> v) { FVarType = v; }
    // The stored long name, or the variable's full name when none is stored.
    QString LongName() const;
    void SetLongName(const QString &s) { FLongName = s; }
    // "Block.ValueName", or ValueName alone without a block.
    QString VarName() const;

    double AsDouble() const;     // 0 without a value
    int AsInteger() const;       // -1 when null; rounded half to even
    // Registers the variable occupies (a String: its characters, two a word).
    int Size() const;
    // Address, scale, type and saving period on separate lines (control hints).
    QString Info() const;
    // Limits an operator may enter: empty = none, null = none for the type.
    TVarValue Min() const;
    TVarValue Max() const;

    // Sets Value at once, then hands the value in PLC units to the PLC in the
    // PLC's word order. False when nothing was written (no PLC window, no PLC
    // link installed, a String). Throws EVarConvertError for a zero scale or a
    // value the type cannot hold (Value is set all the same).
    bool WriteVarToPlc(double NewValue);
    // The value in PLC units (divided by Scale) lies within the register
    // type's range (Single: a finite float); false for a zero scale or a String.
    bool ValueFitsType(double value) const;
    // Reloads the last logged row of the variable's log table; failures keep
    // the fields as they are.
    void ResetSavedData(TConnection *connectData);

    TVars *Owner() const { return owner_; }

private:
    friend class TVars;
    void ComputeWireAddresses();
    std::optional<int> FVarType;
    TVars *owner_ = nullptr;
};

// ResetSavedData of many variables, `chunk` log tables a query.
void ResetSavedDataBatch(TConnection *connectData, const std::vector<TVar *> &vars, int chunk = 200);

// The last row of each of the variables' log tables in one statement:
// columns vid, idopont, avalue; no row for an empty table, an error for a
// missing one. Table names come from the integer IDs only.
QString LastSavedRowsSql(const QList<int> &ids);

// Last rows read beforehand, on another connection (the start's worker).
struct TLastSavedRows {
    QHash<int, std::pair<QVariant, QVariant>> rows;   // variable ID -> (idopont, avalue)
    QSet<int> tables;                                 // IDs whose table was read, with a row or empty
};
// ResetSavedDataBatch from `read`: a variable whose table it did not read
// (made since, or its statement failed) reads its own.
void ResetSavedDataFrom(const TLastSavedRows &read, TConnection *connectData, const std::vector<TVar *> &vars);

// ASCII case-insensitive comparison (Delphi CompareText): letters outside
// A-Z keep their case.
int CompareTextAscii(const QString &a, const QString &b);

class TVars {
public:
    TVars();
    ~TVars();
    TVars(const TVars &) = delete;
    TVars &operator=(const TVars &) = delete;

    // --- environment ----------------------------------------------------------
    // The design table Plc (MDHalf, Name and CommTypeI by ID).
    void SetPlcTable(const TDataSet *plcT) { plcT_ = plcT; }
    const TDataSet *PlcTable() const { return plcT_; }
    void SetPlcWriter(TPlcWriter *w) { writer_ = w; }
    TPlcWriter *PlcWriter() const { return writer_; }
    TCalcValueOf CalcValueOf;
    TGetVarListFromExp GetVarListFromExp;

    // --- the lists ------------------------------------------------------------
    int Count() const { return int(list_.size()); }
    TVar *Items(int i) const;                  // PLC address order
    const std::vector<TVar *> &VarsByID() const;
    const std::vector<TVar *> &VarsByName() const;

    // Builds a variable from the current row and appends it to the lists.
    TVar *NewFromValuesSets(const TDataSet &valuesSets);
    // The same for many rows of one dataset in turn: `cols` are its columns,
    // `mdHalf` keeps each PLC's MDHalf, looked up once (the PLC table is
    // unchanged meanwhile).
    TVar *NewFromValuesSets(const TDataSet &valuesSets, const TValuesSetsColumns &cols,
                            std::vector<std::pair<int, bool>> &mdHalf);
    // Builds one variable per visible row, then sorts; the number added.
    int LoadFromValuesSets(const TDataSet &valuesSets);
    TVar *Add(const TVarRow &row, bool mdHalf);
    // Refreshes the variable of the current row's ID; nothing when none.
    void UpdateFromValuesSets(const TDataSet &valuesSets);
    bool DeleteID(int id);
    void SetMdHalf(int plcId, bool mdHalf);
    // Orders the main list by address, the indexes by ID and by name. Lookups
    // sort a list themselves when it changed since its last sort.
    void Sort();
    void Clear();

    // --- lookups --------------------------------------------------------------
    TVar *GetVarByID(int id) const;
    // "Block.Name" (the name may hold further points), or a name without a block.
    TVar *GetVarByName(const QString &valueName) const;
    TVar *GetVarByExp(const QString &expression) const;
    // The value text of a variable or pseudo-name for the expression engine.
    QString GetValueByName(const QString &valueName, bool &lookOk, QString &plcError) const;
    // The value a variable gives the expression engine: its number, or its
    // text ("," read as "."); "0" with a note (naming it asWritten) in
    // plcError when it has none, and a note when its PLC reports an error.
    void ValueOfVar(const TVar *v, const QString &asWritten, TVarValue &value, QString &plcError) const;
    // Changes whenever a variable is added, renamed or deleted.
    quint64 Generation() const { return generation_; }
    // AsDouble of the variable; 4294967295 when there is none.
    double GetValueByID(int id) const;
    TVar *Next(const TVar *v, bool inBlock) const;
    TVar *Prior(const TVar *v, bool inBlock) const;

    bool LookupMdHalf(int plcId) const;

    // The orderings of the three lists.
    static bool CompareVarAddresses(const TVar *a, const TVar *b);
    static bool CompareVarIDs(const TVar *a, const TVar *b);
    static bool CompareVarNames(const TVar *a, const TVar *b);
    // The one key comparison of the name index, shared by its sort and search.
    static int CompareNameKeys(const QString &blockA, const QString &nameA,
                               const QString &blockB, const QString &nameB);

private:
    // LookupMdHalf once per PLC, kept in `known` across rows.
    bool MdHalfOnce(int plcId, std::vector<std::pair<int, bool>> &known) const;
    void EnsureAddressOrder() const;
    void EnsureIdOrder() const;
    void EnsureNameOrder() const;
    int IndexOf(const TVar *v) const;
    TVar *FindByName(const QString &block, const QString &name) const;
    TVar *FindByValueNameOnly(const QString &name) const;
    Variant PlcValue(int plcId, const QString &field) const;   // Dm.PlcT by ID; null when none
    QString PlcName(int plcId, bool &found) const;
    bool PlcIsInternal(int plcId) const;

    mutable std::vector<std::unique_ptr<TVar>> list_;
    mutable std::vector<TVar *> byId_;
    mutable std::vector<TVar *> byName_;
    // How many leading entries of each list are in order: new variables are
    // appended and placed at the next lookup, a whole list is sorted only
    // when it changed otherwise (0).
    mutable size_t addrSorted_ = 0, idSorted_ = 0, nameSorted_ = 0;
    const TDataSet *plcT_ = nullptr;
    TPlcWriter *writer_ = nullptr;
    quint64 generation_ = 1;
};

} // namespace tv
