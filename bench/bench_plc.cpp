// The PLC runtime through its real objects (PLC and port objects built from
// a project on SQLite files):
//  1. passes back to back on 1 and on 4 channels, each channel on its own
//     libmodbus server on loopback, each PLC with 50 read blocks of 125
//     registers; 9 runs of each, alternating, and the medians' ratio (aim:
//     4 channels at least 3.5 times one); printed beside libmodbus's own
//     blocking client reading the same blocks from one server (the named
//     peer). The channels' (window) thread and each server have a CPU of
//     their own, the channels' socket threads may run on any CPU but the
//     window thread's (TV_BENCH_CPUS="client,s1,s2,s3,s4" picks them, "none"
//     leaves all to the scheduler). Printed: the window thread's CPU per
//     request and the ceiling it sets (requests/s at 100 % of a CPU), the
//     socket threads' CPU per request, and
//     two floors: a bare poll loop on one thread, and libmodbus's blocking
//     client on a thread per server;
//  2. CPU of moving replies into the images (copy, texts, block rows) for
//     20 000 variables' worth of blocks, replies fed to the handlers, with
//     every word changed and with the words the rows already show.

#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "database/ColorSchema.h"
#include "plc/PlcForm.h"
#include "plc/PlcHost.h"
#include "plc/PlcList.h"
#include "plc/PortForm.h"
#include "plc/ProtocolClient.h"
#include "tests/plc/ModbusTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace tv;

namespace {

class BenchHost : public TPlcHost {
public:
    bool PlcOnLine() const override { return true; }
    bool PlcSimulator() const override { return false; }
    bool PlcDesignerMode() const override { return false; }
    quint16 PlcAlarmWord() const override { return 0; }
    const QList<TPlcForm *> &PlcForms() const override { return plcs; }
    const QList<TPortForm *> &PortForms() const override { return ports; }
    void SetPlcStatusText(int, const QString &) override {}
    void RepaintPlcStatus() override {}
    void PostAfterScan(int) override {}
    QList<TPlcForm *> plcs;
    QList<TPortForm *> ports;
};

int AddPlc(TDm &dm, const QString &name, int port)
{
    TDataSet *t = dm.PlcT;
    t->Append();
    const QList<QPair<QString, Variant>> f = {
        {"Name", name}, {"CommTypeI", 3}, {"IP", "127.0.0.1"}, {"Port", QString::number(port)},
        {"Address", 1}, {"MaxRegNo", 125}, {"TimeOut", 1000}, {"ALarmOut", 20}, {"DWordOrderLH", true},
        {"SingleOrderLH", 1}};
    for (const auto &x : f)
        t->FieldByName(x.first)->SetValue(x.second);
    t->Post();
    return int(t->FieldByName("ID")->AsInteger());
}

// Word variables in `blocks` blocks of 125 registers: every `step`-th word,
// and the last word of each block.
void AddWords(TDm &dm, int plc, int blocks, int step)
{
    static int serial = 0;
    std::vector<int> words;
    for (int b = 0; b < blocks; ++b) {
        for (int w = 0; w < 124; w += step)
            words.push_back(b * 125 + w);
        words.push_back(b * 125 + 124);
    }
    dm.Connection->BeginTrans();
    for (int w : words)
        dm.Connection->Execute("INSERT INTO ValuesSets (PlcID, FCode, WordNo, WrAddr, BitNo, TypeI, Scale, Block, "
                               "ValueName, SaveFlag) VALUES (?, 3, ?, ?, 0, 2, 1, 'B', ?, -1)",
                               {plc, w, w, QStringLiteral("W%1").arg(++serial)});
    dm.Connection->CommitTrans();
}

double CpuSeconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

double g_cpu = 0;        // CPU seconds of the channels' thread in the last run
long g_requests = 0;     // requests in the last run
double g_serverCpu = 0;  // CPU seconds of the busiest server thread in the last run
double g_linkCpu = 0;    // CPU seconds of all socket threads in the last run
std::vector<tvtest::TModbusTestServer *> g_servers;
std::vector<clockid_t> g_linkClocks;   // CPU clocks of the channels' socket threads

// Passes back to back on the given ports for `seconds`: passes and requests per second.
std::pair<double, double> RunPasses(const QList<TPortForm *> &ports, double seconds)
{
    const double cpu0 = ThreadCpuSeconds();
    std::vector<double> server0;
    for (auto *sv : g_servers)
        server0.push_back(sv->ThreadCpuSeconds());
    double link0 = 0;
    for (clockid_t id : g_linkClocks)
        link0 += CpuSeconds(id);
    std::vector<int> start;
    for (TPortForm *p : ports)
        start.push_back(p->Passes);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        for (TPortForm *p : ports)
            if (p->State == plc_Done || p->State == plc_NoConnection)
                p->StartScan();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Let the passes under way end.
    for (bool busy = true; busy;) {
        busy = false;
        for (TPortForm *p : ports)
            busy = busy || p->State == plc_Scan;
        QCoreApplication::processEvents();
    }
    const double s = t.elapsed() / 1000.0;
    g_cpu = ThreadCpuSeconds() - cpu0;
    g_linkCpu = -link0;
    for (clockid_t id : g_linkClocks)
        g_linkCpu += CpuSeconds(id);
    g_serverCpu = 0;
    for (size_t i = 0; i < g_servers.size(); ++i)
        g_serverCpu = std::max(g_serverCpu, g_servers[i]->ThreadCpuSeconds() - server0[i]);
    int passes = 0;
    int requests = 0;
    for (int i = 0; i < ports.size(); ++i) {
        passes += ports[i]->Passes - start[size_t(i)];
        requests += (ports[i]->Passes - start[size_t(i)]) * ports[i]->PlcT->RecordCount();
    }
    g_requests = requests;
    return {passes / s, requests / s};
}

// CPUs of the channels' thread and the four servers: distinct ones from
// the CPU the benchmark starts on, unless TV_BENCH_CPUS says otherwise.
std::vector<int> PlcBenchCpus()
{
    const QByteArray spec = qgetenv("TV_BENCH_CPUS").trimmed();
    std::vector<int> cpus;
    if (spec == "none")
        return cpus;
    if (!spec.isEmpty()) {
        for (const QByteArray &part : spec.split(','))
            cpus.push_back(part.trimmed().toInt());
        if (cpus.size() != 5)
            cpus.clear();
        return cpus;
    }
    const int n = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    const int first = std::max(0, sched_getcpu());
    for (int i = 0; i < 5; ++i)
        cpus.push_back((first + i) % n);
    return cpus;
}

void PinThisThread(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void PinThisThread(int cpu) { PinThisThread(std::vector<int>{cpu}); }

// Runs on the thread to pin it (a QThread gives no handle of its own).
void PinThread(QThread *thread, const std::vector<int> &cpus)
{
    if (!thread || cpus.empty())
        return;
    auto *ctx = new QObject;
    ctx->moveToThread(thread);
    QMetaObject::invokeMethod(
        ctx,
        [ctx, cpus] {
            PinThisThread(cpus);
            ctx->deleteLater();
        },
        Qt::BlockingQueuedConnection);
}

// The CPU clock of a thread, read on it (a QThread gives no handle of its own).
clockid_t ThreadClock(QThread *thread)
{
    clockid_t id = CLOCK_THREAD_CPUTIME_ID;
    if (!thread)
        return id;
    auto *ctx = new QObject;
    ctx->moveToThread(thread);
    QMetaObject::invokeMethod(
        ctx,
        [ctx, &id] {
            pthread_getcpuclockid(pthread_self(), &id);
            ctx->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    return id;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floor of one thread serving several connections: a bare poll loop on
// non-blocking sockets (no Qt, no images, no texts) that sends the next
// 125-register read of a 50-block cycle as soon as a connection's reply
// is in. Requests per second over all connections.
double BarePollLoop(const std::vector<int> &ports, double seconds)
{
    struct TConn {
        int Fd = -1;
        uint16_t Id = 0;
        int Block = 0;
        size_t Got = 0;
        uint8_t Rx[512];
    };
    std::vector<TConn> conns(ports.size());
    const auto send = [](TConn &c) {
        const uint16_t addr = uint16_t(c.Block * 125);
        const uint8_t q[12] = {uint8_t(c.Id >> 8), uint8_t(c.Id), 0, 0, 0, 6, 1, 3, uint8_t(addr >> 8), uint8_t(addr),
                               0, 125};
        return ::send(c.Fd, q, sizeof q, MSG_NOSIGNAL) == ssize_t(sizeof q);
    };
    for (size_t i = 0; i < ports.size(); ++i) {
        TConn &c = conns[i];
        c.Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(ports[i]));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        setsockopt(c.Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(c.Fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return 0;
        fcntl(c.Fd, F_SETFL, O_NONBLOCK);
    }
    std::vector<pollfd> fds;
    for (TConn &c : conns) {
        fds.push_back({c.Fd, POLLIN, 0});
        send(c);
    }
    const size_t replySize = 9 + 250;
    long n = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        if (::poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            TConn &c = conns[i];
            const ssize_t got = ::recv(c.Fd, c.Rx + c.Got, sizeof c.Rx - c.Got, 0);
            if (got <= 0)
                continue;
            c.Got += size_t(got);
            if (c.Got < replySize)
                continue;
            c.Got = 0;
            ++n;
            ++c.Id;
            c.Block = (c.Block + 1) % 50;
            send(c);
        }
    }
    const double rate = n / (t.elapsed() / 1000.0);
    for (TConn &c : conns)
        ::close(c.Fd);
    return rate;
}

double LibmodbusBlocks(int port, double seconds)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0)
        return 0;
    uint16_t buf[125];
    QElapsedTimer t;
    t.start();
    long n = 0;
    while (t.elapsed() < seconds * 1000)
        for (int b = 0; b < 50; ++b, ++n)
            modbus_read_registers(ctx, b * 125, 125, buf);
    const double rate = n / (t.elapsed() / 1000.0);
    modbus_close(ctx);
    modbus_free(ctx);
    return rate;
}

// The floor of a thread per connection: libmodbus's blocking client on a
// thread of its own for each server, every thread reading the 50 blocks in
// turn. What these servers give several threads on this machine, whatever
// the client does on top, on the CPUs the channels' socket threads get.
// Requests per second over all connections.
double LibmodbusThreads(const std::vector<int> &ports, double seconds, const std::vector<int> &cpus)
{
    std::vector<double> rates(ports.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ports.size(); ++i)
        threads.emplace_back([&, i] {
            if (!cpus.empty())   // else it would inherit the window thread's one CPU
                PinThisThread(cpus);
            rates[i] = LibmodbusBlocks(ports[i], seconds);
        });
    for (std::thread &t : threads)
        t.join();
    double total = 0;
    for (double r : rates)
        total += r;
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramDir(dir.path());
    SetIniFileName(dir.path() + "/tarvolin.ini");
    IniFile().WriteString("Users", "InitialAdminPassword", "Bench-Jelszo1");
    QDir().mkpath(dir.path() + "/ADAT");
    MsSqlMode = false;
    TVars vars;
    TColorSchemaList schemas;
    TDm dm;
    dm.Vars = &vars;
    dm.ColorSchemaList = &schemas;
    dm.DataModuleCreate();

    std::vector<std::unique_ptr<tvtest::TModbusTestServer>> servers;
    for (int i = 0; i < 4; ++i) {
        servers.push_back(std::make_unique<tvtest::TModbusTestServer>());
        servers.back()->StartTcp();
        const int id = AddPlc(dm, QStringLiteral("P%1").arg(i), servers.back()->Port());
        AddWords(dm, id, 50, 124);   // a word at each end of a block: 50 blocks of 125
    }
    const int big = AddPlc(dm, "Big", 1);
    AddWords(dm, big, 160, 1);   // 20 000 words: 160 blocks
    dm.PlcT->Requery();

    BenchHost host;
    QObject owner;
    BuildPlcLists(&host, host.plcs, host.ports, &owner);
    QList<TPortForm *> channels;
    TPortForm *bigPort = nullptr;
    TPlcForm *bigPlc = nullptr;
    for (TPlcForm *p : host.plcs) {
        if (p->Settings.Name.startsWith('P'))
            channels << p->PortForm;
        if (p->Settings.Name == "Big") {
            bigPort = p->PortForm;
            bigPlc = p;
        }
    }
    const std::vector<int> cpus = PlcBenchCpus();
    if (!cpus.empty()) {
        PinThisThread(cpus[0]);
        for (int i = 0; i < 4; ++i)
            servers[size_t(i)]->PinTo(cpus[size_t(i + 1)]);
        std::printf("channels' thread on CPU %d, servers on CPUs %d %d %d %d\n", cpus[0], cpus[1], cpus[2], cpus[3],
                    cpus[4]);
    }
    // Connect every channel.
    for (TPortForm *p : channels)
        p->StartScan();
    QElapsedTimer w;
    w.start();
    while (w.elapsed() < 3000 && std::any_of(channels.begin(), channels.end(), [](TPortForm *p) { return p->State != plc_Done; }))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // The channels' socket threads (started by the first connect, so on
    // the window thread's CPU until told otherwise) anywhere but there.
    std::vector<int> rest;   // every CPU but the window thread's (none: unpinned)
    if (!cpus.empty()) {
        const int n = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
        for (int c = 0; c < n; ++c)
            if (c != cpus[0])
                rest.push_back(c);
        if (rest.empty())
            rest.push_back(cpus[0]);
        for (TPortForm *p : channels)
            if (auto *c = qobject_cast<TkvTcpProtocolClient *>(p->Client()))
                PinThread(c->LinkThread(), rest);
        std::printf("channels' socket threads on the other %d CPUs\n", int(rest.size()));
    }
    for (TPortForm *p : channels)
        if (auto *c = qobject_cast<TkvTcpProtocolClient *>(p->Client()))
            g_linkClocks.push_back(ThreadClock(c->LinkThread()));
    RunPasses(channels, 0.3);   // warm-up

    // Runs of one and of four channels alternate, so that drift in the
    // machine hits both.
    constexpr int kRuns = 9;
    std::vector<double> oneRate, fourRate, oneUs, fourUs, onePasses, fourPasses, bareOne, bareFour, threadsOne,
        threadsFour, serverBusy, windowBusy, linkUs;
    for (const auto &sv : servers)
        g_servers.push_back(sv.get());
    std::vector<int> ports;
    for (const auto &s : servers)
        ports.push_back(s->Port());
    for (int run = 0; run < kRuns; ++run) {
        bareOne.push_back(BarePollLoop({ports[0]}, 0.5));
        bareFour.push_back(BarePollLoop(ports, 0.5));
        threadsOne.push_back(LibmodbusThreads({ports[0]}, 0.5, rest));
        threadsFour.push_back(LibmodbusThreads(ports, 0.5, rest));
        const auto one = RunPasses({channels[0]}, 0.5);
        onePasses.push_back(one.first);
        oneRate.push_back(one.second);
        oneUs.push_back(g_cpu * 1e6 / double(std::max(g_requests, 1L)));
        const auto four = RunPasses(channels, 0.5);
        fourPasses.push_back(four.first);
        fourRate.push_back(four.second);
        fourUs.push_back(g_cpu * 1e6 / double(std::max(g_requests, 1L)));
        serverBusy.push_back(g_serverCpu / 0.5);
        windowBusy.push_back(g_cpu / 0.5);
        linkUs.push_back(g_linkCpu * 1e6 / double(std::max(g_requests, 1L)));
    }
    const double one = Median(oneRate), four = Median(fourRate);
    std::printf("blocks per pass: %d (125 registers each); medians of %d runs of 0.5 s\n",
                int(channels[0]->PlcT->RecordCount()), kRuns);
    std::printf("1 channel : %8.1f passes/s %9.0f requests/s  (window thread CPU per request %.1f us)\n",
                Median(onePasses), one, Median(oneUs));
    std::printf("4 channels: %8.1f passes/s %9.0f requests/s  (window thread CPU per request %.1f us)\n",
                Median(fourPasses), four, Median(fourUs));
    std::printf("4 channels / 1 channel: %.2f x (aim >= 3.50 x); busiest server thread on a CPU %.0f %% of the run\n",
                four / std::max(one, 1.0), Median(serverBusy) * 100);
    // What stops four channels: the window thread (every reply's images,
    // texts and next request) at its CPU per request.
    const double ceiling = 1e6 / std::max(Median(fourUs), 0.1);
    std::printf("window thread busy %.0f %% of the 4-channel runs; its ceiling at %.1f us a request: %9.0f "
                "requests/s = %.2f x one channel\n",
                Median(windowBusy) * 100, Median(fourUs), ceiling, ceiling / std::max(one, 1.0));
    std::printf("socket threads at 4 channels: %.1f us of CPU a request, all four together\n", Median(linkUs));
    const double b1 = Median(bareOne), b4 = Median(bareFour);
    std::printf("floor, a bare poll loop on one thread: 1 connection %9.0f requests/s, 4 connections %9.0f "
                "requests/s: %.2f x\n", b1, b4, b4 / std::max(b1, 1.0));
    const double t1 = Median(threadsOne), t4 = Median(threadsFour);
    std::printf("floor, libmodbus blocking clients on a thread each: 1 connection %9.0f requests/s, 4 connections "
                "%9.0f requests/s: %.2f x\n", t1, t4, t4 / std::max(t1, 1.0));
    const double peer = LibmodbusBlocks(servers[0]->Port(), 1.0);
    std::printf("libmodbus blocking client, 1 connection: %9.0f requests/s\n", peer);

    // 2. Replies fed to the handlers: copy, texts, block rows; the same
    // words as the rows hold, and every word changed at every pass.
    std::vector<quint16> reply(125);
    const int rows = bigPort->PlcT->RecordCount();
    const auto feed = [&](bool change) {
        std::vector<double> ms;
        for (int rep = 0; rep < 30; ++rep) {
            for (int i = 0; i < 125; ++i)
                reply[size_t(i)] = quint16(i * 257 + (change ? rep : 0));
            QElapsedTimer t;
            t.start();
            for (int r = 1; r <= rows; ++r) {
                bigPort->PlcT->SetRecNo(r);
                bigPort->BeginRequest(bigPlc);
                bigPort->TCP_PLCReadHoldingRegisters(reply.data(), 125);
            }
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        return std::pair{ms[ms.size() / 2], ms.front()};
    };
    const auto changed = feed(true);
    const auto same = feed(false);
    std::printf("replies into the images, %d blocks (20 000 variables): median %.2f ms per pass (min %.2f) with "
                "every word changed, %.2f ms (min %.2f) with the words the rows hold\n",
                rows, changed.first, changed.second, same.first, same.second);
    std::printf("check: word 19999 = %u\n", unsigned(bigPlc->PlcRegisters[19999]));
    ClearPlcLists(host.plcs, host.ports);
    return 0;
}
