// Requests per second of our Modbus TCP client against libmodbus's own
// blocking client, both reading holding registers from one libmodbus server
// on loopback over a connection each. Prints the median rates of the
// repetitions and their ratio.
//
// For steady numbers both clients get the same conditions: one server
// thread, every connection warmed up before it is timed, the repetitions
// of the two clients interleaved so that drift in the machine hits both,
// and both threads on a fixed CPU (see BenchCpus).

#include "plc/ModbusTCPClient.h"
#include "tests/plc/ModbusTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <vector>

namespace {

int g_port = 0;
constexpr int kWarmUpRequests = 500;   // per connection, untimed
constexpr int kRepetitions = 9;
constexpr double kMinTime = 0.3;       // seconds a repetition runs at least

void BM_TarvolinTcp(benchmark::State &state)
{
    const int n = int(state.range(0));
    tv::TkvModBusTCPClient client;
    client.Addr = QStringLiteral("127.0.0.1");
    client.Port = QString::number(g_port);
    client.UnitID = 1;
    client.Connect();
    QElapsedTimer t;
    t.start();
    while (!client.Connected() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!client.Connected()) {
        state.SkipWithError("no connection");
        return;
    }
    bool done = false;
    bool failed = false;
    client.OnReadHoldingRegisters = [&](QObject *, const uint16_t *, int count) {
        done = true;
        failed = count != n;
    };
    client.OnResponseError = [&](uint8_t, uint8_t, const QByteArray &) { done = failed = true; };
    client.OnResponseMismatch = [&](uint8_t, uint8_t, const QByteArray &, tv::TMismatchKind) { done = failed = true; };
    auto request = [&] {
        done = false;
        if (!client.ReadHoldingRegisters(0, uint16_t(n)))
            return false;
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return !failed;
    };
    for (int i = 0; i < kWarmUpRequests; ++i) {
        if (!request()) {
            state.SkipWithError("warm-up failed");
            return;
        }
    }
    for (auto _ : state) {
        if (!request()) {
            state.SkipWithError("bad reply");
            break;
        }
    }
    state.counters["req/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LibmodbusTcp(benchmark::State &state)
{
    const int n = int(state.range(0));
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", g_port);
    if (!ctx || modbus_connect(ctx) != 0) {
        state.SkipWithError("no connection");
        if (ctx)
            modbus_free(ctx);
        return;
    }
    modbus_set_slave(ctx, 1);
    uint16_t regs[MODBUS_MAX_READ_REGISTERS];
    for (int i = 0; i < kWarmUpRequests; ++i) {
        if (modbus_read_registers(ctx, 0, n, regs) != n) {
            state.SkipWithError("warm-up failed");
            modbus_close(ctx);
            modbus_free(ctx);
            return;
        }
    }
    for (auto _ : state) {
        if (modbus_read_registers(ctx, 0, n, regs) != n) {
            state.SkipWithError("bad reply");
            break;
        }
    }
    state.counters["req/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    modbus_close(ctx);
    modbus_free(ctx);
}

// Keeps the rates for the side-by-side table.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            auto it = r.counters.find("req/s");
            if (it != r.counters.end() && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                Rates[r.run_name.function_name + "/" + r.run_name.args] = it->second.value;
        }
    }
    std::map<std::string, double> Rates;
};

// CPUs for the client (main) thread and the server thread. By default both
// share the CPU the benchmark starts on: a request then costs the two code
// paths and no wake-up across CPUs, whose latency varies more than either
// client. TV_BENCH_CPUS="client,server" (or one number) picks them;
// TV_BENCH_CPUS=none leaves the threads to the scheduler.
std::vector<int> BenchCpus()
{
    std::vector<int> cpus;
    const QByteArray spec = qgetenv("TV_BENCH_CPUS").trimmed();
    if (spec == "none")
        return cpus;
    if (spec.isEmpty()) {
        const int c = sched_getcpu();
        if (c >= 0)
            cpus = {c, c};
        return cpus;
    }
    for (const QByteArray &part : spec.split(',')) {
        bool ok = false;
        const int c = part.trimmed().toInt(&ok);
        if (ok && c >= 0 && c < CPU_SETSIZE)
            cpus.push_back(c);
    }
    if (cpus.size() == 1)
        cpus.push_back(cpus[0]);
    cpus.resize(std::min<size_t>(cpus.size(), 2));
    return cpus;
}

void PinThisThread(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tvtest::TModbusTestServer server;
    if (!server.StartTcp()) {
        std::fprintf(stderr, "cannot start the libmodbus server\n");
        return 1;
    }
    g_port = server.Port();
    const std::vector<int> cpus = BenchCpus();
    if (!cpus.empty()) {
        PinThisThread(cpus[0]);
        server.PinTo(cpus[1]);
        std::printf("client on CPU %d, server on CPU %d\n", cpus[0], cpus[1]);
    }
    const int sizes[] = {1, 125};
    for (int n : sizes) {
        for (auto *b : {benchmark::RegisterBenchmark("tarvolin_tcp", BM_TarvolinTcp),
                        benchmark::RegisterBenchmark("libmodbus_tcp", BM_LibmodbusTcp)})
            b->Arg(n)->UseRealTime()->MinTime(kMinTime)->Repetitions(kRepetitions)->DisplayAggregatesOnly(true);
    }
    // Interleaved repetitions unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int nargs = int(args.size());
    benchmark::Initialize(&nargs, args.data());
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nmedians of %d repetitions\n%-10s %16s %16s %8s\n", kRepetitions, "registers", "tarvolin req/s",
                "libmodbus req/s", "ratio");
    for (int n : sizes) {
        const std::string suffix = "/" + std::to_string(n);
        const double ours = reporter.Rates["tarvolin_tcp" + suffix];
        const double theirs = reporter.Rates["libmodbus_tcp" + suffix];
        if (ours > 0 && theirs > 0)
            std::printf("%-10d %16.0f %16.0f %8.2f\n", n, ours, theirs, ours / theirs);
    }
    return 0;
}
