// The stack viewer over a real saved-data file: the key range bound as
// numbers, the empty-range question, a missing table, an empty bound, the
// shown columns and the window's Excel export read back by openpyxl.
#include "MonitorFixture.h"
#include "app/core/export/XlsxExport.h"
#include "charts/reports/StackViewer.h"
#include "charts/runtime/FormWindows.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/dataset/DataSet.h"

#include <QFile>
#include <optional>

using namespace tv;
using namespace tvtest;

namespace {

// The record editor as an operator fills it: the key range typed, OK.
struct FilterEditor : TRecordEditorHook {
    // No value means the bound is left empty in the editor.
    std::optional<double> start, end;
    bool ok = true;
    int shown = 0;
    // Runs the editor's own steps without a dialog: FormShow first, then the fields, then OK or
    // Cancel. Cancelling leaves before any field is written, and the OK path returns whether the
    // record was posted.
    bool ShowRecordEditor(TTorzsEdit &e) override
    {
        ++shown;
        e.FormShow();
        if (!ok) {
            e.CloseCancel();
            return false;
        }
        TDataSet *t = e.FTabTable;
        // A missing bound is written as null and not skipped, so a value left from an earlier
        // showing can't stand in for it.
        t->FieldByName("StartKeyValue")->SetValue(start ? Variant(*start) : Variant());
        t->FieldByName("EndKeyValue")->SetValue(end ? Variant(*end) : Variant());
        return e.CloseOk().Posted;
    }
};

// Keeps the form it is handed and shows nothing, so a test can read its rows and press its export.
// A null stack means that no window was asked for.
struct Windows : TFormWindows {
    std::unique_ptr<TStackForm> stack;
    bool ShowUrlap(int) override { return false; }
    void DesignReport(const QString &) override {}
    QStringList ExportUrlap(int, const QString &, QString &) override { return {}; }
    void CloseFormWindows() override {}
    void ShowStackForm(std::unique_ptr<TStackForm> f) override { stack = std::move(f); }
};

// The prompt that also notes the name the save dialog starts with.
struct SavePrompt : RecordingPrompt {
    QString offered;
    bool SaveFileName(const QString &c, const QString &f, QString &name) override
    {
        // The name comes in as the dialog's first offer and goes out as the answer, so it is noted
        // before the base class can change it.
        offered = name;
        return RecordingPrompt::SaveFileName(c, f, name);
    }
};

struct StackViewer : MonitorFixture {
    FilterEditor editor;
    Windows windows;
    SavePrompt prompt;
    std::unique_ptr<TStackPage> page;
    int stackId = 0;
    void SetUp() override
    {
        // The base fixture comes first, as it sets up the data and the main form used below. The
        // prompt, hook and window layer are then put in place by plain pointers to this fixture's
        // members.
        MonitorFixture::SetUp();
        SetUserPrompt(&prompt);
        SetRecordEditorHook(&editor);
        w.mf->FormWindows = &windows;
        page = std::make_unique<TStackPage>(*w.mf);
        // A stack (its table made by the stack rule) with one level storing
        // two values.
        w.dm->StackT->AppendRecord({{"StackName", Variant(QStringLiteral("Sarzs"))}});
        stackId = int(w.dm->StackT->FieldByName("ID")->AsInteger());
        w.dm->StackFieldsT->AppendRecord({{"StackID", Variant(qint64(stackId))},
                                          {"KeyField", Variant(qint64(1))},
                                          {"ValueField0", Variant(qint64(1))},
                                          {"ValueField1", Variant(qint64(1))}});
        // The keys go in out of order, so ids 1 to 4 belong to 9.5, 10, 2 and 100 and the order by
        // key shows. They also tell numbers from text, where "10" would sort before "9.5". Value0
        // is twice the key and Value1 three times.
        for (double key : {9.5, 10.0, 2.0, 100.0})
            Data()->Execute("INSERT INTO stackt" + QString::number(stackId)
                                + " (Idopont, KeyValue, Value0, Value1, Value2) VALUES (?, ?, ?, ?, ?)",
                            {SqlDialect::storedDateTime(Day(9, 8), true), key, key * 2, key * 3, 4});
    }
    void TearDown() override
    {
        // The page goes while the main form it refers to still exists. The pointers to this
        // fixture's members are taken back before those members are destroyed, and the prompt
        // returns to the project's own.
        page.reset();
        w.mf->FormWindows = nullptr;
        SetRecordEditorHook(nullptr);
        SetUserPrompt(&pf.prompt);
        MonitorFixture::TearDown();
    }
    // Walks the form's rows from the first, leaving their cursor at the end. Without a window the
    // list is empty, just as with a window of no rows.
    QList<double> Keys() const
    {
        QList<double> k;
        TDataSet *rows = windows.stack ? windows.stack->Rows() : nullptr;
        if (rows)
            for (rows->First(); !rows->Eof(); rows->Next())
                k << rows->FieldByName("KeyValue")->AsFloat();
        return k;
    }
    // The statement as the error line quotes it, spacing and letter case included. An empty bound
    // leaves only a gap: Range("", "4") has nothing between ">= " and " and".
    QString Range(const QString &from, const QString &to) const
    {
        return "select * from stackt" + QString::number(stackId) + " where  keyValue>= " + from + " and keyvalue<= " + to
               + " order by keyvalue";
    }
};

} // namespace

TEST_F(StackViewer, RowsOfTheRangeInKeyOrder)
{
    // Both ends belong to the range, so key 10 is found. Compared as text, nothing could lie
    // between "9" and "10".
    editor.start = 9;
    editor.end = 10;
    page->BitBtn5Click();
    EXPECT_EQ(Keys(), (QList<double>{9.5, 10.0}));
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_TRUE(errorLine.isEmpty());
    // Columns as the grid shows them: Value0 always, Value1 because the level names it.
    QStringList shown;
    TDataSet *rows = windows.stack->Rows();
    for (int i = 0; i < rows->FieldCount(); ++i)
        if (rows->Fields(i)->Def().visible)
            shown << rows->Fields(i)->FieldName();
    EXPECT_EQ(shown, (QStringList{"id", "KeyValue", "Value0", "Value1", "Idopont"}));
    EXPECT_EQ(rows->FieldByName("Value2")->AsFloat(), 4);   // read, only hidden
}

TEST_F(StackViewer, EmptyRangeAsksForAllRows)
{
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // The second pass starts clean, or a window or question left from the first could satisfy
        // its checks.
        windows.stack.reset();
        prompt.questions.clear();
        prompt.messages.clear();
        prompt.answerYes = yes;
        // No key lies between 11.5 and 20, the nearest being 10 and 100, so the range is valid but
        // empty. Answering yes then gives all four keys, and answering no gives the message
        // instead.
        editor.start = 11.5;
        editor.end = 20;
        page->BitBtn5Click();
        ASSERT_EQ(prompt.questions.size(), 1);
        EXPECT_EQ(prompt.questions[0], "Nincsenek adatok a megadott feltételekkel.\rStart: 11.5\rEnd: 20\r"
                                       "Kigyűjti az összes adatot?");
        EXPECT_EQ(Keys(), yes ? (QList<double>{2, 9.5, 10, 100}) : QList<double>{});
        EXPECT_EQ(prompt.messages, yes ? QStringList{} : QStringList{"Nem találtam adatokat."});
    }
}

TEST_F(StackViewer, FailuresAreReportedThenNothingFound)
{
    // The case that drops the table has to be last, since the table is not made again for a later
    // one.
    struct Case {
        std::optional<double> start, end;
        bool dropTable;
        QString error;
    } cases[] = {
        {std::nullopt, 4, false, "Hiba a verem lekérdezésekor. Hiányzó határérték: StartKeyValue  " + Range("", "4")},
        {1, std::nullopt, false, "Hiba a verem lekérdezésekor. Hiányzó határérték: EndKeyValue  " + Range("1", "")},
        {1, 4, true, ""},
    };
    for (const Case &c : cases) {
        errorLine.clear();
        prompt.messages.clear();
        editor.start = c.start;
        editor.end = c.end;
        if (c.dropTable)
            Data()->Execute("DROP TABLE stackt" + QString::number(stackId));
        page->BitBtn5Click();
        ASSERT_EQ(errorLine.size(), 1);
        if (c.dropTable) {
            // The middle of this line is the database's own wording, so only its start, its
            // telling phrase and the quoted statement at its end are checked.
            EXPECT_TRUE(errorLine[0].startsWith("Hiba a verem lekérdezésekor. ")) << errorLine[0].toStdString();
            EXPECT_TRUE(errorLine[0].contains("no such table", Qt::CaseInsensitive));
            EXPECT_TRUE(errorLine[0].endsWith("  " + Range("1", "4")));
        } else {
            EXPECT_EQ(errorLine[0], c.error);
        }
        EXPECT_EQ(prompt.messages, QStringList{"Nem találtam adatokat."});
        // A failed query must not be taken for an empty range: the question about all rows is not
        // asked, and no window opens.
        EXPECT_TRUE(prompt.questions.isEmpty());
        EXPECT_FALSE(windows.stack);
    }
}

TEST_F(StackViewer, CancelledEditorStops)
{
    editor.ok = false;
    page->BitBtn5Click();
    // The editor was shown once and its cancel ended the run, without even the message that
    // nothing was found.
    EXPECT_EQ(editor.shown, 1);
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_FALSE(windows.stack);
}

TEST_F(StackViewer, ExcelOfTheShownColumns)
{
    editor.start = 2;
    editor.end = 9.5;
    page->BitBtn5Click();
    ASSERT_TRUE(windows.stack);
    prompt.saveFileName = pf.path("Verem/ki.xls");   // made .xlsx, the folder made
    EXPECT_TRUE(windows.stack->BitBtn1Click());
    // The offered name carries the stack's ID and both bounds, here 2 and 9.5.
    EXPECT_EQ(prompt.offered, pf.path("VeremExcel/Stack" + QString::number(stackId) + "_2_9.5.xlsx"));
    // Rows follow the key and not the id: id 3 has key 2 with 4 and 6, then id 1 has 9.5 with 19
    // and 28.5. Value2 is hidden in the grid and so stays out of the sheet.
    EXPECT_EQ(XlsxRows(pf.path("Verem/ki.xlsx")),
              "('id', 'KeyValue', 'Value0', 'Value1', 'Idopont')\n"
              "(3, 2, 4, 6, datetime.datetime(2026, 3, 9, 8, 0))\n"
              "(1, 9.5, 19, 28.5, datetime.datetime(2026, 3, 9, 8, 0))\n");
    // The ini's name, when set, is where the dialog starts.
    IniFile().WriteString("STACK", "FileName", pf.path("sajat.xlsx"));
    // Clears the name left from the first export, so the dialog gives none back and the export
    // returns false. The offer is still noted, as that happens before the answer.
    prompt.saveFileName.clear();
    EXPECT_FALSE(windows.stack->BitBtn1Click());
    EXPECT_EQ(prompt.offered, pf.path("sajat.xlsx"));
}

int main(int argc, char **argv)
{
    // No widgets are shown in these tests, as the window layer above only keeps the form, so a
    // QCoreApplication is enough.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
