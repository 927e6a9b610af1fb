#pragma once
// Small makers the settings and list pages share: a named push button and a
// named grid that selects whole rows, one at a time.

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace tv {

inline QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

inline QTableView *Grid(QWidget *parent, const char *name)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

} // namespace tv
