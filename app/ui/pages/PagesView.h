#pragma once
// The main window's page change: every switch of Pages asked first, grids
// bound by the page change, the tab placements, the page menus, the user
// name label and the simulator page.

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QListView;
class QTableView;

namespace tv {

class TMainForm;
class TMainFormView;

// Wires the page change of the window (called once by the window).
void InstallPageChange(TMainFormView *view);

// Asks the page change check and shows the page when allowed.
bool ChangeMainPage(TMainFormView *view, const QString &pageName);

// The simulator page: the three mode buttons, a card view and a grid view
// with a filter row; the page change binds both views.
class TSimulatorPage : public QWidget {
    Q_OBJECT
public:
    TSimulatorPage(TMainForm *core, QWidget *parent);
    QAbstractButton *OnLineBtn;
    QAbstractButton *SimulatorBtn;
    QAbstractButton *OffLineBtn;
    QListView *SimulatorCardView;
    QTableView *SimulatorGridView;
    QLineEdit *FilterRow;
    static const QStringList CardFields;
    static const QStringList GridFields;
    // Columns and row filter after the grid got its rows.
    void GridBound();
    void ApplyFilter();

private:
    TMainForm *core_;
    QButtonGroup *modes_;
};

} // namespace tv
