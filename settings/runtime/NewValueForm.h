#pragma once
// The variable dialog's logic TNewValueForm ("Változó adatai") over the
// one-row copy Dm->NewValuesT: the editing events, the name checks, and the
// store on OK (one row changed, or a series of new rows in one transaction).
// The window (settings/NewValueFormView.h) binds the fields.

#include "database/dataset/Variant.h"
#include "settings/runtime/AdminHost.h"
#include <QString>

namespace tv {

class TDataSet;

class TNewValueForm {
public:
    explicit TNewValueForm(TAdminHost host);
    TDataSet &Row() const;

    // Creating (true) or changing the ValuesSets row current now (FID).
    void SetUjAdat(bool Value);
    bool UjAdat() const { return FUjAdat; }
    int ID() const { return FID; }
    bool MultiVisible() const { return FUjAdat; }
    // The snapshot title of the opener, named in the user event line.
    QString Title;

    // Editing events: a PLC or address space chosen takes the next free
    // register; coils and inputs are bits; the type decides the bit field.
    void PlcChanged();
    void FCodeChanged();
    void TypeChanged();
    bool BitEnabled() const;
    int BitMax() const;
    void WrAddrUp();
    void WrAddrDown();

    // Empty when the names may be stored, else the message of the first
    // failing check (block, value name, PLC).
    static QString NameRefusal(const QString &block, const QString &name, bool plcEmpty);

    // OK or Cancel. False keeps the dialog open (the reason was shown).
    bool FormClose(bool ok);
    // Rows stored by the last OK.
    int StoredCount() const { return stored_; }

private:
    bool store();
    bool storeChange();
    bool storeNew();
    TAdminHost host_;
    bool FUjAdat = false;
    int FID = 0;
    int stored_ = 0;
};

// Row colour of the variable grid (Windows BGR); false: the grid's default.
bool ValuesSetRowColor(const Variant &expression, const Variant &typeI, unsigned &bgr);

// The variable page's commands (TMainForm forwards to them). `ids` are the
// grid's selected rows in the order selected.
void DelValueBtnClick(const TAdminHost &host, const QList<int> &ids);
void DelVarTableBtnClick(const TAdminHost &host);

} // namespace tv
