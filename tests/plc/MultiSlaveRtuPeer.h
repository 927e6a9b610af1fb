#pragma once
// A multi-drop RTU line's far end: one serial device, several slave
// addresses, each with its own libmodbus mapping. libmodbus's own receive
// serves one slave, so frames are taken off the line here (a request ends
// when the line goes quiet) and answered by modbus_reply as that slave.

#include <modbus/modbus.h>

#include <atomic>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace tvtest {

class TMultiSlaveRtuPeer {
public:
    ~TMultiSlaveRtuPeer()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FCtx) {
            modbus_close(FCtx);
            modbus_free(FCtx);
        }
        for (auto &s : FMaps)
            modbus_mapping_free(s.second);
    }
    // Registers of a slave (holding and input), coils and inputs.
    void AddSlave(int slave, int registers = 1000, int bits = 1000)
    {
        FMaps[slave] = modbus_mapping_new(bits, bits, registers, registers);
    }
    bool Start(const std::string &device)
    {
        FCtx = modbus_new_rtu(device.c_str(), 19200, 'E', 8, 1);
        if (!FCtx || modbus_connect(FCtx) != 0)
            return false;
        FThread = std::thread([this] { Run(); });
        return true;
    }
    template <class F>
    auto With(int slave, F f)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return f(*FMaps.at(slave));
    }

private:
    void Run()
    {
        const int fd = modbus_get_socket(FCtx);
        uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!FStop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int n = 0;
            // The frame ends when nothing more comes for a few milliseconds.
            while (n < int(sizeof frame) && !FStop) {
                const ssize_t r = ::read(fd, frame + n, sizeof frame - size_t(n));
                if (r <= 0)
                    break;   // the other side is gone
                n += int(r);
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 5) <= 0 || !(q.revents & POLLIN))
                    break;
            }
            if (n == 0) {
                ::usleep(10000);   // a hung-up line reports readable at once
                continue;
            }
            if (n < 4)
                continue;
            std::lock_guard<std::mutex> lock(FMutex);
            const auto it = FMaps.find(frame[0]);
            if (it == FMaps.end())
                continue;   // another slave's request: silence
            modbus_set_slave(FCtx, frame[0]);
            modbus_reply(FCtx, frame, n, it->second);
        }
    }

    modbus_t *FCtx = nullptr;
    std::map<int, modbus_mapping_t *> FMaps;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
};

} // namespace tvtest
