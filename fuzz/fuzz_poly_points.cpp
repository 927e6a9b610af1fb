// Fuzzes the polygon point text parser: any text gives at least one vertex,
// and the text written back from those vertices reads back the same.

#include "maps/runtime/PolyPoints.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    bool clean = false;
    const tv::TPoints points = tv::StrToPolyPoints(text, &clean);
    if (points.isEmpty())
        std::abort();
    bool again = false;
    if (tv::StrToPolyPoints(tv::PolyPointsToStr(points), &again) != points || !again)
        std::abort();
    return 0;
}
