#pragma once
// The chart tab's logic: builds the chart of the current Grafikon row,
// moves its window, follows the present, reads values under the mouse and
// fills the min/max table. The widgets are reached only through
// TChartScreens.

#include "charts/runtime/ChartScreens.h"
#include <QObject>
#include <QSqlRecord>
#include <QTimer>
#include <functional>
#include <optional>

namespace tv {

class TDataSet;

// What the page asks of the main window.
struct TGrafikonHost {
    std::function<bool()> Closing;          // FInFormClose
    std::function<bool()> ChartTabActive;   // GrafikonTab is the active page
    std::function<bool()> PagesEnabled;     // the main page control is enabled
    std::function<QString()> UserRights;    // of the logged-in user; empty: nobody
};

// The earliest logged time of the given variables' tables: text and bound values.
struct TSqlText;
TSqlText EarliestTimeSql(const QList<int> &valueIds, const SqlDialect &dialect);

// Read-out texts of the mouse over the chart.
struct TReadOut {
    bool Visible = false;   // false: all three hidden
    bool AVisible = false;
    QString A, B, X;
};

class TGrafikonPage : public QObject {
    Q_OBJECT
public:
    explicit TGrafikonPage(QObject *parent = nullptr);

    TChartScreens *View = nullptr;   // installed by the window layer; not owned
    TGrafikonHost Host;
    QTimer *GrafikonStartTimer;      // 150 ms, restarted by every edit

    bool GrafikonBuilding = false;
    bool GrafikonPageChanging = false;
    bool GrafikonInserting = false;
    bool GrafikonZoomed = false;
    bool ChartMouseButtonDown = false;
    double GrafikonLabelX = 0;
    int TabIndex = 0;                // GrafikonPages' chosen tab

    TGrafikonChart Chart;            // what the chart shows now
    QList<TValueLabel> Labels;       // value labels shown now

    // --- building -----------------------------------------------------------
    void StartGrafikonBtnClick();
    void RemoveGrafikons();
    void RemoveGrafikon(int i);
    void GrafikonMinMax();

    // --- navigation -----------------------------------------------------------
    void GrafikonFirstBtnClick();
    void GrafikonRewindBtnClick();
    void GrafikonPrevBtnClick();
    void GrafikonLeftBtnClick();
    void GrafikonRightBtnClick();
    void GrafikonNextBtnClick();
    void GrafikonForwardBtnClick();
    // rebuild false: the window moves to the present without a rebuild.
    void GrafikonLastBtnClick(bool rebuild = true);
    void GrafikonPagesChange();
    void WMGrafikonRefresh();

    // --- editors of the tab: each restarts the start timer -------------------
    void RestartStartTimer();   // GrafikonStartTimePropertiesEditValueChanged, EmphaSized...
    void SetStartTime(TDateTime t);
    void SetEndTime(TDateTime t);
    void SetIntervallum(double days);
    void SetEmphaSized(std::optional<int> lineId);
    void SetMinMax(bool on);
    void GrafikonStartTimerTimer();

    // --- mouse ------------------------------------------------------------------
    void MouseDown() { ChartMouseButtonDown = true; }
    void MouseUp() { ChartMouseButtonDown = false; }
    void MouseLeave() { ChartMouseButtonDown = false; }
    // x: the time under the mouse; yLeft / yRight: the values of the left and
    // right axes at the mouse.
    TReadOut MouseMove(TDateTime x, double yLeft, double yRight);
    void NewGrafikonLabels();
    void Zoomed();
    void UndoZoomed() { GrafikonZoomed = false; }
    // The legend's check box of the line with that Tag; a click on a series.
    void ClickLegend(int tag, bool on);
    void ClickSeries(int tag);

    // --- export ---------------------------------------------------------------
    void GrafikonExportBtnClick();

    // The Grafikon row being shown (Dm->GrafikonT); null when none.
    TDataSet *Row() const;

private:
    void BuildChart();
    void AddGrafikonLine(const QSqlRecord &rec, const QString &chartName, TDateTime now);
    bool PostRow();                       // false: the post failed and was cancelled
    void MoveWindow(double dStart, double dEnd, bool trendOff);
    bool EndBeforeNow() const;
    TGrafikonQueryArgs LineArgs(const TGrafikonLine &l, TDateTime now) const;
    void ApplyRefreshed(TGrafikonLine &line, const TChartPoints &pts);
    TChartPoints RefreshRawLine(const TGrafikonLine &line, TDateTime now);

    // The rows a live raw line holds between refreshes: from the row before
    // the window on, nulls included, in id order; only rows above LastId are
    // read again.
    struct TLiveRow {
        TDateTime T;
        double V;
        bool Null;
        qint64 ID;
    };
    struct TLiveRows {
        int Tag = 0;
        TDateTime Start = 0;
        qint64 LastId = -1;
        QVector<TLiveRow> Rows;
    };
    QList<TLiveRows> live_;
};

} // namespace tv
