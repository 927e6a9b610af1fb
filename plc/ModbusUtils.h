#pragma once
// Modbus CRC-16, byte swapping and the bit and word packing that every
// Modbus client uses. Plain memory routines: no Qt, so the fuzzers can use
// them as they are.

#include <cstddef>
#include <cstdint>

namespace tv {

// CRC-16/MODBUS; it goes into a frame low byte first.
uint16_t CalcCrc16(const uint8_t *buffer, size_t length);
// True when bytes length and length+1 of frame hold the CRC of the first
// length bytes, low byte first.
bool CheckCrc16(const uint8_t *frame, size_t length);

constexpr uint16_t Swap16(uint16_t w) { return uint16_t((w >> 8) | (w << 8)); }

// Bit i of the bytes (bit i mod 8 of byte i div 8) into bit i mod 16 of
// word i div 16; bits whose word is beyond capacity are skipped.
void BytesToBits(const uint8_t *bytes, int bitCount, uint16_t *words, int capacity);
// One word per value (non-zero = set) packed into bits, lowest first;
// count is limited to the capacity of the source array.
void BitsToBytes(uint8_t *bytes, int count, const uint16_t *words, int capacity);
// count big-endian words of a frame into host-order words (at most capacity).
void GetSwappedWords(const uint8_t *bytes, int count, uint16_t *words, int capacity);
// count host-order words into a frame as big-endian words.
void PutSwappedWords(uint8_t *bytes, int count, const uint16_t *words, int capacity);

// Transaction identifiers: the next after last; 0 follows 0xFFFF.
constexpr uint16_t NextTransactionID(uint16_t last) { return uint16_t(last + 1); }

} // namespace tv
