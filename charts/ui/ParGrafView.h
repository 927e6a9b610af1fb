#pragma once
// The parameter curve editor's window "Ház paraméterek": the curves to drag
// (GrafPage), the table (TablePage, "Táblázat") and the enlarged view of
// ordinary charts (GrafPage2). The logic is TParGrafForm; "Mentés a PLC-be"
// hands its table to the opener's callback and closes when that accepts.

#include "charts/runtime/ParGraf.h"
#include <QDialog>
#include <memory>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace tv {

class TPlotView;
class TPlotAxis;
class TPlotLine;
class TDataSetModel;

class TParGrafFormView : public QDialog {
    Q_OBJECT
public:
    TParGrafFormView(std::unique_ptr<TParGrafForm> form, TParGrafDone done, QWidget *parent = nullptr);
    ~TParGrafFormView() override;
    TParGrafForm *Form() const { return form_.get(); }

    QTabWidget *Pages;
    QWidget *GrafPage, *TablePage, *GrafPage2;
    TPlotView *Chart, *VChart;
    TPlotAxis *BottomAxis, *LeftAxis;
    QList<TPlotLine *> Series;          // the curves, K of them
    QList<TPlotLine *> FixedLines;      // the fixed break points' markers
    TPlotLine *NowTimeSeries = nullptr;
    QList<QToolButton *> SpeedButtons;    // K of them
    QPushButton *LabelAllBtn, *LabelSelBtn, *NoLabelBtn;
    QPushButton *SaveBtn, *SaveFileBtn, *LoadFileBtn;      // on GrafPage
    QPushButton *SaveBtn2, *SaveFileBtn2, *LoadFileBtn2;   // on TablePage
    QPushButton *CloseBtn;                                // on GrafPage2
    QTableView *Grid;
    QLabel *MoveLabel;

    // Where axis values lie in Chart's coordinates (tests drive drags with it).
    QPoint PosOf(double x, double y) const;
    // Below the plot area at x.
    QPoint BelowPos(double x) const;
    // Makes curve k (0-based) the selected one; from a button it also shows its labels.
    void SelectCurve(int k, bool fromButton);
    enum class TLabels { All, Selected, None };
    TLabels Labels = TLabels::Selected;

public slots:
    void SaveBtnClick();
    void SaveFileBtnClick();
    void LoadFileBtnClick();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildGrafPage();
    void buildTablePage();
    void buildViewPage();
    void fileButtons(QWidget *page, QBoxLayout *row, const QString &suffix, QPushButton *&save,
                     QPushButton *&saveFile, QPushButton *&loadFile);
    void refreshChart();
    void calcNowTime();
    void chartDown(QPoint pos);
    void chartMoved(QPoint pos);
    void chartUp(QPoint pos);
    QPointF valueOf(QPoint pos) const;
    TParGrafForm::TArea areaOf(QPoint pos) const;
    int curveAt(QPoint pos) const;
    void showMoveLabel(QPoint pos);

    TPlotLine *verticalLine(TColor color, int tag);
    std::unique_ptr<TPlotAxis> viewX_, viewY_;
    std::unique_ptr<TParGrafForm> form_;
    TParGrafDone done_;
    TDataSetModel *model_ = nullptr;
};

// Registered as the editor's opener by RegisterMapCharts.
void OpenParGrafForm(std::unique_ptr<TParGrafForm> form, TParGrafDone done);

} // namespace tv
