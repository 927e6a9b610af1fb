/*
 * Binds item views to datasets through a model made for each pairing. BindGrid asks the view's
 * registered factory for that model, or makes a plain one, then passes row changes in the view on
 * to the dataset. A factory must therefore be registered before the bind that should use it.
 * ShowDataSet binds and hands back the resulting model, which ShowOnlyFields then uses to match
 * columns with field names.
 */
#include "controls/DataSetGrids.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"
#include <QAbstractItemView>
#include <QHash>
#include <QItemSelectionModel>
#include <QTableView>

namespace tv {

namespace {
QHash<QAbstractItemView *, TGridModelFactory> &Factories()
{
    static QHash<QAbstractItemView *, TGridModelFactory> f;
    return f;
}
} // namespace

void SetGridModelFactory(QAbstractItemView *view, TGridModelFactory factory)
{
    // Connected only on the first registration, so replacing a factory adds no second handler.
    // Dropping the entry with the view keeps a dead pointer from staying as a key.
    if (!Factories().contains(view))
        QObject::connect(view, &QObject::destroyed, [view] { Factories().remove(view); });
    Factories().insert(view, std::move(factory));
}

void BindGrid(QAbstractItemView *view, TDataSet *ds)
{
    auto *old = qobject_cast<TDataSetModel *>(view->model());
    if (old && old->DataSet() == ds)
        return;
    if (!ds) {
        view->setModel(nullptr);
    } else {
        const TGridModelFactory factory = Factories().value(view);
        TDataSetModel *model = factory ? factory(ds, view) : new TDataSetModel(ds, view);
        view->setModel(model);
        // The selection model belongs to the model just set, so this connection has to follow
        // setModel. Rows count from 0 and RecNo from 1: row 4 selects record 5.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                         [ds](const QModelIndex &cur) {
                             if (cur.isValid() && ds->Active() && ds->RecNo() != cur.row() + 1)
                                 ds->SetRecNo(cur.row() + 1);
                         });
    }
    // Only a model parented to this view is deleted.
    if (old && old->parent() == view)
        old->deleteLater();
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
