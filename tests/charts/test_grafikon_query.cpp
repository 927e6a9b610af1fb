// The chart line statement in both dialects, run on a real saved-data file
// in the logger's stored form, and the bucket averaging.
#include "charts/runtime/GrafikonLine.h"
#include "charts/runtime/MapChartHistory.h"
#include "common/ErrorLine.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <cmath>

using namespace tv;

namespace {

TDateTime At(int d, int h, int m, int s = 0, int ms = 0)
{
    return EncodeDate(2024, 3, d) + (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

// A date-time as SQL Server gets it bound: a real date-time, never text it
// could read day-first.
QVariant MsTime(int d, int h, int m, int s = 0)
{
    return QDateTime(QDate(2024, 3, d), QTime(h, m, s));
}

// Variable 17, Offset 1.5, window 08:00-16:10 on 1 March, now 16:00, newest row 5531 at 15:59:58.
TGrafikonQueryArgs Example()
{
    TGrafikonQueryArgs a;
    a.ID = 17;
    a.Offset = 1.5;
    a.StartTime = At(1, 8, 0);
    a.EndTime = At(1, 16, 10);
    a.Now = At(1, 16, 0);
    a.Newest = {At(1, 15, 59, 58), 5531};
    return a;
}

} // namespace

TEST(GrafikonSql, SqlServerTextWithEveryLiteralBound)
{
    const TSqlText s = GrafikonSQL(Example(), SqlDialect::sqlServer());
    EXPECT_EQ(s.Text,
              "( select ( avalue + ?) as AValue, idopont as idopont, id as id from  Saved17  Where id= (select max(id) "
              "from  Saved17  Where idopont <?) union  all  select ( avalue + ?) as AValue, idopont as idopont, id as id "
              "from  Saved17  Where idopont>=? and idopont<= ? union  all  (select ( avalue + ?) as AValue, ? as idopont, "
              "id as id from  Saved17  Where id= ?)) order by idopont, id ");
    const QVariantList want = {1.5, MsTime(1, 8, 0), 1.5, MsTime(1, 8, 0), MsTime(1, 16, 0, 3), 1.5, MsTime(1, 16, 10),
                               qint64(5531)};
    EXPECT_EQ(s.Values, want);
    for (int i : {1, 3, 4, 6})
        EXPECT_EQ(s.Values[i].typeId(), QMetaType::QDateTime) << i;
    // SQLite compares the stored text form.
    const QVariantList lite = GrafikonSQL(Example(), SqlDialect::sqlite()).Values;
    EXPECT_EQ(lite.at(1), "2024-03-01 08:00:00.000");
    EXPECT_EQ(lite.at(6), "2024-03-01 16:10:00.000");

    // Offset 0 has no plus; a negative offset is bound after it.
    TGrafikonQueryArgs a = Example();
    a.Offset = 0;
    EXPECT_TRUE(GrafikonSQL(a, SqlDialect::sqlServer()).Text.contains("select ( avalue ) as AValue, idopont"));
    EXPECT_EQ(GrafikonSQL(a, SqlDialect::sqlServer()).Values.size(), 5);
    a.Offset = -2.25;
    EXPECT_EQ(GrafikonSQL(a, SqlDialect::sqlServer()).Values.first(), -2.25);
}

TEST(MapChartSql, BothDialectsBindTheirDateTimesWithSeconds)
{
    struct Case {
        const SqlDialect *d;
        QVariant first, second;
    };
    for (const Case &c : {Case{&SqlDialect::sqlite(), "2024-03-01 08:00:30.000", "2024-03-02 08:00:30.000"},
                          Case{&SqlDialect::sqlServer(), MsTime(1, 8, 0, 30), MsTime(2, 8, 0, 30)}}) {
        const TSqlText last = MapChartLastBeforeSql(17, At(1, 8, 0, 30), *c.d);
        EXPECT_EQ(last.Text, "select * from Saved17 where idopont= (Select max(idopont) from Saved17 where idopont<= ?) "
                             "order by idopont, id");
        EXPECT_EQ(last.Values, QVariantList{c.first});
        const TSqlText open = MapChartWindowSql(17, At(1, 8, 0, 30), std::nullopt, *c.d);
        EXPECT_EQ(open.Text, "select * from Saved17 where idopont>= ? order by idopont, id");
        const TSqlText closed = MapChartWindowSql(17, At(1, 8, 0, 30), At(2, 8, 0, 30), *c.d);
        EXPECT_EQ(closed.Text, "select * from Saved17 where idopont>= ? and idopont<= ? order by idopont, id");
        EXPECT_EQ(closed.Values, (QVariantList{c.first, c.second}));
        for (const QVariant &v : closed.Values)
            EXPECT_EQ(v.typeId(), c.first.typeId());
    }
    EXPECT_EQ(MapChartQueryErrors("Invalid object name 'Saved17'.", 17, "Kazán"),
              QStringList({"Grafikon query hiba: Invalid object name 'Saved17'.", "Nem mentett változó! ID:17  Kazán"}));
    EXPECT_EQ(MapChartQueryErrors("timeout", 17, "Kazán"), QStringList{"Grafikon query hiba: timeout"});
}

TEST(MapChartMarks, SignStaysWithTheNumber)
{
    const struct {
        double v;
        const char *min, *max;
    } cases[] = {
        {-49, "Min: -49", "Max: -49"},
        {-0.25, "Min: -0.25", "Max: -0.25"},
        {0, "Min: 0", "Max: 0"},
        {4.2501, "Min: 4.25", "Max: 4.25"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MapChartMinLabel(c.v), c.min);
        EXPECT_EQ(MapChartMaxLabel(c.v), c.max);
    }
}

TEST(GrafikonSql, TimeOffsetInWholeMinutes)
{
    struct Case {
        double days;
        const char *sqlServer;
        const char *sqlite;
    };
    const Case cases[] = {
        {0, "idopont", "idopont"},
        {30.0 / 86400, "idopont", "idopont"},
        {90.0 / 86400, " DateAdd( minute, 1, idopont) ", " strftime('%Y-%m-%d %H:%M:%f', idopont, (1) || ' minutes') "},
        {-0.5, " DateAdd( minute, -720, idopont) ", " strftime('%Y-%m-%d %H:%M:%f', idopont, (-720) || ' minutes') "},
        {-1, " DateAdd( minute, -1440, idopont) ", " strftime('%Y-%m-%d %H:%M:%f', idopont, (-1440) || ' minutes') "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TimeOffsetSql(c.days, SqlDialect::sqlServer()), c.sqlServer) << c.days;
        EXPECT_EQ(TimeOffsetSql(c.days, SqlDialect::sqlite()), c.sqlite) << c.days;
    }
    // The closing row moves by the exact offset, not by whole minutes.
    TGrafikonQueryArgs a = Example();
    a.TimeOffset = -1;
    EXPECT_EQ(GrafikonSQL(a, SqlDialect::sqlServer()).Values.at(6), QVariant(QDateTime(QDate(2024, 2, 29), QTime(16, 10))));
}

namespace {

struct SavedFile : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    QStringList errors;

    void SetUp() override
    {
        SetErrorInfoReceiver([this](const QString &t) { errors << t; });
        const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("Data.mdb");
        ASSERT_TRUE(TConnection::CreateDatabaseFile(cs));
        conn = std::make_unique<TConnection>("Data.mdb");
        conn->SetConnectionString(cs);
        conn->Open();
        TSavedTableNeed need;
        need.varId = 17;
        need.saveFlag = 0;
        ASSERT_TRUE(CheckSavedTable(conn.get(), need));
    }
    void TearDown() override { SetErrorInfoReceiver({}); }

    // As the logger writes a row: the stored text with milliseconds.
    void Log(TDateTime t, const QVariant &v)
    {
        conn->Execute("INSERT INTO Saved17 (Idopont, AValue) VALUES (?, ?)", {SqlDialect::storedDateTime(t, true), v});
    }
    TChartPoints Load(const TGrafikonQueryArgs &a, int avg = 0) { return LoadGrafikonLine(*conn, a, avg); }
};

} // namespace

TEST_F(SavedFile, RowsBeforeInsideAndClosingInTimeOrder)
{
    // Logged out of time order on purpose: the statement sorts.
    Log(At(1, 6, 0), 0.5);   // older than the row before the window
    Log(At(1, 12, 0), 3.0);
    Log(At(1, 7, 0), 1.0);
    Log(At(1, 8, 0), 2.0);   // on the start bound: inside
    Log(At(1, 10, 0), QVariant(QMetaType::fromType<double>()));   // null: no point
    Log(At(1, 15, 59, 58), 4.0);
    TGrafikonQueryArgs a = Example();
    a.Newest = GrafikonNewestRow(*conn, 17);
    EXPECT_EQ(a.Newest.ID, 6);
    const TChartPoints want = {{At(1, 12, 0), 4.5},        {At(1, 7, 0), 2.5}, {At(1, 8, 0), 3.5},
                               {At(1, 15, 59, 58), 5.5}, {At(1, 16, 10), 5.5}};
    TChartPoints got = Load(a);
    ASSERT_EQ(got.size(), 5);
    // ordered by time: 07:00, 08:00, 12:00, 15:59:58, closing 16:10
    EXPECT_EQ(got[0], want[1]);
    EXPECT_EQ(got[1], want[2]);
    EXPECT_EQ(got[2], want[0]);
    EXPECT_EQ(got[3], want[3]);
    EXPECT_EQ(got[4], want[4]);
}

TEST_F(SavedFile, WindowEdges)
{
    Log(At(1, 7, 0), 1.0);
    Log(At(1, 9, 0), 2.0);
    Log(At(1, 10, 0), 3.0);   // exactly on a past window's end
    Log(At(1, 11, 0), 4.0);
    Log(At(1, 16, 0, 2), 5.0);
    Log(At(1, 16, 0, 5), 6.0);   // beyond now + 3 s

    TGrafikonQueryArgs a = Example();
    a.Offset = 0;
    // A past window ends on the value in force at its end, not today's.
    a.StartTime = At(1, 8, 0);
    a.EndTime = At(1, 10, 0);
    TChartPoints got = Load(a);
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got.last(), (TChartPoint{At(1, 10, 0), 3.0}));
    EXPECT_EQ(got[got.size() - 2], (TChartPoint{At(1, 10, 0), 3.0}));

    // Nothing at or before a window's end: no closing row.
    a.StartTime = At(1, 5, 0);
    a.EndTime = At(1, 6, 0);
    EXPECT_TRUE(Load(a).isEmpty());

    // A window ending an hour ahead: rows up to now + 3 s, the newest value
    // carried to the end.
    a.StartTime = At(1, 15, 0);
    a.EndTime = At(1, 17, 0);
    got = Load(a);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0], (TChartPoint{At(1, 11, 0), 4.0}));
    EXPECT_EQ(got[1], (TChartPoint{At(1, 16, 0, 2), 5.0}));
    EXPECT_EQ(got[2], (TChartPoint{At(1, 17, 0), 6.0}));

    // A day's shift keeps the milliseconds of the stored form.
    Log(At(2, 9, 0, 0, 250), 7.0);
    a.StartTime = At(2, 8, 0);
    a.EndTime = At(2, 10, 0);
    a.Now = At(3, 0, 0);
    a.TimeOffset = -1;
    got = Load(a);
    ASSERT_EQ(got.size(), 3);
    EXPECT_NEAR(got[1].X, At(1, 9, 0, 0, 250), 1e-9);
    EXPECT_EQ(got[2], (TChartPoint{At(1, 10, 0), 7.0}));
}

TEST_F(SavedFile, EmptyAndMissingTables)
{
    TGrafikonQueryArgs a = Example();
    EXPECT_TRUE(Load(a).isEmpty());
    EXPECT_TRUE(Load(a, 1).isEmpty());
    a.ID = 99;
    EXPECT_THROW(Load(a), EDatabaseError);
}

TEST_F(SavedFile, AveragedLineFromTheFile)
{
    Log(At(1, 10, 0), 1.0);
    Log(At(1, 10, 20), 4.0);
    Log(At(1, 10, 50), 6.0);
    Log(At(1, 12, 0), 7.0);
    TGrafikonQueryArgs a = Example();
    a.Offset = 0;
    a.StartTime = At(1, 10, 0);
    a.EndTime = At(1, 12, 0);
    a.Now = At(2, 0, 0);
    const TChartPoints got = Load(a, 1);
    ASSERT_EQ(got.size(), 3);
    EXPECT_NEAR(got[0].Y, 5.2, 1e-9);
    EXPECT_EQ(got[1].Y, 6.0);   // no row in 11:00-12:00: the value in force
}

TEST(Averaging, Buckets)
{
    const double h = 1.0 / 24;
    // Weighting by the time since the previous row; an empty hour carries
    // the value in force, not 0.
    TChartPoints got = MakeAverageDataSet(1, {{At(1, 10, 0), 1}, {At(1, 10, 20), 4}, {At(1, 10, 50), 6},
                                              {At(1, 13, 30), 8}});
    ASSERT_EQ(got.size(), 5);
    EXPECT_NEAR(got[0].X, At(1, 10, 0), 1e-9);
    EXPECT_NEAR(got[0].Y, 5.2, 1e-9);
    EXPECT_NEAR(got[1].X, At(1, 11, 0), 1e-9);
    EXPECT_EQ(got[1].Y, 6);
    EXPECT_EQ(got[2].Y, 6);
    EXPECT_NEAR(got[3].X, At(1, 13, 0), 1e-9);
    EXPECT_EQ(got[3].Y, 8);
    EXPECT_EQ(got[4], (TChartPoint{At(1, 13, 30), 8}));

    // A first row past the half hour opens a bucket of up to 1.5 hours.
    got = MakeAverageDataSet(1, {{At(1, 10, 40), 2}, {At(1, 11, 30), 4}, {At(1, 12, 10), 6}});
    ASSERT_EQ(got.size(), 3);
    EXPECT_NEAR(got[0].Y, 4, 1e-9);
    EXPECT_NEAR(got[1].X, At(1, 12, 0), 1e-9);
    EXPECT_NEAR(got[1].X / h, std::round(got[1].X / h), 1e-6);

    // Rows at one time: one point; none: an empty line.
    EXPECT_EQ(MakeAverageDataSet(2, {{At(1, 9, 0), 3}, {At(1, 9, 0), 5}}), (TChartPoints{{At(1, 9, 0), 5}}));
    EXPECT_TRUE(MakeAverageDataSet(3, {}).isEmpty());
}

TEST(Averaging, WeeksStartOnSaturdayAndOldRowsCollapse)
{
    TChartPoints rows;
    for (int d = 1; d <= 28; d += 2)
        rows.append({At(d, 12, 0), double(d)});
    const TChartPoints got = MakeAverageDataSet(3, rows);
    ASSERT_GE(got.size(), 4);
    for (int i = 1; i + 1 < got.size(); ++i) {
        EXPECT_EQ(DayOfWeek(got[i].X), 7) << i;
        EXPECT_NEAR(got[i].X, std::round(got[i].X), 1e-9) << i;
    }

    // A row from 1899 before the window: one bucket for the time before it.
    const TChartPoints old =
        MakeAverageDataSet(1, {{0.0, 2}, {At(1, 8, 30), 4}, {At(1, 9, 30), 6}}, At(1, 8, 0));
    ASSERT_LE(old.size(), 6);
    EXPECT_EQ(old.first(), (TChartPoint{0.0, 2}));
    EXPECT_EQ(old[1].Y, 2);
    EXPECT_LE(old[1].X, At(1, 8, 0));
    EXPECT_EQ(old.last(), (TChartPoint{At(1, 9, 30), 6}));
}
