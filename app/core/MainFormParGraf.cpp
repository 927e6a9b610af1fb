// The parameter curve editor's opener: the chart row's settings and the
// values of its variables go to the window charts/ui registered; done runs
// when the editor hands its table back.
#include "app/core/MainForm.h"
#include "charts/runtime/ChartPush.h"
#include "charts/runtime/MapChart.h"
#include "charts/runtime/ParGraf.h"
#include "common/Clock.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/runtime/MapRuntime.h"
#include <cmath>

namespace tv {

// Gathers what the curve editor needs from the clicked chart's row in ControlsT, builds the form
// from it and passes form and callback to the registered opener. Limits and counts are read first,
// then the data: for kinds 0 and 1 the current values of a run of variables, for other kinds the
// lines of the live chart. Without an opener, variables, an open table or a matching row it does
// nothing.
void TMainForm::EditParameterCurves(const TControlHit &hit, std::function<bool(const TParGrafTable &, QPoint)> done)
{
    const TParGrafOpener &open = ParGrafOpener();
    TDataSet *t = Dm ? Dm->ControlsT : nullptr;
    if (!open || !Vars || !t || !t->Active() || !t->Locate(QStringLiteral("ID"), Variant(hit.ID)))
        return;
    auto f = [t](const char *name) { return t->FieldByName(QString::fromLatin1(name)); };
    // Blanks count as missing, just like null.
    auto has = [&](const char *name) { return !f(name)->IsNull() && !f(name)->AsString().trimmed().isEmpty(); };
    // The field's text is evaluated, and the error text is not used here. A result that is not
    // finite becomes 0, which also protects the casts below, since converting NaN to int is
    // undefined.
    auto calc = [&](const QString &name, const char *field) {
        QString err;
        const double v = MapCalcValueOf(name, hit.Name, err, f(field)->AsString());
        return std::isfinite(v) ? v : 0.0;
    };
    TParGrafSettings s;
    s.Kind = int(f("DisplayContent")->AsInteger());
    // Rounded before the cast, which would only cut off: 2.9999 gives 3 curves, not 2.
    s.Curves = int(std::nearbyint(calc(QStringLiteral("Grafikonok"), "CaptionValueMax")));
    s.Points = int(std::nearbyint(calc(QStringLiteral("Töréspontok"), "CaptionValueMin")));
    // The limits are taken as a pair; with only one filled in, both keep the defaults of
    // TParGrafSettings.
    if (has("YMaximum") && has("YMinimum")) {
        s.YMax = calc(QStringLiteral("YMaximum"), "YMaximum");
        s.YMin = calc(QStringLiteral("YMinimum"), "YMinimum");
    }
    s.YIncrement = f("YIncrement")->AsFloat();
    // Unlike the Y limits, these are read as plain numbers and not evaluated.
    if (!f("XMaximum")->IsNull() && !f("XMinimum")->IsNull()) {
        s.XMax = f("XMaximum")->AsFloat();
        s.XMin = f("XMinimum")->AsFloat();
    }
    s.XIncrement = f("XIncrement")->AsFloat();
    s.XCanSame = f("XCanSame")->AsBoolean();
    s.XDateTime = f("XDateTime")->AsBoolean();
    s.YDateTime = f("YDateTime")->AsBoolean();
    s.VerticalDim = f("VerticalDim")->AsString();
    s.HorizontalDim = f("HorizontalDim")->AsString();
    // These lines also name the series of an enlarged chart. With two captions and three lines the
    // third is called "Grafikon3".
    s.Captions = CaptionLines(f("Caption")->AsString());
    try {
        // A text that cannot be read is reported with the control's ID, and the editor still opens
        // with Fixed as it was.
        s.Fixed = FixBreakPointOffsets(f("FixToresPont")->AsString());
    } catch (const std::exception &e) {
        WErrorInfo(QString::fromUtf8(e.what()) + QStringLiteral(" ID:") + QString::number(hit.ID));
    }
    s.Now = TClock::Now();
    s.Control = hit.Control;
    const bool inBlock = f("VarsInBlock")->AsBoolean();
    // The Alignment text is used as the ID of the first variable; toInt gives 0 when it is not a
    // number.
    const int first = int(f("Alignment")->AsString().trimmed().toInt());
    if (TVar *v = Vars->GetVarByID(first))
        s.FirstVarName = v->VarName();
    if (s.Kind == 0 || s.Kind == 1) {
        const int count = ParamGraphVarCount(s.Curves, s.Points);
        const QList<TVar *> vars = MapChartVariables(*Vars, first, count, inBlock);
        for (int i = 0; i < count; ++i) {
            double v = 0;
            // Exactly count entries are added, so a value's position always tells its variable.
            // With count = 6 and four variables found, entries 4 and 5 are empty; a failed read
            // leaves an empty entry too.
            s.Values << (i < vars.size() && ChartValueOf(vars[i], v) ? std::optional<double>(v) : std::nullopt);
        }
    } else if (auto *chart = dynamic_cast<TMapChartHandle *>(hit.Control.data())) {
        // An ordinary chart shown enlarged: its lines as they stand.
        for (int k = 0; k < chart->LineCount(); ++k)
            s.ViewSeries << TParGrafViewSeries{
                k < s.Captions.size() ? s.Captions[k] : QStringLiteral("Grafikon") + QString::number(k + 1),
                chart->SeriesPoints(k)};
    }
    auto form = std::make_unique<TParGrafForm>(std::move(s));
    // Opened before it is handed over, because form is null after the move. The settings were
    // moved into it and must not be read from s any more.
    form->Open();
    open(std::move(form), std::move(done));
}

} // namespace tv
