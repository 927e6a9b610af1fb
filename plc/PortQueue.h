#pragma once
// Columns of a channel's request queue. The block table of a PLC has the
// same first eight columns, so the reply texts sit at the same place in both.

#include "database/dataset/FieldDef.h"

namespace tv::PortQueue {

enum : int {
    qPLCID,
    qOperation,
    qFCode,
    qBaseAddr,
    qWordCount,
    qValues,        // Values0_49, Values50_99, Values100_124
    qWriteValues = qValues + 3,   // WriteValues1..3
    qReplies = qWriteValues + 3,
};

// Block-table columns (PLCID .. Values100_124).
QList<FieldDef> BlockDefs();
// Queue columns: the block columns, WriteValues1..3, Replies.
QList<FieldDef> QueueDefs();

} // namespace tv::PortQueue
