#pragma once
// The stored expression texts of the design file held in memory, so that a
// rename looks for the old name there instead of scanning every expression
// column of every row with LIKE. Temporary triggers of this connection log
// the rows whose expression columns change; another connection's commit
// (PRAGMA data_version), a rolled-back read of the log, a reopened
// connection or dropped triggers make it read everything again.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tv {

class TDm;

// IDs (ascending) of `table`'s rows whose `columns` hold the longest run of
// `name`'s ASCII characters other than "%" and "_", compared without regard
// to ASCII case: a superset of the rows LIKE CaseBlindLikePattern(name)
// selects. None when the memory copy cannot answer (not SQLite, a name
// without such a run, a failing statement): the caller scans the table.
std::optional<QList<qint64>> ExpressionTextCandidates(TDm &dm, const QString &table, const QStringList &columns,
                                                      const QString &name);

// IDs (ascending) of the ValuesSets rows named block.name as the name check
// compares: LIKE on the name (ASCII letters in either case, other characters
// any), then both without regard to case. None when the memory copy cannot
// answer: the caller asks the database.
std::optional<QList<qint64>> VariableNameIDs(TDm &dm, const QString &block, const QString &name);

} // namespace tv
