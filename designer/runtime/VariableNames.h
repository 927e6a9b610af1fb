#pragma once
// The variables as the property dialogs list them: one model for every
// dialog, kept in step with a ValuesSets dataset (rebuilt when its rows
// change, read lazily), never rebuilt per dialog.
// Column 0: "Block.Name"; column 1: LongName; Qt::UserRole: the row's ID.

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace tv {

class TDataSet;

class TVariableNamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TVariableNamesModel(QObject *parent = nullptr);
    void SetDataSet(TDataSet *valuesSets);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Reads the variables now (they are read at the first use otherwise).
    void Prepare() const { build(); }
    // The row of an ID; -1 when none.
    int RowOfID(qint64 id) const;
    qint64 IDAt(int row) const;
    QString FullName(int row) const;

private:
    void stale();
    void build() const;
    // The "Block.Name" texts, joined at their first use: look-up lists show
    // the long names only, and joining 20 000 names is most of a build.
    const QStringList &names() const;
    QPointer<TDataSet> ds_;
    mutable bool built_ = false, namesBuilt_ = false;
    mutable QStringList blocks_, valueNames_, names_, longNames_;
    mutable QVector<qint64> ids_;
};

// The model over the data module's ValuesSetsT (made at first use).
TVariableNamesModel &VariableNames();

} // namespace tv
