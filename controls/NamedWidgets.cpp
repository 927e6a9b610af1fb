/*
 * Creates widgets that carry an object name, by which findChild and style sheets can reach them; a
 * non-null parent owns and deletes them.
 */
#include "controls/NamedWidgets.h"
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace tv {

QPushButton *NamedButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QTableView *DataSetGrid(QWidget *parent, const char *name)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // The last column takes up the spare width.
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

} // namespace tv
