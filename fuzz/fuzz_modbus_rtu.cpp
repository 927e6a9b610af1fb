// Fuzzes the Modbus RTU reply collector: requests, given-up requests and
// chunks of bytes in any order, as a serial line or a gateway delivers them.
// Input: slave and request selector (4 bytes), then operations.

#include "plc/ModbusFrames.h"
#include "plc/ModbusUtils.h"

#include <cstdint>
#include <cstdlib>

using namespace tv;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The remainder by 8 picks the function and bit 4 of sel sets the coil state, so 0x14 gives
// function 5 with the coil on and 0x04 the same with it off.
TModbusPdu Request(uint8_t sel, uint8_t blocks)
{
    static const uint8_t functions[] = {1, 2, 3, 4, 5, 6, 15, 16};
    const uint8_t fc = functions[sel % 8];
    switch (fc) {
    case mbWriteCoil: return MakeWriteCoilPdu(blocks, sel & 0x10);
    case mbWriteRegister: return MakeWriteRegisterPdu(blocks, sel);
    case mbWriteCoils: {
        // blocks is a single byte, so 256 elements cover the longest write it can ask for.
        bool v[256] = {};
        return MakeWriteCoilsPdu(blocks, v, blocks);
    }
    case mbWriteRegisters: {
        uint16_t v[256] = {};
        return MakeWriteRegistersPdu(blocks, v, blocks);
    }
    default: return MakeReadPdu(fc, sel, uint16_t(blocks));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t slave = data[0];
    TRtuReplyParser parser;
    TModbusPdu req = Request(data[1], data[2]);
    parser.Start(slave, req);
    size_t pos = 3;
    while (pos < size) {
        const uint8_t op = data[pos++];
        // With fewer than two bytes left, 0xFE starts no request and is taken as a chunk size
        // below.
        if (op == 0xFE && pos + 2 <= size) {          // next request
            req = Request(data[pos], data[pos + 1]);
            pos += 2;
            parser.Start(slave, req);
            continue;
        }
        if (op == 0xFD) {                             // the request is given up
            parser.Abandon();
            continue;
        }
        // One call feeds at most 64 bytes, which is the margin over kTrimAt that the buffer check
        // allows.
        const size_t chunk = std::min<size_t>(op % 64 + 1, size - pos);
        const TModbusReply r = parser.Feed(data + pos, chunk);
        pos += chunk;
        Check(parser.Buffer().size() <= TRtuReplyParser::kTrimAt + 64);
        if (r.Kind == TReplyKind::Incomplete)
            continue;
        // A finished reply must end the wait. Later chunks still reach the parser, with no request
        // pending until 0xFE starts one.
        Check(!parser.Waiting());
        const auto &f = parser.LastFrame();
        // The shortest RTU reply has five bytes: slave, function, exception code and two CRC
        // bytes.
        Check(f.size() == r.Length && f.size() >= 5 && f[0] == slave);
        if (r.Kind != TReplyKind::CrcError)
            Check(CheckCrc16(f.data(), f.size() - 2));
        if (r.Kind == TReplyKind::Data) {
            Check(f[1] == req.FunctionCode && IsReadFunction(req.FunctionCode));
            // f[2] is the byte count of the reply; more than expected is accepted, less is not.
            Check(int(f[2]) >= req.ExpectedBytes);
            Check(r.Count >= 0 && r.Count <= kvMaxReadBits);
        }
    }
    return 0;
}
