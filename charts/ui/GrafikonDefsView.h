#pragma once
// The chart definitions' widgets: the settings page's "Grafikon" tab
// (TSetGrafikonPage) and, on the chart tab, "Beállítások" with the settings
// panel's editors, lines grid and buttons, "Új grafikon"/"Törlés" and
// "Nyomtat". Clicks go to TGrafikonDefs; the grids SetGrafikonView and
// GrafikonLinesView are bound by the page change like every grid.

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;

namespace tv {

class TColorComboBox;
class TGrafikonDefs;
class TGrafikonView;

class TSetGrafikonPage : public QWidget {
    Q_OBJECT
public:
    TSetGrafikonPage(TGrafikonDefs *defs, QWidget *parent);
    QTableView *SetGrafikonView;
    QPushButton *UjGrafikonBtn, *ModGrafikonBtn, *DelGrafikonBtn, *GrafikonUpBtn, *GrafikonDownBtn, *BitBtn1;
    // The page's tools squeeze rather than widen the main window.
    QSize minimumSizeHint() const override { return QSize(200, 150); }

protected:
    void showEvent(QShowEvent *e) override;   // SetGrafikonTabShow

private:
    TGrafikonDefs *defs_;
};

// The chart tab's part of the definition editing, added to the view.
class TGrafikonSetTools : public QObject {
    Q_OBJECT
public:
    TGrafikonSetTools(TGrafikonView *view, TGrafikonDefs *defs);
    QPushButton *GrafikonSetBtn;   // "Beállítások", checkable
    QPushButton *BitBtn14, *BitBtn15, *NyomtatBtn;
    // The settings panel.
    QLineEdit *GrafikonName;
    QDoubleSpinBox *MinimumLeft, *MaximumLeft, *MinimumRight, *MaximumRight;
    QCheckBox *Dim3;
    TColorComboBox *BackGroundColor, *ForeColor, *GridColor, *GridLeftColor;
    QPushButton *GrafikonApplyBtn, *GrafikonAddLineBtn, *GrafikonModLineBtn, *GrafikonDelLineBtn, *GrafLineUpBtn;
    QTableView *GrafikonLinesView;

    // The shown chart on a printer, scaled to its page.
    void PrintChart(QPrinter &printer);
    // The editors show the current definition.
    void LoadEditors();

private:
    void fieldEdited(const char *field, const QVariant &value);
    TGrafikonView *view_;
    TGrafikonDefs *defs_;
    bool loading_ = false;
};

} // namespace tv
