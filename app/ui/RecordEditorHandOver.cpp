/*
 * Passes the settings pages' new, edit and delete requests to the TorzsEdit functions and returns
 * their results unchanged.
 */
#include "app/ui/RecordEditorHandOver.h"
#include "database/TorzsEdit.h"

namespace tv {

bool RecordEditorNew(TDataSet *dataSet) { return TorzsNewRecord(dataSet); }
bool RecordEditorEdit(TDataSet *dataSet) { return TorzsEditRecord(dataSet); }
bool RecordEditorDelete(TDataSet *dataSet) { return TorzsDeleteRecord(dataSet); }

} // namespace tv
