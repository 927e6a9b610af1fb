#pragma once
// Backups, repair and compaction of the SQLite database files
// (TDm::CompactDat, TDm::RepairDatabase and TDm::DailyCompactCheck are the
// data module's entries).

#include "common/DelphiFmt.h"
#include <QString>
#include <QStringList>

namespace tv {

// True while a compaction runs; a second call returns at once.
extern bool CompactBusy;

// folder/BACKUP/<name without extension><n><extension>.
QString BackupFileName(const QString &path, int n);
// folder/TEMP<name>.
QString RepairTempFileName(const QString &path);

// Copies the SQLite file online into BACKUP beside it under the first free
// number; Path becomes the backup's path (also when the copy failed).
bool BackupFile(QString &Path, QString *error = nullptr);

// The column that decides which rows compaction keeps: ATime, Idopont,
// SendTime (the last present wins); empty: the table is kept whole.
QString RetentionColumn(const QStringList &columns);
// Rows strictly newer than today's midnight minus `months` months are kept.
TDateTime RetentionLimit(TDateTime today, int months);

// True when the file is shown to be damaged (integrity_check not "ok", or
// not a database); a locked or busy file is not.
bool DatabaseIsDamaged(const QString &path, QString *report = nullptr);
// Copies every readable row of `damaged` into a new file `target`, table by
// table by rowid; the number of rows copied, -1 when the target cannot be made.
int RebuildDatabaseFile(const QString &damaged, const QString &target, QString *error = nullptr);
// Rebuilds a damaged file in place, the original kept beside it as
// DAMAGED<n><name>; false (and reported) when the file is not shown to be
// damaged or the rebuild failed. Sets RestartAfterRepair when it replaced it.
bool RepairDatabaseFile(const QString &path, bool savedData);

} // namespace tv
