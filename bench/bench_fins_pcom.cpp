// Requests per second of our FINS/TCP, PCOM/TCP and Modbus TCP clients,
// each reading holding registers (DM words, memory integers) over a
// connection of its own from a peer of its protocol on loopback. The three
// peers are built alike (tests/plc/ThreadPeer.h: one thread each, the same
// poll loop, only the framing differs), so the ratios compare the clients.
// The repetitions are interleaved and the threads pinned as in bench_modbus.
// Aim: FINS and PCOM each within 10 % of the Modbus client.

#include "BenchSupport.h"
#include "plc/FinsTCPClient.h"
#include "plc/PcomClient.h"
#include "tests/plc/FinsTestServer.h"
#include "tests/plc/ModbusTcpPeer.h"
#include "tests/plc/PcomTestPeer.h"

#include <cstdio>

using namespace tvbench;

namespace {

int g_modbusPort = 0;
int g_finsPort = 0;
int g_pcomPort = 0;

void BM_ModbusTcp(benchmark::State &state)
{
    ModbusTcpRequests(state, g_modbusPort);
}

void BM_FinsTcp(benchmark::State &state)
{
    tv::TkvFinsTCPClient client;
    if (!ConnectClient(client, g_finsPort)) {
        state.SkipWithError("no connection");
        return;
    }
    // The node-address exchange first, as the channel makes it.
    bool node = false;
    client.OnGetNode = [&](QObject *, uint8_t dna, uint8_t sa1) {
        client.DA1 = dna;
        client.SA1 = sa1;
        node = true;
    };
    if (!client.SendNode()) {
        state.SkipWithError("no node request");
        return;
    }
    while (!node)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RegisterReads(state, client, [&](bool &done, bool &failed) {
        client.OnResponseError = [&](uint16_t, uint16_t, const QByteArray &) { done = failed = true; };
        client.OnResponseMismatch = [&](uint16_t, uint16_t, const QByteArray &) { done = failed = true; };
    });
}

void BM_PcomTcp(benchmark::State &state)
{
    tv::TkvPComTCP client;
    if (!ConnectClient(client, g_pcomPort)) {
        state.SkipWithError("no connection");
        return;
    }
    RegisterReads(state, client, [&](bool &done, bool &failed) {
        client.OnResponseError = [&](uint8_t, uint8_t, const QByteArray &) { done = failed = true; };
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tvtest::TModbusTcpPeer modbus;
    tvtest::TFinsTestServer fins;
    tvtest::TPcomTestPeer pcom;
    if (!modbus.StartTcp() || !fins.StartTcp() || !pcom.StartTcp()) {
        std::fprintf(stderr, "cannot start the peers\n");
        return 1;
    }
    g_modbusPort = modbus.Port();
    g_finsPort = fins.Port();
    g_pcomPort = pcom.Port();
    const std::vector<int> cpus = BenchCpus();
    if (!cpus.empty()) {
        PinThisThread(cpus[0]);
        modbus.PinTo(cpus[1]);
        fins.PinTo(cpus[1]);
        pcom.PinTo(cpus[1]);
        std::printf("client on CPU %d, peers on CPU %d\n", cpus[0], cpus[1]);
    }
    const int sizes[] = {1, 125};
    for (int n : sizes) {
        for (auto *b : {benchmark::RegisterBenchmark("modbus_tcp", BM_ModbusTcp),
                        benchmark::RegisterBenchmark("fins_tcp", BM_FinsTcp),
                        benchmark::RegisterBenchmark("pcom_tcp", BM_PcomTcp)})
            b->Arg(n)->UseRealTime()->MinTime(kMinTime)->Repetitions(kRepetitions)->DisplayAggregatesOnly(true);
    }
    RateReporter reporter;
    RunInterleaved(argc, argv, reporter);

    std::printf("\nmedians of %d repetitions (our clients, each against its protocol's thread peer; aim: "
                "ratios to Modbus >= 0.90)\n%-10s %14s %14s %8s %14s %8s\n",
                kRepetitions, "registers", "modbus req/s", "fins req/s", "ratio", "pcom req/s", "ratio");
    for (int n : sizes) {
        const std::string suffix = "/" + std::to_string(n);
        const double m = reporter.Rates["modbus_tcp" + suffix];
        const double f = reporter.Rates["fins_tcp" + suffix];
        const double p = reporter.Rates["pcom_tcp" + suffix];
        if (m > 0)
            std::printf("%-10d %14.0f %14.0f %8.2f %14.0f %8.2f\n", n, m, f, f / m, p, p / m);
    }
    return 0;
}
