// Pure rules: the modem reply parser, reset-switch templates, SMS parts and
// alphabet, gateway values, file name parts, voices.
#include "app/notify/ModemReply.h"
#include "app/notify/NotifyText.h"
#include <gtest/gtest.h>

using namespace tv;
using K = TModemEventKind;

namespace {

// The parser is new for each call, so no unfinished line is carried over from another stream.
std::vector<TModemEvent> Parse(const QByteArray &bytes)
{
    TModemReplyParser p;
    std::vector<TModemEvent> out;
    p.Feed(bytes, out);
    return out;
}

TEST(ModemReply, EventsOfAStreamWholeOrByteByByte)
{
    const QByteArray stream =
        "AT\r\r\nOK\r\n\r\nERROR\r\n\r\n+CME ERROR: 10\r\n\r\n+CMS ERROR: 500\r\n\r\nNO ANSWER\r\n\r\nBUSY\r\n"
        "\r\nRING\r\n\r\n+CLIP: \"+36301234567\",145\r\n\r\n+CMT: \"+3620\",,\"26/12/17\"\r\nOK RING BUSY\r\n"
        "\r\n> \r\n+CMGS: 7\r\n\r\nNO DIALTONE\r\nVENDOR\r\n";
    // The echoed AT and unknown words come out as plain lines, while blank lines give no event. NO
    // ANSWER and NO DIALTONE share the kind NoCarrier. The last field carries the error code or
    // message number and is -1 otherwise. The line after +CMT is the message text, so its OK, RING
    // and BUSY raise no events.
    const std::vector<TModemEvent> expected = {
        {K::Line, "AT", {}, -1},         {K::Ok, {}, {}, -1},     {K::Error, {}, {}, -1},
        {K::Error, {}, {}, 10},          {K::Error, {}, {}, 500}, {K::NoCarrier, {}, {}, -1},
        {K::Busy, {}, {}, -1},           {K::Ring, {}, {}, -1},   {K::Clip, "+36301234567", {}, -1},
        {K::Cmt, "+3620", "OK RING BUSY", -1}, {K::Prompt, {}, {}, -1}, {K::Cmgs, {}, {}, 7},
        {K::NoCarrier, {}, {}, -1},      {K::Line, "VENDOR", {}, -1}};
    EXPECT_EQ(Parse(stream), expected);
    TModemReplyParser p;
    std::vector<TModemEvent> pieces;
    // One parser is kept for the whole loop because it holds the unfinished line between calls.
    // Equal results show that it does not matter where the serial port cuts the data.
    for (char c : stream)
        p.Feed(&c, 1, pieces);
    EXPECT_EQ(pieces, expected);
}

TEST(ModemReply, OverlongLineIsDroppedAndTheStreamGoesOn)
{
    const QByteArray stream = QByteArray(10000, 'x') + "\r\nOK\r\n";
    const auto ev = Parse(stream);
    ASSERT_EQ(ev.size(), 2u);
    // The long line is replaced by a single event, and the parser finds its place again at the
    // line end, so the OK after it is not lost.
    EXPECT_EQ(ev[0].Kind, K::Overlong);
    EXPECT_EQ(ev[1].Kind, K::Ok);
}

TEST(GsmCommand, Templates)
{
    // A tag's number is read as hexadecimal, so 13 gives 0x13. A doubled bracket stands for a
    // literal one. Empty or unknown tags are left out and an unclosed bracket stays as text, and
    // these set the error flag while the remaining bytes are still returned.
    struct Case {
        const char *templ;
        QByteArray bytes;
        bool error;
    } cases[] = {
        {"<<STX>", "<STX>", false},
        {"<stx>", "\x02", false},
        {"<0xff><0x01><0x01>//KMTronics", "\xff\x01\x01", false},
        {"<13>", "\x13", false},
        {"<>A", "A", true},
        {"<STX>SET1<ETX>//ArduinoNano+relé", "\x02SET1\x03", false},
        {"A<zz>B", "AB", true},
        {"A<B", "A<B", true},
    };
    for (const Case &c : cases) {
        bool error = false;
        EXPECT_EQ(ParseGsmCommand(QString::fromUtf8(c.templ), &error), c.bytes) << c.templ;
        EXPECT_EQ(error, c.error) << c.templ;
    }
}

TEST(Sms, Parts)
{
    const QString text150 = QString(149, 'a') + ' ' + QString(50, 'b');
    // The text has 200 characters and its only space is the 150th, so the cut falls there and not
    // at 160. The space stays with the first part, so joining the parts gives the text back.
    EXPECT_EQ(SplitSms(text150, 160), (QStringList{QString(149, 'a') + ' ', QString(50, 'b')}));
    EXPECT_EQ(SplitSms(QString(25, 'x'), 10), (QStringList{QString(10, 'x'), QString(10, 'x'), QString(5, 'x')}));
    EXPECT_EQ(SplitSms("Rövid.", 160), QStringList{"Rövid."});
    // The first four characters are ab.c, so the cut falls after the full stop; the next four are
    // cd and e around a space, so it falls after the space.
    EXPECT_EQ(SplitSms("ab.cd ef", 4), (QStringList{"ab.", "cd ", "ef"}));
    // A length below 1 uses 70 instead of looping for ever.
    EXPECT_EQ(SplitSms(QString(100, 'z'), 0), (QStringList{QString(70, 'z'), QString(30, 'z')}));
    EXPECT_EQ(SplitSms(QString(100, 'z'), -5).size(), 2);
}

TEST(Sms, GsmAlphabet)
{
    EXPECT_EQ(GsmSmsText("ÁÉÍÓÖŐÚÜŰ"), QByteArray("A\x1fIO\x5c\x5cU\x5e\x5e"));
    // Tab and escape become spaces, the brackets and the euro sign question marks, and @ is code 0
    // in the GSM alphabet. The length 8 is given because the literal would otherwise end at that
    // zero.
    EXPECT_EQ(GsmSmsText("a\tb\x1b[€]@"), QByteArray("a b ???\x00", 8));
}

TEST(Numbers, DialableAndCompared)
{
    for (const char *ok : {"36301234567", "+36301234567", "1"})
        EXPECT_TRUE(IsDialableNumber(ok)) << ok;
    // The long entry has 21 digits, one example of a number refused for its length alone.
    for (const char *bad : {"", "+", "36 30", "123;H", "\"1\"", "123456789012345678901", "++1"})
        EXPECT_FALSE(IsDialableNumber(bad)) << bad;
    EXPECT_TRUE(NumberInList("+36301234567", {"36301234567"}));
    EXPECT_FALSE(NumberInList("", {""}));
    EXPECT_FALSE(NumberInList("3630", {"36301234567"}));
}

TEST(Gateway, ValuesAreEncodedOneByOneAndTheKeyIsMasked)
{
    const QString url = GatewayUrl("https://gw.example/gateway", "k&y=1", "A&B=C #ő", "+36 30");
    EXPECT_EQ(url, "https://gw.example/gateway?key=k%26y%3D1&message=A%26B%3DC%20%23%C5%91&number=%2B36%2030");
    // The URL holds the key only in its encoded form, so masking has to look for that form and not
    // just the key as given.
    EXPECT_FALSE(MaskSecret(url, "k&y=1").contains("k%26y%3D1"));
    EXPECT_FALSE(MaskSecret("Error at " + url, "k&y=1").contains("k%26y"));
}

TEST(FileNames, UnsafePartsBecomeUnderscores)
{
    EXPECT_EQ(SafeFileNamePart("a/b\\c:d*e?f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");
    // The three characters before the x shrink to two underscores, so the result can be shorter
    // than the input; the line break becomes one more.
    EXPECT_EQ(SafeFileNamePart("../x\n"), "__x_");
    EXPECT_EQ(SafeFileNamePart("Kazánház 1"), "Kazánház 1");
}

TEST(Speech, VoicesAndParameters)
{
    QString lang, variant;
    ASSERT_TRUE(ParseVoiceDescription("eSpeak-HU+F3", lang, variant));
    EXPECT_EQ(lang, "hu");
    EXPECT_EQ(variant, "f3");
    ASSERT_TRUE(ParseVoiceDescription("espeak-en", lang, variant));
    // The variant still held f3 from the first description, so a description without one has to
    // clear it.
    EXPECT_EQ(variant, "");
    EXPECT_FALSE(ParseVoiceDescription("Microsoft Szabolcs", lang, variant));
    EXPECT_EQ(VoiceDescription("hu", "f3"), "eSpeak-HU+F3");
    const TSpeechParams p = SpeechParams(80, -2, 10);
    EXPECT_EQ(p.Volume, 80);
    EXPECT_EQ(p.Pitch, 40);
    // Rate 0 means 175; step 10 triples it to 525 and step -10 cuts it to a third, about 58,
    // before the limits 450 and 80 apply.
    EXPECT_EQ(p.Rate, 450);   // 525 clamped
    EXPECT_EQ(SpeechParams(100, 0, 0).Rate, 175);
    EXPECT_EQ(SpeechParams(100, 0, -10).Rate, 80);   // 58 clamped
}

} // namespace
