/*
 * Holds the editable table behind a parameter curve editor and turns pointer drags into table
 * edits. Open sets the axis ranges and fills the table from one flat list of values, with evenly
 * spread break points when those read are unusable. Press picks a target and its limits, Move
 * writes snapped and clamped values, and Release ends the drag. Edits are posted to the table,
 * whose hooks keep the two X columns equal, clear the unreadable marks of changed cells and mirror
 * the two ends of a daily programme. Table finally copies the rows out for the caller.
 */
#include "charts/runtime/ParGraf.h"
#include "charts/runtime/ChartMath.h"
#include "common/ErrorLine.h"
#include "database/dataset/DataSet.h"
#include <algorithm>
#include <cmath>

namespace tv {

namespace ParGrafText {
const QString Caption = QStringLiteral("Ház paraméterek");
const QString BadData = QStringLiteral("Hibás adat! Nincs PLC kapcsolat?");
const QString SavedFileError = QStringLiteral("Hiba a mentett fájlban. ");
const QString LoadError = QStringLiteral("Hiba a paraméter grafikon fájl betöltésekor.\r");
} // namespace ParGrafText

namespace {
constexpr double FiveMinutes = 5.0 / 1440.0;


TParGrafOpener &opener()
{
    // A function-local static is built on first use, so an opener can be registered during static
    // initialisation in any order.
    static TParGrafOpener o;
    return o;
}
} // namespace

// Pads to two digits: 3 gives "V03" and 12 gives "V12".
QString ParGrafVField(int k) { return QStringLiteral("V%1").arg(k, 2, 10, QLatin1Char('0')); }

void SetParGrafOpener(TParGrafOpener o) { opener() = std::move(o); }
const TParGrafOpener &ParGrafOpener() { return opener(); }

// The order matches the one buildRows reads: all X values first, then curve after curve. Three
// points and two curves give nine values. For kind 0 a Time of 0.25 becomes 360 minutes, rounded
// because a fraction of a day seldom multiplies out to an exact whole number.
QList<double> ParGrafValues(const TParGrafTable &t)
{
    QList<double> out;
    // Points may exceed the rows present; the smaller number keeps the index inside Rows.
    const int n = std::min<int>(t.Points, int(t.Rows.size()));
    for (int e = 0; e < n; ++e)
        out << (t.Kind == 0 ? std::nearbyint(t.Rows[e].Time * 1440.0) : t.Rows[e].Time);
    for (int k = 0; k < t.Curves; ++k)
        for (int e = 0; e < n; ++e)
            out << t.Rows[e].V[k];
    return out;
}

bool ParGrafBreakPointsUsable(const QList<double> &xs, bool canSame, std::optional<double> xmin,
                              std::optional<double> xmax)
{
    // A single break point cannot count as "all equal", so it passes. With canSame, 0, 360, 360
    // passes but 5, 5 fails.
    bool allEqual = xs.size() > 1;
    for (int i = 0; i < xs.size(); ++i) {
        if (!std::isfinite(xs[i]) || (xmin && xs[i] < *xmin) || (xmax && xs[i] > *xmax))
            return false;
        if (i > 0) {
            if (xs[i] < xs[i - 1] || (xs[i] == xs[i - 1] && !canSame))
                return false;
            if (xs[i] != xs[0])
                allEqual = false;
        }
    }
    return !allEqual;
}

TParGrafForm::TParGrafForm(TParGrafSettings settings, QObject *parent) : QObject(parent), s_(std::move(settings))
{
    // Twelve is the size of TRow::V and the last value column of GT, so the later loops over
    // curves rely on this limit.
    s_.Curves = std::clamp(s_.Curves, 0, ParGrafMaxCurves);
    s_.Points = std::clamp(s_.Points, 0, ParGrafMaxPoints);
    GrafikonCount = s_.Curves;
    MaxToresPont = s_.Points;
    OneDayGraph = s_.Kind == 0;
    YIncrement = std::max(0.0, s_.YIncrement);
    XIncrement = std::max(0.0, s_.XIncrement);
    QStringList fixed;
    for (int f : s_.Fixed)
        fixed << QString::number(f);
    FixToresPont = fixed.join(QLatin1Char(' '));
    GT = new TMemTable(QStringLiteral("GT"), this);
    auto def = [](const QString &name, FieldType type) {
        FieldDef d;
        d.name = name;
        d.type = type;
        return d;
    };
    // The grid's columns: Time for the daily programme, V00 (captioned with
    // the first variable) on a numeric axis, the curves up to K.
    QList<FieldDef> defs;
    FieldDef index = def(QStringLiteral("Index"), FieldType::Integer);
    index.readOnly = true;
    FieldDef time = def(QStringLiteral("Time"), FieldType::DateTime);
    time.visible = OneDayGraph;
    time.displayFormat = OneDayGraph ? QStringLiteral("hh:nn") : QString();
    defs << index << time;
    for (int k = 0; k <= ParGrafMaxCurves; ++k) {
        FieldDef v = def(ParGrafVField(k), FieldType::Float);
        // Columns above the curve count stay in the table but hidden, so code may address V01 to
        // V12 whatever the number of curves.
        v.visible = k == 0 ? !OneDayGraph : k <= GrafikonCount;
        v.displayLabel = k == 0 ? s_.FirstVarName : CurveTitle(k - 1);
        // YDateTime changes only the display of the first curve's column; the stored value remains
        // a number.
        if (k == 1 && s_.YDateTime)
            v.displayFormat = QStringLiteral("hh:nn");
        defs << v;
    }
    GT->SetFieldDefs(defs);
    // Runs before every post, whether from a drag, a typed cell or buildRows, and so is the one
    // place where the two X columns are brought together.
    GT->BeforePost = [this](TDataSet &t) {
        // The X lives in V00 on a numeric axis (Time would keep it to the
        // second), in Time for the daily programme.
        if (OneDayGraph)
            t.FieldByName(QStringLiteral("V00"))->SetValue(t.FieldByName(QStringLiteral("Time"))->Value());
        else if (!t.FieldByName(QStringLiteral("V00"))->IsNull())
            t.FieldByName(QStringLiteral("Time"))->SetAsDateTime(t.FieldByName(QStringLiteral("V00"))->AsFloat());
        // Only a change to an existing row can clear a mark. Rows being appended pass by, so the
        // marks buildRows sets for them survive their own post.
        if (unread_.isEmpty() || t.State() != DataSetState::Edit)
            return;
        const int index = int(t.FieldByName(QStringLiteral("Index"))->AsInteger());
        for (int c = 0; c <= GrafikonCount; ++c) {
            if (!unread_.contains({index, c}))
                continue;
            // Mark column 0 stands for the X, which is edited in Time for the daily programme and
            // in V00 otherwise.
            const QString name = c == 0 && OneDayGraph ? QStringLiteral("Time") : ParGrafVField(c);
            const int f = t.FieldByName(name)->Index();
            // The comparison is with the row as its edit began: posting a row without changing a
            // cell leaves that cell marked unread.
            if (f < editOld_.size() && !(t.FieldByName(name)->Value() == editOld_[f]))
                unread_.remove({index, c});
        }
    };
    // Takes the snapshot that BeforePost compares with; it is cleared first because it describes
    // only the row now being edited.
    GT->AfterEdit = [this](TDataSet &t) {
        editOld_.clear();
        for (int f = 0; f < t.FieldCount(); ++f)
            editOld_ << t.Fields(f)->Value();
    };
    GT->AfterPost = [this](TDataSet &) { wrap(); };
    GT->Open();
}

TParGrafForm::~TParGrafForm() = default;

// A missing or empty caption falls back to a numbered name, "Grafikon1" for curve 0.
QString TParGrafForm::CurveTitle(int k) const
{
    return k < s_.Captions.size() && !s_.Captions[k].isEmpty() ? s_.Captions[k]
                                                               : QStringLiteral("Grafikon") + QString::number(k + 1);
}

int TParGrafForm::RowCount() const { return GT->RecordCount(); }

double TParGrafForm::RowX(int r) const
{
    const int f = GT->FieldByName(OneDayGraph ? QStringLiteral("Time") : QStringLiteral("V00"))->Index();
    return GT->FieldValue(r, f).toDouble();
}

double TParGrafForm::RowValue(int r, int k) const
{
    // Curve k is 0-based while its column is k + 1, because V00 holds the X.
    return GT->FieldValue(r, GT->FieldByName(ParGrafVField(k + 1))->Index()).toDouble();
}

bool TParGrafForm::IsFixed(int r) const
{
    const int index = GT->FieldValue(r, 0).toInt();
    // Index starts at 0 in the daily programme and at 1 on a numeric axis, while Fixed counts from
    // 1. The first row is therefore number 1 in both.
    return s_.Fixed.contains(OneDayGraph ? index + 1 : index);
}

// Rebuilds the points from the table on each call, so the result follows a drag in progress; an
// empty table gives 0.
double TParGrafForm::CurveValueAt(int k, double x) const
{
    TChartPoints points;
    for (int r = 0; r < RowCount(); ++r)
        points << TChartPoint{RowX(r), RowValue(r, k)};
    return points.isEmpty() ? 0.0 : InterpolateSeriesRange(points, 0, int(points.size()) - 1, x, false, false);
}

double TParGrafForm::Step() const
{
    if (OneDayGraph)
        return FiveMinutes;
    if (XIncrement > 0)
        return XIncrement;
    // No step of its own: a hundredth of the axis range.
    const double range = bMax_ - bMin_;
    // A range of 0 to 50 gives 0.5. An empty or non-finite range gives 1, so the step stays
    // positive for snapping and grabbing.
    return range > 0 && std::isfinite(range) ? range / 100.0 : 1.0;
}

// The order matters: limits from the settings are applied first, then the rows are built, and only
// then can missing limits be taken from those rows.
void TParGrafForm::Open()
{
    if (!IsParameterGraph())
        return;
    if (s_.YMin && s_.YMax) {
        YMin = *s_.YMin;
        YMax = *s_.YMax;
        lMin_ = YMin;
        lMax_ = YMax;
    }
    if (OneDayGraph) {
        bMin_ = 0;
        bMax_ = 1;
    } else if (s_.XMin && s_.XMax) {
        bMin_ = *s_.XMin;
        bMax_ = *s_.XMax;
    }
    // Keeps the time of day only: 45000.75 becomes 0.75, which is 18:00.
    NowTime = s_.Now - std::floor(s_.Now);
    buildRows();
    if (!OneDayGraph && !(s_.XMin && s_.XMax) && RowCount() > 0) {
        bMin_ = RowX(0);
        bMax_ = RowX(RowCount() - 1);
        // Equal ends are widened by 1, so that the axis never has a zero width.
        if (bMax_ <= bMin_)
            bMax_ = bMin_ + 1;
    }
    if (!(s_.YMin && s_.YMax) && RowCount() > 0) {
        // Starts from a real value instead of the default 0 to 1, which would otherwise stay part
        // of the range.
        lMin_ = lMax_ = RowValue(0, 0);
        for (int r = 0; r < RowCount(); ++r)
            for (int k = 0; k < GrafikonCount; ++k) {
                lMin_ = std::min(lMin_, RowValue(r, k));
                lMax_ = std::max(lMax_, RowValue(r, k));
            }
        if (lMax_ <= lMin_)
            lMax_ = lMin_ + 1;
    }
    // Fixes the derived step now. Without this, each later SetBottomRange would change the
    // snapping grid and the grab distance.
    if (!OneDayGraph && XIncrement == 0)
        XIncrement = Step();
}

// Rebuilds GT from Values, laid out as n break points followed by n values per curve. The table is
// emptied even when there are no points.
void TParGrafForm::buildRows()
{
    const int n = MaxToresPont;
    unread_.clear();
    GT->EmptyTable();
    if (n < 1)
        return;
    // An index past the end of the list counts as unreadable, the same as a stored nullopt.
    auto value = [this](int i) { return i < s_.Values.size() ? s_.Values[i] : std::nullopt; };
    bool failed = false;
    QList<double> xs;
    for (int e = 0; e < n; ++e) {
        const auto v = value(e);
        if (!v) {
            failed = true;
            // Marks are keyed by the row's Index as stored in GT, hence the offset of one on a
            // numeric axis.
            unread_.insert({OneDayGraph ? e : e + 1, 0});
        }
        xs << v.value_or(0);
    }
    // One unreadable or unusable break point rejects the whole set, since a mixture of read and
    // substituted X values could lose its ascending order.
    const bool usable = !failed && ParGrafBreakPointsUsable(xs, s_.XCanSame, s_.XMin, s_.XMax);
    // Each Post below fires AfterPost; the flag keeps wrap from searching for an end row that does
    // not exist yet.
    wrapping_ = true;
    GT->DisableControls();
    for (int e = 0; e < n; ++e) {
        GT->Append();
        double x;
        if (OneDayGraph) {
            // The substitute spread for four points is 0, 0.25, 0.5 and 0.75. It stops short of 1
            // because the closing row takes that place.
            x = usable ? xs[e] / 1440.0 : double(e) / n;
            // Moves the X to the five-minute grid of the drags: 362 minutes become 360.
            x = std::round(x / FiveMinutes) * FiveMinutes;
        } else if (usable) {
            x = xs[e];
        } else if (s_.XMin && s_.XMax) {
            // With limits 0 and 100 and four points this gives 0, 25, 50 and 75.
            x = std::round(*s_.XMin + (*s_.XMax - *s_.XMin) * e / n);
        } else {
            x = e;
        }
        GT->FieldByName(QStringLiteral("Index"))->SetAsInteger(OneDayGraph ? e : e + 1);
        if (OneDayGraph)
            GT->FieldByName(QStringLiteral("Time"))->SetAsDateTime(x);
        else
            GT->FieldByName(QStringLiteral("V00"))->SetAsFloat(x);
        for (int k = 0; k < GrafikonCount; ++k) {
            // With n = 4, point 2 of curve 1 is at 4 + 1 * 4 + 2 = 10.
            const auto v = value(n + k * n + e);
            if (v) {
                GT->FieldByName(ParGrafVField(k + 1))->SetAsFloat(*v);
            } else {
                // An unreadable curve value leaves its cell unset and marked, but does not affect
                // the break points, which were decided above.
                failed = true;
                unread_.insert({OneDayGraph ? e : e + 1, k + 1});
            }
        }
        GT->Post();
    }
    // The daily programme gets an extra row N at 24:00, so GT holds one row more than
    // MaxToresPont. Its curve values come from the wrap below.
    if (OneDayGraph) {
        GT->Append();
        GT->FieldByName(QStringLiteral("Index"))->SetAsInteger(n);
        GT->FieldByName(QStringLiteral("Time"))->SetAsDateTime(1.0);
        GT->Post();
    }
    wrapping_ = false;
    // An edit without changes is enough to fire AfterPost and with it wrap. It must follow the
    // reset of wrapping_, or wrap would return at once.
    if (OneDayGraph) {
        GT->First();
        GT->Edit();
        GT->Post();   // row N takes row 0's values: the day wraps
    }
    GT->First();
    GT->EnableControls();
    // One message covers the whole table, however many cells failed.
    if (failed)
        ErrorInfo(ParGrafText::BadData);
}

// The daily programme's two ends are one point of the day.
void TParGrafForm::wrap()
{
    // The post made further down fires AfterPost again; wrapping_ stops that second call from
    // copying back without end.
    if (!OneDayGraph || wrapping_ || MaxToresPont < 1)
        return;
    const int index = int(GT->FieldByName(QStringLiteral("Index"))->AsInteger());
    if (index != 0 && index != MaxToresPont)
        return;
    const int other = index == 0 ? MaxToresPont : 0;
    // The values are collected before Locate, because moving to the other row changes what
    // FieldByName reads.
    QList<Variant> values;
    for (int k = 1; k <= ParGrafMaxCurves; ++k)
        values << GT->FieldByName(ParGrafVField(k))->Value();
    const auto back = GT->GetBookmark();
    wrapping_ = true;
    try {
        if (GT->Locate(QStringLiteral("Index"), Variant(other))) {
            GT->Edit();
            // The mirrored row is pinned to its own end of the day; only the curve values are
            // shared.
            GT->FieldByName(QStringLiteral("Time"))->SetAsDateTime(other == 0 ? 0.0 : 1.0);
            for (int k = 1; k <= ParGrafMaxCurves; ++k)
                GT->FieldByName(ParGrafVField(k))->SetValue(values[k - 1]);
            GT->Post();
        }
    } catch (const std::exception &) {
        // Drops a half-finished edit, so that the bookmark can be restored and the flag reset
        // after a failure as well.
        if (GT->State() != DataSetState::Browse)
            GT->Cancel();
    }
    GT->GotoBookmark(back);
    wrapping_ = false;
}

// Rounds to the nearest multiple of step counted from zero, not from the axis minimum: 7.3 with
// step 0.5 gives 7.5. A step of 0 leaves the value as it is.
double TParGrafForm::snap(double v, double step) const
{
    return step > 0 ? std::round(v / step) * step : v;
}

void TParGrafForm::SetBottomRange(double min, double max)
{
    // An empty, reversed or non-finite range is ignored and the former one stays, since Move
    // clamps to these limits.
    if (std::isfinite(min) && std::isfinite(max) && max > min) {
        bMin_ = min;
        bMax_ = max;
    }
}

void TParGrafForm::SetLeftRange(double min, double max)
{
    if (std::isfinite(min) && std::isfinite(max) && max > min) {
        lMin_ = min;
        lMax_ = max;
    }
}

// Writes the column that is the master for this kind of axis; BeforePost copies it to the other.
// SetRecNo counts from 1, hence r + 1. The signal comes after the post, when the hooks have
// finished.
void TParGrafForm::setX(int r, double x)
{
    GT->SetRecNo(r + 1);
    GT->Edit();
    if (OneDayGraph)
        GT->FieldByName(QStringLiteral("Time"))->SetAsDateTime(x);
    else
        GT->FieldByName(QStringLiteral("V00"))->SetAsFloat(x);
    GT->Post();
    emit tableChanged();
}

void TParGrafForm::setValue(int r, int k, double v)
{
    GT->SetRecNo(r + 1);
    GT->Edit();
    GT->FieldByName(ParGrafVField(k + 1))->SetAsFloat(v);
    GT->Post();
    emit tableChanged();
}

// A typed value is neither snapped nor held to the drag limits; only bad indexes and non-finite
// numbers are refused.
void TParGrafForm::SetCell(int r, int k, double v)
{
    if (r < 0 || r >= RowCount() || k < -1 || k >= GrafikonCount || !std::isfinite(v))
        return;
    if (k < 0)
        setX(r, v);
    else
        setValue(r, k, v);
}

// Follows the hit rules of Press without changing anything, so a change to the grab distances or
// to the order of the tests belongs in both.
TParGrafForm::TGrab TParGrafForm::WouldGrab(double p, double y, TArea area) const
{
    const double s = Step();
    const int rows = RowCount();
    if (area == TArea::Below) {
        if (OneDayGraph) {
            // Accepts a press up to five minutes outside the day, so that points near the ends can
            // still be reached.
            if (p < -FiveMinutes || p > 1 + FiveMinutes)
                return TGrab::None;
            // Row 0 is skipped and row N refused below, because the two ends of the day do not
            // move.
            for (int r = 1; r < rows; ++r)
                if (std::abs(RowX(r) - p) <= 2 * s && !IsFixed(r))
                    return r == MaxToresPont ? TGrab::None : TGrab::BreakPoint;
            return TGrab::None;
        }
        if (p < bMin_ || p > bMax_)
            return TGrab::None;
        for (int r = 0; r < rows; ++r)
            if (std::abs(RowX(r) - p) <= 2 * s && !IsFixed(r))
                return TGrab::BreakPoint;
        return TGrab::None;
    }
    if (area == TArea::Plot && SelectedSerie >= 0 && p >= bMin_ - s && p <= bMax_ + s)
        for (int r = 0; r < rows; ++r)
            if (std::abs(RowX(r) - p) <= 2 * s)
                return TGrab::Value;
    (void)y;
    // Kind 1 has no time marker to grab.
    if (s_.Kind != 1 && std::abs(p - NowTime) <= s)
        return TGrab::NowTime;
    return TGrab::None;
}

TParGrafForm::TGrab TParGrafForm::Press(double p, double y, TArea area)
{
    // A press during a running drag is refused, which keeps the row and limits of that drag
    // intact.
    if (grab_ != TGrab::None || !IsParameterGraph())
        return TGrab::None;
    const double s = Step();
    const int rows = RowCount();
    dragRow_ = -1;
    if (area == TArea::Below) {
        // Walk the rows: every one passed over moves the low limit past it.
        const double gap = OneDayGraph ? FiveMinutes : (s_.XCanSame ? s / 1000.0 : s);
        if (OneDayGraph ? (p >= -FiveMinutes && p <= 1 + FiveMinutes) : (p >= bMin_ && p <= bMax_)) {
            // The lowest X allowed before any row is passed: 00:05 in the daily programme, as row
            // 0 holds midnight, otherwise the start of the axis.
            MoveLowLimit = OneDayGraph ? FiveMinutes : bMin_;
            for (int r = OneDayGraph ? 1 : 0; r < rows; ++r) {
                const double x = RowX(r);
                bool take = std::abs(x - p) <= 2 * s;
                if (take && OneDayGraph && r == MaxToresPont)
                    break;
                // When the next row is in reach too and the pointer is right of this one, the
                // later row is preferred. Two points stacked at 10 can thus be separated: a press
                // at 9.9 takes the first, one at 10.1 the second.
                if (take && !OneDayGraph && p > x && r + 1 < rows && std::abs(RowX(r + 1) - p) <= 2 * s)
                    take = false;
                if (take && !IsFixed(r)) {
                    dragRow_ = r;
                    break;
                }
                // Rows not taken, fixed ones included, become the left neighbour of the next
                // candidate. In the daily programme, neighbours at 06:00 and 12:00 limit a drag to
                // 06:05 through 11:55.
                MoveLowLimit = x + gap;
            }
        }
        if (dragRow_ >= 0) {
            MoveHighLimit = dragRow_ + 1 < rows ? RowX(dragRow_ + 1) - gap : bMax_;
            // The press itself already moves the point to the grid, before any Move arrives.
            setX(dragRow_, snap(RowX(dragRow_), s));
            return grab_ = TGrab::BreakPoint;
        }
        return TGrab::None;
    }
    if (area == TArea::Plot && SelectedSerie >= 0 && SelectedSerie < GrafikonCount && p >= bMin_ - s &&
        p <= bMax_ + s) {
        // The first row within two steps wins here, fixed or not: a fixed break point keeps its X,
        // but its value can be changed.
        for (int r = 0; r < rows; ++r)
            if (std::abs(RowX(r) - p) <= 2 * s) {
                dragRow_ = r;
                setValue(r, SelectedSerie, snap(RowValue(r, SelectedSerie), YIncrement));
                return grab_ = TGrab::Value;
            }
    }
    if (s_.Kind != 1 && std::abs(p - NowTime) <= s) {
        // Selects the first curve when none is selected, so the time marker has a curve to go
        // with.
        if (SelectedSerie < 0)
            SelectedSerie = 0;
        return grab_ = TGrab::NowTime;
    }
    return TGrab::None;
}

void TParGrafForm::Move(double p, double y)
{
    const double s = Step();
    switch (grab_) {
    case TGrab::BreakPoint:
        // Snapping comes before clamping, so the limits win even when they lie off the grid. The
        // inner max keeps the bounds in order when neighbours leave no room, because std::clamp is
        // undefined for a low bound above the high one.
        setX(dragRow_, std::clamp(snap(p, s), MoveLowLimit, std::max(MoveLowLimit, MoveHighLimit)));
        break;
    case TGrab::Value:
        setValue(dragRow_, SelectedSerie, std::clamp(snap(y, YIncrement), lMin_, std::max(lMin_, lMax_)));
        break;
    case TGrab::NowTime:
        // The time marker is not part of GT, so no post happens and the signal is the only notice
        // of the change.
        NowTime = std::clamp(snap(p, s), bMin_, bMax_);
        emit tableChanged();
        break;
    case TGrab::None: break;
    }
}

void TParGrafForm::Release(double p, double y)
{
    // Applies the final position first, while the grab is still set; without a grab this does
    // nothing.
    Move(p, y);
    grab_ = TGrab::None;
}

QString TParGrafForm::XText(double x) const
{
    if (OneDayGraph || s_.XDateTime)
        return FormatDateTime(QStringLiteral("hh:nn"), x);
    return FormatFloat(QStringLiteral("#0.###"), x);
}

QString TParGrafForm::MoveLabelText() const
{
    switch (grab_) {
    case TGrab::BreakPoint: return XText(RowX(dragRow_));
    case TGrab::Value: return FormatFloat(QStringLiteral("#0.###"), RowValue(dragRow_, SelectedSerie));
    case TGrab::NowTime: return XText(NowTime);
    case TGrab::None: break;
    }
    return {};
}

TParGrafTable TParGrafForm::Table() const
{
    TParGrafTable t;
    t.Kind = s_.Kind;
    t.Points = MaxToresPont;
    t.Curves = GrafikonCount;
    // Leaves out the daily programme's closing row N, which only repeats row 0.
    for (int r = 0; r < std::min(RowCount(), MaxToresPont); ++r) {
        TParGrafTable::TRow row;
        row.Time = RowX(r);
        for (int k = 0; k < ParGrafMaxCurves; ++k)
            row.V[k] = RowValue(r, k);
        t.Rows << row;
    }
    // Marks use Index, 0 to N - 1 in the daily programme and 1 to N on a numeric axis, hence the
    // two limits. A single mark left is enough to flag the table.
    for (const auto &cell : unread_)
        if (cell.first < (OneDayGraph ? MaxToresPont : MaxToresPont + 1))
            t.Unread = true;
    return t;
}

} // namespace tv
