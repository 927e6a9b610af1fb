#pragma once
// The parameter curve editor's logic ("Ház paraméterek"): the break-point
// table GT, the drags in axis units, the ".params" files. The window
// (charts/ui) shows it; what "Mentés a PLC-be" hands back is written by the
// opener's completion callback.

#include "charts/runtime/GrafikonLine.h"
#include "common/DelphiFmt.h"
#include "database/dataset/Variant.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tv {

class TMemTable;

constexpr int ParGrafMaxCurves = 12;
constexpr int ParGrafMaxPoints = 12;

namespace ParGrafText {
extern const QString Caption;        // "Ház paraméterek"
extern const QString BadData;        // "Hibás adat! Nincs PLC kapcsolat?"
extern const QString SavedFileError; // "Hiba a mentett fájlban. "
extern const QString LoadError;      // "Hiba a paraméter grafikon fájl betöltésekor.\r"
} // namespace ParGrafText

// GT's value fields: "V00" (the X of a numeric axis), "V01" .. "V12".
QString ParGrafVField(int k);

// What "Mentés a PLC-be" hands back: the first Points rows' X (kind 0: a
// fraction of a day; kind 1: V00) and the curves' values.
struct TParGrafTable {
    struct TRow {
        double Time = 0;
        double V[ParGrafMaxCurves] = {};
    };
    int Kind = 0, Points = 0, Curves = 0;
    QList<TRow> Rows;
    // A used value could not be read at opening and was not typed, dragged
    // or loaded since: the table must not go to the PLC.
    bool Unread = false;
};

// The values the PLC takes, one per variable of the chart's run: the X of
// every break point (kind 0 in whole minutes of the day), then each curve.
QList<double> ParGrafValues(const TParGrafTable &t);

// A curve of an ordinary chart shown enlarged (kinds 2 and 3).
struct TParGrafViewSeries {
    QString Title;
    TChartPoints Points;
};

// The chart row's settings, evaluated by the opener.
struct TParGrafSettings {
    int Kind = 0;                      // DisplayContent
    int Curves = 0, Points = 0;        // K and N (held within 0 .. 12)
    std::optional<double> YMin, YMax;  // both or neither
    double YIncrement = 0;
    std::optional<double> XMin, XMax;  // both or neither
    double XIncrement = 0;
    bool XCanSame = false, XDateTime = false, YDateTime = false;
    QString VerticalDim, HorizontalDim;
    QStringList Captions;              // Caption's lines
    QList<int> Fixed;                  // FixToresPont: break-point numbers, 1-based
    QString FirstVarName;
    // The run's values: N break points, then N per curve; nullopt when unreadable.
    QList<std::optional<double>> Values;
    QList<TParGrafViewSeries> ViewSeries;   // kinds 2 and 3
    TDateTime Now = 0;                 // the time marker's start
    QPointer<QObject> Control;         // the chart: the editor belongs to its window
};

// Whether break points read from the PLC can be used: ascending (equal only
// with canSame), within [xmin, xmax] where set, not all equal.
bool ParGrafBreakPointsUsable(const QList<double> &xs, bool canSame, std::optional<double> xmin,
                              std::optional<double> xmax);

// ".params" lines: TAB, then Index, Time, V00 .. V12 each followed by TAB.
struct TParamsRow {
    std::optional<int> Index;
    std::optional<double> Time, V[13];   // V[0] is V00
};
// "yyyy-MM-dd HH:mm:ss", midnight as the date alone.
QString ParamsTimeText(TDateTime t);
std::optional<TDateTime> ParamsTimeValue(const QString &text);
// The file's text (CR LF, at most 16 lines).
QByteArray WriteParamsText(const QList<TParamsRow> &rows);
// Parses the text (LF, a CR before it dropped). On failure: false, `badLine`
// set when a line lacks its fields (the text to report), else `reason`.
bool ReadParamsText(const QByteArray &text, QList<TParamsRow> &rows, QString &badLine, QString &reason);

// The editor's logic. GT: Index, Time, V00, V01 .. V12.
class TParGrafForm : public QObject {
    Q_OBJECT
public:
    explicit TParGrafForm(TParGrafSettings settings, QObject *parent = nullptr);
    ~TParGrafForm() override;

    const TParGrafSettings &Settings() const { return s_; }
    TMemTable *GT = nullptr;
    int GrafikonCount = 0, MaxToresPont = 0;
    bool OneDayGraph = false;
    double XIncrement = 0, YIncrement = 0, YMax = 0, YMin = 0;
    QString FixToresPont;
    int SelectedSerie = -1;   // 0-based curve; -1 none
    bool IsParameterGraph() const { return s_.Kind == 0 || s_.Kind == 1; }
    QString CurveTitle(int k) const;   // 0-based
    // Row r's X in axis units (kind 0: a fraction of a day) and curve k's value.
    int RowCount() const;
    double RowX(int r) const;
    double RowValue(int r, int k) const;
    bool IsFixed(int r) const;
    // Curve k's value at x, between and beyond its points (the marker's labels).
    double CurveValueAt(int k, double x) const;   // the row's break point is listed in FixToresPont

    // Opening (FormCreate): GT from the values; each unreadable value named
    // on the error line once with BadData.
    void Open();
    // The bottom axis's range the drags use (the window's axis when automatic).
    void SetBottomRange(double min, double max);
    void SetLeftRange(double min, double max);
    double BottomMin() const { return bMin_; }
    double BottomMax() const { return bMax_; }
    double LeftMin() const { return lMin_; }
    double LeftMax() const { return lMax_; }
    // The horizontal step S (5 minutes for the daily programme).
    double Step() const;

    // Drags, in axis units. area: where the press fell.
    enum class TArea { Below, Plot, Other };
    enum class TGrab { None, BreakPoint, Value, NowTime };
    TGrab Press(double p, double y, TArea area);
    void Move(double p, double y);
    void Release(double p, double y);
    TGrab Grabbed() const { return grab_; }
    // What a press there would grab (the cursor without a drag).
    TGrab WouldGrab(double p, double y, TArea area) const;
    int DragRow() const { return dragRow_; }
    double MoveLowLimit = 0, MoveHighLimit = 0;
    double NowTime = 0;       // the time marker's X
    QString MoveLabelText() const;
    QString XText(double x) const;   // "hh:nn" on a time axis, else "#0.###"

    // Sets a value of GT as typed (k -1: the row's X).
    void SetCell(int r, int k, double v);
    // The table "Mentés a PLC-be" hands back.
    TParGrafTable Table() const;

    // Files. The default: ini [Params] LastFile, else <program>/Params/Param.Params.
    QString LastFile() const;
    // False with the reason on failure (the old file stays).
    bool SaveToFile(const QString &fileName, QString &error) const;
    // Reads and checks the file; GT changes only when it is accepted. The
    // error (also on the error line) is the message box's text.
    bool LoadFromFile(const QString &fileName, QString &error);
    // The same over a file's text (fileName names it in the messages).
    bool LoadText(const QByteArray &text, const QString &fileName, QString &error);

signals:
    void tableChanged();

private:
    void buildRows();
    void wrap();
    double snap(double v, double step) const;
    void setX(int r, double x);
    void setValue(int r, int k, double v);
    QString checkRows(const QList<TParamsRow> &rows) const;

    TParGrafSettings s_;
    double bMin_ = 0, bMax_ = 1, lMin_ = 0, lMax_ = 1;
    TGrab grab_ = TGrab::None;
    int dragRow_ = -1;
    bool wrapping_ = false;
    QSet<QPair<int, int>> unread_;   // (Index, column 0 X / 1 .. 12 curves)
    QList<Variant> editOld_;         // the row as its edit began
};

// The window: charts/ui registers it (RegisterMapCharts). done runs on
// "Mentés a PLC-be" with the table and the mouse position; true closes.
using TParGrafDone = std::function<bool(const TParGrafTable &, QPoint cursor)>;
using TParGrafOpener = std::function<void(std::unique_ptr<TParGrafForm>, TParGrafDone)>;
void SetParGrafOpener(TParGrafOpener opener);
const TParGrafOpener &ParGrafOpener();

} // namespace tv
