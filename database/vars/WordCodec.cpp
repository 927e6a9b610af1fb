/*
 * Turns a raw number into 16-bit register words and back. Encoding first makes a 64-bit pattern,
 * by rounding for integers or by taking the floating point bits, and SplitWords then lays it out;
 * decoding joins the words and narrows the pattern to the type. Both directions take the word
 * count and the word order from the same two functions, so they match only when called with the
 * same type and order. A value that cannot be converted throws before any register is produced.
 */
#include "database/vars/WordCodec.h"
#include "database/tables/CodeSets.h"
#include <bit>
#include <cfloat>
#include <cmath>

namespace tv {

namespace {
const char *const kInvalidOp = "Invalid floating point operation";
const char *const kOverflow = "Floating point overflow";
} // namespace

bool TWordOrder::LowWordFirst(int typeI) const
{
    return typeI == TValueTypeCode::Single ? SingleOrderLH == 1 : DWordOrderLH;
}

int RegisterWordCount(int typeI)
{
    switch (typeI) {
    case TValueTypeCode::Word:
    case TValueTypeCode::Int16: return 1;
    case TValueTypeCode::DWord:
    case TValueTypeCode::Int32:
    case TValueTypeCode::Single: return 2;
    case TValueTypeCode::QWord:
    case TValueTypeCode::Int64:
    case TValueTypeCode::Double: return 4;
    default: return 0;
    }
}

// With 0x12345678 and two words, low first gives 0x5678, 0x1234; otherwise 0x1234, 0x5678. Bits
// above the count are dropped.
void SplitWords(quint64 bits, int count, bool lowFirst, quint16 *out)
{
    for (int k = 0; k < count; ++k) {
        const quint16 w = quint16(bits >> (16 * k));
        out[lowFirst ? k : count - 1 - k] = w;
    }
}

quint64 JoinWords(const quint16 *words, int count, bool lowFirst)
{
    quint64 bits = 0;
    for (int k = 0; k < count; ++k) {
        const quint16 w = words[lowFirst ? k : count - 1 - k];
        bits |= quint64(w) << (16 * k);
    }
    return bits;
}

qint64 RoundToInt64(double v)
{
    const double r = std::nearbyint(v);   // default rounding: half to even
    // Written as a negated range so that NaN fails too. The upper bound is exclusive because 2^63
    // itself does not fit in qint64.
    if (!(r >= -0x1p63 && r < 0x1p63))
        throw EVarConvertError(kInvalidOp);
    return qint64(r);
}

TPlcWords EncodeRaw(int typeI, double raw, const TWordOrder &order)
{
    TPlcWords out;
    out.Count = RegisterWordCount(typeI);
    quint64 bits = 0;
    switch (typeI) {
    case TValueTypeCode::Word:
    case TValueTypeCode::Int16:
    case TValueTypeCode::DWord:
    case TValueTypeCode::Int32:
    case TValueTypeCode::Int64:
        // Negative values keep their two's complement bits and the split cuts them to the type's
        // width: -1 as Word gives 0xFFFF, 70000 gives 4464.
        bits = quint64(RoundToInt64(raw));
        break;
    case TValueTypeCode::QWord: {
        // The unsigned range reaches 2^64 - 1; the signed rounding stops at 2^63.
        const double r = std::nearbyint(raw);
        // Anything outside this upper half takes the signed path, so -1 becomes all ones, while
        // NaN and values from 2^64 up throw.
        if (r >= 0x1p63 && r < 0x1p64)
            bits = quint64(r);
        else
            bits = quint64(RoundToInt64(raw));
        break;
    }
    case TValueTypeCode::Single: {
        // Only a finite value too large for a float throws; infinity and NaN go out as their own
        // bit patterns.
        if (std::isfinite(raw) && std::fabs(raw) > double(FLT_MAX))
            throw EVarConvertError(kOverflow);
        bits = std::bit_cast<quint32>(float(raw));
        break;
    }
    case TValueTypeCode::Double:
        bits = std::bit_cast<quint64>(raw);
        break;
    default:
        return out;
    }
    SplitWords(bits, out.Count, order.LowWordFirst(typeI), out.W);
    return out;
}

double DecodeRaw(int typeI, const quint16 *words, const TWordOrder &order)
{
    const int n = RegisterWordCount(typeI);
    if (n == 0)
        return 0;
    const quint64 bits = JoinWords(words, n, order.LowWordFirst(typeI));
    // The pattern is narrowed before the sign is read: 0xFFFF is 65535 as Word but -1 as Int16.
    // Four-word integers beyond 2^53 are rounded to the nearest double.
    switch (typeI) {
    case TValueTypeCode::Word: return double(quint16(bits));
    case TValueTypeCode::Int16: return double(qint16(quint16(bits)));
    case TValueTypeCode::DWord: return double(quint32(bits));
    case TValueTypeCode::Int32: return double(qint32(quint32(bits)));
    case TValueTypeCode::QWord: return double(bits);
    case TValueTypeCode::Int64: return double(qint64(bits));
    case TValueTypeCode::Single: return double(std::bit_cast<float>(quint32(bits)));
    case TValueTypeCode::Double: return std::bit_cast<double>(bits);
    default: return 0;
    }
}

} // namespace tv
