/*
 * Groups the variables of a PLC into as few requests as one pass over sorted rows gives. Each
 * variable is first translated to the space and word really read, and those that do not fit their
 * space are set aside. After sorting, a block stays open while the next variable is in the same
 * space and ends within the limit; words in the gaps are read along.
 */
#include "plc/PlcBlocks.h"

#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"

#include <algorithm>

namespace tv {

int BlockLimit(bool isNull, bool readable, long long maxRegNo)
{
    if (!readable)
        return 125;
    const long long v = isNull ? 0 : maxRegNo;
    return int(std::clamp<long long>(v, 10, 125));
}

int VarWords(const TBlockVar &v)
{
    // A coil or input bit needs one word whatever its BitNo; elsewhere bit 20 lies in the second
    // word.
    if (v.TypeI == TValueTypeCode::Bit || v.TypeI == TValueTypeCode::Bit32)
        return (v.FCode != 1 && v.FCode != 2 && v.BitNo > 15) ? 2 : 1;
    return std::max(VarWordCount(v.TypeI, v.VSize), 1);
}

void ReadAddress(int fcode, int wordNo, bool mdHalf, int &readFCode, int &readWordNo)
{
    const bool md = fcode == 7 || fcode == 11;
    readFCode = md ? 3 : fcode;
    readWordNo = md && mdHalf ? wordNo * 2 : wordNo;
}

namespace {
// Words of the space: coils and inputs hold 16 bits a word in 65 536 elements.
long long SpaceWords(int fcode) { return fcode == 1 || fcode == 2 ? 4096 : 65536; }
} // namespace

TBlockPlan BuildReadBlocks(std::vector<TBlockVar> vars, bool mdHalf, int limit)
{
    TBlockPlan plan;
    std::vector<TBlockVar> rows;
    rows.reserve(vars.size());
    for (TBlockVar v : vars) {
        // OutOfRange reports the variable as given, so it is copied before the address is
        // translated in place.
        const TBlockVar original = v;
        ReadAddress(v.FCode, v.WordNo, mdHalf, v.FCode, v.WordNo);
        // The end is exclusive: one word at 65535 ends at 65536 and fits, two do not.
        const long long end = (long long)v.WordNo + VarWords(v);
        if (v.WordNo < 0 || end > SpaceWords(v.FCode)) {
            plan.OutOfRange.push_back(original);
            continue;
        }
        rows.push_back(v);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TBlockVar &a, const TBlockVar &b) {
        if (a.FCode != b.FCode)
            return a.FCode < b.FCode;
        if (a.WordNo != b.WordNo)
            return a.WordNo < b.WordNo;
        return a.BitNo < b.BitNo;
    });
    if (rows.empty()) {
        plan.Blocks.push_back(TReadBlock{0, 0, 1});
        return plan;
    }
    TReadBlock open{rows[0].FCode, rows[0].WordNo, VarWords(rows[0])};
    for (size_t i = 1; i < rows.size(); ++i) {
        const TBlockVar &r = rows[i];
        const int span = r.WordNo + VarWords(r) - open.BaseAddr;
        // With base 100 and limit 10, two words at 108 span 10 and join; at 109 they span 11 and
        // open a new block.
        if (r.FCode == open.FCode && span <= limit) {
            // A long variable may reach past later ones, so the end never moves back.
            open.WordCount = std::max(open.WordCount, span);
            continue;
        }
        plan.Blocks.push_back(open);
        open = TReadBlock{r.FCode, r.WordNo, VarWords(r)};
    }
    plan.Blocks.push_back(open);
    return plan;
}

} // namespace tv
