#pragma once
// BindGrid lives with the grids in controls/.
#include "controls/DataSetGrids.h"
