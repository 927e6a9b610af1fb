#pragma once
// The loop of a test peer that runs in its own thread: a TCP listener on
// 127.0.0.1 (any number of connections) or one serial device, polled for
// bytes that are handed to the peer's protocol code. Replies are written
// from the same thread.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tvtest {

// Keeps a peer's thread on one CPU (benchmarks: steadier timings).
inline bool PinThread(std::thread &t, int cpu)
{
    if (!t.joinable())
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(t.native_handle(), sizeof set, &set) == 0;
}

class TThreadPeer {
public:
    virtual ~TThreadPeer() { Stop(); }

    bool StartTcp()
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FListen, 8) != 0)
            return false;
        socklen_t len = sizeof a;
        getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
        return true;
    }

    // A serial device (one end of a pty pair), raw.
    bool StartSerial(const std::string &device)
    {
        FDevice = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        if (FDevice < 0)
            return false;
        termios t{};
        tcgetattr(FDevice, &t);
        cfmakeraw(&t);
        tcsetattr(FDevice, TCSANOW, &t);
        FThread = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        for (int fd : {FListen, FDevice})
            if (fd >= 0)
                ::close(fd);
        FListen = FDevice = -1;
    }

    int Port() const { return FPort; }
    bool PinTo(int cpu) { return PinThread(FThread, cpu); }
    int Requests() const { return FRequests; }

protected:
    // Bytes arrived on fd; buffer holds all not yet consumed. Called on the
    // peer thread with FMutex held.
    virtual void OnBytes(int fd, std::string &buffer) = 0;

    // Writes all bytes (the peer's replies are small).
    static void WriteAll(int fd, const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return;
            }
            done += size_t(n);
        }
    }
    // Writes bytes in two parts with a pause between them.
    static void WriteSplit(int fd, const std::string &bytes, size_t first)
    {
        WriteAll(fd, bytes.substr(0, first));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        WriteAll(fd, bytes.substr(first));
    }

    std::mutex FMutex;
    std::atomic<int> FRequests{0};

private:
    struct TConn {
        int Fd;
        std::string Buffer;
    };

    void Run()
    {
        std::vector<TConn> conns;
        if (FDevice >= 0)
            conns.push_back({FDevice, {}});
        char buf[4096];
        while (!FStop) {
            std::vector<pollfd> fds;
            if (FListen >= 0)
                fds.push_back({FListen, POLLIN, 0});
            for (const TConn &c : conns)
                fds.push_back({c.Fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            size_t i = 0;
            if (FListen >= 0) {
                if (fds[0].revents & POLLIN) {
                    const int c = ::accept(FListen, nullptr, nullptr);
                    if (c >= 0) {
                        int one = 1;
                        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        conns.push_back({c, {}});
                    }
                }
                i = 1;
            }
            for (; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                auto it = std::find_if(conns.begin(), conns.end(), [&](const TConn &c) { return c.Fd == fds[i].fd; });
                if (n <= 0) {
                    if (fds[i].fd != FDevice) {
                        ::close(fds[i].fd);
                        conns.erase(it);
                    } else {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));   // the other end is closed
                    }
                    continue;
                }
                it->Buffer.append(buf, size_t(n));
                std::lock_guard<std::mutex> lock(FMutex);
                OnBytes(it->Fd, it->Buffer);
            }
        }
        for (const TConn &c : conns)
            if (c.Fd != FDevice)
                ::close(c.Fd);
    }

    std::thread FThread;
    std::atomic<bool> FStop{false};
    int FListen = -1;
    int FDevice = -1;
    int FPort = 0;
};

} // namespace tvtest
