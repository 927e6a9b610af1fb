#pragma once
// Map charts on a real project: logged variables with their Saved<ID>
// tables, chart rows on the first map page, the pages built with the chart
// creator registered, and the clock held at 2026-03-10 12:00.

#include "charts/ui/MapChartView.h"
#include "charts/ui/Series.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/tables/ObjectTables.h"
#include "maps/MapFixture.h"

namespace tvtest {

inline tv::TDateTime At(int d, int h, int m = 0, int s = 0)
{
    return tv::EncodeDate(2026, 3, d) + (h * 3600.0 + m * 60.0 + s) / 86400.0;
}

inline tv::TChartPoints pts(std::initializer_list<std::pair<tv::TDateTime, double>> l)
{
    tv::TChartPoints out;
    for (const auto &[x, y] : l)
        out.append({x, y});
    return out;
}

// The texts of a chart's marks, in the order they were made.
inline QStringList markTexts(tv::TMapChartView *v)
{
    QStringList out;
    for (tv::TPlotMark *m : v->Marks)
        out << m->Text();
    return out;
}

class MapChartFixture : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        tv::RegisterMapCharts();
        tv::TClock::SetTestTime(tv::DateTimeToQ(At(10, 12)));
    }
    void TearDown() override
    {
        MapFixture::TearDown();
        tv::TClock::UseSystemClock();
    }

    // A variable at word `word` of block B; logged: with its Saved<ID> table.
    tv::TVar *variable(int id, int word, double value, bool logged = true, const QString &block = "B")
    {
        tv::TVarRow row;
        row.ID = id;
        row.Block = block;
        row.ValueName = "V" + QString::number(id);
        row.LongName = "Változó " + QString::number(id);
        row.TypeI = 2;
        row.Scale = 1;
        row.WordNo = word;
        tv::TVar *v = mf->Vars->Add(row, false);
        v->Value = tv::TVarValue(value);
        mf->Vars->Sort();
        if (logged) {
            tv::TSavedTableNeed need;
            need.varId = id;
            need.saveFlag = 0;
            EXPECT_TRUE(tv::CheckSavedTable(dm->ConnectData, need));
        }
        return v;
    }
    void log(int id, tv::TDateTime t, double v)
    {
        dm->ConnectData->Execute("INSERT INTO Saved" + QString::number(id) + " (Idopont, AValue) VALUES (?, ?)",
                                 {tv::SqlDialect::storedDateTime(t, true), v});
    }
    // A chart row on map 1: kind 3 over one day, two lines from `first`.
    int chart(int first, const Row &more = {})
    {
        Row r{{"ControlType", "8"}, {"DisplayContent", 3}, {"Alignment", first}, {"CaptionValueMax", "2"},
              {"Intervall", 1.0}, {"XDateTime", true}, {"Width", 400}, {"Height", 250}, {"Fejlec", "Kazán"},
              {"Caption", "Előremenő"}};
        return addControl(r + more);   // later entries win
    }
    void build() { pages->InsertMapControls(1, true); }
    tv::TMapChartView *view(int id)
    {
        return qobject_cast<tv::TMapChartView *>(control(map1, name(map1, id, "Grafikon")));
    }
    // The series of a chart with that Typ and Tag.
    static QList<tv::TPlotLine *> series(tv::TMapChartView *v, int typ, int tag)
    {
        QList<tv::TPlotLine *> out;
        for (tv::TPlotLine *l : v->AllSeries())
            if (l->Typ == typ && l->Tag == tag)
                out << l;
        return out;
    }
};

} // namespace tvtest
