/*
 * Presents a dataset to Qt views as a flat table of its visible rows and fields. Two pieces of
 * state carry the mapping: the list that turns a model column into a field number, and the row
 * count last announced to the views. Dataset signals bring both up to date, either by appending
 * rows or by a full reset, while cell contents are read from the dataset on demand. A cell edit
 * moves the dataset to that row and then runs Edit, the field's setter and Post, in that order.
 */
#include "database/dataset/DataSetModel.h"

#include "common/ErrorLine.h"

namespace tv {

// After construction rows_ changes only between a begin and an end call, because Qt views rely on
// the count staying put outside those pairs.
TDataSetModel::TDataSetModel(TDataSet *ds, QObject *parent) : QAbstractTableModel(parent), ds_(ds)
{
    rebuildColumns();
    rows_ = ds_->Active() ? ds_->RecordCount() : 0;
    connect(ds_, &TDataSet::layoutChanged, this, &TDataSetModel::reset);
    // QObject emits destroyed when the TDataSet part is already gone, so the handler touches only
    // the model's own members. The null ds_ then makes later calls answer with empty results.
    connect(ds_, &QObject::destroyed, this, [this] {
        beginResetModel();
        ds_ = nullptr;
        columns_.clear();
        rows_ = 0;
        endResetModel();
    });
    // A reset costs the views their selection and scroll position, so a state change that leaves
    // the dataset open with the same row count is passed over.
    connect(ds_, &TDataSet::stateChanged, this, [this] {
        if (!ds_->Active() || rows_ != ds_->RecordCount())
            reset();
    });
    // The range must continue exactly where the model stands. With rows_ at 100, a signal of 100
    // to 149 inserts 50 rows and leaves rows_ at 150; a first row of 120 would leave a gap, so the
    // model reloads instead.
    connect(ds_, &TDataSet::rowsAppended, this, [this](int first, int last) {
        if (first != rows_ || last < first) {
            reset();
            return;
        }
        beginInsertRows({}, first, last);
        rows_ = last + 1;
        endInsertRows();
    });
    connect(ds_, &TDataSet::rowChanged, this, [this](int row) {
        // Without columns the last index would have column -1, which is no valid range for
        // dataChanged.
        if (row < 0 || row >= rows_ || columns_.empty())
            return;
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
    });
}

void TDataSetModel::rebuildColumns()
{
    columns_.clear();
    if (!ds_)
        return;
    // With fields 0, 1, 2 and field 1 hidden the list is 0, 2, so model column 1 stands for field
    // 2.
    for (int i = 0; i < ds_->FieldCount(); ++i)
        if (ds_->Fields(i)->Def().visible)
            columns_.push_back(i);
}

void TDataSetModel::reset()
{
    beginResetModel();
    rebuildColumns();
    rows_ = ds_ && ds_->Active() ? ds_->RecordCount() : 0;
    endResetModel();
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the root has rows; a valid parent is a cell, and cells have no children here.
    return !parent.isValid() && ds_ && ds_->Active() && ds_->CanFetchMore();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The caller is a Qt view, and an exception must not travel through Qt's code, so a failed
    // read is reported here. rows_ is left to the signal handlers.
    try {
        ds_->FetchMore();
    } catch (const std::exception &e) {
        ErrorInfo(ds_->Name() + QStringLiteral(": ") + ExceptionText(e));
    }
}

int TDataSetModel::FieldIndex(int column) const
{
    return column >= 0 && column < int(columns_.size()) ? columns_[size_t(column)] : -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // Answers with the announced count, not the dataset's current one, which may already differ
    // before its signal arrives.
    return parent.isValid() ? 0 : rows_;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

namespace {

// Hands an editor a value typed by the field, so the view can pick a suitable editor. A stored
// value that will not convert is offered as its text.
QVariant editValue(const Variant &v, FieldType t)
{
    if (v.isNull())
        return QVariant();
    try {
        switch (t) {
        case FieldType::Boolean: return QVariant(v.toBool());
        case FieldType::DateTime: return QVariant(DateTimeToQ(v.toDateTime()));
        case FieldType::Float:
        case FieldType::Currency: return QVariant(v.toDouble());
        default:
            if (IsIntegerType(t))
                return QVariant(qlonglong(v.toInt()));
            return v.kind() == Variant::Kind::Bool ? QVariant(v.toBool()) : v.toQVariant();
        }
    } catch (const EDatabaseError &) {
        return QVariant(v.toString());
    }
}

bool isNumeric(FieldType t) { return IsIntegerType(t) || IsFloatType(t); }

} // namespace

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    // Both counts are checked because the dataset can shrink before the model hears of it: with
    // rows_ at 10 and 8 records left, row 9 gives an empty value.
    if (!ds_ || !index.isValid() || index.row() >= rows_ || index.row() >= ds_->RecordCount())
        return QVariant();
    const int f = FieldIndex(index.column());
    if (f < 0)
        return QVariant();
    const TField *field = ds_->Fields(f);
    switch (role) {
    case Qt::DisplayRole:
        if (field->DataType() == FieldType::Boolean && !field->OnGetText && field->Def().displayFormat.isEmpty())
            return QVariant();   // shown by its check box
        return ds_->DisplayTextAt(index.row(), f);
    case Qt::EditRole: return editValue(ds_->FieldValue(index.row(), f), field->DataType());
    case Qt::CheckStateRole:
        if (field->DataType() != FieldType::Boolean)
            return QVariant();
        try {
            return ds_->FieldValue(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked;
        } catch (const EDatabaseError &) {
            return Qt::Unchecked;
        }
    case Qt::TextAlignmentRole:
        if (isNumeric(field->DataType()))
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    default: return QVariant();
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Counts from one, like the record numbers setData passes to SetRecNo.
    if (o == Qt::Vertical)
        return section + 1;
    const int f = FieldIndex(section);
    return f < 0 || !ds_ ? QVariant() : QVariant(ds_->Fields(f)->DisplayLabel());
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!ds_ || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int f = FieldIndex(index.column());
    if (f < 0)
        return fl;
    const FieldDef &def = ds_->Fields(f)->Def();
    // Calculated, lookup, auto-increment and read-only fields can be selected but not changed.
    if (def.readOnly || !def.stored() || def.isAutoInc() || !ds_->CanModify())
        return fl;
    // A Boolean cell is checkable but not editable, so it is toggled in place and no text editor
    // opens over it.
    if (def.type == FieldType::Boolean)
        return fl | Qt::ItemIsUserCheckable;
    return fl | Qt::ItemIsEditable;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!ds_ || !index.isValid() || index.row() >= ds_->RecordCount() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    // FieldIndex cannot give -1 from here on: flags grants neither edit bit to a column without a
    // field.
    if (role != Qt::EditRole && !(role == Qt::CheckStateRole && ds_->Fields(FieldIndex(index.column()))->DataType() == FieldType::Boolean))
        return false;
    TField *field = ds_->Fields(FieldIndex(index.column()));
    try {
        // The grid edits its current row, as a data-aware grid does.
        ds_->SetRecNo(index.row() + 1);
        // If the dataset did not land on the requested row, going on would write the value into
        // another record.
        if (ds_->RecNo() != index.row() + 1)
            return false;
        ds_->Edit();
        // Text is parsed by SetAsString according to the field type; other values are converted by
        // their QVariant type.
        if (role == Qt::CheckStateRole)
            field->SetAsBoolean(value.toInt() == Qt::Checked);
        else if (value.typeId() == QMetaType::QString && field->DataType() != FieldType::Unknown)
            field->SetAsString(value.toString());
        else
            field->SetValue(Variant::fromQVariant(value, field->DataType()));
        ds_->Post();
        return true;
    } catch (const EAbort &) {
    } catch (const EDatabaseError &e) {
        // An EAbort is caught before this and ends the edit without a message; other failures
        // reach the user through editFailed.
        emit editFailed(e.message());
    } catch (const std::exception &e) {
        emit editFailed(QString::fromUtf8(e.what()));
    }
    try {
        // A failure in a setter or in Post can leave the dataset in edit state, so the pending
        // change is dropped. An exception from Cancel is swallowed, since the view only expects
        // false.
        if (ds_->State() == DataSetState::Edit || ds_->State() == DataSetState::Insert)
            ds_->Cancel();
    } catch (...) {
    }
    return false;
}

} // namespace tv
