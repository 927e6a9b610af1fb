#pragma once
// What the chart tab shows, as the runtime decides it, and the one interface
// through which the runtime reaches the chart tab's widgets (the window layer
// implements it and installs it on the main window).

#include "charts/runtime/GrafikonLine.h"
#include "common/FontText.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

struct TAxisRange {
    bool Automatic = true;
    double Min = 0, Max = 0;
};

// One build of the chart page: colours, axes and the series in drawing order
// (an emphasis shadow before its line).
struct TGrafikonChart {
    TColor BackColor = 0, ForeColor = 0, GridColor = 0, GridLeftColor = 0;
    TAxisRange Left, Right;
    // No line uses the right axis: it shows the left axis's scale.
    bool RightMirrorsLeft = true;
    bool BottomSet = false;          // false: the bottom axis keeps its range
    TDateTime BottomMin = 0, BottomMax = 0;
    QString BottomFormat = QStringLiteral("HH:NN");   // FormatDateTime pattern
    bool Dim3 = false;               // drawn flat: Qt Charts has no 3D view
    QList<TGrafikonLine> Lines;
    // The row's values the tab's editors show.
    QString Name;
    TDateTime StartTime = 0, EndTime = 0;
    double Intervallum = 1;
    int EmphaSized = 0;              // GrafikonLines.ID; 0 none
    bool Trend = false, MinMax = false;
    QList<QPair<QString, double>> Intervals;   // IntervallT: IdoStr, IdoValue
};

// A value label at the mouse's time (a series with Typ 1 and one point).
struct TValueLabel {
    int Tag = 0;
    bool LeftAxis = true;
    TDateTime X = 0;
    double Y = 0;
    QString Text;
    TColor Color = 0;
};

// A node of the navigation trees.
struct TTreeNode {
    QString Text;
    QList<TTreeNode> Children;
};

// Kind of a navigation tree (Settings.Tree / GrafTree): 1 fixed, 2 drop-down box.
struct TTreePlacement {
    bool PanelVisible = false;       // the fixed tree (MapsTreePanel / GrafTree)
    int BoxLeft = -1000, BoxTop = -1000;   // the drop-down box; parked off the window
    bool BoxParked = true;           // parked boxes take no focus
    bool GridTreeColumn = false;     // the tree column of the settings grid
    int Width = 0;                   // of the box and the fixed tree
    int ListHeight = 0;              // the box's list
    TFontDesc Font;
};

struct TTreeSetup {
    QList<TTreeNode> Roots;          // "Térképek" and "Grafikonok"
    TTreePlacement Maps, Grafs;
    TFontDesc MapPagesFont, GrafPagesFont, AlarmFont;
    bool AlarmsMemoVisible = false, EventsMemoVisible = false;
    int MapsTreeWidth = 0, GrafTreeWidth = 0, GrafTreeHeight = 0, MapsTreeHeight = 0;
};

// Text metrics the tree sizes are computed with (the window layer measures
// with the real fonts).
class TTextMeasure {
public:
    virtual ~TTextMeasure() = default;
    virtual int TextWidth(const TFontDesc &font, const QString &text) = 0;
    virtual int TextHeight(const TFontDesc &font, const QString &text) = 0;
    virtual int Indent() = 0;                 // of a tree level
    virtual int ScreenHeight() = 0;
    virtual int GrafTreeScreenTop() = 0;      // screen y of the fixed chart tree
};

class TChartScreens : public TTextMeasure {
public:
    // Rebuilds every series from the chart (each takes its points in one go).
    virtual void ShowChart(const TGrafikonChart &chart) = 0;
    // The same series with new points (the live refresh) and the bottom range.
    virtual void RefreshPoints(const TGrafikonChart &chart) = 0;
    // Replaces the value labels (an empty list removes them).
    virtual void ShowValueLabels(const QList<TValueLabel> &labels) = 0;
    // GrafikonMinMaxPanel; the grid shows Dm->GMinMaxT.
    virtual void ShowMinMax(bool visible, TColor backColor) = 0;
    // DelGrafikonBtn2.
    virtual void SetDeleteVisible(bool visible) = 0;
    // Selects the chart's node in GrafTree and the box's list, showing its
    // text in dkGrafTree without opening it or firing OnCloseUp.
    virtual void SelectChartInTrees(const QString &name) = 0;
    // Fills the four trees and applies their fonts and places.
    virtual void ShowTrees(const TTreeSetup &setup) = 0;
};

} // namespace tv
