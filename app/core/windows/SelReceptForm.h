#pragma once
// The saved-recipe chooser (TSelReceptForm) without its widgets: the saved
// recipes of the current recipe (SaveRecept) and the values of the chosen
// one (SaveReceptVar), each value named from ValuesSets by its VarID through
// a map built once per opening. Only AValue is editable; the grid posts it.

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

namespace tv {

class TDataSet;

struct TRecipeVarName {
    QString Block, ValueName, LongName;
};

class TSelReceptForm {
public:
    TSelReceptForm(TDataSet *saveRecept, TDataSet *saveReceptVar, TDataSet *valuesSets);
    static QString Caption() { return QStringLiteral("Válassza ki a receptet."); }
    TDataSet *SaveRecept;
    TDataSet *SaveReceptVar;
    QHash<int, TRecipeVarName> Names;   // ValuesSets by ID
};

// The right-hand grid: "Blokk", "Változónév", "Név" (looked up) and the
// value AValue, edited in place through Edit/Post so the table rules run.
class TSaveReceptVarModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TSaveReceptVarModel(const TSelReceptForm *form, QObject *parent = nullptr);
    enum Column { Blokk, Valtozonev, Nev, AValue, ColumnCount };
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void editFailed(const QString &message);

private:
    const TSelReceptForm *form_;
    TDataSet *ds_;
    int rows_ = 0;
};

} // namespace tv
