#pragma once
// The chart tab: the chart DBChart1 with its legend, navigation buttons and
// read-out labels, the editors of the window, the min/max grid, and the
// navigation trees. Shows what TGrafikonPage decides and forwards the
// user's actions to it.

#include "charts/runtime/ChartScreens.h"
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace tv {

class TGrafikonPage;
class TPlotView;
class TPlotAxis;
class TPlotLine;
class TLegendChecks;
class TdkTreeBox;

class TGrafikonView : public QWidget, public TChartScreens {
    Q_OBJECT
public:
    // mapsArea: where the map tree panel and the map box live (the map tab).
    TGrafikonView(TGrafikonPage *page, QWidget *mapsArea, QWidget *parent = nullptr);

    TGrafikonPage *Page;
    ~TGrafikonView() override;
    TPlotView *DBChart1;
    TLegendChecks *Legend;
    TPlotAxis *BottomAxis, *LeftAxis, *RightAxis;
    QDateTimeEdit *GrafikonStartTime, *GrafikonEndTime;
    QComboBox *Intervallum, *EmphaSized;
    QCheckBox *GrafikonMinMaxCheckBox;
    QPushButton *StartGrafikonBtn, *BitBtn9, *GrafikonExportBtn, *DelGrafikonBtn2;
    QWidget *GrafikonSetPanel;   // the definition editor's panel (later)
    QToolButton *GrafikonFirstBtn, *GrafikonRewindBtn, *GrafikonPrevBtn, *GrafikonLeftBtn;
    QToolButton *GrafikonRightBtn, *GrafikonNextBtn, *GrafikonForwardBtn, *GrafikonLastBtn;
    QLabel *AYLabel, *BYLabel, *AXLabel;
    QWidget *GrafikonMinMaxPanel;
    QTableWidget *GMinMaxGrid;
    QTreeWidget *GrafTree, *MapsTree;
    QWidget *MapsTreePanel;
    TdkTreeBox *dkGrafTree, *dkMapsTree;
    // The series drawing each line of the page's chart, in its order.
    QList<TPlotLine *> Series;

    // The trees' events (page navigation handles them) and the parts of the
    // main window the tree settings style (tab fonts, memos).
    std::function<void(const QString &text)> OnGrafTreeClick, OnMapsTreeClick;
    std::function<void(const QString &text)> OnGrafTreeCloseUp, OnMapsTreeCloseUp;
    std::function<void(const TTreeSetup &setup)> ApplyWindowParts;
    // Where a tree hook's node stands: the tree's current node when it
    // carries `text`, else its first node with it. False when it has none.
    static bool NodeRoot(QTreeWidget *tree, const QString &text, bool &isRoot, QString &rootText);
    // The trees of one side follow a navigation: the fixed tree's first node
    // with that text (map side: before the chart root, chart side: after
    // it) and the node at the same index in its box's list, both without
    // firing; the box shows the text.
    void FollowInTrees(bool chartSide, const QString &text);

    // TChartScreens
    void ShowChart(const TGrafikonChart &chart) override;
    void RefreshPoints(const TGrafikonChart &chart) override;
    void ShowValueLabels(const QList<TValueLabel> &labels) override;
    void ShowMinMax(bool visible, TColor backColor) override;
    void SetDeleteVisible(bool visible) override;
    void SelectChartInTrees(const QString &name) override;
    void ShowTrees(const TTreeSetup &setup) override;
    int TextWidth(const TFontDesc &font, const QString &text) override;
    int TextHeight(const TFontDesc &font, const QString &text) override;
    int Indent() override;
    int ScreenHeight() override;
    int GrafTreeScreenTop() override;

    // The tab's tools squeeze rather than widen the main window.
    QSize minimumSizeHint() const override { return QSize(200, 150); }

    // Fills GMinMaxGrid from Dm->GMinMaxT.
    void FillMinMaxGrid();
    // The time and the left and right axis values at a point of DBChart1.
    void ValuesAt(QPoint pos, double &x, double &yLeft, double &yRight) const;

private:
    void buildTrees(QWidget *mapsArea);
    void scaleAxes(const TGrafikonChart &chart);
    void showEditors(const TGrafikonChart &chart);
    void mouseMoved(QPoint pos);
    void clearSeries();
    QColor back_;
    QObject *minMaxTable_ = nullptr;
    bool updating_ = false;
};

} // namespace tv
