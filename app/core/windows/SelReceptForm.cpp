/*
 * Presents the values of a saved recipe as a four-column table whose first three columns are
 * looked up. The TSelReceptForm constructor copies the names out of ValuesSets, and
 * TSaveReceptVarModel joins them to the SaveReceptVar rows by VarID at each read. Signals of the
 * data set keep the model's row count and its views current, while an edit goes back through the
 * data set. The model holds plain pointers to the form and the data set, so both must outlive it.
 */
#include "app/core/windows/SelReceptForm.h"
#include "database/dataset/DataSet.h"

namespace tv {

TSelReceptForm::TSelReceptForm(TDataSet *saveRecept, TDataSet *saveReceptVar, TDataSet *valuesSets)
    : SaveRecept(saveRecept), SaveReceptVar(saveReceptVar)
{
    // Without an open ValuesSets the map stays empty and the three name columns show blank.
    if (!valuesSets || !valuesSets->Active())
        return;
    const int id = valuesSets->FieldByName(QStringLiteral("ID"))->Index();
    const int block = valuesSets->FieldByName(QStringLiteral("Block"))->Index();
    const int name = valuesSets->FieldByName(QStringLiteral("ValueName"))->Index();
    const int longName = valuesSets->FieldByName(QStringLiteral("LongName"))->Index();
    for (int r = 0; r < valuesSets->RecordCount(); ++r)
        Names.insert(int(valuesSets->FieldValue(r, id).toInt()),
                     {valuesSets->FieldValue(r, block).toString(), valuesSets->FieldValue(r, name).toString(),
                      valuesSets->FieldValue(r, longName).toString()});
}

TSaveReceptVarModel::TSaveReceptVarModel(const TSelReceptForm *form, QObject *parent)
    : QAbstractTableModel(parent), form_(form), ds_(form->SaveReceptVar)
{
    rows_ = ds_ && ds_->Active() ? ds_->RecordCount() : 0;
    if (!ds_)
        return;
    connect(ds_, &TDataSet::layoutChanged, this, [this] {
        // rows_ changes inside the reset, as Qt's model rules require.
        beginResetModel();
        rows_ = ds_->Active() ? ds_->RecordCount() : 0;
        endResetModel();
    });
    connect(ds_, &TDataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rows_)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    });
}

int TSaveReceptVarModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }
int TSaveReceptVarModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TSaveReceptVarModel::data(const QModelIndex &index, int role) const
{
    // rows_ is tested first: it is 0 for a null ds_, which is then not touched. RecordCount is
    // tested too, because the data set may shrink before layoutChanged brings rows_ up to date.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= ds_->RecordCount() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == AValue)
        return ds_->FieldValue(index.row(), ds_->FieldByName(QStringLiteral("AValue"))->Index()).toString();
    const int varId = int(ds_->FieldValue(index.row(), ds_->FieldByName(QStringLiteral("VarID"))->Index()).toInt());
    // A VarID missing from the map gives a default entry, so its names are empty texts.
    const TRecipeVarName n = form_->Names.value(varId);
    switch (index.column()) {
    case Blokk: return n.Block;
    case Valtozonev: return n.ValueName;
    default: return n.LongName;
    }
}

QVariant TSaveReceptVarModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    static const char *const captions[] = {"Blokk", "Változónév", "Név", "Érték"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}

Qt::ItemFlags TSaveReceptVarModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == AValue)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TSaveReceptVarModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != AValue || index.row() >= ds_->RecordCount())
        return false;
    try {
        // Record numbers start at 1: row 0 is record 1. The data set's current record moves along
        // with the edit.
        ds_->SetRecNo(index.row() + 1);
        ds_->Edit();
        ds_->FieldByName(QStringLiteral("AValue"))->SetAsString(value.toString());
        ds_->Post();
        return true;
    } catch (const std::exception &e) {
        // SetRecNo can fail before Edit has begun; Cancel is called only when the data set has
        // left Browse.
        if (ds_->State() != DataSetState::Browse)
            ds_->Cancel();
        emit editFailed(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace tv
