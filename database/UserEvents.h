#pragma once
// Recording what users do (UserEvent rows of the saved-data database) and
// copying same-named fields between the current rows of two datasets.

#include "database/dataset/DataSet.h"
#include <QString>
#include <utility>
#include <vector>

namespace tv {

// Same-named stored fields of `source` into the row being edited in
// `target` (not calculated, not lookup, not auto-increment). Resolved once,
// so a walk over many rows pays the name lookups one time.
class TRecordFieldCopy {
public:
    TRecordFieldCopy(TDataSet &target, const TDataSet &source);
    // A failure on one field is ignored and the next one is copied.
    void Copy(TDataSet &target, const TDataSet &source) const;

private:
    std::vector<std::pair<int, int>> pairs_;   // source field, target field
};

// Target must be in Edit or Insert state; nothing is posted.
void CopyRecordFields(TDataSet &target, const TDataSet &source);

// Appends a UserEvent row (now, the logged-in user's ID, text).
void LogUserEvent(const QString &text);
// An operator's change of a value: "Action, Name(old)=new Comment".
void LogUserValueChange(const QString &action, const QString &name, const QString &comment,
                        double oldValue, double newValue);

} // namespace tv
