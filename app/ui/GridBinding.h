#pragma once
// A grid shows a dataset of the data module, its current row kept together
// with the dataset's; nullptr detaches it (the grid shows nothing).

class QAbstractItemView;

namespace tv {

class TDataSet;

void BindGrid(QAbstractItemView *view, TDataSet *ds);

} // namespace tv
