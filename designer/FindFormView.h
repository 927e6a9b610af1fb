#pragma once
// "Változó keresés": the cross-reference's window. Two selectors (map page,
// name) filter the references; a double click on one jumps to its control,
// selects it and lets a figure blink for five seconds.

#include "designer/actions/FindForm.h"
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QTableWidget;

namespace tv {

class TDesignerView;
class TMainForm;
class TMapPages;

class TFindFormView : public QWidget {
    Q_OBJECT
public:
    TFindFormView(TMainForm *core, TDesignerView *designer, TMapPages *pages, QWidget *parent = nullptr);
    ~TFindFormView() override;

    TFindForm Find;
    QComboBox *MapCombo, *VarCombo;
    QTableWidget *Grid;   // map, type, XPoz, YPoz, FDispName, Expression
    QTimer BlinkTimer;
    QPointer<QWidget> FindControl;   // the control of the last jump (not owned)
    // Re-applies the filter of both selectors.
    void VarComboPropertiesEditValueChanged();
    // The jump to the reference on that grid line.
    void cxGrid1DBTableView1CellDblClick(int line);
    void BlinkTimerTimer();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

private:
    void fillGrid();
    QPointer<TMainForm> core_;
    TDesignerView *designer_;   // the overlay's side; outlives this window
    QPointer<TMapPages> pages_;
    QList<TFindRef> shown_;
};

} // namespace tv
