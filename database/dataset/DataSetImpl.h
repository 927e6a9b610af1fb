// TDataSet's private state, shared by the files that implement it.
#pragma once

#include "database/dataset/DataSet.h"

#include <QHash>
#include <QPointer>
#include <utility>
#include <vector>

namespace tv {

struct TDataSet::Impl {
    std::vector<int> fieldSlots;   // case-insensitive open-addressing index of fields_
    quint32 mask = 0;
    std::vector<QPointer<TDataSet>> details;
    mutable const Row *readRow = nullptr;   // row that field reads see (filter, calc, display)
    mutable Row *calcRow = nullptr;         // row that OnCalcFields writes
    QList<Variant> appliedMaster;
    bool masterApplied = false;
    std::vector<int> detailIdx;
    std::vector<std::pair<int, bool>> sortKeys;   // field, descending
    int savedCur = -1;
    bool savedEof = true, savedBof = true;
    bool pendingState = false, pendingCurrent = false;
    // Physical row of each key of an integer field, built when the field is
    // searched again after the rows last changed; usable only while every
    // key is a distinct integer (otherwise the first match in view order
    // needs the scan). Dropped by every change of rows_ that it cannot follow.
    struct KeyIndex {
        int field = -1;
        bool usable = false;
        QHash<qint64, int> rows;
    };
    mutable KeyIndex keyIndex;
    mutable int keyIndexMisses = 0;
};

} // namespace tv
