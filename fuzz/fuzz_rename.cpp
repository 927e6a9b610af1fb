// Fuzzes the rename text function: it always ends, never crashes, and leaves
// a text without the old reference as it was.
// Input: [flags byte][old length][new length] old, new, then the text (UTF-8).

#include "database/tables/Rename.h"
#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace tv;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

bool ContainsCaseBlind(const QString &text, const QString &ref)
{
    if (ref.isEmpty() || text.size() < ref.size())
        return false;
    for (qsizetype i = 0; i + ref.size() <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < ref.size() && text[i + k].toUpper() == ref[k].toUpper())
            ++k;
        if (k == ref.size())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool withBlock = data[0] & 1;
    size_t oldLen = data[1] % 24, newLen = data[2] % 24;
    data += 3;
    size -= 3;
    oldLen = oldLen < size ? oldLen : size;
    const QString oldRef = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(oldLen));
    data += oldLen;
    size -= oldLen;
    newLen = newLen < size ? newLen : size;
    const QString newRef = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(newLen));
    data += newLen;
    size -= newLen;
    const QString original = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    QString text = original;
    const bool changed = RenameReferences(text, oldRef, withBlock, newRef);
    Check(changed || text == original);
    if (!ContainsCaseBlind(original, oldRef))
        Check(!changed && text == original);
    (void)CaseBlindLikePattern(oldRef);
    return 0;
}
