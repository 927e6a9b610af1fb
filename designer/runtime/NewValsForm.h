#pragma once
// The variable table generator ("Új változó táblázat"): one variable per row
// and column at consecutive PLC addresses. The address arithmetic, the
// register count and the name checks are plain functions; TNewValsForm holds
// the dialog's two memory tables as data and creates the rows through the
// data module's ValuesSetsT, so every row runs the variable rules.

#include "database/dataset/Variant.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

// A PLC address while a table is laid out.
struct TVarAddress {
    int Word = 0;
    int Bit = 0;
    bool operator==(const TVarAddress &) const = default;
};

// The address after a variable of type `typeI` at `at`, in address space
// `fcode` of a PLC with `mdHalf`; `size`: words of a type-10 variable.
TVarAddress NextVarAddress(TVarAddress at, int typeI, int fcode, bool mdHalf, int size);
// Where a column of type `typeI` starts after a column of type `prevTypeI`
// (-1: none) ended at `at`: a bit column's partly used word is left behind
// when another type follows, so the two never share a word.
TVarAddress ColumnStart(TVarAddress at, int prevTypeI, int typeI);
// Registers a table occupies: `columns` named columns × `rows` by `varTypeI`.
int NewValsRegisterCount(int varTypeI, int columns, int rows, int size);
// The count label: n + " regiszter".
QString RegisterCountText(int registers);
// A column's name base: trimmed, with "_" unless it already ends with one.
QString ColumnNameBase(const QString &column);

// One row of OszlopT: a column of the table.
struct TNewValsColumn {
    QString Oszlop;        // "Változó/Oszlop név"
    Variant TypeI = Variant(1);
    Variant SaveFlag;
    Variant Scale;
    Variant VarType;
    QString Prefix;
    QString Suffix;
};

// The row of NewValsT.
struct TNewValsRow {
    Variant PLCID;
    QString Block;
    Variant FCode = Variant(3);
    Variant StartAddress;
    int SaveFlag = -1;
    QString Names;
    Variant RowCount;
    Variant VarTypeI = Variant(3);
    Variant Size;
};

// One variable the generator will create.
struct TNewVarPlan {
    QString Block;
    QString Name;
    TVarAddress At;
    int Column = 0;        // index into Oszlop
};

class TNewValsForm {
public:
    static constexpr int EmptyColumns = 12;
    TNewValsRow NewVals;
    QList<TNewValsColumn> Oszlop;
    qint32 FirstVarId = 0;

    // The row (PLC: the data module's current Plc row) and 12 empty columns.
    void FormCreate();
    // PLC or address space chosen: StartAddress := the next free address.
    void PlcOrSpaceChanged();
    // Named columns × RowCount by VarTypeI, as the count label shows it.
    int RegisterCount() const;
    QString CountLabel() const { return RegisterCountText(RegisterCount()); }

    // Closing: with `ok` the checks run (each refusal is shown and keeps the
    // dialog open: false) and the variables are created. True: it may close.
    bool FormClose(bool ok);

    // The checks of closing without the creation; empty when all passed.
    // Blank columns are dropped first (none left: 12 empty ones again).
    QString Validate();
    // Every variable of the table, named and placed; the names checked by the
    // variable rules' own check (a refusal in *refusal, nothing planned).
    QList<TNewVarPlan> Plan(QString *refusal = nullptr) const;
    // Creates the planned rows. A post that fails is reported with the
    // variable's name and the rows this run made are deleted again.
    bool Generate(const QList<TNewVarPlan> &plan);

private:
    bool mdHalf() const;
};

} // namespace tv
