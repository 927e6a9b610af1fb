#include "app/ui/RecordEditorHandOver.h"

namespace tv {

bool RecordEditorNew(TDataSet *) { return false; }      // TorzsNewRecord
bool RecordEditorEdit(TDataSet *) { return false; }     // TorzsEditRecord
bool RecordEditorDelete(TDataSet *) { return false; }   // TorzsDeleteRecord

} // namespace tv
