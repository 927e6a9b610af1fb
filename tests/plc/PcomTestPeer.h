#pragma once
// A Unitronics PCOM peer for the client tests, written from the published
// ASCII protocol: requests "/" + unit (2 hex) + command + parameters +
// checksum (2 hex, sum of the characters between "/" and the checksum) +
// CR; replies "/A" + unit + command + data + checksum (over the characters
// between "/A" and the checksum) + CR. Over TCP every message has a
// six-byte header: transaction id (2 bytes, low first), protocol (2 bytes,
// 101 for ASCII), length of the message (2 bytes, low first). Memory bits
// (MB), system bits (SB), memory integers (MI) and system integers (SI);
// commands RB, GS, RW, GF (reads) and SB, SW (writes to MB and MI).

#include "ThreadPeer.h"

#include <cstdint>
#include <deque>

namespace tvtest {

class TPcomTestPeer : public TThreadPeer {
public:
    static constexpr int kBits = 4096;
    static constexpr int kWords = 4096;

    // How the next reply goes wrong.
    struct TFault {
        std::string Noise;          // characters before the "/"
        bool Chunked = false;       // the reply in pieces of 3 characters, pauses between
        bool BadChecksum = false;
        int TcpIdDelta = 0;         // added to the echoed transaction id
        int CutMessage = 0;         // characters cut off the end (TCP: the length field matches)
        bool NoReply = false;
    };

    struct TMemory {
        std::vector<uint8_t> MB = std::vector<uint8_t>(kBits, 0);
        std::vector<uint8_t> SB = std::vector<uint8_t>(kBits, 0);
        std::vector<uint16_t> MI = std::vector<uint16_t>(kWords, 0);
        std::vector<uint16_t> SI = std::vector<uint16_t>(kWords, 0);
        std::deque<std::string> Requests;   // the last ASCII messages as received
    };

    ~TPcomTestPeer() override { Stop(); }
    bool Tcp() const { return FTcp; }
    bool StartTcp()
    {
        FTcp = true;
        return TThreadPeer::StartTcp();
    }

    void Fault(const TFault &f)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFaults.push_back(f);
    }
    template <class F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return f(FMem);
    }

protected:
    void OnBytes(int fd, std::string &b) override
    {
        if (FTcp) {
            while (b.size() >= 6) {
                const size_t len = uint8_t(b[4]) | (uint8_t(b[5]) << 8);
                if (b.size() < 6 + len)
                    return;
                const std::string header = b.substr(0, 6);
                const std::string message = b.substr(6, len);
                b.erase(0, 6 + len);
                if (uint8_t(header[2]) != 101)   // only the ASCII protocol here
                    continue;
                Serve(fd, header, message);
            }
            return;
        }
        for (;;) {
            const size_t start = b.find('/');
            if (start == std::string::npos) {
                b.clear();
                return;
            }
            const size_t end = b.find('\r', start);
            if (end == std::string::npos) {
                b.erase(0, start);
                return;
            }
            const std::string message = b.substr(start, end + 1 - start);
            b.erase(0, end + 1);
            Serve(fd, {}, message);
        }
    }

private:
    // Appends v as `digits` hexadecimal digits (no string per word: the
    // benchmarks compare the clients, not the peers).
    static void AddHex(std::string &s, unsigned v, int digits)
    {
        for (int i = digits - 1; i >= 0; --i)
            s += "0123456789ABCDEF"[(v >> (4 * i)) & 0xF];
    }
    static unsigned Sum(const std::string &s, size_t from, size_t to)
    {
        unsigned sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += uint8_t(s[i]);
        return sum % 256;
    }
    static bool ParseHex(const std::string &s, size_t at, int digits, unsigned &v)
    {
        if (at + size_t(digits) > s.size())
            return false;
        v = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = s[at + size_t(i)];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        return true;
    }

    void Serve(int fd, const std::string &header, const std::string &m)
    {
        ++FRequests;
        FMem.Requests.push_back(m);
        if (FMem.Requests.size() > 64)
            FMem.Requests.pop_front();
        // "/" unit(2) command(2) ... checksum(2) CR
        if (m.size() < 8 || m[0] != '/' || m.back() != '\r')
            return;
        unsigned sum = 0;
        if (!ParseHex(m, m.size() - 3, 2, sum) || sum != Sum(m, 1, m.size() - 3))
            return;   // a message with a wrong checksum is not answered
        TFault fault;
        if (!FFaults.empty()) {
            fault = FFaults.front();
            FFaults.pop_front();
        }
        if (fault.NoReply)
            return;
        const std::string unit = m.substr(1, 2);
        const std::string command = m.substr(3, 2);
        const std::string params = m.substr(5, m.size() - 8);
        std::string data;
        data.reserve(4 * 255);
        if (!Execute(command, params, data))
            return;
        std::string reply = "/A" + unit + command + data;
        unsigned cks = Sum(reply, 2, reply.size());
        if (fault.BadChecksum)
            cks = (cks + 1) % 256;
        AddHex(reply, cks, 2);
        reply += '\r';
        reply = fault.Noise + reply;
        reply.resize(reply.size() - std::min<size_t>(size_t(fault.CutMessage), reply.size()));
        if (FTcp) {
            const unsigned id = (uint8_t(header[0]) | (uint8_t(header[1]) << 8)) + unsigned(fault.TcpIdDelta);
            const unsigned len = unsigned(reply.size());
            std::string h;
            h += char(id & 0xFF);
            h += char((id >> 8) & 0xFF);
            h += char(101);
            h += char(0);
            h += char(len & 0xFF);
            h += char((len >> 8) & 0xFF);
            reply = h + reply;
        }
        if (!fault.Chunked) {
            WriteAll(fd, reply);
            return;
        }
        for (size_t i = 0; i < reply.size(); i += 3) {
            WriteAll(fd, reply.substr(i, 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs a command on the memories; false for one this peer does not know.
    bool Execute(const std::string &command, const std::string &p, std::string &data)
    {
        unsigned address = 0, count = 0;
        if (!ParseHex(p, 0, 4, address) || !ParseHex(p, 4, 2, count))
            return false;
        const std::string values = p.substr(6);
        if (command == "RB" || command == "GS") {
            const auto &bits = command == "RB" ? FMem.MB : FMem.SB;
            if (address + count > unsigned(kBits))
                return false;
            for (unsigned i = 0; i < count; ++i)
                data += bits[address + i] ? '1' : '0';
            return true;
        }
        if (command == "RW" || command == "GF") {
            const auto &words = command == "RW" ? FMem.MI : FMem.SI;
            if (address + count > unsigned(kWords))
                return false;
            for (unsigned i = 0; i < count; ++i)
                AddHex(data, words[address + i], 4);
            return true;
        }
        if (command == "SB") {
            if (address + count > unsigned(kBits) || values.size() != count)
                return false;
            for (unsigned i = 0; i < count; ++i)
                FMem.MB[address + i] = values[i] == '1';
            return true;
        }
        if (command == "SW") {
            if (address + count > unsigned(kWords) || values.size() != 4 * count)
                return false;
            for (unsigned i = 0; i < count; ++i) {
                unsigned v = 0;
                if (!ParseHex(values, 4 * i, 4, v))
                    return false;
                FMem.MI[address + i] = uint16_t(v);
            }
            return true;
        }
        return false;
    }

    bool FTcp = false;
    TMemory FMem;
    std::deque<TFault> FFaults;
};

} // namespace tvtest
