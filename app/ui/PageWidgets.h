#pragma once
// Short names the settings and list pages build with: a named push button and
// a named grid that selects whole rows, one at a time.

#include "app/ui/DataSetGrid.h"
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace tv {

inline QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    return NamedButton(parent, name, caption);
}

inline QTableView *Grid(QWidget *parent, const char *name) { return DataSetGrid(parent, name); }

} // namespace tv
