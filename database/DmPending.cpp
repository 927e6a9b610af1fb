// Steps of the data module that later work provides. Each is one named
// hand-over point; none pretends to have done its job.
#include "database/Dm.h"
#include "database/dataset/DataSet.h"

namespace tv {

} // namespace tv
