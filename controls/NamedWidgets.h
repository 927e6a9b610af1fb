#pragma once
// The named button and the single-row-selection grid pages and windows are
// built from.

class QPushButton;
class QString;
class QTableView;
class QWidget;

namespace tv {

QPushButton *NamedButton(QWidget *parent, const char *name, const QString &caption);
QTableView *DataSetGrid(QWidget *parent, const char *name);

} // namespace tv
