// Fuzzes the Modbus TCP reply path: MBAP assembly of a byte stream that
// arrives in chunks, then decoding against the request in flight.
// Input: request selector (3 bytes), then chunks of [length byte, bytes].

#include "plc/ModbusFrames.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace tv;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

TModbusPdu Request(const uint8_t *d)
{
    static const uint8_t functions[] = {1, 2, 3, 4, 5, 6, 15, 16};
    const uint8_t fc = functions[d[0] % 8];
    // Bit 0 of d[2] is the ninth bit of the quantity, so d[1] = 4 with d[2] = 1 gives 260; bit 1
    // is the state for a single coil.
    const uint16_t blocks = uint16_t(d[1] | ((d[2] & 1) << 8));
    switch (fc) {
    case mbWriteCoil: return MakeWriteCoilPdu(blocks, d[2] & 2);
    case mbWriteRegister: return MakeWriteRegisterPdu(blocks, d[2]);
    case mbWriteCoils: {
        bool v[300] = {};
        return MakeWriteCoilsPdu(0, v, blocks);
    }
    case mbWriteRegisters: {
        uint16_t v[300] = {};
        return MakeWriteRegistersPdu(0, v, blocks);
    }
    default: return MakeReadPdu(fc, d[2], blocks);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const TModbusPdu req = Request(data);
    Check(req.Size <= req.Bytes.size());
    // The ID comes from the selector bytes, so an input can carry frames that match it: first
    // bytes 3 and 16 give 0x0310.
    const uint16_t requestID = uint16_t(data[1] | (data[0] << 8));
    // The two preceding IDs wrap at 16 bits: for requestID 0 they are 65535 and 65534.
    const uint16_t stale[] = {uint16_t(requestID - 1), uint16_t(requestID - 2)};
    data += 3;
    size -= 3;

    std::vector<uint8_t> stream;
    size_t pos = 0;
    while (pos < size) {
        // pos < size keeps the subtraction from wrapping, and a length byte with nothing after it
        // gives an empty chunk.
        const size_t chunk = std::min<size_t>(data[pos] + 1u, size - pos - 1);
        ++pos;
        stream.insert(stream.end(), data + pos, data + pos + chunk);
        pos += chunk;
        size_t at = 0;
        for (;;) {
            const int len = TcpFrameLength(stream.data() + at, stream.size() - at);
            if (len == 0)
                break;
            if (len < 0) {
                at = stream.size();
                break;
            }
            // The MBAP header takes 7 bytes and a PDU 1 to 253, hence 8 to 260.
            Check(size_t(len) <= stream.size() - at && len >= 8 && len <= 260);
            const TModbusReply r = DecodeTcpReply(req, requestID, stale, 2, stream.data() + at, size_t(len));
            Check(r.Length == size_t(len));
            if (r.Kind == TReplyKind::Data) {
                Check(r.Count >= 0 && r.Count <= kvMaxReadBits);
                Check(IsReadFunction(req.FunctionCode));
                // Writes have been ruled out just above, so this picks the register reads, two
                // bytes per register. Otherwise Count is in bits: ExpectedBytes of 2 needs at
                // least 16, unless Count has reached the cap kvMaxReadBits.
                if (req.FunctionCode >= mbReadHoldingRegisters)
                    Check(r.Count <= kvMaxReadRegisters && r.Count * 2 >= req.ExpectedBytes);
                else
                    Check(r.Count >= req.ExpectedBytes * 8 || r.Count == kvMaxReadBits);
            }
            at += size_t(len);
        }
        // Only whole frames are removed; the start of the next one waits for more bytes.
        stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(at));
    }
    return 0;
}
