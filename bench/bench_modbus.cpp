// Requests per second of our Modbus TCP client against libmodbus's own
// blocking client, both reading holding registers from one libmodbus server
// on loopback over a connection each. Prints both rates and their ratio.

#include "plc/ModbusTCPClient.h"
#include "tests/plc/ModbusTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

int g_port = 0;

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
    for (auto _ : state) {
        done = false;
        if (!client.ReadHoldingRegisters(0, uint16_t(n))) {
            state.SkipWithError("send failed");
            break;
        }
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (failed) {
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
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration)
                Rates[r.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> Rates;
};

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
    const int sizes[] = {1, 125};
    for (int n : sizes) {
        benchmark::RegisterBenchmark("tarvolin_tcp", BM_TarvolinTcp)->Arg(n)->UseRealTime();
        benchmark::RegisterBenchmark("libmodbus_tcp", BM_LibmodbusTcp)->Arg(n)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-10s %16s %16s %8s\n", "registers", "tarvolin req/s", "libmodbus req/s", "ratio");
    for (int n : sizes) {
        const std::string suffix = "/" + std::to_string(n) + "/real_time";
        const double ours = reporter.Rates["tarvolin_tcp" + suffix];
        const double theirs = reporter.Rates["libmodbus_tcp" + suffix];
        if (ours > 0 && theirs > 0)
            std::printf("%-10d %16.0f %16.0f %8.2f\n", n, ours, theirs, ours / theirs);
    }
    return 0;
}
