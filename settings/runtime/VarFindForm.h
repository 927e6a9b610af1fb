#pragma once
// The variable picker's logic (TVarFindForm): the variable list of its mode,
// the filter row, the plain list's name list, the selection in the order
// made, the chart line panel's record and the plain list's edits through the
// table rules. The window (settings/VarFindFormView.h) shows it.

#include "common/RowFilter.h"
#include "settings/runtime/VarFindOpener.h"
#include <QAbstractTableModel>
#include <functional>

namespace tv {

// What the picker needs of the main window, given by the opener.
struct TVarFindHost {
    std::function<bool()> Admin100;                       // plain-mode edits need it
    std::function<void()> EnterDesign;                    // WMEnterDesign
    std::function<void(const QString &)> MakeUndoValues;  // the designer's snapshot
};

class TVarFindForm : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColPlc, ColBlock, ColValueName, ColType, ColFCode, ColWordNo, ColBitNo, ColScale, ColSave,
                  ColLongName, ColID, ColCount };
    TVarFindForm(const TVarFindOptions &options, TVarFindHost host, QObject *parent = nullptr);

    const TVarFindOptions &Options() const { return options_; }
    TVarFindMode Mode() const { return options_.Mode; }
    // FormCreate: the mode's list, the line record's defaults, the caption.
    void FormCreate();
    QString Caption() const;
    bool LinePanelVisible() const { return Mode() == TVarFindMode::Chart; }
    bool ButtonPanelVisible() const;
    bool Editable() const { return Mode() == TVarFindMode::Plain; }
    static QString ColumnField(int column);

    // The plain list's names: copied, filter on, list reread; returns the
    // visible row of the first named variable (-1 when none).
    int SetExistLst(const QStringList &names);
    void SetNameFilterOn(bool on);
    bool NameFilterOn() const { return nameFilterOn_; }

    // The filter row: start of the cell, "%" for any run, case-blind.
    void SetFilter(int column, const QString &text);
    QString Filter(int column) const { return filter_.Text(column); }

    int RowOfId(int id) const;   // visible row; -1 when filtered out or missing
    int IdAt(int row) const;
    TVarFindPick PickAt(int row) const;

    // The selection, kept in the order rows were chosen; rows filtered out
    // stay chosen.
    void SetSelected(int row, bool on);
    void ClearSelection();
    QList<TVarFindPick> Picks() const;
    // The current row (single selection, double click, OK without a click).
    void SetCurrent(int row);
    int Current() const;

    // Chart mode: a click on a bit variable's row ticks "Lépcsős".
    void RowClicked(int row);
    TVarFindLine Line;
    bool InvertEnabled() const { return Line.Stair; }
    // Default line settings for a chart with `count` lines (smooth: the
    // dialog's first row; later rows of its table start without it).
    static TVarFindLine DefaultLine(int count, bool smooth);
    static TColor PaletteColor(int n);
    // Chart mode: preselects the variable; a bit variable starts with steps.
    void Preselect(int id);

    TVarFindResult Result() const;
    // Posts a pending edit, drops the "Nincs" time offset row.
    void FormClose();

    // Plain mode: one cell's new text through the rules. A refused or failed
    // edit restores the row and returns false with the reason (empty when a
    // rule has already said it).
    bool EditCell(int row, int column, const QString &text, QString *reason = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    struct Row {
        int id = 0;
        int type = 0;
        QString block, valueName;
        QStringList cells;
    };
    void load();
    Row readRow(int sourceRow, const QHash<qint64, QString> &plcs) const;
    bool nameListed(const Row &r) const;
    void refilter();
    TVarFindOptions options_;
    TVarFindHost host_;
    QList<Row> all_;
    QList<int> shown_;
    QList<int> picks_;   // indexes of all_, in the order chosen
    int current_ = -1;   // index of all_
    TRowFilter filter_{ColCount, TRowFilter::Rule::Start};
    QStringList exist_;
    bool nameFilterOn_ = false;
};

} // namespace tv
