#pragma once
// Multi-word values in PLC registers. One codec serves both directions (the
// value update decodes the process image, variable writes encode), so a value
// written reads back equal whatever the PLC's word order.

#include <QtGlobal>
#include <stdexcept>

namespace tv {

// Word order settings of one PLC (its Plc row).
struct TWordOrder {
    // Two- and four-word integers and Double: the lowest word at the lower address.
    bool DWordOrderLH = true;
    // Single: 1 puts the low word at the lower address, any other value the high word.
    int SingleOrderLH = 1;

    // True when the type's least significant word lies at the lower address.
    bool LowWordFirst(int typeI) const;
};

// A conversion the PLC cannot take (division by a zero scale, a value out of
// the integer range, not a number for an integer type).
class EVarConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Registers of one value in register order (first word at the address).
struct TPlcWords {
    int Count = 0;
    quint16 W[4] = {0, 0, 0, 0};
};

// Registers a value of the type occupies: 2 for 4, 5, 8; 4 for 6, 7, 9; 1 for
// 2 and 3; 0 for types that have no register value of their own (bits,
// strings, unknown codes).
int RegisterWordCount(int typeI);

// Splits the low `count` words of `bits` into register order.
void SplitWords(quint64 bits, int count, bool lowFirst, quint16 *out);
// Joins `count` words taken in register order.
quint64 JoinWords(const quint16 *words, int count, bool lowFirst);

// Half-to-even rounding to a 64-bit integer; throws EVarConvertError when the
// value is not finite or outside the signed 64-bit range.
qint64 RoundToInt64(double v);

// The registers of a raw (already unscaled) value of a word type (2 to 9).
// Words: rounded, low 16 bits. Two-word integers: rounded, low 32 bits.
// Four-word integers: rounded to 64 bits (QWord also takes 2^63..2^64-1).
// Single/Double: the IEEE 754 pattern. Other types give Count 0.
TPlcWords EncodeRaw(int typeI, double raw, const TWordOrder &order);

// The raw value of a word type (2 to 9) from its registers in register order
// (`words` holds RegisterWordCount(typeI) words); 0 for other types.
double DecodeRaw(int typeI, const quint16 *words, const TWordOrder &order);

} // namespace tv
