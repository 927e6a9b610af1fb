// The variable import of a 20 000-row sheet written by libxlsxwriter into a
// project with two PLCs: the reader, the checks with the stores (every rule,
// one transaction) and the whole way from the file to the commit; beside
// them the bare bound INSERTs of the same rows in one transaction.

#include "app/core/MainForm.h"
#include "app/core/export/WorkbookReader.h"
#include "bench/ProjectBench.h"
#include "database/Dm.h"
#include "settings/runtime/ExcelImportForm.h"
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace tv;

namespace {

// TV_BENCH_ROWS sets another size.
const int kRows = qEnvironmentVariableIsSet("TV_BENCH_ROWS") ? qEnvironmentVariableIntValue("TV_BENCH_ROWS") : 20000;

// Adds two PLCs to the project, writes the workbook once and prepares the column mapping, so that
// the benchmarks need only read, import and clear.
class Project : public tvbench::AdminProject {
public:
    Project()
    {
        for (const char *name : {"P1", "P2"}) {
            TDataSet &t = *Dm->PlcT;
            t.Append();
            t.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromLatin1(name));
            t.FieldByName(QStringLiteral("CommTypeI"))->SetAsInteger(3);
            t.Post();
        }
        file = dir.path() + QStringLiteral("/vars.xlsx");
        lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        int c = 0;
        // The heading of each column is the target's preselected text. The mapping filled below
        // uses the same text, which is how a field finds its column.
        for (const TImportTarget &t : ImportTargets())
            worksheet_write_string(ws, 0, lxw_col_t(c++), t.Preselected.toUtf8().constData(), nullptr);
        // Row 0 holds the headings, so data runs from 1 to kRows. Row 50, for example, is P2,
        // Blk0, Var50 at address 50. As r is part of both name and address, no two rows clash.
        // Columns 6 and 10 stay empty.
        for (int r = 1; r <= kRows; ++r) {
            worksheet_write_string(ws, lxw_row_t(r), 0, r % 2 ? "P1" : "P2", nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 1, QStringLiteral("Blk%1").arg(r % 50).toUtf8().constData(), nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 2, QStringLiteral("Var%1").arg(r).toUtf8().constData(), nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 3, "Word   16bit", nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 4, "%MW", nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 5, r, nullptr);
            worksheet_write_number(ws, lxw_row_t(r), 7, 0.1, nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 8, "Nincs mentés", nullptr);
            worksheet_write_string(ws, lxw_row_t(r), 9, "Hosszú név", nullptr);
            worksheet_write_boolean(ws, lxw_row_t(r), 11, 0, nullptr);
        }
        // Writes the file to disk and frees the workbook with its sheets; wb and ws must not be
        // used after this.
        workbook_close(wb);
        for (const TImportTarget &t : ImportTargets())
            mapping.Columns[t.Field] = t.Preselected;
    }
    // The stored rows gone again, as a fresh project holds none.
    void Clear()
    {
        // The pattern covers Blk0 to Blk49, the blocks the sheet uses. The DELETE runs as plain
        // SQL, so the variables have to be reloaded afterwards to match the table.
        Dm->Connection->Execute(QStringLiteral("DELETE FROM ValuesSets WHERE Block LIKE 'Blk%'"));
        Dm->ReloadVariables();
    }

    QString file;
    TExcelMapping mapping;
};

Project &P()
{
    // One project for all benchmarks here. It is built inside the first of them, by which time
    // main() has created the application object.
    static Project *p = new Project;
    return *p;
}

void BM_ReadWorkbook(benchmark::State &state)
{
    Project &p = P();
    for (auto _ : state) {
        const TWorkbook b = ReadWorkbook(p.file);
        // The heading row isn't counted among Rows, so a full read gives exactly kRows. Ok() is
        // tested first, before the first sheet is touched.
        if (!b.Ok() || b.Sheets[0].Rows.size() != kRows)
            state.SkipWithError("read");
    }
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// The checks and stores of the sheet read before (arg 0), or the whole way
// from the file (arg 1).
void BM_Import(benchmark::State &state)
{
    Project &p = P();
    const bool fromFile = state.range(0) != 0;
    // Read outside the timed loop. With arg 0 this result is imported, so the figure holds no file
    // reading; with arg 1 the file is read again inside the loop.
    const TWorkbook read = ReadWorkbook(p.file);
    for (auto _ : state) {
        const TWorkbook b = fromFile ? ReadWorkbook(p.file) : read;
        const TImportReport r = ImportSheet(p.project.mf->AdminHost(), p.file, b.Sheets[0], p.mapping);
        // The check and the clean-up stay out of the figure. Clear() is still needed in every
        // round: otherwise the next repetition would import into a table that already holds the
        // same variables.
        state.PauseTiming();
        if (r.Imported != kRows)
            state.SkipWithError("import");
        p.Clear();
        state.ResumeTiming();
    }
    state.SetLabel("aim <= 3 s for 20 000 rows; peer: BM_BareInserts");
}
// Each repetition is a single import, and only the aggregates over the five are reported.
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->ArgName("fromFile")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareInserts(benchmark::State &state)
{
    Project &p = P();
    const TWorkbook b = ReadWorkbook(p.file);
    // The project's own connection, so the bare inserts go to the same database as the import.
    QSqlDatabase db = Dm->Connection->Database();
    for (auto _ : state) {
        db.transaction();
        QSqlQuery q(db);
        // Type, function code, save flag and write flag are constants here, since the sheet holds
        // the same text for them in every row. Preparing the statement is part of the measured
        // time.
        q.prepare(QStringLiteral("INSERT INTO ValuesSets (PlcID, Block, ValueName, TypeI, FCode, WordNo, Scale, SaveFlag, "
                                 "LongName, WriteToPlc) VALUES (?, ?, ?, 2, 3, ?, ?, -1, ?, 0)"));
        for (const QStringList &r : b.Sheets[0].Rows) {
            // The PLC name is turned into a fixed ID without a lookup: P1 is 2 and P2 is 3. This
            // counts on the IDs the two PLCs got when the project was built.
            q.bindValue(0, r[0] == QLatin1String("P1") ? 2 : 3);
            q.bindValue(1, r[1]);
            q.bindValue(2, r[2]);
            // Indexes follow the sheet's columns: 5 is the address, 7 the scale and 9 the long
            // name.
            q.bindValue(3, r[5].toInt());
            q.bindValue(4, r[7].toDouble());
            q.bindValue(5, r[9]);
            q.exec();
        }
        db.commit();
        state.PauseTiming();
        p.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareInserts)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);   // the rules' timers and queued calls
    // Takes the benchmark library's own options out of argc and argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
