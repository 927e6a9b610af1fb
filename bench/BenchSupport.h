#pragma once
// Shared pieces of the PLC client benchmarks: the request loop of one of
// our clients, the reporter that keeps the median rates for a
// side-by-side table, and pinning of the client and server threads.

#include "plc/ModbusTCPClient.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <vector>

namespace tvbench {

constexpr int kWarmUpRequests = 500;   // per connection, untimed
constexpr int kRepetitions = 9;
constexpr double kMinTime = 0.3;       // seconds a repetition runs at least

// Connects a TCP client to 127.0.0.1:port, waiting up to 3 s.
inline bool ConnectClient(tv::TkvTcpProtocolClient &client, int port)
{
    client.Addr = QStringLiteral("127.0.0.1");
    client.Port = QString::number(port);
    client.Connect();
    QElapsedTimer t;
    t.start();
    while (!client.Connected() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return client.Connected();
}

// Times request(), which sends one request and returns false when it was
// not sent; done and failed are set by the client's events. The rate goes
// into the counter "req/s".
template <class Request>
void RequestLoop(benchmark::State &state, bool &done, bool &failed, Request request)
{
    auto once = [&] {
        done = false;
        failed = false;
        if (!request())
            return false;
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return !failed;
    };
    for (int i = 0; i < kWarmUpRequests; ++i) {
        if (!once()) {
            state.SkipWithError("warm-up failed");
            return;
        }
    }
    for (auto _ : state) {
        if (!once()) {
            state.SkipWithError("bad reply");
            break;
        }
    }
    state.counters["req/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A connected client of ours reading range(0) holding registers at 0.
// bindErrors(done, failed) binds the client's error events, whose types
// differ between the protocols.
template <class Client, class BindErrors>
void RegisterReads(benchmark::State &state, Client &client, BindErrors bindErrors)
{
    const int n = int(state.range(0));
    bool done = false;
    bool failed = false;
    client.OnReadHoldingRegisters = [&](QObject *, const uint16_t *, int count) {
        done = true;
        failed = count != n;
    };
    bindErrors(done, failed);
    RequestLoop(state, done, failed, [&] { return client.ReadHoldingRegisters(0, uint16_t(n)); });
}

// Our Modbus TCP client reading holding registers of unit 1 from the
// server at 127.0.0.1:port.
inline void ModbusTcpRequests(benchmark::State &state, int port)
{
    tv::TkvModBusTCPClient client;
    client.UnitID = 1;
    if (!ConnectClient(client, port)) {
        state.SkipWithError("no connection");
        return;
    }
    RegisterReads(state, client, [&](bool &done, bool &failed) {
        client.OnResponseError = [&](uint8_t, uint8_t, const QByteArray &) { done = failed = true; };
        client.OnResponseMismatch = [&](uint8_t, uint8_t, const QByteArray &, tv::TMismatchKind) {
            done = failed = true;
        };
    });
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
inline std::vector<int> BenchCpus()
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

inline void PinThisThread(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Runs the registered benchmarks with interleaved repetitions unless the
// command line says otherwise.
inline void RunInterleaved(int argc, char **argv, RateReporter &reporter)
{
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int nargs = int(args.size());
    benchmark::Initialize(&nargs, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace tvbench
