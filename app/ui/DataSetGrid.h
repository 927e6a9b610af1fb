#pragma once
// The grids over datasets and the named button the pages and windows are
// built from (controls/).

#include "controls/DataSetGrids.h"
#include "controls/NamedWidgets.h"
