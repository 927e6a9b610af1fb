#pragma once
// "Grafikon beállításai": the property dialog of charts and tables on a
// map page, on the frame. The first variable is the dialog's own text (the
// builder in only-one mode or the variable table generator fills it); its
// ID goes into Alignment on OK. A table's column and row definitions are
// edited in two memory tables and written back on OK.

#include "designer/PropertyFrame.h"
#include "designer/runtime/ChartForm.h"

class QCheckBox;
class QStackedWidget;
class QTableView;

namespace tv {

class TChartFormView : public TPropertyFrame {
    Q_OBJECT
public:
    explicit TChartFormView(const TPropertyDialogContext &ctx);
    ~TChartFormView() override;

    QTabWidget *MainTabs = nullptr;       // "Működés", "Látvány"
    QStackedWidget *KindPages = nullptr;  // chart page, table page
    QLineEdit *FirstVarEdit = nullptr;    // "Első változó" (read-only)
    QLabel *FirstVarResult = nullptr;
    QPushButton *NewTableBtn = nullptr;   // "Új változó táblázat"
    QComboBox *IntervalList = nullptr;    // "X idő intervallum"
    QCheckBox *Chart3DBox = nullptr;      // "3D" on Rotation ("1" / "0")
    QToolButton *RowByRowBtn = nullptr, *ColByColBtn = nullptr;
    QTabWidget *DefTabs = nullptr;        // "Oszlopok", "Sorok"
    QTableView *ColGrid = nullptr, *RowGrid = nullptr;
    TMemTable *ColDefs = nullptr, *RowDefs = nullptr;
    static constexpr int ChartPage = 0;
    static constexpr int TablePage = 1;

    // The first variable's text as the dialog holds it.
    QString FirstVariable() const;
    void SetFirstVariable(const QString &text);
    // Opens the builder in only-one mode on the first variable.
    void FirstVarBuilder();
    // "Új változó táblázat": the generator; after its OK the first new
    // variable becomes the first variable.
    void NewTableBtnClick();
    // A definition's generic record editor (a grid's double click).
    void EditDefinition(QTableView *grid);

    QList<QLineEdit *> UjValueEdits() override;
    bool OkWork() override;

protected:
    void Showing() override;

private:
    QWidget *buildWorkTab();
    QWidget *buildChartPage();
    QWidget *buildTablePage();
    QWidget *buildLookTab();
    void applyKind();
    void applyRowSettings();
    void applyCounts();
    void showReadingOrder();
    void showInterval();
    int kind() const;
};

void RegisterChartDialog();

} // namespace tv
