/*
 * Sets up a project in which charts are computed and inspected without a real window. SetUp holds
 * the clock at noon on 10 March 2026 and gives the page a view that stores whatever it is asked to
 * show. A test registers a variable with Variable, fills it with Log, then adds a chart with Chart
 * and its series with Line. That order matters, since Log inserts into the table Variable provides
 * and Line needs the ID Chart returns. Results are read from the view, or per series through
 * LineOf.
 */
#pragma once
// A chart definition in a real project: variables logged into Saved<ID>
// tables, a Grafikon row with its lines, and a view that records what the
// chart page shows.

#include "charts/runtime/GrafikonPage.h"
#include "common/Clock.h"
#include "database/tables/ObjectTables.h"
#include "support/ProjectFixture.h"

#include <gtest/gtest.h>

namespace tvtest {

// Later calls overwrite earlier ones, except that shows and refreshes count and selected collects
// every name. The measuring overrides return fixed sizes so that layout does not depend on
// installed fonts: a text of 5 characters is 35 wide.
class RecordingScreens : public tv::TChartScreens {
public:
    int shows = 0, refreshes = 0;
    tv::TGrafikonChart last;
    QList<tv::TValueLabel> labels;
    // The start values differ on purpose from what a test looks for: true in minMaxVisible or
    // false in deleteVisible can only come from a call.
    bool minMaxVisible = false, deleteVisible = true;
    QStringList selected;
    tv::TTreeSetup trees;
    void ShowChart(const tv::TGrafikonChart &c) override { ++shows; last = c; }
    void RefreshPoints(const tv::TGrafikonChart &c) override { ++refreshes; last = c; }
    void ShowValueLabels(const QList<tv::TValueLabel> &l) override { labels = l; }
    void ShowMinMax(bool v, tv::TColor) override { minMaxVisible = v; }
    void SetDeleteVisible(bool v) override { deleteVisible = v; }
    void SelectChartInTrees(const QString &name) override { selected << name; }
    void ShowTrees(const tv::TTreeSetup &s) override { trees = s; }
    // Every character 7 pixels wide, 15 high; indent 20.
    int TextWidth(const tv::TFontDesc &, const QString &t) override { return 7 * int(t.size()); }
    int TextHeight(const tv::TFontDesc &, const QString &) override { return 15; }
    int Indent() override { return 20; }
    int ScreenHeight() override { return 1000; }
    int GrafTreeScreenTop() override { return 100; }
};

// Times are counted in days, so the clock part is added as a fraction: At(10, 12) adds 43200 /
// 86400 = 0.5 to 10 March.
inline tv::TDateTime At(int d, int h, int m = 0, int s = 0)
{
    return tv::EncodeDate(2026, 3, d) + (h * 3600.0 + m * 60.0 + s) / 86400.0;
}

// A GrafikonLines row's settings.
struct LineOpts {
    bool left = true, visible = true, emphasized = false, stair = false, invert = false;
    double offset = 0, timeOffset = 0;
    int average = 0, style = 0, color = 255;
};

struct ChartFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the page goes before the view it points to and
    // before the project.
    Project p;
    RecordingScreens view;
    tv::TGrafikonPage page;
    bool tabActive = true;

    void SetUp() override
    {
        tv::TClock::SetTestTime(tv::DateTimeToQ(At(10, 12)));
        page.View = &view;
        // Reads tabActive at each call, so a test can switch the tab off halfway through.
        page.Host.ChartTabActive = [this] { return tabActive; };
        page.Host.Closing = [] { return false; };
        page.Host.UserRights = [] { return QStringLiteral("50"); };
    }
    void TearDown() override { tv::TClock::UseSystemClock(); }

    // A logged variable: its ValuesSets row and its Saved<ID> table.
    void Variable(int id, const QString &name, const QString &longName = {})
    {
        // Removing an old row first lets a test register the same ID again, for example under
        // another name.
        p.dm->Connection->Execute("DELETE FROM ValuesSets WHERE ID=?", {id});
        p.dm->Connection->Execute("INSERT INTO ValuesSets (ID, Block, ValueName, LongName, SaveFlag) VALUES (?, ?, ?, ?, 0)",
                                  {id, "B", name, longName.isEmpty() ? QVariant() : QVariant(longName)});
        // The row was inserted by plain SQL, past this dataset, so it has to be read again.
        p.dm->SavedFieldsT->Requery();
        tv::TSavedTableNeed need;
        need.varId = id;
        need.saveFlag = 0;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(tv::CheckSavedTable(p.dm->ConnectData, need));
    }
    void Log(int id, tv::TDateTime t, const QVariant &v)
    {
        p.dm->ConnectData->Execute("INSERT INTO Saved" + QString::number(id) + " (Idopont, AValue) VALUES (?, ?)",
                                   {tv::SqlDialect::storedDateTime(t, true), v});
    }
    // A chart row made current; returns its ID.
    int Chart(const QString &name, tv::TDateTime start, tv::TDateTime end, double intervallum = 1, bool trend = false,
              bool onlyTreeRoot = false)
    {
        tv::TDataSet *g = p.dm->GrafikonT;
        g->Append();
        g->FieldByName("Grafikon")->SetAsString(name);
        g->FieldByName("StartTime")->SetAsDateTime(start);
        g->FieldByName("EndTime")->SetAsDateTime(end);
        g->FieldByName("Intervallum")->SetAsFloat(intervallum);
        g->FieldByName("Trend")->SetAsBoolean(trend);
        g->FieldByName("OnlyTreeRoot")->SetAsBoolean(onlyTreeRoot);
        g->Post();
        // The dataset still stands on the posted row, so the ID read here is the new chart's.
        return int(g->FieldByName("ID")->AsInteger());
    }
    int Line(int chartId, int valueId, LineOpts o = LineOpts())
    {
        p.dm->ConnectData->Execute(
            "INSERT INTO GrafikonLines (GrafikonID, ValueID, Color, LineWidth, LeftAxis, Visible, Offset, TimeOffset, "
            "EmphaSized, Average, Stair, Invert, GStyle) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {chartId, valueId, o.color, 2, o.left, o.visible, o.offset, o.timeOffset, o.emphasized, o.average, o.stair,
             o.invert, o.style});
        return p.Saved("SELECT max(ID) FROM GrafikonLines").first().first().toInt();
    }
    tv::TDataSet *G() { return p.dm->GrafikonT; }
    // The result points into page.Chart.Lines and is good only until that list changes, so copy
    // the points before comparing them across a rebuild. It is nullptr when no line has both
    // numbers.
    const tv::TGrafikonLine *LineOf(int tag, int typ = 0)
    {
        for (const tv::TGrafikonLine &l : page.Chart.Lines)
            if (l.Tag == tag && l.Typ == typ)
                return &l;
        return nullptr;
    }
};

} // namespace tvtest
