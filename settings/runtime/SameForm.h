#pragma once
// "Egyező címek": the variables that read one PLC address, found by the
// variable page's "Egyező cím". The window's list is read from the design
// database; an edit in it is stored only through the data module's variable
// row and its rules, and a refused edit leaves the list as stored.

#include "database/dataset/Variant.h"
#include "settings/runtime/AdminHost.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace tv {

class TDataSet;

// One place of a variable: PLC, address space, word, bit (-1 when unread)
// and type.
struct TVarAddress {
    Variant Plc, FCode, WordNo;
    int BitNo = -1;
    int TypeI = 0;
    // Two variables read the same address: same PLC, space and word, and the
    // same type that is not a bit, or both bits (type 1 or 11) on one bit.
    bool Same(const TVarAddress &o) const;
    static bool IsBitType(int typeI) { return typeI == 1 || typeI == 11; }
};
TVarAddress VarAddressAt(const TDataSet &vs, int visibleRow);

// The search of "Egyező cím" over the variable table sorted by PLC, space,
// word and bit: from the current row on, wrapping at the end, the first row
// that reads the address of the row before it. Its visible row, or -1 when
// the walk came back to the start.
int FindSameAddress(TDataSet &vs);
inline const char *SameAddressSort = "PlcID;FCode;WordNo;BitNo";

class TSameForm : public QObject {
    Q_OBJECT
public:
    struct TActions {
        std::function<void()> ModifyCurrent;   // the variable dialog on Dm's current variable
        std::function<void()> SearchNext;      // "Tovább keres..."
    };
    TSameForm(TAdminHost host, TActions actions, QObject *parent = nullptr);

    // The list of the variables on this address (ShowSameAddress).
    void Fill(const TVarAddress &a);
    void Requery();

    // The list: one row a variable, these columns (captions) in order.
    static const QStringList &ColumnFields();
    static QString ColumnCaption(int col);
    static bool ColumnEditable(int col);
    int RowCount() const { return int(rows_.size()); }
    QVariant Value(int row, int col) const;
    int RowID(int row) const;
    int Find(int id) const;   // row of an ID, -1 when not listed

    // An edit of a cell, stored through the variable table; false when it
    // was refused (the list shows the stored row again).
    bool SetValue(int row, int col, const QVariant &value);

    // "Módosít": the variable dialog on the listed variable.
    void ModVarBtnClick(int row);
    // "Töröl": the window's selected variables ("Érték törlés"), no question.
    void DelVarBtnClick(const QList<int> &rows);
    // "Tovább keres...".
    void ToolButton8Click();

    static QString HelpKeyword() { return QStringLiteral("egyezőváltozócímekkeresése"); }

signals:
    void listChanged();

private:
    TAdminHost host_;
    TActions actions_;
    std::optional<TVarAddress> address_;
    QList<QVariantList> rows_;
};

// The window, installed by the window layer: it shows the form (non-modal)
// and deletes it when closed. Unset: the form lives on without a window.
std::function<void(TSameForm *)> &SameFormShow();

} // namespace tv
