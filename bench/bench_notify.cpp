// Notification figures against their budgets: the modem reply parser on a
// mixed stream (>= 20 MB/s), synthesis of a 160-character Hungarian text
// (<= 0.1 of its speaking time), 500 queued jobs plus the due-job search
// (<= 5 ms), and one queued mail without attachments into SQLite (<= 2 ms).
#include "app/notify/MailQueue.h"
#include "app/notify/ModemReply.h"
#include "app/notify/PhoneQueue.h"
#include "app/notify/Speech.h"
#include "common/Clock.h"
#include "common/ProgramDir.h"
#include "database/Connection.h"
#include "database/dataset/DataSet.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/SavedDataSets.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tv;

namespace {

// One round is 184 bytes, so 2000 rounds make a stream of 368 000 bytes. Each mixes a command echo
// with its answer and OK, unsolicited lines, a message whose text follows on its own line and
// holds a comma and digits like a reply's fields, call endings and an error.
QByteArray MixedStream()
{
    QByteArray s;
    for (int i = 0; i < 2000; ++i) {
        s += "AT+CSQ\r\r\n+CSQ: 17,0\r\n\r\nOK\r\n\r\nRING\r\n\r\n+CLIP: \"+36301234567\",145\r\n";
        s += "\r\n+CMT: \"+36209876543\",,\"26/12/17,10:00:00+04\"\r\nKazan hiba a 2. emeleten, 772\r\n";
        s += "\r\nBUSY\r\n\r\nNO CARRIER\r\n\r\n+CMS ERROR: 500\r\n";
    }
    return s;
}

void BM_ModemReplyParser(benchmark::State &state)
{
    const QByteArray stream = MixedStream();
    std::vector<TModemEvent> events;
    for (auto _ : state) {
        // A new parser per iteration, so no half-read line or pending state carries over. The
        // whole stream goes in by one Feed call; replies split across reads are not measured.
        TModemReplyParser p;
        events.clear();
        p.Feed(stream, events);
        benchmark::DoNotOptimize(events.data());
    }
    // Gives the library the byte total for its printed rate. The budget counter below is only
    // shown beside it: missing it fails nothing.
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
    state.counters["budget_MB_s"] = 20;
}
BENCHMARK(BM_ModemReplyParser)->Unit(benchmark::kMillisecond);

void BM_Synthesis160(benchmark::State &state)
{
    const QString text = QStringLiteral("Figyelem! A kazánház hőmérséklete elérte a kilencvenöt fokot, a "
                                        "keringető szivattyú leállt. Kérjük, azonnal ellenőrizze a rendszert! "
                                        "Köszönjük.");
    double ratio = 0;
    for (auto _ : state) {
        QByteArray pcm;
        int rate = 0;
        QElapsedTimer t;
        t.start();
        SynthesizeSpeech(text.left(160), QStringLiteral("hu"), {}, SpeechParams(100, 0, 0), pcm, rate);
        const double synth = t.nsecsElapsed() / 1e9;
        // Two bytes per sample, one channel: 441 000 bytes at rate 22 050 are 220 500 samples, 10
        // s of speech, so 0.5 s of synthesis gives 0.05. A rate left at 0 counts as 1 s, which
        // avoids dividing by zero.
        const double speaking = rate > 0 ? double(pcm.size() / 2) / rate : 1;
        // Overwritten each time: the counter shows the last iteration, not a mean.
        ratio = synth / speaking;
    }
    state.counters["synth_per_speaking"] = ratio;
    state.counters["budget"] = 0.1;
}
BENCHMARK(BM_Synthesis160)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QueueCall500AndDueSearch(benchmark::State &state)
{
    TNotifyEnv env;
    int szabad = 6;
    TPhoneQueue queue(env, &szabad, nullptr, nullptr);
    TMemTable hivas(QStringLiteral("HivasT"));
    hivas.SetFieldDefs(FindTableDef(TableHome::Memory, QStringLiteral("HivasT"))->fields);
    // The queue reaches its table through this callback, here the local memory table, which must
    // live as long as the queue is used.
    queue.Table = [&] { return &hivas; };
    const TDateTime now = TClock::Now();
    for (auto _ : state) {
        // Reopening and sorting lie inside the timed loop, so their cost counts towards the 5 ms.
        hivas.Close();
        hivas.SetSort(QString::fromLatin1(HivasIndexSort));
        hivas.Open();
        // Due times run backwards: call 0 is due in 500 s, call 499 in 1 s.
        for (int i = 0; i < 500; ++i)
            queue.QueueCall(i, i / 10, i % 3 == 0, true, QStringLiteral("36301234567"), QStringLiteral("Riasztás"),
                            now + (500 - i) / 86400.0);
        int due = 0;
        // With those times nothing is due yet, so the search walks to the end, its longest case.
        // The 1e-9 day allowance is about 0.09 ms, far below the nearest call's 1 s.
        for (hivas.First(); !hivas.Eof(); hivas.Next())
            if (hivas.FieldByName(QStringLiteral("Idopont"))->AsDateTime() <= now + 1e-9) {
                due = 1;
                break;
            }
        benchmark::DoNotOptimize(due);
    }
    state.counters["budget_ms"] = 5;
}
BENCHMARK(BM_QueueCall500AndDueSearch)->Unit(benchmark::kMillisecond);

void BM_MakeEmailSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    SetProgramDir(dir.path());
    // Creating and opening must use the same string, since it names the file.
    const QString cs = QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + dir.path() + "/d.accdb";
    TConnection::CreateDatabaseFile(cs);
    TConnection db(QStringLiteral("ConnectData"));
    db.SetConnectionString(cs);
    db.Open();
    CreateTableFromFields(&db, QStringLiteral("SentEmail"),
                          FindTableDef(TableHome::SavedData, QStringLiteral("SentEmail"))->fields);
    TMemTable defs(QStringLiteral("EmailTimeT"));
    defs.SetFieldDefs(FindTableDef(TableHome::Memory, QStringLiteral("EmailTimeT"))->fields);
    defs.Open();
    defs.AppendRecord({{QStringLiteral("ID"), Variant(qint64(1))},
                       {QStringLiteral("ToAddr"), Variant(QStringLiteral("a@b.hu"))},
                       {QStringLiteral("Uzenet"), Variant(QStringLiteral("Árvíztűrő tükörfúrógép"))},
                       {QStringLiteral("Subject"), Variant(QStringLiteral("Riasztás"))}});
    // Declared before the queue that gets their addresses, so they are destroyed after it.
    int unsent = 0;
    bool newEmail = false;
    TMailQueue mail(&unsent, &newEmail);
    mail.Definitions = [&]() -> TDataSet * { return &defs; };
    mail.Data = [&] { return &db; };
    // Nothing is deleted between iterations, so mails pile up in the one database.
    for (auto _ : state)
        mail.MakeEmail(QStringLiteral("extra"));
    state.counters["budget_ms"] = 2;
    // The program folder is a process-wide setting; it is cleared before the temporary folder is
    // removed on return.
    SetProgramDir(QString());
}
BENCHMARK(BM_MakeEmailSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object comes first because Qt's SQL drivers need one.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
