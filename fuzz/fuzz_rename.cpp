// Fuzzes the rename text functions (the rename engine's, the map block
// rewriter's and the name scan block saves use): they always end, never
// crash, and leave a text without the old name as it was.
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

    // The block rewriter: the old reference as "Block.Name" or a bare name.
    const qsizetype dot = oldRef.indexOf(QLatin1Char('.'));
    const TBlockRename r{dot < 0 ? QString() : oldRef.left(dot), dot < 0 ? oldRef : oldRef.mid(dot + 1),
                         QStringLiteral("B2"), newRef};
    for (bool braced : {false, true}) {
        QString t = original;
        const bool c = braced ? RewriteBracedBlockRefs(t, {r}) : RewriteBlockRefs(t, {r});
        Check(c || t == original);
        if (r.oldName.isEmpty() || !ContainsCaseBlind(original, r.oldName))
            Check(!c && t == original);
    }
    // The names a block save looks up: non-empty pieces of the text, none
    // starting with a digit or ".".
    for (const QString &n : CollectNames(original)) {
        Check(!n.isEmpty() && original.contains(n));
        Check((n[0] < QLatin1Char('0') || n[0] > QLatin1Char('9')) && n[0] != QLatin1Char('.'));
    }
    return 0;
}
