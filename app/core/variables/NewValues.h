#pragma once
// Preparing a new variable row in the data module's NewValuesT: the block and
// name a typed text names, and keeping a row that is being edited while
// another variable is prepared in its place.

#include "database/dataset/Variant.h"
#include <QList>
#include <QString>

namespace tv {

class TDataSet;

// What a text names. A word is a run of characters above code 32; the word
// that ends at the first "." is the block, the word after it the name.
// Without a dot (or with the dot first) the whole text is the name and the
// block stays as it is (HasBlock false).
struct TBlockValueName {
    bool HasBlock = false;
    QString Block;
    QString ValueName;
};
TBlockValueName SplitBlockValueNameText(const QString &Text);

// Sets Block (when the text names one) and ValueName of the row being edited
// in `newValues`, each cut to its column's size.
void SplitBlockValueName(TDataSet &newValues, const QString &Text);

// A text column set to the text, cut to the column's size.
void SetTextCut(TDataSet &ds, const char *name, const QString &text);

// NewValuesT emptied and open, as a freshly created memory table.
void RecreateNewValues(TDataSet &ds);

// The row a dialog is editing, taken apart and put back later, so that a
// command may empty and refill the dataset in between.
class TNewValuesStash {
public:
    // Keeps the row being edited or inserted; otherwise keeps nothing.
    explicit TNewValuesStash(TDataSet &ds);
    // Refills the dataset with the kept row, unposted (Insert state) with
    // the values it had, for its dialog to finish.
    void Restore();
    bool Holds() const { return holds_; }

private:
    TDataSet &ds_;
    bool holds_ = false;
    QList<Variant> values_;
};

} // namespace tv
