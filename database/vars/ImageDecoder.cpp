/*
 * Reads one variable's raw value out of the register and bit images of a PLC. The type code picks
 * the route: bits come from a bit image or from a bit of a register, strings are assembled from
 * registers, and numbers are gathered as words and passed to DecodeRaw with the word order.
 * Scaling is left to the caller.
 */
#include "database/vars/ImageDecoder.h"

#include "common/Win1250.h"
#include "database/tables/CodeSets.h"

namespace tv {

namespace {

// Negative indexes read 0 as well, so callers need no range check of their own.
template <class T>
T At(std::span<const T> image, qint64 index)
{
    return index >= 0 && index < qint64(image.size()) ? image[size_t(index)] : T(0);
}

// The register image an address space reads; empty for other spaces.
std::span<const quint16> RegisterImage(const TProcessImage &image, int fCode)
{
    switch (fCode) {
    case TFCode::HoldingRegs:
    case TFCode::MD:
    case TFCode::MF:
        return image.Registers;
    case TFCode::InputRegs:
        return image.InputRegisters;
    default:
        return {};
    }
}

} // namespace

double DecodeImageValue(const TProcessImage &image, int typeI, int fCode, int wordNo, int bitNo,
                        const TWordOrder &order, int vSize, QString *text)
{
    // Widened to 64 bits so that w * 16 + bitNo cannot overflow an int.
    const qint64 w = wordNo;
    switch (typeI) {
    case TValueTypeCode::Bit:
    case TValueTypeCode::Bit32: {
        if (fCode == TFCode::Coils)
            return At(image.Bits, w * 16 + bitNo) ? 1 : 0;
        if (fCode == TFCode::Inputs)
            return At(image.Inputs, w * 16 + bitNo) ? 1 : 0;
        const std::span<const quint16> regs = RegisterImage(image, fCode);
        if (regs.empty() || bitNo < 0 || bitNo > 31)
            return 0;
        // Bits 16 to 31 lie in the following register: bit 20 of word 100 is bit 4 of word 101.
        // The word order plays no part here.
        const quint16 word = bitNo < 16 ? At(regs, w) : At(regs, w + 1);
        return (word >> (bitNo & 15)) & 1;
    }
    case TValueTypeCode::String: {
        if (text) {
            text->clear();
            // An odd length takes a whole last word: 5 characters need (5 + 1) / 2 = 3 words,
            // which yield 6 characters.
            const qint64 words = (qint64(qMax(0, vSize)) + 1) / 2;
            const qint64 n = image.Registers.size();
            for (qint64 k = 0; k < words && w + k < n; ++k) {
                // Words before the start of the image are skipped, not filled with zero
                // characters.
                if (w + k < 0)
                    continue;
                const quint16 r = image.Registers[size_t(w + k)];
                *text += Win1250ToUnicode(uchar(r & 0xFF));
                *text += Win1250ToUnicode(uchar(r >> 8));
            }
        }
        return 0;
    }
    default: {
        // A count of 0 marks a type code that has no register form.
        const int count = RegisterWordCount(typeI);
        const std::span<const quint16> regs = RegisterImage(image, fCode);
        if (count == 0 || regs.empty())
            return 0;
        // Four words hold the widest values, the 64-bit ones; shorter types leave the rest 0.
        quint16 words[4] = {0, 0, 0, 0};
        for (int k = 0; k < count; ++k)
            words[k] = At(regs, w + k);
        return DecodeRaw(typeI, words, order);
    }
    }
}

} // namespace tv
