#pragma once
// The form window "TUrlapForm": the toolbar, the record grid UrlapTableGrid
// (rows sized to their content, a row indicator, only "Acknowledge"
// editable) over the window's logic (charts/forms/UrlapForm.h). Not modal; it
// closes itself when activation moves to a window it did not open.

#include <QSet>
#include <QWidget>
#include <memory>

class QTableView;
class QToolButton;

namespace tv {

class TUrlapForm;
class TDataSetModel;

class TUrlapFormView : public QWidget {
    Q_OBJECT
public:
    // Takes the logic over; the window deletes itself when closed.
    TUrlapFormView(std::unique_ptr<TUrlapForm> logic, QWidget *parent = nullptr);
    ~TUrlapFormView() override;
    TUrlapForm *Logic() const { return logic_.get(); }

    QTableView *UrlapTableGrid;
    QToolButton *UrlapTableNewBtn, *UrlapTableModBtn, *UrlapTableDelBtn, *ToolButton6, *ToolButton5,
        *UrlapTablePrintBtn1, *UrlapTablePrintBtn2, *ToolButton3;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void Refresh();
    void FitVisibleRows();
    void Run(void (TUrlapForm::*command)());
    void Deactivated();
    std::unique_ptr<TUrlapForm> logic_;
    TDataSetModel *model_ = nullptr;
    bool busy_ = false;
    QSet<int> fitted_;   // rows sized since the last reload
};

} // namespace tv
