#pragma once
// A variable's raw value from a PLC's process image: the reading side of the
// word codec. Words past the end of an image read 0; a String stops there.

#include "database/vars/WordCodec.h"

#include <QString>
#include <span>

namespace tv {

// The four images of one PLC (65 536 entries each in a PLC window; shorter
// spans are allowed: what lies past them reads 0).
struct TProcessImage {
    std::span<const quint16> Registers;        // holding registers
    std::span<const quint16> InputRegisters;
    std::span<const quint8> Bits;              // coils, one byte a bit, non-zero = set
    std::span<const quint8> Inputs;            // discrete inputs
};

// The raw (unscaled) value of a variable: by type, address space, word and
// bit address and the PLC's word order. A String gives its text in `text`
// (VSize characters rounded up to whole words, low byte first, zero bytes
// kept, one Windows-1250 character per byte) and the raw value 0. Unknown types and
// address spaces give 0.
double DecodeImageValue(const TProcessImage &image, int typeI, int fCode, int wordNo, int bitNo,
                        const TWordOrder &order, int vSize = 0, QString *text = nullptr);

} // namespace tv
