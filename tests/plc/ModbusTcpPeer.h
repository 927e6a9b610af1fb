#pragma once
// A Modbus TCP server on the thread loop of the FINS and PCOM peers
// (ThreadPeer.h), written from the published MBAP layout: transaction id,
// protocol 0, length, unit id, then the PDU. Holding and input registers
// (65 536 each); functions 3 and 4 (reads), 6 and 16 (writes); any other
// function, or an address range past the end, gets its exception reply.
// Benchmarks compare the three clients against peers built alike, so that
// only the framing differs.

#include "ThreadPeer.h"

#include <cstdint>

namespace tvtest {

class TModbusTcpPeer : public TThreadPeer {
public:
    static constexpr int kWords = 65536;

    struct TMemory {
        std::vector<uint16_t> Holding = std::vector<uint16_t>(kWords, 0);
        std::vector<uint16_t> Input = std::vector<uint16_t>(kWords, 0);
    };

    ~TModbusTcpPeer() override { Stop(); }

    // Access to the registers and the last request, excluded from the peer thread.
    template <class F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return f(FMem, FLastRequest);
    }

protected:
    void OnBytes(int fd, std::string &b) override
    {
        while (b.size() >= 8) {
            const size_t len = Be16(b, 4);
            if (Be16(b, 2) != 0 || len < 2 || len > 254) {   // not Modbus TCP: given up on
                b.clear();
                return;
            }
            if (b.size() < 6 + len)
                return;
            const std::string frame = b.substr(0, 6 + len);
            b.erase(0, 6 + len);
            FLastRequest = frame;
            ++FRequests;
            Serve(fd, frame);
        }
    }

private:
    static uint32_t Be16(const std::string &s, size_t at) { return (uint8_t(s[at]) << 8) | uint8_t(s[at + 1]); }
    static void Add16(std::string &s, uint32_t v)
    {
        s += char((v >> 8) & 0xFF);
        s += char(v & 0xFF);
    }

    void Serve(int fd, const std::string &f)
    {
        const uint8_t function = uint8_t(f[7]);
        std::string pdu;
        const uint8_t exception = Execute(function, f, pdu);
        if (exception) {
            pdu.clear();
            pdu += char(function | 0x80);
            pdu += char(exception);
        }
        std::string reply = f.substr(0, 4);   // transaction id, protocol
        Add16(reply, uint32_t(1 + pdu.size()));
        reply += f[6];   // unit id
        WriteAll(fd, reply + pdu);
    }

    // Runs one request; its exception code, or 0 with the reply PDU in pdu.
    uint8_t Execute(uint8_t function, const std::string &f, std::string &pdu)
    {
        if (function != 3 && function != 4 && function != 6 && function != 16)
            return 1;   // illegal function
        if (f.size() < 12)
            return 3;   // illegal data value
        const uint32_t address = Be16(f, 8);
        const uint32_t count = function == 6 ? 1 : Be16(f, 10);
        const bool read = function == 3 || function == 4;
        if (count < 1 || count > (read ? 125u : 123u))
            return 3;
        if (address + count > uint32_t(kWords))
            return 2;   // illegal data address
        pdu += char(function);
        if (read) {
            const auto &words = function == 3 ? FMem.Holding : FMem.Input;
            pdu += char(2 * count);
            for (uint32_t i = 0; i < count; ++i)
                Add16(pdu, words[address + i]);
            return 0;
        }
        if (function == 6) {
            FMem.Holding[address] = uint16_t(Be16(f, 10));
        } else {
            if (f.size() < 13 + 2 * count || uint8_t(f[12]) != 2 * count)
                return 3;
            for (uint32_t i = 0; i < count; ++i)
                FMem.Holding[address + i] = uint16_t(Be16(f, 13 + 2 * i));
        }
        pdu += f.substr(8, 4);   // address and value or count, echoed
        return 0;
    }

    TMemory FMem;
    std::string FLastRequest;
};

} // namespace tvtest
