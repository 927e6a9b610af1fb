/*
 * Computes the RTU checksum and converts between wire bytes and 16-bit words. The converters stop
 * at the smaller of the count and the capacity of the word array.
 */
#include "plc/ModbusUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tv {
namespace {

// Entry i is the CRC effect of one byte, worked out bit by bit from the low end, so CalcCrc16
// needs one lookup per byte.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        t[i] = crc;
    }
    return t;
}

constexpr auto kCrcTable = MakeCrcTable();

} // namespace

uint16_t CalcCrc16(const uint8_t *buffer, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = uint16_t((crc >> 8) ^ kCrcTable[(crc ^ buffer[i]) & 0xFF]);
    return crc;
}

// The length leaves out the CRC, so frame must hold length + 2 bytes.
bool CheckCrc16(const uint8_t *frame, size_t length)
{
    const uint16_t crc = CalcCrc16(frame, length);
    return frame[length] == (crc & 0xFF) && frame[length + 1] == (crc >> 8);
}

void BytesToBits(const uint8_t *bytes, int bitCount, uint16_t *words, int capacity)
{
    for (int i = 0; i < bitCount; ++i) {
        const int w = i / 16;
        if (w >= capacity)
            break;
        // Bit 17 comes from bit 1 of byte 2 and goes to bit 1 of word 1. Bits past bitCount keep
        // their old value.
        const uint16_t mask = uint16_t(1u << (i % 16));
        if (bytes[i / 8] & (1u << (i % 8)))
            words[w] |= mask;
        else
            words[w] &= uint16_t(~mask);
    }
}

// Unlike BytesToBits, this takes one word per bit, and any nonzero word sets it.
void BitsToBytes(uint8_t *bytes, int count, const uint16_t *words, int capacity)
{
    for (int i = 0; i < count && i < capacity; ++i) {
        uint8_t &b = bytes[i / 8];
        // Each byte is cleared on reaching its first bit, so the caller need not zero the output.
        if (i % 8 == 0)
            b = 0;
        if (words[i])
            b |= uint8_t(1u << (i % 8));
    }
}

void GetSwappedWords(const uint8_t *bytes, int count, uint16_t *words, int capacity)
{
    const int n = std::min(count, capacity);
    // plain C++ (the fuzzers build this without Qt); on a little-endian
    // machine four words at a time, their bytes swapped in one register
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= n; i += 4) {
            uint64_t x;
            std::memcpy(&x, bytes + 2 * i, sizeof x);
            // Swaps the two bytes within each word: 12 34 on the wire becomes 0x1234.
            x = (x & 0x00FF00FF00FF00FFull) << 8 | (x >> 8 & 0x00FF00FF00FF00FFull);
            std::memcpy(words + i, &x, sizeof x);
        }
    }
    for (; i < n; ++i)
        words[i] = uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
}

void PutSwappedWords(uint8_t *bytes, int count, const uint16_t *words, int capacity)
{
    for (int i = 0; i < count && i < capacity; ++i) {
        bytes[2 * i] = uint8_t(words[i] >> 8);
        bytes[2 * i + 1] = uint8_t(words[i] & 0xFF);
    }
}

} // namespace tv
