#pragma once
// The value update of every after-scan pass (TMainForm.SetValuesNowT): each
// variable decoded from its PLC's process image, scaled, watched for its life
// sign, computed when it has an expression, and stored in the variable and
// in its ValuesNowT row.

#include "app/cycle/CalcEvaluator.h"
#include "database/vars/ImageDecoder.h"

#include <QString>
#include <functional>
#include <vector>

namespace tv {

class TDataSet;
class TVar;
class TVars;

// What the pass needs of one PLC window.
struct TPlcImageRef {
    TProcessImage Image;
    TWordOrder Order;
    bool PlcError = false;
};

class TValueUpdate {
public:
    TVars *Vars = nullptr;
    TDataSet *ValuesNowT = nullptr;
    TDataSet *GMinMaxT = nullptr;                // may be null
    quint16 *JelzoW = nullptr;

    // TMainForm.GetPLCForm: false when the PLC has no window.
    std::function<bool(int plcId, TPlcImageRef &out)> GetPLCForm;
    // TCalcEvaluator::CalcValueOf with the row's own compiled code.
    std::function<double(const QString &, const QString &, QString &, const QString &, TCalcOutcome *,
                         TFormulaBinder::THandle *)>
        CalcValueOf;
    std::function<bool()> SavingPc;              // SetByPCTSaveData
    std::function<bool()> Closing;               // FInFormClose
    std::function<bool()> AktualTabActive;
    std::function<bool()> GrafikonTabActive;
    std::function<void(const QString &)> Report; // the error line

    void Run();

private:
    struct Columns {
        int id = -1, block = -1, name = -1, vsize = -1, saveFlag = -1, value = -1;
    };
    // What is kept of each ValuesNowT row from pass to pass.
    struct Row {
        // The variable as last found; valid while the variable list's
        // generation stays (a deletion changes it).
        TVar *var = nullptr;
        // A computed row: its variable's full name (for its messages) with
        // the block and name texts it was made of, and the compiled code of
        // its expression.
        QString block, name, full;
        TFormulaBinder::THandle code;
    };

    void UpdateRow(Columns &c);
    // The row's variable; makes the row's entry in rows_.
    TVar *RowVar(int row, int id);
    static const QString &RowVarName(Row &r, const TVar &v);
    void SetMinMaxNow(int id, double value);
    void Say(const QString &s) const;

    std::vector<Row> rows_;
    quint64 rowVarsGeneration_ = 0;
    const TVars *rowVarsOf_ = nullptr;
};

} // namespace tv
