#pragma once
// Grids over datasets: a grid shows a dataset of the data module, its current
// row kept together with the dataset's; nullptr detaches it (the grid shows
// nothing). Column choice by field names.

#include <functional>

class QAbstractItemView;
class QObject;
class QTableView;

namespace tv {

class TDataSet;
class TDataSetModel;

void BindGrid(QAbstractItemView *view, TDataSet *ds);
// The model BindGrid gives that grid (row colours, grey cells); by default a
// plain TDataSetModel.
using TGridModelFactory = std::function<TDataSetModel *(TDataSet *ds, QObject *parent)>;
void SetGridModelFactory(QAbstractItemView *view, TGridModelFactory factory);
// Shows the dataset in the grid (a new model owned by the grid); nullptr without a dataset.
TDataSetModel *ShowDataSet(QTableView *view, TDataSet *ds);
// Hides every column of the grid's dataset model but the named fields.
void ShowOnlyFields(QTableView *view, TDataSetModel *model, const char *const *fields, int count);

} // namespace tv
