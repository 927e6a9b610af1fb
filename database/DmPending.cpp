// Steps of the data module that later work provides. Each is one named
// hand-over point; none pretends to have done its job.
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

namespace tv {

void TDm::RepairDatabase(TConnection *conn)
{
    throw EDatabaseError(QStringLiteral("Az adatbázis javítása nem érhető el: ") + conn->Name());
}

bool BackupFile(QString &) { return false; }   // maintenance: backup copies
void TDm::CompactDat() {}   // maintenance: compaction of the saved-data file

} // namespace tv
