#include "app/ui/DataSetGrid.h"
#include "app/ui/GridBinding.h"
#include "database/dataset/DataSetModel.h"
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
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

TDataSetModel *ShowDataSet(QTableView *view, TDataSet *ds)
{
    if (!ds)
        return nullptr;
    BindGrid(view, ds);
    return qobject_cast<TDataSetModel *>(view->model());
}

void ShowOnlyFields(QTableView *view, TDataSetModel *model, const char *const *fields, int count)
{
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString name = model->DataSet()->Fields(model->FieldIndex(c))->FieldName();
        bool shown = false;
        for (int i = 0; i < count; ++i)
            shown = shown || name.compare(QLatin1String(fields[i]), Qt::CaseInsensitive) == 0;
        view->setColumnHidden(c, !shown);
    }
}

} // namespace tv
