#pragma once
// A grid shows a dataset of the data module, its current row kept together
// with the dataset's; nullptr detaches it (the grid shows nothing).

#include <functional>

class QAbstractItemView;
class QObject;

namespace tv {

class TDataSet;
class TDataSetModel;

void BindGrid(QAbstractItemView *view, TDataSet *ds);

// The model BindGrid gives that grid (row colours, grey cells); by default a
// plain TDataSetModel.
using TGridModelFactory = std::function<TDataSetModel *(TDataSet *ds, QObject *parent)>;
void SetGridModelFactory(QAbstractItemView *view, TGridModelFactory factory);

} // namespace tv
