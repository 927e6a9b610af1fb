/*
 * Binds item views to datasets through a TDataSetModel, made by the view's registered factory or
 * by default directly. Afterwards the view's current row drives the dataset's record number.
 */
#include "app/ui/GridBinding.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"
#include <QAbstractItemView>
#include <QHash>
#include <QItemSelectionModel>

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
    // The clean-up is connected on the first registration only; a later one just replaces the
    // factory.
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
        // setModel gives the view a new selection model, so this connection must follow it. Rows
        // count from 0 and records from 1: row 4 selects record 5.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                         [ds](const QModelIndex &cur) {
                             if (cur.isValid() && ds->Active() && ds->RecNo() != cur.row() + 1)
                                 ds->SetRecNo(cur.row() + 1);
                         });
    }
    // Only a model parented to this view is deleted, and only after its replacement is set.
    if (old && old->parent() == view)
        old->deleteLater();
}

} // namespace tv
