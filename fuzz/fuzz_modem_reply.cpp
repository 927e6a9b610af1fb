// The modem reply parser: no crash, its line buffer stays bounded, and the
// same events come out whether the bytes arrive whole or in pieces (the
// first input byte seeds the piece sizes).
#include "app/notify/ModemReply.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned seed = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const size_t n = size - 1;

    tv::TModemReplyParser whole;
    std::vector<tv::TModemEvent> a;
    whole.Feed(bytes, n, a);

    tv::TModemReplyParser pieces;
    std::vector<tv::TModemEvent> b;
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n;) {
        state = state * 1103515245u + 12345u;
        const size_t len = std::min<size_t>(n - i, 1 + (state >> 16) % 17);
        pieces.Feed(bytes + i, len, b);
        i += len;
    }
    if (a.size() != b.size())
        std::abort();
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i]))
            std::abort();
        if (a[i].Text.size() > tv::TModemReplyParser::MaxLine || a[i].Body.size() > tv::TModemReplyParser::MaxLine)
            std::abort();
    }
    return 0;
}
