#pragma once
// A FINS/TCP server for the client tests, written from Omron's published
// frame layout (FINS/TCP header: "FINS", length, command, error code; FINS
// header: ICF RSV GCT DNA DA1 DA2 SNA SA1 SA2 SID; memory-area read 01 01
// and write 01 02). It holds a DM area of 32768 words, answers the
// node-address request, and can be told to spoil its next replies.

#include "ThreadPeer.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace tvtest {

class TFinsTestServer : public TThreadPeer {
public:
    static constexpr int kDmWords = 32768;

    // How the next FINS reply goes wrong.
    struct TFault {
        uint16_t EndCode = 0;          // sent instead of 0000 (no data)
        uint32_t TcpError = 0;         // FINS/TCP error code in the header
        bool Split = false;            // the reply in two parts, a pause between
        int DropBytes = 0;             // the reply this much shorter (length field to match)
        bool ForeignSidFirst = false;  // a reply with another SID (and other data) first
        bool NoReply = false;
        uint16_t ReplyCommand = 0;     // MRC SRC of the reply instead of the request's
    };

    uint8_t ClientNode = 34;   // given to a client that asks for node 0
    uint8_t ServerNode = 10;

    ~TFinsTestServer() override { Stop(); }

    void Fault(const TFault &f)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFaults.push_back(f);
    }
    // Access to DM and the last request, excluded from the server thread.
    template <class F>
    auto With(F f)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return f(FDm, FLastRequest);
    }

protected:
    void OnBytes(int fd, std::string &b) override
    {
        for (;;) {
            if (b.size() < 16)
                return;
            if (b.compare(0, 4, "FINS") != 0) {   // not FINS: the connection is given up on
                b.clear();
                return;
            }
            const size_t len = Be32(b, 4);
            if (b.size() < 8 + len)
                return;
            const std::string frame = b.substr(0, 8 + len);
            b.erase(0, 8 + len);
            FLastRequest = frame;
            ++FRequests;
            Serve(fd, frame);
        }
    }

private:
    static uint32_t Be16(const std::string &s, size_t at) { return (uint8_t(s[at]) << 8) | uint8_t(s[at + 1]); }
    static uint32_t Be32(const std::string &s, size_t at) { return (Be16(s, at) << 16) | Be16(s, at + 2); }
    static void Add16(std::string &s, uint32_t v)
    {
        s += char((v >> 8) & 0xFF);
        s += char(v & 0xFF);
    }
    static void Add32(std::string &s, uint32_t v)
    {
        Add16(s, v >> 16);
        Add16(s, v & 0xFFFF);
    }
    static std::string Tcp(uint32_t command, uint32_t error, const std::string &body)
    {
        std::string s = "FINS";
        Add32(s, uint32_t(8 + body.size()));
        Add32(s, command);
        Add32(s, error);
        return s + body;
    }

    void Serve(int fd, const std::string &f)
    {
        const uint32_t command = Be32(f, 8);
        if (command == 0) {   // node address data send (client to server)
            std::string body;
            const uint32_t asked = f.size() >= 20 ? Be32(f, 16) : 0;
            Add32(body, asked ? asked : ClientNode);
            Add32(body, ServerNode);
            WriteAll(fd, Tcp(1, 0, body));
            return;
        }
        if (command != 2 || f.size() < 28)
            return;
        TFault fault;
        if (!FFaults.empty()) {
            fault = FFaults.front();
            FFaults.pop_front();
        }
        if (fault.NoReply)
            return;

        // Response header: ICF with the response bit, addresses swapped, SID echoed.
        const auto header = [&](uint8_t sid) {
            std::string h;
            h += char(0xC0);
            h += char(0);
            h += char(0x02);
            h += f.substr(22, 3);   // SNA SA1 SA2 of the request
            h += f.substr(19, 3);   // DNA DA1 DA2 of the request
            h += char(sid);
            if (fault.ReplyCommand)
                Add16(h, fault.ReplyCommand);
            else
                h += f.substr(26, 2);   // MRC SRC
            return h;
        };
        const uint8_t sid = uint8_t(f[25]);
        const uint32_t mrcSrc = Be16(f, 26);
        std::string data;
        uint16_t endCode = fault.EndCode;
        if (endCode == 0)
            endCode = Execute(mrcSrc, f, data);
        std::string body = header(sid);
        Add16(body, endCode);
        if (endCode == 0)
            body += data;
        if (fault.DropBytes > 0)
            body.resize(body.size() - std::min<size_t>(size_t(fault.DropBytes), body.size()));
        if (fault.ForeignSidFirst) {
            std::string other = header(uint8_t(sid + 1));
            Add16(other, 0);
            other += std::string(data.size(), char(0x5A));
            WriteAll(fd, Tcp(2, 0, other));
        }
        const std::string reply = Tcp(2, fault.TcpError, body);
        if (fault.Split)
            WriteSplit(fd, reply, 11);
        else
            WriteAll(fd, reply);
    }

    // Runs a memory-area command; the end code, and read data into data.
    uint16_t Execute(uint32_t mrcSrc, const std::string &f, std::string &data)
    {
        if (mrcSrc != 0x0101 && mrcSrc != 0x0102)
            return 0x0401;   // undefined command
        if (f.size() < 34)
            return 0x1002;   // command too short
        const uint8_t area = uint8_t(f[28]);
        const uint32_t address = Be16(f, 29);
        const uint32_t count = Be16(f, 32);
        if (area != 0x82)
            return 0x1101;
        if (address + count > uint32_t(kDmWords))
            return 0x1103;   // first address in an inaccessible area
        if (mrcSrc == 0x0101) {
            for (uint32_t i = 0; i < count; ++i)
                Add16(data, FDm[address + i]);
            return 0;
        }
        if (f.size() < 34 + 2 * count)
            return 0x1002;   // command too short
        for (uint32_t i = 0; i < count; ++i)
            FDm[address + i] = uint16_t(Be16(f, 34 + 2 * i));
        return 0;
    }

    std::vector<uint16_t> FDm = std::vector<uint16_t>(kDmWords, 0);
    std::string FLastRequest;
    std::deque<TFault> FFaults;
};

} // namespace tvtest
