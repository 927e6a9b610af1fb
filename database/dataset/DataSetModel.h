#pragma once
// Grid adapter: one QAbstractTableModel over a dataset's visible rows and its
// visible fields. Editing through the model goes through Edit/Post, so the
// table rules run.

#include "database/dataset/DataSet.h"
#include <QAbstractTableModel>

namespace tv {

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSet *ds, QObject *parent = nullptr);
    TDataSet *DataSet() const { return ds_; }
    int FieldIndex(int column) const;   // dataset field of a model column

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // A dataset loaded in pages reads its next page as the view scrolls down.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // setData could not post: the message of the failure (the edit is cancelled).
    void editFailed(const QString &message);

private:
    void rebuildColumns();
    void reset();
    TDataSet *ds_;
    std::vector<int> columns_;
    int rows_ = 0;   // row count as the views last learnt it
};

} // namespace tv
