#pragma once
// Block move and copy: the dialog's logic TMoveValsForm over its one-row
// memory table MoveDataT, set up from the current variable, and the store
// of every row of the block in one transaction. The window is
// settings/MoveValsFormView.h.

#include "settings/runtime/AdminHost.h"
#include <memory>

namespace tv {

class TMemTable;

class TMoveValsForm {
public:
    enum class TMode { Move, Copy };
    TMoveValsForm(TAdminHost host, TMode mode);
    ~TMoveValsForm();
    TMemTable &MoveDataT() const { return *data_; }
    TMode Mode() const { return mode_; }
    // "Változó blokk módosítás" or "Változó blokk duplikálás".
    QString Caption() const;
    // From the current ValuesSets row; false when there is none.
    bool Setup();
    // OK stores (false keeps the dialog open after a reported failure);
    // Cancel changes nothing.
    bool FormClose(bool ok);
    int Processed() const { return processed_; }
    // The block and PLC the dialog was set up from.
    QString OriginBlock() const { return block_; }
    int OriginPlc() const { return plc_; }

private:
    void recompute(int k);
    bool apply();
    TAdminHost host_;
    TMode mode_;
    std::unique_ptr<TMemTable> data_;
    QString block_;
    int plc_ = 0;
    int processed_ = 0;
    bool inChange_ = false;
};

// The commands of the variable blocks' "Módosít" and "Duplikál".
void MoveValuesBtnClick(const TAdminHost &host);
void CopyVarTableBtnClick(const TAdminHost &host);

} // namespace tv
