#pragma once
// The read blocks of one PLC: its variables grouped into requests of at most
// L words of one address space, sorted by space and word.

#include <vector>

namespace tv {

// One ValuesSets row as the block builder sees it.
struct TBlockVar {
    int ID = 0;
    int FCode = 0;
    int WordNo = 0;
    int BitNo = 0;
    int TypeI = 0;
    int VSize = 0;   // a String's characters
};

struct TReadBlock {
    int FCode = 0;
    int BaseAddr = 0;
    int WordCount = 1;
};

struct TBlockPlan {
    std::vector<TReadBlock> Blocks;
    // Variables whose words lie outside the 16-bit address space (or whose
    // bits lie beyond the 65 536 coils): not read.
    std::vector<TBlockVar> OutOfRange;
};

// MaxRegNo clamped to 10..125; null reads 0 (10), unreadable gives 125.
int BlockLimit(bool isNull, bool readable, long long maxRegNo);

// Words a variable occupies from its word: its VarWordCount (a String its
// characters two a word), 2 for a bit 16..31 of a register (it lies in the
// next word).
int VarWords(const TBlockVar &v);

// The address space and word a request reads for a variable: 32-bit and
// float variables (7, 11) are holding registers, at the doubled word with
// MDHalf.
void ReadAddress(int fcode, int wordNo, bool mdHalf, int &readFCode, int &readWordNo);

// Builds the blocks: each block reaches the end of every variable in it and
// never grows beyond `limit` words from its base; no variables give the one
// block of FCode 0 at 0 with 1 word.
TBlockPlan BuildReadBlocks(std::vector<TBlockVar> vars, bool mdHalf, int limit);

} // namespace tv
