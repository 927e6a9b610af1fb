// The user forms' logic over a real project: the record statement, the form
// window's datasets and handlers, and the report templates' expansion.
#include "charts/forms/ReportTemplate.h"
#include "charts/forms/UrlapForm.h"
#include "charts/forms/UrlapPage.h"
#include "charts/forms/UrlapQuery.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "UrlapFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tv;
using tvtest::FormFixture;

namespace {

// Hour and minute default to 0, so Day(2026, 3, 10) is that day's midnight. TDateTime counts in
// days: adding 0.5 to it gives noon.
TDateTime Day(int y, int m, int d, int h = 0, int n = 0)
{
    return DateTimeFromQ(QDateTime(QDate(y, m, d), QTime(h, n)));
}

// One row of the statement test: the filter entries and the order flag going in, the SQL text and
// the parameter values expected back. The values stand in the order of :f1, :f2 and so on, because
// they are compared by position.
struct StatementCase {
    const char *what;
    QList<TUrlapFilterValue> filter;
    bool lastUp;
    const char *sql;
    QList<Variant> values;
};

} // namespace

// The statement is built from names and values alone, so this test needs neither the fixture nor a
// database.
TEST(UrlapStatement, ConditionsValuesAndOrder)
{
    // These are the columns the record table is said to have. UrlapList9 is absent, which the last
    // case relies on, and the names are matched without regard to case: the filter's "urlaplist4"
    // comes out as UrlapList4.
    const QStringList cols = {"ID", "Idopont", "UrlapList3", "UrlapList4", "UrlapList5", "Rontott"};
    const TDateTime d = Day(2026, 3, 10);
    // The last millisecond of a day as a fraction of it: 86399999 / 86400000, which is
    // 23:59:59.999.
    const double dayEnd = (86400000.0 - 1.0) / 86400000.0;
    // The texts are compared exactly, down to the trailing space and the double space before
    // "order by". An end value at midnight is moved to the end of its day, so Idopont_EnD_ becomes
    // d + dayEnd, while the end at noon stays d + 0.5. Skipped entries use up no number: after
    // UrlapList9 and the name that is no column, UrlapList3 still gets :f1.
    const StatementCase cases[] = {
        {"nothing filled", {}, false, "select * from Urlap7 where Rontott is null ", {}},
        {"start only", {{"UrlapList3_Start_", Variant(2.5)}}, true,
         "select * from Urlap7 where UrlapList3 >= :f1 and Rontott is null  order by idopont DESC ", {Variant(2.5)}},
        {"a quote stays a value", {{"UrlapList5", Variant(QString("O'Brien\" --"))}}, false,
         "select * from Urlap7 where UrlapList5 = :f1 and Rontott is null ", {Variant(QString("O'Brien\" --"))}},
        {"Boolean false is a value", {{"urlaplist4", Variant(false)}}, false,
         "select * from Urlap7 where UrlapList4 = :f1 and Rontott is null ", {Variant(false)}},
        {"an end day covers the day, a timed end does not",
         {{"Idopont_StarT_", Variant::fromDateTime(d)}, {"Idopont_EnD_", Variant::fromDateTime(d)},
          {"UrlapList3_EnD_", Variant::fromDateTime(d + 0.5)}},
         false,
         "select * from Urlap7 where Idopont >= :f1 and Idopont <= :f2 and UrlapList3 <= :f3 and Rontott is null ",
         {Variant::fromDateTime(d), Variant::fromDateTime(d + dayEnd), Variant::fromDateTime(d + 0.5)}},
        {"a column the record table lost is skipped, as are names that are no column",
         {{"UrlapList9", Variant(1)}, {"x; drop table y", Variant(1)}, {"UrlapList3", Variant(qint64(4))}}, false,
         "select * from Urlap7 where UrlapList3 = :f1 and Rontott is null ", {Variant(qint64(4))}},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TUrlapStatement st = UrlapFilterStatement("Urlap7", cols, c.filter, c.lastUp);
        EXPECT_EQ(st.Sql, QString::fromUtf8(c.sql));
        // An assertion, because the loop below indexes Params by the expected count and would run
        // past its end if fewer came back.
        ASSERT_EQ(st.Params.size(), c.values.size());
        for (int i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(st.Params[i].second, c.values[i]) << i;
            // The kind is compared apart from the value, so false has to arrive as a Boolean and 4
            // as a qint64.
            EXPECT_EQ(st.Params[i].second.kind(), c.values[i].kind()) << i;
        }
    }
}


// One form object is opened and closed to create the tables, rows are written directly, and a
// second object then shows what the default filter, two changed filters and a failing query give.
TEST_F(FormFixture, DefaultFilterSevenDaysAndRangesAndQuotes)
{
    {
        TUrlapForm first;   // makes the tables
        first.UrlapID = 5;
        ASSERT_TRUE(first.FormActivate());
        first.FormClose();
    }
    // The test's today is 2026-03-10, so the rows sit close to both limits: one second before
    // March 3, exactly at its midnight, one second before the end of March 10, and just after it.
    // The last row lies inside the range but has Rontott set, so only that condition can keep it
    // out.
    Record("2026-03-02 23:59:59", "régi", 1);
    Record("2026-03-03 00:00:00", "eleje", 2);
    Record("2026-03-10 23:59:59", "vége", 3);
    Record("2026-03-11 00:00:01", "holnap", 4);
    Record("2026-03-05 10:00:00", "O'Hara", 5);
    Record("2026-03-06 10:00:00", "törölt", 6, "'R'");

    TUrlapForm f;
    f.UrlapID = 5;
    ASSERT_TRUE(f.FormActivate());
    EXPECT_EQ(f.UrlapName(), QString("Műszak napló"));
    // DefIntervall 7: from seven days before today 0:00 to today's end; newest first.
    EXPECT_EQ(Column(*f.UrlapTableTQ, "UrlapList15"), QStringList({"vége", "O'Hara", "eleje"}));
    // The cursor has to stand on the first row, which is the newest record.
    EXPECT_EQ(f.UrlapTableTQ->RecNo(), 1);
    EXPECT_TRUE(f.ModEnabled());

    // This condition is added to the default date range, which stays in force. The apostrophe
    // travels as a parameter value and does not end a text in the SQL.
    SetFilter(f, "UrlapList15", Variant(QString("O'Hara")));
    ASSERT_TRUE(f.FilterQuery());
    EXPECT_EQ(Column(*f.UrlapTableTQ, "UrlapList15"), QStringList({"O'Hara"}));

    // An empty Variant takes the text condition out again; without this only O'Hara could come
    // back. The start value 2.0 then lets 2, 3 and 5 through, and the row holding exactly 2 shows
    // that the limit is inclusive.
    SetFilter(f, "UrlapList15", Variant());
    SetFilter(f, "UrlapList13_Start_", Variant(2.0));
    ASSERT_TRUE(f.FilterQuery());
    EXPECT_EQ(Column(*f.UrlapTableTQ, "UrlapList15"), QStringList({"vége", "O'Hara", "eleje"}));
    // The list has to be empty here, so that the entry examined below can only come from the query
    // on the dropped table.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A dropped record table: the query's text and an empty grid.
    Data("drop table Urlap5");
    EXPECT_FALSE(f.FilterQuery());
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("Hiba az űrlaptáblázat lekérdezésekor: "));
    // The statement closes the message after a carriage return: f1 and f2 are the default date
    // limits, f3 is the start value set above. Only the beginning and the end are compared, and
    // the text between them may differ.
    EXPECT_TRUE(errors.last().endsWith("\rselect * from Urlap5 where Idopont >= :f1 and Idopont <= :f2 and UrlapList13 >= :f3 and Rontott is null  order by idopont DESC "))
        << errors.last().toStdString();
    // A failed query leaves the dataset closed, so the rows of the previous filter are not shown
    // as if they were the result.
    EXPECT_FALSE(f.UrlapTableTQ->Active());
}

// Follows one record through its life: Append fills it from the current values, the first
// acknowledgement stamps it, and an attempt to withdraw that changes nothing.
TEST_F(FormFixture, NewRecordFilledByTypeAndAcknowledgedOnce)
{
    // The login comes first because Append writes the user's ID into the record, and acknowledging
    // without a user would ask for a login instead.
    p.LogIn(50);
    TDataSet &now = *p.dm->ValuesNowT;
    ASSERT_TRUE(now.Active());
    // Variable 1 holds 0.0 (a Bit false), variable 2 holds 6.5 (rounded to 7).
    auto setValue = [&](int id, const Variant &v) {
        if (now.Locate("ID", Variant(id))) {
            now.Edit();
        } else {
            now.Append();
            now.FieldByName("ID")->SetAsInteger(id);
        }
        now.FieldByName("Value")->SetValue(v);
        now.Post();
    };
    setValue(1, Variant(0.0));
    setValue(2, Variant(6.5));

    TUrlapForm f;
    f.UrlapID = 5;
    ASSERT_TRUE(f.FormActivate());
    TSqlQuery &q = *f.UrlapTableTQ;
    q.Append();
    // Read after Append and still expected to be equal, so the test depends on the clock standing
    // still until AdvanceTestTime moves it.
    const TDateTime t = TClock::Now();
    EXPECT_EQ(q.FieldByName("Idopont")->AsDateTime(), t);
    EXPECT_EQ(q.FieldByName("UrlapList11")->Value(), Variant(false));
    EXPECT_EQ(q.FieldByName("UrlapList12")->Value(), Variant(qint64(7)));
    EXPECT_TRUE(q.FieldByName("UrlapList13")->IsNull());
    EXPECT_EQ(q.FieldByName("UrlapList14")->AsDateTime(), t);
    EXPECT_TRUE(q.FieldByName("UrlapList15")->IsNull());   // a text item with a variable
    EXPECT_EQ(q.FieldByName("UserID")->AsInteger(), 1);
    EXPECT_TRUE(f.NyugtaraVar);
    q.Post();

    // One minute (60000 ms) separates the acknowledgement from the record's own time, so AckTime
    // cannot match by having copied Idopont.
    TClock::AdvanceTestTime(60000);
    q.Edit();
    q.FieldByName("Acknowledge")->SetAsBoolean(true);
    q.Post();
    const TDateTime stamped = q.FieldByName("AckTime")->AsDateTime();
    EXPECT_EQ(stamped, TClock::Now());
    // The clock moves once more before the withdrawal: a second stamp would now differ from the
    // first, which gives the comparison with the saved stamp its meaning.
    TClock::AdvanceTestTime(60000);
    q.Edit();
    q.FieldByName("Acknowledge")->SetAsBoolean(false);   // never withdrawn
    q.Post();
    EXPECT_TRUE(q.FieldByName("Acknowledge")->AsBoolean());
    EXPECT_EQ(q.FieldByName("AckTime")->AsDateTime(), stamped);

    // Read from the table itself and not through the form's dataset, which shows that the posts
    // reached the database.
    const auto rows = tvtest::Project::Rows(p.dm->ConnectData, "select Acknowledge, UrlapList12 from Urlap5");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    const auto log = tvtest::Project::Rows(p.dm->ConnectData, "select UserEvent from UserEvent order by ID");
    QStringList texts;
    for (const auto &r : log)
        texts << r[0].toString();
    // The texts are searched for and not compared as a whole list, since other events may be
    // logged beside these two.
    EXPECT_TRUE(texts.contains("Űrlap rekord felvétel: Műszak napló, ID: 1")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Űrlap nyugtázás: Műszak napló, ID: 1"));
}

// No LogIn is called here. The acknowledgement therefore has to ask for one, and a cancelled login
// must leave the record without a mark or a stamp.
TEST_F(FormFixture, AcknowledgementWithoutUserAsksForLoginAndStaysOpen)
{
    TUrlapForm f;
    f.UrlapID = 5;
    ASSERT_TRUE(f.FormActivate());
    TSqlQuery &q = *f.UrlapTableTQ;
    q.Append();
    q.Post();
    ASSERT_TRUE(p.dm->UserNowT->FieldByName("ID")->IsNull());
    bool asked = false;
    // Stands in for the login window and answers at once. It captures the local flag by reference,
    // so it may be called only while this test runs.
    p.mf->AsyncLoginDialog = [&](std::function<void(bool)> done) {
        asked = true;
        done(false);   // cancelled
    };
    q.Edit();
    q.FieldByName("Acknowledge")->SetAsBoolean(true);
    // The question may come through the event queue after the assignment has returned, so events
    // are processed for up to 20 rounds, ending as soon as it was asked.
    for (int i = 0; i < 20 && !asked; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(q.FieldByName("Acknowledge")->AsBoolean());
    EXPECT_TRUE(q.FieldByName("AckTime")->IsNull());
    // The edit survives the refusal and is ended here by an ordinary Post.
    q.Post();
}

// The form demands 60. A user with 10 is refused even after a login that reports success, and a
// user with exactly 60 is let through.
TEST_F(FormFixture, RightsRefuseTheWindowsCommands)
{
    Design("update UrLap set Rights = 60 where ID = 5");
    p.LogIn(10);
    TUrlapForm f;
    f.UrlapID = 5;
    ASSERT_TRUE(f.FormActivate());
    // Emptied so that the comparison with the whole list below sees the refusal alone.
    pf.prompt.messages.clear();
    // The dialog reports success without changing the user. The right therefore has to be checked
    // again after the login; taking the answer alone would run the command.
    p.mf->AsyncLoginDialog = [&](std::function<void(bool)> done) { done(true); };   // still 10
    bool ran = false;
    f.WithRight([&] { ran = true; });
    for (int i = 0; i < 20 && pf.prompt.messages.isEmpty(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(pf.prompt.messages, QStringList({"Nincs jogosultsága az űrlaphoz: Műszak napló"}));
    p.LogIn(60);
    // With enough right the command runs inside the call, so no events are processed before the
    // check.
    f.WithRight([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// Expands a template that has placeholders outside the table, a header row, a record row and
// unknown names, all from two records.
TEST_F(FormFixture, TemplateBandsAliasesAndCurrentRecord)
{
    {
        TUrlapForm first;
        first.UrlapID = 5;
        ASSERT_TRUE(first.FormActivate());
    }
    // The tags in the text must come out as visible characters, not as markup of the report.
    Record("2026-03-08 10:00:00", "<b>vastag</b>", 1.5);
    Record("2026-03-09 10:00:00", "második", 2.5);
    TUrlapForm f;
    f.UrlapID = 5;
    ASSERT_TRUE(f.FormActivate());
    // A row holding an frxUrlapTableT placeholder is repeated for each record, while the same
    // placeholder outside a row takes the current record. The header row has none and stays
    // single. Fields can be named by the item's name ("Név") or by the column ("UrlapList13").
    const QString tpl = QStringLiteral(
        "<html><body><h1>[frxUrlapT.\"UrlapName\"]</h1>"
        "<p>Mostani: [frxUrlapTableT.\"Név\"] [frxUrlapTableT.\"Nincs\"] [frxMas.\"X\"]</p>"
        "<table><thead><tr><th>Név</th></tr></thead>"
        "<tr><td>[frxUrlapTableT.\"Név\"]</td><td>[frxUrlapTableT.\"UrlapList13\"]</td></tr>"
        "</table>[frxUrlapTableT.\"Nincs\"]</body></html>");
    // Opening a file for writing does not create its folder, so the folder has to be made first.
    QDir().mkpath(ReportsFolder());
    QFile file(ReportTemplateName(5, 1));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tpl.toUtf8());
    // Closing flushes the text to disk before ExpandTemplate reads the file by its number.
    file.close();
    QString error;
    QStringList unknown;
    const QString html = f.ExpandTemplate(1, error, &unknown);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(html.contains("<h1>Műszak napló</h1>"));
    // Newest first as the grid shows them; the current record is the newest.
    EXPECT_TRUE(html.contains("<p>Mostani: második  </p>")) << html.toStdString();
    // The decimal sign may be a comma or a point, so both forms are accepted. The two rows are
    // searched for as one string, which also fixes their order and that nothing stands between
    // them.
    EXPECT_TRUE(html.contains("<tr><td>második</td><td>2,5</td></tr><tr><td>&lt;b&gt;vastag&lt;/b&gt;</td><td>1,5</td></tr>")
                || html.contains("<tr><td>második</td><td>2.5</td></tr><tr><td>&lt;b&gt;vastag&lt;/b&gt;</td><td>1.5</td></tr>"))
        << html.toStdString();
    // Each unknown placeholder is named once, in the order of first appearance, although "Nincs"
    // occurs twice in the template.
    EXPECT_EQ(unknown, QStringList({"[frxUrlapTableT.\"Nincs\"]", "[frxMas.\"X\"]"}));
}

TEST_F(FormFixture, ItemDeletionDropsItsColumnsAndOrderSwaps)
{
    {
        TUrlapForm first;   // record and filter tables with every item's columns
        first.UrlapID = 5;
        ASSERT_TRUE(first.FormActivate());
    }
    // Asks the database for the table's present columns; the name is the second field of each row
    // that table_info returns.
    auto columns = [&](const QString &table) {
        QStringList out;
        for (const auto &r : tvtest::Project::Rows(p.dm->ConnectData, "pragma table_info(" + table + ")"))
            out << r[1].toString();
        return out;
    };
    // Makes sure the range column exists beforehand, since its absence after the deletion would
    // otherwise prove nothing.
    ASSERT_TRUE(columns("UrlapFilter5").contains("UrlapList13_Start_"));
    // The page's handlers take no arguments and work on the current rows of these shared datasets,
    // so the form and then the item have to be located before each action.
    TDataSet &forms = *p.dm->UrLapT, &items = *p.dm->UrLapListT;
    forms.Requery();
    ASSERT_TRUE(forms.Locate("ID", Variant(5)));
    items.Requery();
    // Reads the order as stored, by FIndex, independently of the dataset's own position.
    auto order = [&] {
        QStringList out;
        for (const auto &r : tvtest::Project::Rows(p.dm->Connection, "select ID from UrlapList where UrlapID=5 order by FIndex"))
            out << r[0].toString();
        return out;
    };

    // Order: the third item one place up, then down again.
    ASSERT_TRUE(items.Locate("ID", Variant(13)));
    UrlapPage::ToolButton11Click();
    EXPECT_EQ(order(), QStringList({"11", "13", "12", "14", "15"}));
    // The cursor stays on the moved item, so the next click moves the same item back without a new
    // Locate.
    EXPECT_EQ(items.FieldByName("ID")->AsInteger(), 13);
    UrlapPage::ToolButton12Click();
    EXPECT_EQ(order(), QStringList({"11", "12", "13", "14", "15"}));
    ASSERT_TRUE(items.Locate("ID", Variant(11)));
    UrlapPage::ToolButton11Click();   // the first stays first
    EXPECT_EQ(order(), QStringList({"11", "12", "13", "14", "15"}));

    // Deleting the range item: its record column and both filter columns go.
    ASSERT_TRUE(items.Locate("ID", Variant(13)));
    // The deletion asks for confirmation, answered here in advance. The messages are emptied so
    // that entry 0 is this question; value(0) gives an empty text, not a crash, if nothing was
    // asked.
    pf.prompt.answerYes = true;
    pf.prompt.messages.clear();
    UrlapPage::UrlapListDelBtnClick();
    EXPECT_EQ(pf.prompt.messages.value(0), "Az elem törlésével, az űrlap táblázatban eddig rögzített oszlop adatok is törlődnek.");
    EXPECT_FALSE(columns("Urlap5").contains("UrlapList13"));
    const QStringList filter = columns("UrlapFilter5");
    EXPECT_FALSE(filter.contains("UrlapList13_Start_")) << filter.join(',').toStdString();
    EXPECT_FALSE(filter.contains("UrlapList13_EnD_"));
    // An item that was not deleted keeps its filter column.
    EXPECT_TRUE(filter.contains("UrlapList15"));
    const auto log = tvtest::Project::Rows(p.dm->ConnectData, "select UserEvent from UserEvent");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QVariantList &r) {
        return r[0].toString() == "Űrlap elem törlés: Műszak napló, Nyomás";
    }));

    // The form still opens and filters.
    TUrlapForm f;
    f.UrlapID = 5;
    ASSERT_TRUE(f.FormActivate());
    EXPECT_TRUE(f.FilterQuery());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(ReportTemplateText, AnyTextExpandsWithoutData)
{
    // Broken markup and placeholders with nothing behind them: the text
    // comes back with the placeholders emptied and named once.
    const struct {
        const char *in, *out;
        QStringList unknown;
    } cases[] = {
        {"</tr></tr><tr", "</tr></tr><tr", {}},
        {"<tr><tr>[frxUrlapTableT.\"x\"]</tr>", "<tr>", {"[frxUrlapTableT.\"x\"]"}},
        {"[frxUrlapT.\"\"][frxUrlapT.\"\"]x", "x", {"[frxUrlapT.\"\"]"}},
        {"[frxUrlapT.\"a\"", "[frxUrlapT.\"a\"", {}},
        {"<TR>[frxUrlapFilterT.\"ű\"]</TR >", "<TR></TR >", {"[frxUrlapFilterT.\"ű\"]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        // Empty sources: no placeholder has a dataset to take its value from.
        const TReportExpansion x = ExpandReportTemplate(QString::fromUtf8(c.in), TReportSources{});
        EXPECT_EQ(x.Html, QString::fromUtf8(c.out));
        EXPECT_EQ(x.Unknown, c.unknown);
    }
}

TEST(ReportTemplateFiles, LoadErrorsAndImages)
{
    tvtest::ProgramFolder pf;
    QDir().mkpath(ReportsFolder());
    QString html, error;
    EXPECT_EQ(LoadReportTemplate(ReportTemplateName(3, 1), html, error), TTemplateLoad::Missing);
    // An empty file is enough, because an old template is recognised by its name and not read.
    QFile old(ReportsFolder() + QString::fromUtf8("Űrlap_3_1.fr3"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    EXPECT_EQ(LoadReportTemplate(ReportTemplateName(3, 1), html, error), TTemplateLoad::OldOnly);
    EXPECT_EQ(error, QString("A régi (.fr3) nyomtatvány sablon itt nem használható, készítse el újra."));
    QFile bad(ReportTemplateName(3, 2));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The byte 0xff cannot occur in UTF-8, so the file exists but cannot be decoded. The hex
    // escape ends at the "<", which is no hex digit.
    bad.write("\xff\xfe<html>");
    bad.close();
    EXPECT_EQ(LoadReportTemplate(ReportTemplateName(3, 2), html, error), TTemplateLoad::Unreadable);
    EXPECT_TRUE(error.startsWith("A nyomtatvány sablon nem olvasható: " + ReportTemplateName(3, 2) + "\r"));

    // A relative name counts from the reports folder, and an absolute path must lie inside it.
    // Climbing out with "..", a path elsewhere and a network address are refused.
    EXPECT_TRUE(ReportImageAllowed("logo.png"));
    EXPECT_TRUE(ReportImageAllowed(ReportsFolder() + "sub/logo.png"));
    EXPECT_FALSE(ReportImageAllowed("../tarvolin.ini"));
    EXPECT_FALSE(ReportImageAllowed("/etc/passwd"));
    EXPECT_FALSE(ReportImageAllowed("http://127.0.0.1/x.png"));
    EXPECT_TRUE(ReportLandscape("<head><meta name=\"orientation\" content=\"landscape\"></head>"));
    EXPECT_FALSE(ReportLandscape("<head></head>"));
}

int main(int argc, char **argv)
{
    // The tests process events, which needs an application object that lives until the run has
    // ended. No widgets are used, so the core one will do.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
