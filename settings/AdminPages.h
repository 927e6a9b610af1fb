#pragma once
// The contents of the settings pages "PLC" (PLCTab) and "Változók"
// (ValuesSetTab): the tool bars with every command's button and the grids
// PlcView and ValuesSetView. app/ui connects the buttons to the main
// window's commands and binds the grids (their models: GridModel).

#include "database/dataset/DataSetModel.h"
#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace tv {

// A grid model whose cells take a background from `background` (invalid:
// the grid's default).
class TColouredDataSetModel : public TDataSetModel {
    Q_OBJECT
public:
    using TBackground = std::function<QVariant(const TDataSet &ds, int row, int field)>;
    TColouredDataSetModel(TDataSet *ds, TBackground background, QObject *parent);
    QVariant data(const QModelIndex &index, int role) const override;

private:
    TBackground background_;
};

class TPlcPage : public QWidget {
    Q_OBJECT
public:
    explicit TPlcPage(QWidget *parent);
    QPushButton *HVACImportBtn, *PlcNewBtn, *PlcModBtn, *PlcDelBtn, *PlcUndoBtn, *PlcRedoBtn, *PlcOpenBtn,
        *PlcClockUploadBtn;
    QTableView *PlcView;
    // The grid's model: cells of a column the row's type does not use are grey.
    static TDataSetModel *GridModel(TDataSet *ds, std::function<bool(const QString &, const Variant &)> invisible,
                                    QObject *parent);
};

class TValuesSetPage : public QWidget {
    Q_OBJECT
public:
    explicit TValuesSetPage(QWidget *parent);
    QPushButton *UjValueBtn, *CopyValueBtn, *UjValueTableBtn, *ModValueBtn, *DelValueBtn, *MoveValuesBtn,
        *CopyVarTableBtn, *DelVarTableBtn, *ToolButton7, *ToolButton14, *SearchSameAddressBtn;
    QTableView *ValuesSetView;   // several rows may be selected
    // IDs of the selected rows, in the order selected.
    QList<int> SelectedIDs() const;
    // The grid's model: row colours by expression and type.
    static TDataSetModel *GridModel(TDataSet *ds, QObject *parent);
};

// The current-values grid's wheel: the first visible row moves by the
// system's wheel step, and the event is handled.
void InstallCardWheel(QTableView *view);

} // namespace tv
