// Placeholder declarations until the table files of each home exist; each
// table file that defines one of these removes it from here.
#include "database/schema/TableCatalog.h"

namespace tv {


} // namespace tv
