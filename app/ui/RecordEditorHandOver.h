#pragma once
// The generic record editor's three entries as the settings pages call them.
// Until the record editor exists each is its one hand-over point and does
// nothing; false means no record was changed.

namespace tv {

class TDataSet;

bool RecordEditorNew(TDataSet *dataSet);
bool RecordEditorEdit(TDataSet *dataSet);
bool RecordEditorDelete(TDataSet *dataSet);

} // namespace tv
