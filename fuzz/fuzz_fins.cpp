// Fuzzes the FINS/TCP reply path: frame assembly of a byte stream that
// arrives in chunks, then decoding against the request in flight.
// Input: request selector (4 bytes), then chunks of [length byte, bytes].

#include "plc/FinsFrames.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace tv;

namespace {

void Check(bool ok)
{
    // An abort is what libFuzzer records as a crash, together with the input, and unlike assert
    // this test stays active in NDEBUG builds.
    if (!ok)
        std::abort();
}

TFinsRequest Request(const uint8_t *d)
{
    TFinsAddress a;
    a.DA1 = d[3];
    const uint8_t sid = d[1];
    // The low three bits of d[3] serve twice, in DA1 and as bits 8 to 10 of count, so d[2] = 5
    // with d[3] = 2 gives 517.
    const int count = (d[2] | ((d[3] & 7) << 8));
    switch (d[0] % 3) {
    case 0: return MakeFinsNodeRequest();
    case 1: return MakeFinsRead(a, sid, d[2], count);
    default: {
        static const std::vector<uint16_t> values(kvFinsMaxWords, 0x1234);
        // The clamp keeps count within the values array. The read above passes count as it is, up
        // to 2047, so the later check on req.Count tests the limit inside MakeFinsRead.
        return MakeFinsWrite(a, sid, d[2], values.data(), std::min(count, kvFinsMaxWords));
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const TFinsRequest req = Request(data);
    Check(req.Size <= req.Bytes.size() && req.Count <= kvFinsMaxWords);
    data += 4;
    size -= 4;

    std::vector<uint8_t> stream;
    size_t pos = 0;
    while (pos < size) {
        // A length byte of 2 asks for 17 bytes, cut to what is left; one at the very end gives an
        // empty chunk.
        const size_t chunk = std::min<size_t>(size_t(data[pos]) * 8 + 1, size - pos - 1);
        ++pos;
        stream.insert(stream.end(), data + pos, data + pos + chunk);
        pos += chunk;
        size_t at = 0;
        for (;;) {
            const int len = FinsFrameLength(stream.data() + at, stream.size() - at);
            if (len == 0)
                break;
            if (len < 0) {
                // A negative length drops everything buffered, and assembly starts afresh with the
                // next chunk.
                at = stream.size();
                break;
            }
            // The minimum of 16 also makes each pass advance, so the loop ends.
            Check(size_t(len) <= stream.size() - at && len >= 16 && size_t(len) <= kvFinsMaxFrame);
            const TFinsReply r = DecodeFinsReply(req, stream.data() + at, size_t(len));
            switch (r.Kind) {
            case TFinsReplyKind::Data:
                Check(req.CommandCode == kvFinsMemoryRead && r.Count == req.Count);
                Check(size_t(len) >= kvFinsReplyHeaderSize + 2u * size_t(r.Count));
                break;
            case TFinsReplyKind::WriteOk: Check(req.CommandCode == kvFinsMemoryWrite); break;
            case TFinsReplyKind::EndCode: Check(r.ErrorCode != 0); break;
            default: break;
            }
            at += size_t(len);
        }
        // An unfinished frame stays in the stream for the next chunk to complete.
        stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(at));
    }
    return 0;
}
