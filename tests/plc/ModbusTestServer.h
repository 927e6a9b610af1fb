#pragma once
// A Modbus server on libmodbus, run in a thread of the test: TCP on
// 127.0.0.1 (any number of connections) or RTU on a serial device. It stops
// when the object is destroyed.

#include "ThreadPeer.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace tvtest {

class TModbusTestServer {
public:
    // `registers`: holding and input registers served; beyond them the
    // server answers "illegal data address".
    explicit TModbusTestServer(int registers = 10000)
    {
        FMap = modbus_mapping_new(65536, 65536, registers, registers);
    }
    ~TModbusTestServer()
    {
        Stop();
        modbus_mapping_free(FMap);
    }
    TModbusTestServer(const TModbusTestServer &) = delete;
    TModbusTestServer &operator=(const TModbusTestServer &) = delete;

    // Port 0 takes a free one; a given port lets a test restart a server
    // where its clients expect it.
    bool StartTcp(int port = 0)
    {
        FStop = false;
        FCtx = modbus_new_tcp("127.0.0.1", port);
        if (!FCtx)
            return false;
        FListen = modbus_tcp_listen(FCtx, 8);
        if (FListen < 0)
            return false;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { RunTcp(); });
        return true;
    }

    // Stops answering (requests are read and dropped) while set.
    void SetSilent(bool on) { FSilent = on; }

    bool StartRtu(const std::string &device, int slave, int baud = 19200, char parity = 'E')
    {
        FCtx = modbus_new_rtu(device.c_str(), baud, parity, 8, 1);
        if (!FCtx)
            return false;
        modbus_set_slave(FCtx, slave);
        if (std::getenv("TV_MODBUS_DEBUG"))   // libmodbus traces every frame
            modbus_set_debug(FCtx, 1);
        if (modbus_connect(FCtx) != 0)
            return false;
        FThread = std::thread([this] { RunRtu(); });
        return true;
    }

    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FListen >= 0)
            ::close(FListen);
        FListen = -1;
        if (FCtx) {
            modbus_close(FCtx);
            modbus_free(FCtx);
        }
        FCtx = nullptr;
    }

    int Port() const { return FPort; }
    // Keeps the server thread on one CPU (benchmarks: steadier timings).
    bool PinTo(int cpu) { return PinThread(FThread, cpu); }
    int Requests() const { return FRequests; }
    // CPU seconds the server thread has used (benchmarks: is it the bottleneck?).
    double ThreadCpuSeconds()
    {
        clockid_t id;
        timespec ts{};
        if (!FThread.joinable() || pthread_getcpuclockid(FThread.native_handle(), &id) != 0 ||
            clock_gettime(id, &ts) != 0)
            return 0;
        return double(ts.tv_sec) + ts.tv_nsec / 1e9;
    }

    // Access to the mapping, excluded from the server thread's replies.
    template <class F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return f(*FMap);
    }

private:
    void Serve(int rc, const uint8_t *query)
    {
        if (FSilent)
            return;
        std::lock_guard<std::mutex> lock(FMutex);
        modbus_reply(FCtx, query, rc, FMap);
        ++FRequests;
    }

    void RunTcp()
    {
        std::vector<int> clients;
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!FStop) {
            std::vector<pollfd> fds{{FListen, POLLIN, 0}};
            for (int c : clients)
                fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(FListen, nullptr, nullptr);
                if (c >= 0) {
                    int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    clients.push_back(c);
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                modbus_set_socket(FCtx, fds[i].fd);
                const int rc = modbus_receive(FCtx, query);
                if (rc > 0) {
                    Serve(rc, query);
                } else if (rc < 0) {
                    ::close(fds[i].fd);
                    std::erase(clients, fds[i].fd);
                }
            }
        }
        for (int c : clients)
            ::close(c);
        modbus_set_socket(FCtx, -1);
    }

    void RunRtu()
    {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        const int fd = modbus_get_socket(FCtx);
        while (!FStop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int rc = modbus_receive(FCtx, query);
            if (rc > 0)
                Serve(rc, query);
        }
    }

    modbus_t *FCtx = nullptr;
    modbus_mapping_t *FMap = nullptr;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FSilent{false};
    std::atomic<int> FRequests{0};
    std::mutex FMutex;
    int FListen = -1;
    int FPort = 0;
};

} // namespace tvtest
