// Fuzzes the PCOM reply paths: characters of a serial line in chunks, and
// PCOM/TCP frames assembled from a byte stream, both judged against the
// call in flight (split bit reads included).
// Input: call selector (4 bytes), then chunks of [length byte, bytes].

#include "plc/PcomFrames.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tv;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

TModbusPdu Call(const uint8_t *d)
{
    static const uint8_t functions[] = {1, 2, 3, 4, 5, 6, 15, 16};
    const uint8_t fc = functions[d[0] % 8];
    // Only the reads use this reduced quantity, 0 to 129. Multiple writes take d[1] whole, up to
    // 255, which the 300-element arrays cover.
    const uint16_t blocks = uint16_t(d[1] % 130);
    switch (fc) {
    case mbWriteCoil: return MakeWriteCoilPdu(d[2], d[3] & 1);
    // Multiplying by 257 repeats the byte in both halves of the register: 0x12 becomes 0x1212.
    case mbWriteRegister: return MakeWriteRegisterPdu(d[2], uint16_t(d[3] * 257));
    case mbWriteCoils: {
        bool v[300] = {};
        return MakeWriteCoilsPdu(d[2], v, d[1]);
    }
    case mbWriteRegisters: {
        uint16_t v[300] = {};
        return MakeWriteRegistersPdu(d[2], v, d[1]);
    }
    default: return MakeReadPdu(fc, d[2], blocks);
    }
}

// Applies to serial and TCP replies alike: the kind must fit the call it answers, and a kind not
// listed here aborts.
void CheckReply(const TModbusPdu &pdu, const TModbusReply &r)
{
    switch (r.Kind) {
    case TReplyKind::Data:
        Check(IsReadFunction(pdu.FunctionCode));
        // Count must match the call exactly, not just reach it; for bit reads the quantity is
        // first capped at kvMaxReadBits.
        if (pdu.FunctionCode >= mbReadHoldingRegisters)
            Check(r.Count == pdu.Quantity);
        else
            Check(r.Count == std::min<int>(pdu.Quantity, kvMaxReadBits));
        break;
    case TReplyKind::WriteOk: Check(IsWriteFunction(pdu.FunctionCode)); break;
    case TReplyKind::Exception: Check(r.ErrorCode == kvPcomReplyError); break;
    // Nothing can be judged yet: the call stays open for more characters or for the next part of a
    // split read.
    case TReplyKind::Incomplete: break;
    default: Check(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const TModbusPdu pdu = Call(data);
    data += 4;
    size -= 4;

    TPcomReplyParser serial, tcp;
    // Both parsers get the same call, so this one result serves for both. When it is false no
    // reply is judged, but the stream is still cut into frames.
    const bool framed = serial.Start(pdu);
    tcp.Start(pdu);
    std::vector<uint8_t> stream;
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = std::min<size_t>(size_t(data[pos]) + 1, size - pos - 1);
        ++pos;
        const auto *bytes = data + pos;
        pos += chunk;

        if (framed) {
            const TModbusReply r = serial.Feed(reinterpret_cast<const char *>(bytes), chunk);
            CheckReply(pdu, r);
            // An incomplete reply leaves the parser as it is for the next chunk. Any other result
            // ends the call, and starting it again lets the following bytes be judged too.
            if (r.Kind != TReplyKind::Incomplete)
                serial.Start(pdu);   // the next call
        }

        // The TCP path gets the same bytes as the serial one, but buffers them here until a frame
        // is whole.
        stream.insert(stream.end(), bytes, bytes + chunk);
        size_t at = 0;
        for (;;) {
            const int len = PcomTcpFrameLength(stream.data() + at, stream.size() - at);
            if (len == 0)
                break;
            if (len < 0) {
                at = stream.size();
                break;
            }
            // len includes the header, so this minimum keeps the subtraction in the Judge call
            // from wrapping.
            Check(size_t(len) >= kvPcomTcpHeaderSize && size_t(len) <= stream.size() - at);
            if (framed) {
                const TModbusReply r = tcp.Judge(reinterpret_cast<const char *>(stream.data() + at + kvPcomTcpHeaderSize),
                                                 size_t(len) - kvPcomTcpHeaderSize);
                CheckReply(pdu, r);
                if (r.Kind != TReplyKind::Incomplete)
                    tcp.Start(pdu);
            }
            at += size_t(len);
        }
        // A frame cut off by the end of the chunk stays for the next round.
        stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(at));
    }
    return 0;
}
