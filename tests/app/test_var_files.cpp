// The variable page's files and the same-address search on real projects:
// export read back by openpyxl and imported into a second project through
// the real dialog, sheets with bad rows, fixed values and a second run,
// .xls from xlwt, unreadable workbooks, HVAC descriptions in both
// encodings, and the "Egyező címek" window with its edits and buttons.
#include "app/core/MainForm.h"
#include "app/core/export/WorkbookReader.h"
#include "app/core/export/XlsxExport.h"
#include "common/Win1250.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include "settings/VarFilesView.h"
#include "settings/runtime/ExcelImportForm.h"
#include "settings/runtime/HvacImport.h"
#include "settings/runtime/SameForm.h"
#include "support/MainWindowProject.h"
#include "support/TestEnv.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

// googletest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace
// QString lives in. With it a failed comparison shows the quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Runs the script with -c, so `args` arrive as sys.argv[1] and on. A failure is recorded with
// Python's own stderr and returned as false; callers wrap the call in ASSERT_TRUE to stop the test
// there.
bool Python(const QString &script, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // The wait also returns false when the interpreter cannot be started or runs past 20 seconds.
    // It comes first because the exit code says nothing until the process has ended.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

// Lists visible windows of one class. Hidden ones are left out, so a window that was closed but
// not yet deleted does not count.
template <class W> QList<W *> TopLevels()
{
    QList<W *> l;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *x = qobject_cast<W *>(w); x && x->isVisible())
            l << x;
    return l;
}

// The project runs inside a program folder held by pointer, so a test can stop the project, drop
// the folder and start again in an empty one. `p` is declared after `pf` and is therefore
// destroyed before it.
struct VarFiles : ::testing::Test {
    std::unique_ptr<tvtest::ProgramFolder> pf = std::make_unique<tvtest::ProgramFolder>();
    tvtest::MainWindowProject p;

    void SetUp() override
    {
        // Answers true without touching the exported file, so an export in a test starts nothing
        // outside the process.
        ExportOpenFile() = [](const QString &) { return true; };
        Start();
    }
    // The project started; the error line's texts go to the program folder's list.
    void Start()
    {
        p.Start();
        p.LogIn(100);
        // The lambda looks `pf` up at each call, so after a test replaces the folder the texts
        // land in the new one's list. It is set after the start and login, which keeps their error
        // texts out of the list.
        SetErrorInfoReceiver([this](const QString &s) { pf->errors << s; });
        pf->prompt.messages.clear();   // the start-up's own
    }
    void TearDown() override
    {
        // topLevelWidgets() returns its own list, so deleting while looping does not disturb the
        // iteration. The windows go first, while the project whose data they show is still
        // running.
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
        // These hooks outlive the fixture. A test may have stored a lambda that refers to its own
        // local variables, so they are emptied before the next test can call them.
        ExcelImportFormShow() = nullptr;
        SameFormShow() = nullptr;
        ExportOpenFile() = nullptr;
        p.Stop();
    }
    tvtest::RecordingPrompt &prompt() { return pf->prompt; }

    // Stores a PLC through the table and returns its ID, read after Post, when the row is stored.
    // Names that differ just in case are accepted, which the sheet test uses to build an ambiguous
    // name.
    int AddPlc(const QString &name)
    {
        TDataSet &t = *Dm->PlcT;
        t.Append();
        t.FieldByName("Name")->SetAsString(name);
        t.FieldByName("CommTypeI")->SetAsInteger(3);
        t.Post();
        return int(t.FieldByName("ID")->AsInteger());
    }
    // A variable stored through the rules; fields by name.
    int AddVar(const QList<QPair<QString, Variant>> &values)
    {
        // The fields are set in the order given, and one that is not listed keeps what Append put
        // there. The ID is read after Post for the same reason as in AddPlc.
        TDataSet &vs = *Dm->ValuesSetsT;
        vs.Append();
        for (const auto &[f, v] : values)
            vs.FieldByName(f)->SetValue(v);
        vs.Post();
        return int(vs.FieldByName("ID")->AsInteger());
    }
    // The stored variables of `blocks` as the export names them, ordered.
    QStringList Rows(const QStringList &blocks)
    {
        // Each row becomes one text joined with "|", so whole tables can be compared as string
        // lists. The block filter works on the converted text, so an empty string in `blocks`
        // selects variables whose Block is null.
        QStringList out;
        QSqlQuery q = Dm->Connection->Prepare(
            "SELECT p.Name, v.Block, v.ValueName, v.TypeI, v.FCode, v.WordNo, v.BitNo, v.Scale, v.SaveFlag, "
            "v.LongName, v.Expression, v.WriteToPlc, v.LifeSign FROM ValuesSets v LEFT JOIN Plc p ON p.ID = v.PlcID "
            "ORDER BY v.Block, v.ValueName");
        EXPECT_TRUE(q.exec());
        while (q.next()) {
            if (!blocks.contains(q.value(1).toString()))
                continue;
            QStringList r;
            // Null is written out as <null> to keep it apart from an empty string and from 0: a
            // missing BitNo and bit 0 must not compare as equal.
            for (int i = 0; i < 13; ++i)
                r << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << r.join('|');
        }
        return out;
    }
    int Count(const QString &sql) { return Dm->Connection->ScalarValue(sql).toInt(); }
};

// The round trip is judged by Rows() taken before the export and after the import. It names PLCs
// instead of giving their IDs, so the two projects can be compared although their IDs may differ.
TEST_F(VarFiles, ExportImportsIntoASecondProjectThroughTheDialog)
{
    const int a = AddPlc("PLC_A"), b = AddPlc("Második");
    struct V {
        int plc;
        const char *block, *name;
        int type, fcode, word;
        Variant bit;
        double scale;
        int save;
        const char *longName, *expr;
        bool write;
        Variant life;
    };
    // Each type code from 1 to 11 appears once. The other columns carry edge values: bit 31 on
    // type 11, bit null beside bit 0, life sign null, 0 and 999, scales from -2.5 to 1e6, and
    // texts that begin with "=".
    const V vars[] = {
        {a, "Ház", "Kapcsoló", 1, 1, 5, 3, 1, -1, "Hőmérő ár", "", true, 0},
        {a, "Ház", "B32", 11, 3, 6, 31, 1, 0, "", "", false, Variant()},
        {a, "Ház", "W", 2, 3, 7, 0, 0.1, 7, "=alma", "=Ház.W*2", false, 500},
        {a, "Ház", "I", 3, 4, 8, Variant(), -2.5, 15, "", "", true, 999},
        {b, "Tank", "DW", 4, 7, 10, Variant(), 1, 3, "Hosszú név", "", false, Variant()},
        {b, "Tank", "DI", 5, 7, 12, Variant(), 1, -1, "", "", false, Variant()},
        {b, "Tank", "QW", 6, 3, 20, Variant(), 1, -1, "", "", false, Variant()},
        {b, "Tank", "QI", 7, 3, 24, Variant(), 1, -1, "", "", false, Variant()},
        {b, "Tank", "F", 8, 11, 30, Variant(), 0.001, -1, "", "", false, Variant()},
        {b, "Tank", "D", 9, 3, 32, Variant(), 1e6, -1, "", "", false, Variant()},
        {b, "Tank", "S", 10, 3, 40, Variant(), 1, -1, "", "", false, Variant()},
    };
    // An empty C string is stored as null, so LongName and Expression show as <null> in `before`.
    // The import has to bring back null from the empty cell, not an empty text.
    for (const V &v : vars)
        AddVar({{"PlcID", v.plc}, {"Block", QString::fromUtf8(v.block)}, {"ValueName", QString::fromUtf8(v.name)},
                {"TypeI", v.type}, {"FCode", v.fcode}, {"WordNo", v.word}, {"BitNo", v.bit}, {"Scale", v.scale},
                {"SaveFlag", v.save}, {"LongName", *v.longName ? Variant(QString::fromUtf8(v.longName)) : Variant()},
                {"Expression", *v.expr ? Variant(QString::fromUtf8(v.expr)) : Variant()}, {"WriteToPlc", v.write},
                {"LifeSign", v.life}});
    const QStringList blocks = {"Ház", "Tank"};
    const QStringList before = Rows(blocks);
    ASSERT_EQ(before.size(), 11);
    const int all = Count("SELECT count(*) FROM ValuesSets");   // with the project's own default variable

    prompt().saveFileName = pf->path("vars.xls");   // written as .xlsx
    p.mf->ToolButton7Click();
    const QString file = pf->path("vars.xlsx");
    ASSERT_TRUE(QFile::exists(file)) << pf->errors.join('\n').toStdString();
    QString seen;
    // The script prints the header tuple on the first line and the row named W on the second.
    // Python's notation keeps the cell types visible: 7 is a number, '7' would be a text.
    ASSERT_TRUE(Python("import openpyxl,sys\n"
                       "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                       "rows=list(ws.iter_rows(values_only=True))\n"
                       "print(rows[0]); print([r for r in rows if r[2]=='W'][0])",
                       {file}, &seen));
    // Two headers are Hungarian captions and the rest are field names. The row below holds display
    // texts in place of codes: type 2 is written as 'Word   16bit', FCode 3 as '%MW' and SaveFlag
    // 7 as 'Óránként'.
    EXPECT_EQ(seen.split('\n').value(0), "('PlcID', 'Block', 'Változónév', 'TypeI', 'FCode', 'WordNo', 'BitNo', "
                                         "'Scale', 'SaveFlag', 'Hosszú név', 'Expression', 'WriteToPlc', 'LifeSign')");
    // texts stay texts even when they begin with "="
    EXPECT_EQ(seen.split('\n').value(1), "('PLC_A', 'Ház', 'W', 'Word   16bit', '%MW', 7, 0, 0.1, 'Óránként', "
                                         "'=alma', '=Ház.W*2', False, 500)");

    // a second project with PLCs of the same names
    QTemporaryDir keep;
    const QString file2 = keep.filePath("vars.xlsx");
    // The copy lies in a separate temporary folder because the first program folder is dropped
    // before the import reads the file.
    ASSERT_TRUE(QFile::copy(file, file2));
    // The project is stopped while its folder still exists, and the new folder is in place before
    // Start() uses it.
    p.Stop();
    pf.reset();
    pf = std::make_unique<tvtest::ProgramFolder>();
    Start();
    // Added in the reverse order of the first project, so an import that relied on the order or
    // the IDs of the PLCs would attach the variables to the wrong one.
    AddPlc("Második");
    AddPlc("PLC_A");
    // From here on the import button opens the real dialog; other tests put their own function in
    // the hook instead.
    InstallVarFileWindows({}, nullptr);
    prompt().openFileName = file2;
    p.mf->ToolButton14Click();
    // The dialog does not have to be there when the click returns. The macro keeps the event loop
    // running until it appears, for at most 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(TopLevels<TExcelImportFormView>().size(), 1, 10000);
    TExcelImportFormView *dlg = TopLevels<TExcelImportFormView>().first();
    // The captions written by the export are recognised, so the columns are already assigned and
    // the test can press OK without choosing any.
    EXPECT_EQ(dlg->ColumnBoxes["ValueName"]->currentText(), "Változónév");
    EXPECT_EQ(dlg->ColumnBoxes["LongName"]->currentText(), "Hosszú név");
    EXPECT_FALSE(dlg->ImportStatus->isEnabled());
    // The preview shows one row for each exported variable, so the header is not counted as data.
    EXPECT_EQ(dlg->SheetView->model()->rowCount(), all);
    // The import is complete when the click returns; the checks below read the tables without
    // waiting.
    QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
    EXPECT_EQ(Rows(blocks), before);
    ASSERT_FALSE(prompt().messages.isEmpty());
    // `all` includes the project's own default variable, so that row must be imported as well and
    // not skipped. Rows(blocks) leaves it out, which is why the count is checked separately.
    EXPECT_EQ(prompt().messages.last(), QString("Importálva: %1 változó, kihagyott sor: 0.").arg(all));
    // The whole import leaves a single event carrying the file name and the count, not one event
    // per variable.
    EXPECT_EQ(Dm->ConnectData
                  ->ScalarValue("SELECT count(*) FROM UserEvent WHERE UserEvent = ?",
                                {QString("Új változó: import vars.xlsx, %1 változó").arg(all)})
                  .toInt(),
              1);
}

TEST_F(VarFiles, SheetRowsAreCheckedAndReported)
{
    const int a = AddPlc("PLC_A");
    // These two match the sheet's 'dup' equally, because PLC names are compared without regard to
    // case. That row must be refused as ambiguous, while 'plc_a' finds its one PLC.
    AddPlc("Dup");
    AddPlc("DUP");
    const int b = AddPlc("Ablak");
    // In the script `ok` is a valid row and row() replaces the named cells in a copy of it, so a
    // refused row fails on the value it was given. Reported numbers are sheet rows: the header is
    // 1 and the first variable is 2.
    const QString file = pf->path("rows.xlsx");
    // header, then: rows the checks refuse, rows stored, one empty row
    ASSERT_TRUE(Python(
        "import openpyxl,sys\n"
        "wb=openpyxl.Workbook(); ws=wb.active\n"
        "ws.append(['PlcID','Block','Változónév','TypeI','FCode','WordNo','BitNo','Scale','SaveFlag','Hosszú név',"
        "'Expression','WriteToPlc','LifeSign'])\n"
        "ok=['plc_a','T','Good','Word   16bit','%MW',10,None,None,None,None,None,None,None]\n"
        "def row(**kw):\n"
        "  r=list(ok); names=['plc','block','name','type','space','word','bit','scale','save','long','expr','write','life']\n"
        "  for k,v in kw.items(): r[names.index(k)]=v\n"
        "  ws.append(r)\n"
        "row()\n"                                      // 2 stored
        "row(plc=None)\n"                              // 3
        "row(plc='Nincs')\n"                           // 4
        "row(plc='dup')\n"                             // 5
        "row(type='foo')\n"                            // 6
        "row(space='%XX')\n"                           // 7
        "row(save='hetente')\n"                        // 8
        "row(name='a b')\n"                            // 9
        "row(name='1a')\n"                             // 10
        "row(name='字')\n"                             // 11
        "row(block='1B')\n"                            // 12
        "row(block='B'*21)\n"                          // 13
        "row(word=70000)\n"                            // 14
        "row(word='abc')\n"                            // 15
        "row(type='Bit     1bit',bit=16)\n"            // 16
        "row(type='Bit32 DWord bit',bit=32)\n"         // 17
        "row(scale='x')\n"                             // 18
        "row(life=1000)\n"                             // 19
        "row(write='talán')\n"                         // 20
        "ws.append([None]*13)\n"                       // 21 empty: skipped silently
        "row(name='Ár',type='bit32 dword bit',bit=31,write=-1,save='óránként',scale='0,5',life=7)\n"   // 22
        "row(name='_x',block=None,type=10)\n"          // 23 String by its code, no block
        "row()\n"                                      // 24 Good again: Good2
        "wb.save(sys.argv[1])\n",
        {file}));
    const TWorkbook book = ReadWorkbook(file);
    ASSERT_TRUE(book.Ok());
    TExcelMapping m;
    // Builds the column assignment from each target's preselected header, so ImportSheet can be
    // called directly without a dialog.
    for (const TImportTarget &t : ImportTargets())
        m.Columns[t.Field] = t.Preselected;
    const TImportReport r = ImportSheet(p.mf->AdminHost(), file, book.Sheets[0], m);
    EXPECT_FALSE(r.Failed);
    // Rows 2, 22, 23 and 24 are stored, rows 3 to 20 are refused, and the empty row 21 counts as
    // neither.
    EXPECT_EQ(r.Imported, 4);
    // Several refused values lie just past a limit: a block of 21 characters where 20 fit, bit 16
    // on type 1, bit 32 on type 11, life sign 1000. The bit limit depends on the row's type, 15 or
    // 31.
    const QStringList expected = {
        "rows.xlsx 3. sor: nincs megadva plc.",
        "rows.xlsx 4. sor: ismeretlen plc: Nincs",
        "rows.xlsx 5. sor: több plc is ezen a néven: dup",
        "rows.xlsx 6. sor: ismeretlen típus: foo",
        "rows.xlsx 7. sor: ismeretlen címtér: %XX",
        "rows.xlsx 8. sor: ismeretlen mentési periódus: hetente",
        "rows.xlsx 9. sor: A változó nevek nem tartalmazhatnak speciális karaktereket vagy szóközt. A _ és az "
        "éketezetes betű megengedett, de nem magyar nyelvű windows alatt problémát okozhat.",
        "rows.xlsx 10. sor: A változó neveknek betűvel kell kezdődnie.",
        "rows.xlsx 11. sor: A változó neveknek betűvel kell kezdődnie.",
        "rows.xlsx 12. sor: A blokk neveknek betűvel kell kezdődnie.",
        "rows.xlsx 13. sor: túl hosszú szöveg (Block, legfeljebb 20 karakter).",
        "rows.xlsx 14. sor: a cím nem 0 és 65536 közötti egész szám: 70000",
        "rows.xlsx 15. sor: a cím nem 0 és 65536 közötti egész szám: abc",
        "rows.xlsx 16. sor: a bit nem 0 és 15 közötti egész szám: 16",
        "rows.xlsx 17. sor: a bit nem 0 és 31 közötti egész szám: 32",
        "rows.xlsx 18. sor: a skála nem szám: x",
        "rows.xlsx 19. sor: az életjel nem 0 és 999 közötti egész szám: 1000",
        "rows.xlsx 20. sor: a Plcbe nem logikai érték: talán",
    };
    EXPECT_EQ(r.Skipped, expected);
    EXPECT_TRUE(r.Text().startsWith("Importálva: 4 változó, kihagyott sor: 18.\rrows.xlsx 3. sor: "));
    // Row 22 shows the conversions: 'bit32 dword bit' gives type 11 whatever its case, '0,5' gives
    // 0.5, 'óránként' gives 7 and -1 gives true. Empty cells in the other rows become scale 1,
    // SaveFlag -1 and otherwise null. The second Good takes the next free name, Good2.
    EXPECT_EQ(Rows({"T", ""}), (QStringList{
                                   "PLC_A|<null>|_x|10|3|10|<null>|1|-1|<null>|<null>|0|<null>",
                                   "PLC_A|T|Good|2|3|10|<null>|1|-1|<null>|<null>|0|<null>",
                                   "PLC_A|T|Good2|2|3|10|<null>|1|-1|<null>|<null>|0|<null>",
                                   "PLC_A|T|Ár|11|3|10|31|0.5|7|<null>|<null>|1|7",
                               }));
    // The runtime copies follow every stored row: the variable list, the
    // current values, the view and the log table of a saved variable.
    for (const char *name : {"_x", "T.Good", "T.Good2", "T.Ár"}) {
        // The list knows a variable as block and name joined with a dot, or by its bare name when
        // it has no block, like _x.
        const TVar *v = p.mf->Vars->GetVarByName(QString::fromUtf8(name));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_TRUE(Dm->ValuesNowT->Locate("ID", Variant(qint64(v->ID)))) << name;
        EXPECT_TRUE(Dm->ValuesSetsT->Locate("ID", Variant(qint64(v->ID)))) << name;
        // Checked in both directions: the log table must exist for T.Ár, whose SaveFlag is 7, and
        // must be absent for the other three.
        EXPECT_EQ(Dm->ConnectData->TableExists(SavedTableName(v->ID)), v->SaveFlag == 7) << name;
    }

    // the same sheet again: new names, same addresses; fixed values win
    m.Fixed = {{"OBlock", Variant("Fix")}, {"OScale", Variant(0.25)}, {"OPlcID", Variant(b)},
               {"OWriteToPlc", Variant(true)}, {"OTypeI", Variant(3)}};
    const TImportReport again = ImportSheet(p.mf->AdminHost(), file, book.Sheets[0], m);
    // Rows 3, 4, 5, 6, 12, 13, 18 and 20 had failed on cells that are now replaced, and they join
    // rows 2, 22, 23 and 24. That makes twelve; one of the two bit rows, 16 and 17, is the
    // thirteenth. Bad names, addresses, spaces, save periods and life signs are still refused.
    EXPECT_EQ(again.Imported, 13);   // the fixed values stand for the PLCs, blocks, type, scale and write
    const QStringList fixed = Rows({"Fix"});
    ASSERT_EQ(fixed.size(), 13);
    // The middle piece reads type 3, FCode 3, word 10, and index 11 after the split is WriteToPlc.
    for (const QString &row : fixed)
        EXPECT_TRUE(row.startsWith("Ablak|Fix|") && row.contains("|3|3|10|") && row.contains("|0.25|")
                    && row.split('|')[11] == "1")
            << row.toStdString();
    // Numbering starts afresh in each block: T.Good2 already exists, yet the names in Fix include
    // a Good2 of their own.
    EXPECT_EQ(Count("SELECT count(*) FROM ValuesSets WHERE Block = 'Fix' AND ValueName = 'Good2'"), 1);
    (void)a;
}

TEST_F(VarFiles, XlsSheetAndUnreadableWorkbooks)
{
    AddPlc("PLC_A");
    const QString xls = pf->path("old.xls");
    ASSERT_TRUE(Python("import xlwt,sys\n"
                       "wb=xlwt.Workbook(); ws=wb.add_sheet('Lap')\n"
                       "for c,v in enumerate(['PlcID','Block','Változónév','TypeI','FCode','WordNo','Scale']): ws.write(0,c,v)\n"
                       "for c,v in enumerate(['PLC_A','Régi','Hőfok','Word  előjeles 16bit','%MW',3,0.1]): ws.write(1,c,v)\n"
                       "wb.save(sys.argv[1])\n",
                       {xls}));
    // the dialog's hook takes the form as the window would
    TExcelImportForm *shown = nullptr;
    // No window takes the form over here, so the test owns it and deletes it below.
    ExcelImportFormShow() = [&shown](TExcelImportForm *f) { shown = f; };
    prompt().openFileName = xls;
    p.mf->ToolButton14Click();
    QTRY_VERIFY_WITH_TIMEOUT(shown != nullptr, 10000);
    EXPECT_EQ(shown->SheetNames(), QStringList{"Lap"});
    EXPECT_EQ(shown->Mapping.Columns.value("Scale"), "Scale");
    // The sheet has no such column, so the field stays unassigned and the variable is stored with
    // a null life sign. BitNo and the texts end up null in the same way.
    EXPECT_TRUE(shown->Mapping.Columns.value("LifeSign").isEmpty());
    // Closing with true carries out the import and returns its report, which lets the test do
    // without a button.
    EXPECT_EQ(shown->FormClose(true).Imported, 1);
    EXPECT_EQ(Rows({"Régi"}), QStringList{"PLC_A|Régi|Hőfok|3|3|3|<null>|0.1|-1|<null>|<null>|0|<null>"});
    EXPECT_EQ(IniFile().ReadString("VarExport", "ImportFileName"), xls);
    delete shown;

    // a file that is no workbook: reported with its name, no dialog, nothing stored
    const int before = Count("SELECT count(*) FROM ValuesSets");
    const QString bad = pf->path("bad.xlsx");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PlcID;Block\n");
    f.close();
    // The pointer and the messages still hold the first half's results. Left in place, the old
    // messages would satisfy the wait below at once.
    shown = nullptr;
    prompt().messages.clear();
    prompt().openFileName = bad;
    p.mf->ToolButton14Click();
    QTRY_VERIFY_WITH_TIMEOUT(!prompt().messages.isEmpty(), 10000);
    EXPECT_TRUE(prompt().messages.first().startsWith("Az excel táblázatot nem sikerült megnyitni.\r" + bad + "\r\r"));
    // Gives a dialog that might still follow the message time to appear; without it the null check
    // could pass too early.
    QTest::qWait(50);
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM ValuesSets"), before);
}

TEST_F(VarFiles, HvacDescriptions)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *plc;   // empty: nothing is created
        QStringList vars;  // ValueName|LongName|WordNo|Scale
        QStringList reported;
    };
    const Case cases[] = {
        {"utf-8", QByteArray("Port COM3, 19200\nSlave IO(12)\nRegisters\n40, Supply temp, °C x10\n41, Fan, %\n\n"
                             "42 no commas\n43, , C\n44, Bad, °C x0\n45, 9lives, % X2.5\n70000, Big, %\n46, Fan, %\n"),
         "HVAC_COM3_12",
         {"Fan|Fan|41|1", "Fan2|Fan|46|1", "Supply_temp|Supply temp|40|0.1", "_9lives|9lives|45|0.4"},
         {"7: 42 no commas nem a szükséges formátum.", "8: 43, , C nem a szükséges formátum.",
          "9: 44, Bad, °C x0 nem a szükséges formátum.", "11: 70000, Big, % nem a szükséges formátum."}},
        {"windows-1250", ToWin1250(QStringLiteral("COM12\r\nIO( 7 )\r\n-\r\n1, Hőmérséklet, C X100\r\n")),
         "HVAC_COM12_7", {"Hőmérséklet|Hőmérséklet|1|0.01"}, {}},
        {"no port", QByteArray("Port COMx\nIO(3)\n-\n1, A, %\n"), "", {}, {"1: Port COMx nem a szükséges formátum."}},
        {"address 256", QByteArray("COM1\nIO(256)\n-\n1, A, %\n"), "", {}, {"2: IO(256) nem a szükséges formátum."}},
    };
    for (const Case &c : cases) {
        const QString file = pf->path(QString::fromLatin1(c.what) + ".txt");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const int plcs = Count("SELECT count(*) FROM Plc");
        // Emptied for each case, so a text reported for an earlier file cannot satisfy this one.
        pf->errors.clear();
        prompt().openFileName = file;
        p.mf->HVACImportBtnClick();
        // Checks that each listed text is present; further entries in the error list are
        // tolerated.
        for (const QString &r : c.reported)
            EXPECT_TRUE(pf->errors.contains(r)) << c.what << ": " << pf->errors.join(" / ").toStdString();
        // A bad port or address line refuses the whole file, so no PLC may be left behind. A bad
        // register line, as in the first case, costs just that line.
        if (!*c.plc) {
            EXPECT_EQ(Count("SELECT count(*) FROM Plc"), plcs) << c.what;
            continue;
        }
        QSqlQuery q = Dm->Connection->Prepare(
            "SELECT ID, CommTypeI, Baudrate, DataBits, Stopbits, Serial, Address FROM Plc WHERE Name = ?");
        q.addBindValue(QString::fromLatin1(c.plc));
        ASSERT_TRUE(q.exec() && q.next()) << c.what;
        // The port is the middle part of the PLC's name: HVAC_COM3_12 gives COM3.
        const QString port = QString::fromLatin1(c.plc).section('_', 1, 1);
        EXPECT_EQ(q.value(1).toInt(), 1);
        // The COM12 file gives no speed and still has to end up with 19200, the value the first
        // file states.
        EXPECT_EQ(q.value(2).toInt(), 19200);
        EXPECT_EQ(q.value(3).toInt(), 8);
        EXPECT_EQ(q.value(4).toInt(), 1);
        EXPECT_EQ(q.value(5).toString(), port);
        QSqlQuery v = Dm->Connection->Prepare("SELECT ValueName, LongName, WordNo, Scale, TypeI, FCode, SaveFlag, Block "
                                              "FROM ValuesSets WHERE PlcID = ? ORDER BY ValueName");
        v.addBindValue(q.value(0));
        ASSERT_TRUE(v.exec());
        QStringList got;
        while (v.next()) {
            // The scale goes through a double and QString::number, which rounds to six digits, so
            // 0.1 and 0.01 compare as plain texts.
            got << QStringList{v.value(0).toString(), v.value(1).toString(), v.value(2).toString(),
                               QString::number(v.value(3).toDouble())}
                       .join('|');
            EXPECT_EQ(v.value(4).toInt(), 3);
            EXPECT_EQ(v.value(5).toInt(), 3);
            EXPECT_EQ(v.value(6).toInt(), -1);
            EXPECT_EQ(v.value(7).toString(), QString::fromLatin1(c.plc));
        }
        EXPECT_EQ(got, c.vars) << c.what;
    }
    // The last case was refused, so this also shows that the chosen file is remembered when its
    // content is not accepted. The check depends on the order of `cases`.
    EXPECT_EQ(IniFile().ReadString("HVACIMPORT", "FILENAME"), pf->path("address 256.txt"));
}

// Pairs the search finds or passes: type, space, word, bit of each.
TEST_F(VarFiles, SameAddressPairs)
{
    // Both variables of a pair get FCode 3, so type, word and bit decide. Equal types match on the
    // same word and bit; types 1 and 11 also match each other, as 1/5/3 with 11/5/3 shows, but 2
    // and 3 do not.
    struct Case {
        int t1, w1, b1, t2, w2, b2;
        bool found;
    } cases[] = {
        {2, 5, 0, 2, 5, 0, true},    // two words
        {2, 5, 0, 3, 5, 0, false},   // a word and a signed word
        {1, 5, 3, 1, 5, 4, false},   // two bits
        {1, 5, 3, 1, 5, 3, true},
        {1, 5, 3, 11, 5, 3, true},   // bit and 32-bit bit
        {2, 5, 0, 2, 6, 0, false},
    };
    const int plc = AddPlc("Keres");
    for (const Case &c : cases) {
        // The SQL deletes behind the table's back, so the table has to be queried again before new
        // rows are appended.
        Dm->Connection->Execute("DELETE FROM ValuesSets");
        Dm->ValuesSetsT->Requery();
        AddVar({{"PlcID", plc}, {"Block", "K"}, {"ValueName", "Egy"}, {"TypeI", c.t1}, {"FCode", 3}, {"WordNo", c.w1}, {"BitNo", c.b1}});
        const int second = AddVar({{"PlcID", plc}, {"Block", "K"}, {"ValueName", "Ketto"}, {"TypeI", c.t2}, {"FCode", 3},
                                   {"WordNo", c.w2}, {"BitNo", c.b2}});
        // A third variable with another FCode and word matches neither of the two, so a found pair
        // must give a list of exactly two rows.
        AddVar({{"PlcID", plc}, {"Block", "K"}, {"ValueName", "Harom"}, {"TypeI", 2}, {"FCode", 4}, {"WordNo", 1}});
        prompt().messages.clear();
        // The search starts from the table's current row, which AddVar has left on the last one
        // stored.
        Dm->ValuesSetsT->First();
        p.mf->SearchSameAddressBtnClick();
        if (c.found) {
            EXPECT_TRUE(prompt().messages.isEmpty()) << c.t1 << "/" << c.t2;
            ASSERT_TRUE(p.mf->SameForm);
            EXPECT_EQ(p.mf->SameForm->RowCount(), 2);
            EXPECT_NE(p.mf->SameForm->Find(second), -1);
        } else {
            // every row was passed once and the walk came round
            EXPECT_EQ(prompt().messages, QStringList{"A keresés körbe ért."}) << c.t1 << "/" << c.t2;
        }
    }
}

TEST_F(VarFiles, SameAddressWindow)
{
    InstallVarFileWindows({}, nullptr);
    const int plc = AddPlc("Keres");
    const int x = AddVar({{"PlcID", plc}, {"Block", "S"}, {"ValueName", "X"}, {"TypeI", 2}, {"FCode", 3}, {"WordNo", 70}});
    const int y = AddVar({{"PlcID", plc}, {"Block", "S"}, {"ValueName", "Y"}, {"TypeI", 2}, {"FCode", 3}, {"WordNo", 70}});
    const int other = AddVar({{"PlcID", plc}, {"Block", "S"}, {"ValueName", "Z"}, {"TypeI", 2}, {"FCode", 3}, {"WordNo", 71}});
    // Puts the search on a variable that has a partner; Z at word 71 must stay out of the list.
    Dm->ValuesSetsT->Locate("ID", x);
    p.mf->SearchSameAddressBtnClick();
    p.mf->SearchSameAddressBtnClick();   // a second search keeps the one window
    ASSERT_EQ(TopLevels<TSameFormView>().size(), 1);
    TSameFormView *w = TopLevels<TSameFormView>().first();
    QAbstractItemModel *m = w->ValuesSetView->model();
    ASSERT_EQ(m->rowCount(), 2);
    // Columns are looked up by field name, so the test does not depend on their order in the
    // window.
    const int scaleCol = int(TSameForm::ColumnFields().indexOf("Scale"));
    const int nameCol = int(TSameForm::ColumnFields().indexOf("ValueName"));
    const int rowY = w->Logic().Find(y);

    // an edit goes through the variable table and its rules at once
    EXPECT_TRUE(m->setData(m->index(rowY, scaleCol), "0,5"));
    // Read from the database itself, past the window and the table, to prove that the edit was
    // stored without any further step. The decimal comma is accepted as in the sheet.
    EXPECT_EQ(Dm->Connection->ScalarValue("SELECT Scale FROM ValuesSets WHERE ID = ?", {y}).toDouble(), 0.5);
    ASSERT_TRUE(Dm->Vars->GetVarByName("S.Y"));
    // names the rules refuse are not stored and the list shows the stored one
    for (const char *refused : {"X", "1a"}) {
        EXPECT_FALSE(m->setData(m->index(w->Logic().Find(y), nameCol), refused)) << refused;
        EXPECT_EQ(Dm->Connection->ScalarValue("SELECT ValueName FROM ValuesSets WHERE ID = ?", {y}).toString(), "Y");
        EXPECT_EQ(m->data(m->index(w->Logic().Find(y), nameCol)).toString(), "Y");
    }

    // "Módosít": the variable dialog on the listed variable
    QString dialogOn;
    // Replaces the variable dialog: it notes which variable has been loaded for editing and calls
    // `closed` with false at once, so the caller's follow-up still runs.
    p.mf->NewValueForm = [&dialogOn](bool, std::function<void(bool)> closed) {
        dialogOn = Dm->NewValuesT->FieldByName("ValueName")->AsString();
        if (closed)
            closed(false);
    };
    w->ValuesSetView->setCurrentIndex(m->index(w->Logic().Find(y), nameCol));
    QTest::mouseClick(w->ModVarBtn, Qt::LeftButton);
    EXPECT_EQ(dialogOn, "Y");

    // "Töröl": the window's selection, not the main grid's current row
    Dm->ValuesSetsT->Locate("ID", other);
    // The step before made Y current, so the selection is cleared and set to X alone; otherwise
    // the delete could take Y too.
    w->ValuesSetView->selectionModel()->select(m->index(w->Logic().Find(x), 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::mouseClick(w->DelVarBtn, Qt::LeftButton);
    EXPECT_EQ(Count("SELECT count(*) FROM ValuesSets WHERE ID IN (" + QString::number(x) + ")"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ValuesSets WHERE ID IN (" + QString::number(y) + "," + QString::number(other) + ")"), 2);
    EXPECT_EQ(m->rowCount(), 1);

    // closed: the form goes with its window
    QTest::mouseClick(w->CloseBtn, Qt::LeftButton);
    // The form may be released later, from the event loop, so the test waits for the pointer to
    // become empty.
    QTRY_VERIFY(!p.mf->SameForm);
}

TEST_F(VarFiles, OnlyAnAdministrator)
{
    // Replaces the fixture's login at 100. All four actions below must then do nothing.
    p.LogIn(50);
    const int plcs = Count("SELECT count(*) FROM Plc");
    const QString hvac = pf->path("h.txt");
    QFile f(hvac);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A well-formed description, so the missing right is the one reason left for no PLC being
    // created. The file names are supplied for the same purpose.
    f.write("COM1\nIO(1)\n-\n1, A, %\n");
    f.close();
    prompt().openFileName = hvac;
    prompt().saveFileName = pf->path("x.xlsx");
    p.mf->HVACImportBtnClick();
    p.mf->ToolButton14Click();
    p.mf->ToolButton7Click();
    p.mf->SearchSameAddressBtnClick();
    EXPECT_EQ(Count("SELECT count(*) FROM Plc"), plcs);
    EXPECT_FALSE(QFile::exists(pf->path("x.xlsx")));
    // The refusal is silent: no prompt appears, and the HVAC file name is not remembered either,
    // unlike in a run whose file content is refused.
    EXPECT_TRUE(prompt().messages.isEmpty()) << prompt().messages.join('/').toStdString();
    EXPECT_TRUE(IniFile().ReadString("HVACIMPORT", "FILENAME").isEmpty());
}

} // namespace

int main(int argc, char **argv)
{
    // Qt needs its application object before any widget is created, so it is set up here and lives
    // until the last test has finished.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
