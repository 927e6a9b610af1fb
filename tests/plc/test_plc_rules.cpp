// The pure rules of the PLC runtime: read blocks, channel sharing, address
// checks, clock-upload words and the simulator image files.
#include "plc/PlcBlocks.h"
#include "plc/PlcForm.h"
#include "plc/PlcList.h"
#include "plc/PortForm.h"
#include "plc/SimImage.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tv;

#if defined(__SANITIZE_ADDRESS__)
#define TV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature; the check is nested because a preprocessor
// without that macro could not parse the call, even behind a defined() on the same line.
#define TV_ASAN 1
#endif
#endif

namespace {
// Renders a plan as "FCode@BaseAddr+WordCount " per block, so one string comparison checks number,
// order and size of the blocks. The trailing space is part of the expected texts.
std::string Str(const std::vector<TReadBlock> &b)
{
    std::string s;
    for (const TReadBlock &x : b)
        s += std::to_string(x.FCode) + "@" + std::to_string(x.BaseAddr) + "+" + std::to_string(x.WordCount) + " ";
    return s;
}
} // namespace

TEST(PlcBlocks, Table)
{
    // {ID, FCode, WordNo, BitNo, TypeI, VSize}
    struct Case {
        const char *name;
        std::vector<TBlockVar> vars;
        bool mdHalf;
        int limit;
        std::string blocks;
    };
    // The limit bounds the span from a block's base to the last word it needs, gaps included:
    // words 0 and 124 span 124 - 0 + 1 = 125 and fit, 0 and 125 span 126 and split. A plan with
    // nothing to read still holds one block, "0@0+1". Strings round up to whole words, so 9
    // characters take 5. With mdHalf, word 50 is read at 100, and word 40000 would land at 80000,
    // past the last register.
    const Case cases[] = {
        {"no variables", {}, false, 125, "0@0+1 "},
        {"lone DWord closed by the next block", {{1, 3, 0, 0, 4}, {2, 3, 200, 0, 2}}, false, 125, "3@0+2 3@200+1 "},
        {"0 and 124 fit 125", {{1, 3, 0, 0, 2}, {2, 3, 124, 0, 2}}, false, 125, "3@0+125 "},
        {"125 opens a second block", {{1, 3, 0, 0, 2}, {2, 3, 125, 0, 2}}, false, 125, "3@0+1 3@125+1 "},
        // A block never shrinks: the QWord at 10 keeps its 4 words.
        {"QWord then Word", {{1, 3, 10, 0, 6}, {2, 3, 11, 0, 2}}, false, 125, "3@10+4 "},
        {"bit then DWord at the base word", {{1, 3, 10, 0, 1}, {2, 3, 10, 0, 4}}, false, 125, "3@10+2 "},
        {"bit 16..31 lies in the next word", {{1, 3, 10, 20, 11}}, false, 125, "3@10+2 "},
        {"spaces sorted, never mixed", {{1, 4, 5, 0, 2}, {2, 1, 3, 2, 1}, {3, 3, 0, 0, 2}, {4, 1, 3, 5, 1}},
         false, 125, "1@3+1 3@0+1 4@5+1 "},
        {"MDHalf doubles 7 and 11 into holding registers", {{1, 7, 50, 0, 4}}, true, 125, "3@100+2 "},
        {"without MDHalf 7 reads at its own word", {{1, 11, 50, 0, 8}}, false, 125, "3@50+2 "},
        {"limit 10", {{1, 3, 0, 0, 2}, {2, 3, 9, 0, 2}, {3, 3, 10, 0, 2}}, false, 10, "3@0+10 3@10+1 "},
        // Outside the image: not read.
        {"last register word ok, DWord beyond not", {{1, 3, 65535, 0, 2}, {2, 3, 65535, 0, 4}}, false, 125,
         "3@65535+1 "},
        {"coil words above 4095", {{1, 1, 4095, 15, 1}, {2, 1, 4096, 0, 1}}, false, 125, "1@4095+1 "},
        {"MDHalf doubling out of range", {{1, 7, 40000, 0, 4}}, true, 125, "0@0+1 "},
        // A String takes its characters two a word.
        {"String last reaches its last word", {{1, 3, 0, 0, 2}, {2, 3, 20, 0, 10, 10}}, false, 125, "3@0+25 "},
        {"String of odd length alone", {{1, 3, 20, 0, 10, 9}}, false, 125, "3@20+5 "},
        {"String beyond the limit opens a block", {{1, 3, 0, 0, 2}, {2, 3, 8, 0, 10, 6}}, false, 10, "3@0+1 3@8+3 "},
        {"String past the last register", {{1, 3, 65534, 0, 10, 6}}, false, 125, "0@0+1 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str(BuildReadBlocks(c.vars, c.mdHalf, c.limit).Blocks), c.blocks) << c.name;

    // Both variables fall outside: bit 20 of word 65535 lies in word 65536, and a bit image of
    // 65536 entries ends at word 4095, below 5000. They are reported in the order given.
    const TBlockPlan plan = BuildReadBlocks({{7, 3, 65535, 20, 1}, {8, 2, 5000, 0, 1}}, false, 125);
    // An assertion that stops the test, since the next line indexes the list.
    ASSERT_EQ(plan.OutOfRange.size(), 2u);
    EXPECT_EQ(plan.OutOfRange[0].ID, 7);

    // A null setting gives 10 and an unreadable one 125; a readable value is held between those
    // bounds, so 5 becomes 10, 300 becomes 125 and 60 stays.
    struct Limit { bool isNull, readable; long long v; int limit; };
    for (const Limit &l : {Limit{true, true, 0, 10}, Limit{false, true, 5, 10}, Limit{false, true, 300, 125},
                           Limit{false, true, 60, 60}, Limit{false, false, 0, 125}})
        EXPECT_EQ(BlockLimit(l.isNull, l.readable, l.v), l.limit) << l.v;
}

TEST(PlcList, SharingTable)
{
    // The address goes into both IP and Serial, so one helper serves the serial and the network
    // types.
    auto plc = [](int type, const char *addr, int slave, const char *port = "502") {
        TPlcSettings s;
        s.CommTypeI = type;
        s.IP = s.Serial = QString::fromLatin1(addr);
        s.Address = slave;
        s.Port = QString::fromLatin1(port);
        return s;
    };
    struct Case { const char *name; TPlcSettings p, q; TShareRule rule; };
    // The type of the first PLC matters: a type 1 line accepts a type 5 slave, yet two type 5 PLCs
    // on one port stay apart. Type 2 joins only when the gateway port matches too, while type 3
    // reports an equal IP even if the ports differ.
    const Case cases[] = {
        {"RTU line, other slave", plc(1, "COM1", 1), plc(1, "COM1", 2), TShareRule::Join},
        {"RTU line, same slave", plc(1, "COM1", 1), plc(1, "COM1", 1), TShareRule::SameSlave},
        {"RTU line takes a PCOM slave", plc(1, "COM1", 1), plc(5, "COM1", 2), TShareRule::Join},
        {"TCP, same IP", plc(3, "10.0.0.1", 1, "502"), plc(3, "10.0.0.1", 1, "503"), TShareRule::SameIP},
        {"RTU over TCP, other slave", plc(2, "10.0.0.1", 5), plc(2, "10.0.0.1", 6), TShareRule::Join},
        {"RTU over TCP, same slave", plc(2, "10.0.0.1", 5), plc(2, "10.0.0.1", 5), TShareRule::SameSlave},
        {"RTU over TCP, other gateway port", plc(2, "10.0.0.1", 5, "502"), plc(2, "10.0.0.1", 6, "503"),
         TShareRule::Apart},
        {"RTU over TCP beside Modbus TCP", plc(2, "10.0.0.1", 5), plc(3, "10.0.0.1", 6), TShareRule::SameIP},
        {"simulators", plc(0, "", 1), plc(0, "", 1), TShareRule::Apart},
        {"PCOM serial", plc(5, "COM2", 1), plc(5, "COM2", 2), TShareRule::Apart},
    };
    // The casts make a failure print the rules as plain numbers.
    for (const Case &c : cases)
        EXPECT_EQ(int(ShareRule(c.p, c.q)), int(c.rule)) << c.name;
    EXPECT_EQ(ChannelIdentity(plc(1, "COM1", 3)), "COM1");
    EXPECT_EQ(ChannelIdentity(plc(4, "10.1.1.1", 3)), "10.1.1.1");
    // Types without a real channel get a fixed text, whatever address the row holds.
    EXPECT_EQ(ChannelIdentity(plc(0, "x", 3)), "Simulator");
    EXPECT_EQ(ChannelIdentity(plc(9, "x", 3)), "Unknown PLC type");
}

TEST(PortForm, IsWrongIP)
{
    struct Case { const char *ip; bool wrong; };
    // Four parts of digits, each at most 255, are required. A leading zero is refused, as in "01"
    // or "010", but the all-zero "000" passes.
    const Case cases[] = {
        {"192.168.0.1", false}, {"192.168.000.1", false}, {"1.2.3.4", false}, {"255.255.255.255", false},
        {"192.168.01.1", true},  {"010.0.0.1", true},       {"192.168.1", true},   {"192.168.1.256", true},
        {"192.168.1.1.", true},  {"192.168.1.a", true},     {"", true},            {"1.2.3.4.5", true},
        {".1.2.3", true},        {"1234.1.1.1", true},      {"1..2.3", true},      {"1.2.3.4444", true},
        {"localhost", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsWrongIP(QString::fromLatin1(c.ip)), c.wrong) << c.ip;
}

TEST(PortForm, ClockWords)
{
    const QDateTime t(QDate(2013, 12, 31), QTime(23, 59, 59, 990));
    // The words are year, month * 100 + day, hour * 100 + minute and second * 100 + hundredths.
    // BCD keeps the same decimal digits as hex digits, so 1231 becomes 0x1231.
    EXPECT_EQ(ClockWords(t, true, false, false), (std::vector<quint16>{0x2013, 0x1231, 0x2359, 0x5999}));
    EXPECT_EQ(ClockWords(t, false, false, false), (std::vector<quint16>{2013, 1231, 2359, 5999}));
    // Never into the next second; half to even below that.
    EXPECT_EQ(ClockWords(QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59, 996)), false, false, false)[3], 5999);
    // 1.125 s is 112.5 hundredths and goes down to the even 112; 1.135 s is 113.5 and goes up to
    // 114.
    EXPECT_EQ(ClockWords(QDateTime(QDate(2013, 1, 1), QTime(0, 0, 1, 125)), false, false, false)[3], 112);
    EXPECT_EQ(ClockWords(QDateTime(QDate(2013, 1, 1), QTime(0, 0, 1, 135)), false, false, false)[3], 114);
    // Monday, a holiday: 1 * 256 + 1.
    const auto w = ClockWords(QDateTime(QDate(2024, 4, 1), QTime(8, 0)), false, true, true);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[4], 257);
    // Sunday counts as 7, in the high byte. The day word stays binary even when the clock words
    // are BCD.
    EXPECT_EQ(ClockWords(QDateTime(QDate(2024, 4, 7), QTime(8, 0)), true, true, false)[4], 7 * 256);
}

TEST(SimImage, DecodeEncode)
{
    // Static, to keep 192 KiB off the stack.
    static quint16 regs[65536];
    static quint8 bits[65536];
    QByteArray file(131072 + 10, 0);   // longer files are accepted
    // Registers are stored low byte first: 0x34, 0x12 reads as 0x1234.
    file[0] = char(0x34);
    file[1] = char(0x12);
    // Low byte of the last register, 65535 * 2 = 131070, which proves that decoding reaches the
    // end of the image.
    file[131070] = char(0xFF);
    EXPECT_TRUE(DecodeSimImage(file, TSimImageKind::Registers, regs).isEmpty());
    EXPECT_EQ(regs[0], 0x1234);
    EXPECT_EQ(regs[65535], 0x00FF);
    // Encoding yields exactly 65536 * 2 bytes, so the 10 surplus bytes do not come back.
    EXPECT_EQ(EncodeSimImage(TSimImageKind::Registers, regs), file.left(131072));

    // Short: an error and an empty image.
    EXPECT_FALSE(DecodeSimImage(file.left(100), TSimImageKind::Registers, regs).isEmpty());
    // The register held 0x1234 from the first decode, so a zero shows that the failed one cleared
    // it.
    EXPECT_EQ(regs[0], 0);
    QByteArray b(65536, 0);
    b[5] = 7;
    EXPECT_TRUE(DecodeSimImage(b, TSimImageKind::Bits, bits).isEmpty());
    // Any nonzero byte, here 7, is stored as 1.
    EXPECT_EQ(bits[5], 1);
}

TEST(PlcImageDeathTest, ReadingPastAnImageIsReported)
{
#ifndef TV_ASAN
    // Without the sanitizer the read is undefined behaviour that need not end the process, so
    // there is nothing to expect.
    GTEST_SKIP() << "only an AddressSanitizer build reports the read";
#else
    // This style runs the test binary anew for each death check instead of continuing in a bare
    // fork, which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TPlcForm p(nullptr);
    volatile int past = 65536;   // not known to the compiler
    // A volatile load: kept whatever its result is used for.
    const auto read = [&](const auto &image) {
        // Indexing goes through a plain pointer, so no bounds check of the image type itself can
        // step in before the sanitizer.
        const volatile auto *at = &image[0];
        return int(at[past]);
    };
    // Index 65536 is the first element past the image. The read runs in a child process, so the
    // test survives to check the other images. The expected text requires the image to lie on the
    // heap; stack or global storage would be reported under another name.
    EXPECT_DEATH(read(p.PlcRegisters), "heap-buffer-overflow");
    EXPECT_DEATH(read(p.PlcBits), "heap-buffer-overflow");
    EXPECT_DEATH(read(p.PlcInputs), "heap-buffer-overflow");
    EXPECT_DEATH(read(p.PlcInputRegisters), "heap-buffer-overflow");
#endif
}
