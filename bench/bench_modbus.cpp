// Requests per second of our Modbus TCP client against libmodbus's own
// blocking client, both reading holding registers from one libmodbus server
// on loopback over a connection each. Prints the median rates of the
// repetitions and their ratio.
//
// For steady numbers both clients get the same conditions: one server
// thread, every connection warmed up before it is timed, the repetitions
// of the two clients interleaved so that drift in the machine hits both,
// and both threads on a fixed CPU (see BenchCpus).

#include "BenchSupport.h"
#include "tests/plc/ModbusTestServer.h"

#include <cstdio>

using namespace tvbench;

namespace {

int g_port = 0;

void BM_TarvolinTcp(benchmark::State &state)
{
    ModbusTcpRequests(state, g_port);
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
    RateReporter reporter;
    RunInterleaved(argc, argv, reporter);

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
