/*
 * Puts a dataset into a table view and narrows the view to chosen fields by hiding columns; the
 * model itself keeps all its columns, so its column indexes stay as they were.
 */
#include "app/ui/DataSetGrid.h"
#include "app/ui/GridBinding.h"
#include "database/dataset/DataSetModel.h"
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace tv {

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
    // Names match regardless of case, and a column without a match is hidden, so a count of 0
    // hides them all.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString name = model->DataSet()->Fields(model->FieldIndex(c))->FieldName();
        bool shown = false;
        for (int i = 0; i < count; ++i)
            shown = shown || name.compare(QLatin1String(fields[i]), Qt::CaseInsensitive) == 0;
        view->setColumnHidden(c, !shown);
    }
}

} // namespace tv
