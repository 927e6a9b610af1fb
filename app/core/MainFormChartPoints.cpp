// Map charts in the runtime passes: the variables' chart links, the saved
// values reaching their chart lines and pop-up charts, and the trend windows
// sliding after each periodic saving run.
#include "app/core/MainForm.h"
#include "app/core/MapScreens.h"
#include "charts/runtime/ChartPush.h"
#include "charts/runtime/MapChart.h"
#include "common/Clock.h"
#include "database/Dm.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include "maps/runtime/MapRuntime.h"
#include <QSet>

namespace tv {

namespace {
QString What(const std::exception &e) { return QString::fromUtf8(e.what()); }

// The chart of a pop-up chart window.
TMapChartHandle *PopupChart(const TPopupMapForm &form)
{
    QObject *window = form.Window ? form.Window->WindowObject() : nullptr;
    if (!window)
        return nullptr;
    for (QObject *o : window->findChildren<QObject *>())
        if (auto *chart = dynamic_cast<TMapChartHandle *>(o))
            return chart;
    return nullptr;
}
} // namespace

void TMainForm::FindGrafikonIDs(bool Reset)
{
    if (!Dm || !Vars)
        return;
    tv::FindGrafikonIDs(Dm->Connection, *Vars, Reset, [this](const TChartLinkRow &row) {
        return MapChartVars(row.Alignment, row.LineCount, ControlName(QStringLiteral("8"), 3, row.MapID, row.ID),
                            row.InBlock);
    });
}

void TMainForm::AddGrafikonPoint(TVar &v, bool periodic)
{
    double y = 0;
    if (v.GrafikonID.isEmpty() || !ChartValueOf(&v, y))
        return;   // a value that is no number draws nothing
    const TDateTime now = TClock::Now();
    // Copies: a window closed meanwhile changes the lists.
    const QList<int> ids = v.GrafikonID;
    const QList<int> lines = v.GrafikonLineID;
    try {
        for (int i = 0; i < ids.size(); ++i) {
            try {
                if (ids[i] < 0) {
                    // A pop-up chart's own link: that variable's pop-up charts only.
                    for (TPopupMapForm *f : Popups.PopupMapList)
                        if (f->Grafikon && f->MapOrVarID == -ids[i])
                            if (TMapChartHandle *chart = PopupChart(*f); chart && chart->SeriesCount() > 0)
                                chart->AddPoint(0, now, y);
                    continue;
                }
                auto *chart = dynamic_cast<TMapChartHandle *>(MapScreens ? MapScreens->LiveControlByID(ids[i]) : nullptr);
                const int n = i < lines.size() ? lines[i] : 0;
                if (chart && n >= 1 && n <= chart->SeriesCount())
                    chart->AddPoint(n - 1, now, y);
            } catch (const std::exception &e) {
                if (periodic)
                    throw;
                WErrorInfo(QStringLiteral("AddGrafikonPoint error. ") + What(e));
                return;
            }
        }
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("AddGrafikonPoint hiba. ") + v.FLongName + QStringLiteral("   ") + What(e));
    }
}

void TMainForm::SlideTrendWindows()
{
    const TDateTime now = TClock::Now();
    if (PageShown("TerkepTab") && MapScreens) {
        try {
            QSet<int> done;   // one control has an entry per window that shows it
            for (int i = 0; i < MapControls.Count(); ++i) {
                const TMapControl *entry = MapControls.Items(i);
                if (!entry || !entry->TrendGrafikon() || done.contains(entry->ControlID))
                    continue;
                done.insert(entry->ControlID);
                QObject *control = nullptr;
                try {
                    control = MapScreens->LiveControlByID(entry->ControlID);
                } catch (const std::exception &e) {
                    WErrorInfo(QStringLiteral("Hiba: Nem grafikon. ") + What(e) + QStringLiteral("\r") + entry->Name);
                    continue;
                }
                if (auto *chart = dynamic_cast<TMapChartHandle *>(control))
                    SlideTrendWindow(*chart, now, true);
            }
        } catch (const std::exception &e) {
            WErrorInfo(QStringLiteral("Hiba térkép grafikon frissítésekor! ") + What(e));
        }
    }
    // Pop-up charts slide whatever page shows; their pickers stay.
    const QList<TPopupMapForm *> popups = Popups.PopupMapList;
    for (TPopupMapForm *f : popups)
        if (f->Grafikon && Popups.PopupMapList.contains(f))
            if (TMapChartHandle *chart = PopupChart(*f))
                SlideTrendWindow(*chart, now, false);
}

} // namespace tv
