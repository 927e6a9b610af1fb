#pragma once
// The settings pages "Adat monitor" and "Verem", and the stack viewer's
// window "Verem adatok". The pages' grids are found by name by the main
// window's grid binding; every button calls the page's logic.

#include <QWidget>
#include <memory>

class QPushButton;
class QTableView;

namespace tv {

class TDataMonitorPage;
class TStackForm;
class TStackPage;

class TDataMonitorTabView : public QWidget {
    Q_OBJECT
public:
    TDataMonitorTabView(TDataMonitorPage &page, QWidget *parent = nullptr);
    QTableView *MonitorView, *MonitorLineView;   // the lines: several rows may be selected
    QPushButton *NewMonitorBtn, *EditMonitorBtn, *BitBtn2, *TestMonitorBtn, *UjMonitorLineBtn, *DelMonitorLineBtn;
};

class TStackTabView : public QWidget {
    Q_OBJECT
public:
    TStackTabView(TStackPage &page, QWidget *parent = nullptr);
    QTableView *StackView, *StackFldView;
    QPushButton *BitBtn3, *BitBtn4, *BitBtn7, *BitBtn10, *BitBtn16, *BitBtn11, *BitBtn5;
};

// "Verem adatok": the viewer's rows in the grid cxGrid4 (the hidden columns
// left out) and the "Excel" button; frees itself and its rows when closed.
class TStackFormView : public QWidget {
    Q_OBJECT
public:
    TStackFormView(std::unique_ptr<TStackForm> form, QWidget *parent = nullptr);
    ~TStackFormView() override;
    TStackForm *Form() const { return form_.get(); }
    QTableView *cxGrid4;
    QPushButton *BitBtn1;

private:
    std::unique_ptr<TStackForm> form_;
};

// Opens the stack viewer's window (not modal) over the main window.
TStackFormView *OpenStackForm(std::unique_ptr<TStackForm> form, QWidget *parent);

} // namespace tv
