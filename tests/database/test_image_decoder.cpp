// Variables read from hand-filled process images: every type, both word
// orders, bits over every space, strings, and the edge of the image.
#include "database/tables/CodeSets.h"
#include "database/vars/ImageDecoder.h"

#include <gtest/gtest.h>
#include <vector>

using namespace tv;
using namespace tv::TValueTypeCode;

namespace {

// The four address spaces at full size, 65536 elements each, so that the last valid address and
// the first one past it can be tested.
struct Images {
    std::vector<quint16> regs = std::vector<quint16>(65536, 0);
    std::vector<quint16> inRegs = std::vector<quint16>(65536, 0);
    std::vector<quint8> bits = std::vector<quint8>(65536, 0);
    std::vector<quint8> inputs = std::vector<quint8>(65536, 0);
    // Filled by position: holding registers, input registers, coils, discrete inputs. Exchanging
    // two of equal type would still compile and read the wrong space.
    TProcessImage view() const { return {regs, inRegs, bits, inputs}; }
};

struct DecodeCase {
    const char *what;
    int type, fcode, word, bit;
    bool dwordLH;
    int singleLH;
    double expected;
};

TEST(ImageDecoder, TypesOrdersAndSpaces)
{
    Images im;
    // Low word first this pair reads 1 + 2 * 65536 = 131073, high word first 1 * 65536 + 2 =
    // 65538.
    im.regs[100] = 1;
    im.regs[101] = 2;
    im.regs[200] = 65535;
    // QWord 0x8000000000000001 high word first
    im.regs[300] = 0x8000; im.regs[301] = 0; im.regs[302] = 0; im.regs[303] = 1;
    // A Single follows SingleOrderLH only. Both of its cases set the DWord order the opposite way,
    // so using the wrong flag would fail.
    im.regs[400] = 0; im.regs[401] = 16256;          // 1.0f low word first
    im.regs[402] = 16256; im.regs[403] = 0;          // 1.0f high word first
    // 2.5 as a double, most significant word first, in the input registers
    im.inRegs[500] = 0x4004; im.inRegs[501] = 0; im.inRegs[502] = 0; im.inRegs[503] = 0;
    // Bit 17 of a Bit32 at word 600 is bit 1 of the next word, 17 - 16 = 1, which is the value
    // 0x0002 in register 601.
    im.regs[601] = 0x0002;
    im.inRegs[601] = 0x0002;
    // Bit spaces are addressed as word * 16 + bit: this is coil 115, and the input below is 116.
    // Coil 116 stays 0, so a mix-up of the two spaces shows.
    im.bits[7 * 16 + 3] = 1;
    im.inputs[7 * 16 + 4] = 1;
    // Past the end a missing word counts as 0: low word first gives 7, high word first 7 * 65536.
    im.regs[65535] = 7;

    const DecodeCase cases[] = {
        {"DWord low word first", DWord, 3, 100, 0, true, 1, 131073},
        {"DWord high word first", DWord, 3, 100, 0, false, 1, 65538},
        {"signed DWord MD space", Int32, 7, 100, 0, true, 1, 131073},
        {"Word", Word, 3, 200, 0, true, 1, 65535},
        {"signed Word", Int16, 3, 200, 0, true, 1, -1},
        {"QWord high bit", QWord, 3, 300, 0, false, 1, 9223372036854775809.0},
        {"signed QWord high bit", Int64, 3, 300, 0, false, 1, -9223372036854775807.0},
        {"Single SingleOrderLH 1", Single, 11, 400, 0, false, 1, 1.0},
        {"Single SingleOrderLH 0", Single, 11, 402, 0, true, 0, 1.0},
        {"Double over input registers", Double, 4, 500, 0, false, 1, 2.5},
        {"Double over holding registers reads the other image", Double, 3, 500, 0, false, 1, 0},
        {"Bit32 bit 17 of holding", Bit32, 3, 600, 17, true, 1, 1},
        {"Bit32 bit 17 of input registers", Bit32, 4, 600, 17, true, 1, 1},
        {"Bit 1 of holding", Bit, 3, 601, 1, true, 1, 1},
        {"coil", Bit, 1, 7, 3, true, 1, 1},
        {"discrete input", Bit, 2, 7, 4, true, 1, 1},
        {"coil not set", Bit, 1, 7, 4, true, 1, 0},
        {"Word over coils", Word, 1, 100, 0, true, 1, 0},
        {"unknown type", 42, 3, 100, 0, true, 1, 0},
        {"unknown space", Word, 9, 100, 0, true, 1, 0},
        {"last word", Word, 3, 65535, 0, true, 1, 7},
        {"DWord across the end reads 0 past it", DWord, 3, 65535, 0, true, 1, 7},
        {"DWord high first across the end", DWord, 3, 65535, 0, false, 1, 7.0 * 65536},
        {"Double past the end", Double, 3, 70000, 0, true, 1, 0},
        {"Bit32 past the end", Bit32, 3, 65535, 20, true, 1, 0},
        {"coil past the end", Bit, 1, 4096, 0, true, 1, 0},
        {"negative word", Word, 3, -1, 0, true, 1, 0},
    };
    for (const DecodeCase &c : cases) {
        TWordOrder order;
        order.DWordOrderLH = c.dwordLH;
        order.SingleOrderLH = c.singleLH;
        // The comparison is exact. The two QWord literals round to plus and minus 2 to the 63rd as
        // doubles, just as the decoded value does.
        EXPECT_EQ(DecodeImageValue(im.view(), c.type, c.fcode, c.word, c.bit, order), c.expected) << c.what;
    }
}

TEST(ImageDecoder, StringsKeepZeroBytesAndStopAtTheEnd)
{
    Images im;
    // The first character is in the low byte of a register.
    im.regs[10] = 'A' | ('B' << 8);
    im.regs[11] = 'C' | ('D' << 8);
    im.regs[12] = 'E';
    // A decoder that followed the function code would return this X for code 4.
    im.inRegs[10] = 'X';
    QString text;
    // whatever the address space, a String reads the holding registers
    for (int fcode : {3, 4, 1}) {
        // Five characters take three registers, so six bytes are returned, the last a zero.
        EXPECT_EQ(DecodeImageValue(im.view(), String, fcode, 10, 0, {}, 5, &text), 0);
        EXPECT_EQ(text, QString::fromLatin1("ABCDE\0", 6)) << fcode;
    }
    im.regs[65535] = 'Y' | ('Z' << 8);
    DecodeImageValue(im.view(), String, 3, 65535, 0, {}, 10, &text);
    EXPECT_EQ(text, QStringLiteral("YZ"));
    // The text still holds "YZ" from the call before and must be emptied.
    DecodeImageValue(im.view(), String, 3, 65536, 0, {}, 10, &text);
    EXPECT_EQ(text, QString());
    // bytes above 127 are characters of the ANSI code page
    im.regs[20] = 0xE1 | (0x8A << 8);
    DecodeImageValue(im.view(), String, 3, 20, 0, {}, 2, &text);
    EXPECT_EQ(text, QStringLiteral("áŠ"));
}

} // namespace
