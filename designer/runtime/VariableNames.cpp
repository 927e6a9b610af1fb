/*
 * Presents the variables' table as a two-column Qt model, full name and long name, with lookups
 * between row and ID. Data is copied into per-column lists on first use, and a change signalled by
 * the dataset discards the copies, so the next query rebuilds them. Accessors must call build
 * before touching the lists.
 */
#include "designer/runtime/VariableNames.h"

#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QCoreApplication>

namespace tv {

TVariableNamesModel::TVariableNamesModel(QObject *parent) : QAbstractTableModel(parent) {}

void TVariableNamesModel::SetDataSet(TDataSet *valuesSets)
{
    // VariableNames calls this on each access, so an unchanged dataset must not reset the model
    // and its views.
    if (ds_ == valuesSets)
        return;
    // Otherwise the former dataset's changes would go on resetting this model.
    if (ds_)
        disconnect(ds_, nullptr, this, nullptr);
    ds_ = valuesSets;
    if (ds_) {
        connect(ds_, &TDataSet::layoutChanged, this, &TVariableNamesModel::stale);
        connect(ds_, &TDataSet::rowChanged, this, &TVariableNamesModel::stale);
    }
    stale();
}

void TVariableNamesModel::stale()
{
    // The lists are emptied inside the reset, so views asking again after it trigger a fresh
    // build.
    beginResetModel();
    built_ = false;
    namesBuilt_ = false;
    blocks_.clear();
    valueNames_.clear();
    names_.clear();
    longNames_.clear();
    ids_.clear();
    endResetModel();
}

void TVariableNamesModel::build() const
{
    if (built_)
        return;
    // Set before the checks, so a closed dataset or missing column gives an empty model that isn't
    // retried until stale runs.
    built_ = true;
    const TDataSet *ds = ds_.data();
    if (!ds || !ds->Active())
        return;
    const TField *id = ds->FindField(QStringLiteral("ID"));
    const TField *block = ds->FindField(QStringLiteral("Block"));
    const TField *name = ds->FindField(QStringLiteral("ValueName"));
    const TField *longName = ds->FindField(QStringLiteral("LongName"));
    if (!id || !block || !name)
        return;
    const int n = ds->RecordCount();
    blocks_.reserve(n);
    valueNames_.reserve(n);
    longNames_.reserve(n);
    ids_.reserve(n);
    for (int r = 0; r < n; ++r) {
        blocks_ << ds->FieldValue(r, block->Index()).toString();
        valueNames_ << ds->FieldValue(r, name->Index()).toString();
        // LongName is optional; an empty text keeps the lists equally long, as they share row
        // numbers.
        longNames_ << (longName ? ds->FieldValue(r, longName->Index()).toString() : QString());
        ids_ << ds->FieldValue(r, id->Index()).toInt();
    }
}

const QStringList &TVariableNamesModel::names() const
{
    build();
    // Joined separately from build, since row counts and ID lookups don't need the names. Block
    // "A" and value "B" give "A.B".
    if (!namesBuilt_) {
        namesBuilt_ = true;
        names_.reserve(blocks_.size());
        for (qsizetype r = 0; r < blocks_.size(); ++r) {
            QString s;
            s.reserve(blocks_[r].size() + 1 + valueNames_[r].size());
            s += blocks_[r];
            s += QLatin1Char('.');
            s += valueNames_[r];
            names_ << std::move(s);
        }
    }
    return names_;
}

int TVariableNamesModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    build();
    return int(ids_.size());
}

int TVariableNamesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant TVariableNamesModel::data(const QModelIndex &index, int role) const
{
    build();
    if (!index.isValid() || index.row() >= ids_.size())
        return {};
    // The ID is available from either column under this role.
    if (role == Qt::UserRole)
        return ids_[index.row()];
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return index.column() == 0 ? names()[index.row()] : longNames_[index.row()];
}

int TVariableNamesModel::RowOfID(qint64 id) const
{
    build();
    // Searches linearly and gives -1 for an unknown ID.
    return int(ids_.indexOf(id));
}

qint64 TVariableNamesModel::IDAt(int row) const
{
    build();
    // 0 stands for no variable when the row is out of range, such as -1 from RowOfID.
    return row >= 0 && row < ids_.size() ? ids_[row] : 0;
}

QString TVariableNamesModel::FullName(int row) const
{
    build();
    return row >= 0 && row < ids_.size() ? names()[row] : QString();
}

TVariableNamesModel &VariableNames()
{
    // The application object owns the model and deletes it; QPointer then turns null, so a later
    // call creates a new one instead of using a dangling pointer.
    static QPointer<TVariableNamesModel> model;
    if (!model)
        model = new TVariableNamesModel(QCoreApplication::instance());
    model->SetDataSet(Dm ? Dm->ValuesSetsT : nullptr);
    return *model;
}

} // namespace tv
