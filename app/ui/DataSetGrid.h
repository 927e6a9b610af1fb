#pragma once
// Grids over datasets: a single-row-selection table view, and the binding
// that keeps the grid's row and the dataset's current row together; and the
// named button the pages and windows are built from.

#include "controls/NamedWidgets.h"
#include <QString>

class QPushButton;
class QTableView;
class QWidget;

namespace tv {

class TDataSet;
class TDataSetModel;

// Shows the dataset in the grid (a new model owned by the grid); nullptr without a dataset.
TDataSetModel *ShowDataSet(QTableView *view, TDataSet *ds);
// Hides every column of the grid's dataset model but the named fields.
void ShowOnlyFields(QTableView *view, TDataSetModel *model, const char *const *fields, int count);

} // namespace tv
