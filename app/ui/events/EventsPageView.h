#pragma once
// The events page (AlarmTab): the alarm list, the event lists with their
// group tabs and the user event list, each with print and Excel buttons.
// Grids are bound only while the page is shown (TEventLists::boundChanged).

#include "app/core/events/EventLists.h"
#include "database/dataset/DataSetModel.h"
#include <QWidget>
#include <functional>

class QPushButton;
class QTabBar;
class QTabWidget;
class QTableView;

namespace tv {

class TMainForm;
class TMainFormView;
class TGridPrinter;

// A dataset model whose rows take the colours of a row style.
class TStyledDataSetModel : public TDataSetModel {
    Q_OBJECT
public:
    TStyledDataSetModel(TDataSet *ds, std::function<TRowStyle(int)> style, QObject *parent);
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::function<TRowStyle(int)> style_;
};

class TEventsPageView : public QWidget {
    Q_OBJECT
public:
    TEventsPageView(TMainForm *core, QWidget *parent);

    QTabWidget *AlarmPages;   // "Riasztások   ", "Esemény listák   ", "Felhasználók"
    // The grids carry the grid names (AlarmGrid, AlarmsGrid, UserEventGrid):
    // this page binds them itself, with its row colours, while it is shown.
    QTableView *AlarmView, *AlarmsView, *UserEventView;
    QTabBar *EventViewPages;
    QPushButton *RiasztasNyomtatBtn, *RiasztasExcelExportBtn;
    QPushButton *EventsSortByTimeBtn, *EventsSortByLinkID, *PrintEventViewBtn, *ExcelExportBtn;
    QWidget *UserEventPanel;
    QPushButton *UserEventRecordDelBtn, *UserEventsDelBtn, *BitBtn17, *BitBtn18;

    // The printer of a list as its grid shows it now.
    TGridPrinter Printer(int list) const;
    // Shows the print preview; tests may replace it.
    std::function<void(const TGridPrinter &)> ShowPreview;

private:
    void Bind(bool bound);
    void ShowTabs(const QStringList &captions, int index);
    QTableView *Grid(int list) const;
    TMainForm *core_;
    TEventLists *lists_;
};

// Shows the dataset in the grid (none: unbinds it), keeping the grid's row
// and the dataset's current row together, also across reloads.
void AttachGrid(QTableView *view, TDataSet *ds, std::function<TRowStyle(int)> style = {});

// Puts the view on the events page and follows the main window's page.
void InstallEventPages(TMainFormView *view);

} // namespace tv
