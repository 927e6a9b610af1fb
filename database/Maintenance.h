#pragma once
// Backups, repair and compaction of the SQLite database files
// (TDm::CompactDat, TDm::RepairDatabase and TDm::DailyCompactCheck are the
// data module's entries).

#include "common/DelphiFmt.h"
#include "database/vars/Var.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>

namespace tv {

// True while a compaction runs; a second call returns at once. Set and
// cleared on the window's thread; the work itself runs on a worker thread.
extern bool CompactBusy;

// What the compaction's worker did.
struct TCompactResult {
    bool backupOk = false;
    QString backupError;
    bool done = false;        // retention and VACUUM finished
    QString error;            // the failure of the retention or the VACUUM
    QString table;            // the table being cut when it failed
};
// The compaction's work on its own connection: the backup into BACKUP, then
// the rows older than `limitText` deleted and the file vacuumed in place.
// `progress` gets each table's line. Any thread.
TCompactResult CompactDataFile(const QString &live, const QString &limitText,
                               const std::function<void(const QString &)> &progress);

// folder/BACKUP/<name without extension><n><extension>.
QString BackupFileName(const QString &path, int n);
// folder/TEMP<name>.
QString RepairTempFileName(const QString &path);

// A consistent copy of the SQLite file `source` (also while another
// connection writes it), made beside `target`, checked and renamed over it;
// on failure the target is as it was and nothing else is left behind.
bool CopyDatabaseFile(const QString &source, const QString &target, QString *error = nullptr);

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
// `quick`: PRAGMA quick_check (the page structure, not the indexes' content).
bool DatabaseIsDamaged(const QString &path, QString *report = nullptr, bool quick = false);
// The start's check of the saved-data file: the quick check, or the full
// one when its repair mark is there (a statement found it damaged). Reads
// the file on a connection of its own, so it may run on any thread.
struct TSavedDataVerdict {
    bool marked = false;
    bool damaged = false;
    QString report;
};
TSavedDataVerdict CheckSavedDataFile(const QString &file);
// The start's reading of the saved-data file on workers with connections of
// their own: the check on one; the last row of every log table on
// `rowWorkers` more beside it, each reading its share of the tables after its
// own schema read (0: on the check's connection once the file is found whole).
struct TSavedDataStartRead {
    std::future<TSavedDataVerdict> verdict;
    std::future<TLastSavedRows> lastRows;   // empty when damaged; waits for the workers when destroyed
};
// How many row workers the start uses now: none unless cores are idle.
int SavedDataRowWorkers();
std::unique_ptr<TSavedDataStartRead> StartSavedDataRead(const QString &file, int rowWorkers = SavedDataRowWorkers());
// The mark beside a file that asks for its repair at the next start.
QString RepairMarkFileName(const QString &path);
// A statement found `file` damaged: logged once per file; the saved-data
// file is marked for repair at the next start. Any thread.
void NoteDamagedFile(const QString &file);
// Copies every readable row of `damaged` into a new file `target`, table by
// table by rowid, past damaged pages; the number of rows copied, -1 when the
// target cannot be made. `lost` gets one line per table or rowid range lost.
int RebuildDatabaseFile(const QString &damaged, const QString &target, QString *error = nullptr,
                        QStringList *lost = nullptr);
// Rebuilds a damaged file in place, the original kept beside it as
// DAMAGED<n><name>; false (and reported) when the file is not shown to be
// damaged or the rebuild failed. Sets RestartAfterRepair when it replaced it.
bool RepairDatabaseFile(const QString &path, bool savedData);

} // namespace tv
