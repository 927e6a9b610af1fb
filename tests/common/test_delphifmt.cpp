/*
 * Holds the number, date and colour conversions to Delphi's text rules, mostly through tables of
 * input and expected output. Formatting takes a TFormatSettings, and the same value is often run
 * with the dot, comma and Hungarian settings to show that separators come from there. Parsing
 * tests keep good and bad inputs in separate loops, since a parser reports failure by its return
 * value. Dates are doubles that count days from 1899-12-30, with the time of day as the fraction,
 * and several tests depend on how that works below zero.
 */
#include "common/DelphiFmt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace tv;

// GoogleTest finds this overload by argument lookup, so it has to stay in the global namespace,
// where QString lives. Failed comparisons then show readable text.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// The thousand separator of the default settings. Expected texts write it as '_' and replace it,
// because a no-break space in a literal looks like an ordinary one.
const QChar kNbsp(0x00A0);

TFormatSettings CommaThousands()
{
    // Works on a copy, so the shared default settings keep their own separator for the other
    // tests.
    TFormatSettings fs = DotFormatSettings();
    fs.ThousandSeparator = QLatin1Char(',');
    return fs;
}

// 2024-03-05 (a Tuesday) 14:07:09.045
TDateTime Sample()
{
    // Adding the two parts is right only for dates from day 0 on; before that the fraction counts
    // away from zero.
    return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
}

} // namespace

TEST(FloatToStr, GeneralFormatWith15Digits)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is 0.30000000000000004 and prints as
    // 0.3. Fixed notation lasts up to 15 integer digits, so 999999999999999 stays plain while 1e15
    // turns to 1E15. On the small side 0.00001 is still fixed and 0.000001 is not. Negative zero
    // loses its sign.
    const struct {
        double v;
        const char *text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-0.5, "-0.5"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {9999999999999999.0, "1E16"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.00005, "0.00005"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {-1.5e300, "-1.5E300"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.v), QString::fromLatin1(c.text)) << c.v;
    EXPECT_EQ(FloatToStr(-1.5, HungarianFormatSettings()), "-1,5");
    EXPECT_EQ(FloatToStr(2.5e-9, HungarianFormatSettings()), "2,5E-9");
}

TEST(FormatFloat, Patterns)
{
    const TFormatSettings comma = CommaThousands();
    // Sections separated by ';' serve positive, negative and zero values, and the choice depends
    // on the rounded value: -0.01 under one decimal counts as zero. With an exponent, the integer
    // placeholders set how many digits stand before the point, so 00.0E+0 turns 12345 into
    // 12.3E+3. If rounding adds a digit the exponent moves too: 999.9 is 9.999e+2, which becomes
    // 1.00e+3. Literals may split the digits, as in 12-34.
    const struct {
        const char *format;
        double v;
        const char *text;
    } cases[] = {
        // Rounding is half up on the 18-digit decimal form of the double.
        {"0.00", 1.005, "1.00"},   // 1.00499999999999989...
        {"0.00", 1.125, "1.13"},   // exact in binary
        {"0.00", 0.125, "0.13"},
        {"0.000", 0.0005, "0.001"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"0", -0.4, "0"},            // no "-0"
        {"0.0", -0.04, "0.0"},
        {"0.0", 9.96, "10.0"},
        {"#.##", 0, ""},
        {"#.##", 0.5, ".5"},
        {"0.##", 1, "1"},
        {"0.##", 1.2, "1.2"},
        {"#0.00", 1234.5, "1234.50"},
        {".00", 12.5, "12.50"},
        {"000", 7, "007"},
        {"0000.000", -12.5, "-0012.500"},
        {"00-00", 1234, "12-34"},
        {"#,##0.0", 1234567.89, "1,234,567.9"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1,000"},
        {"#,##0", 100000, "100,000"},
        {"#,##0", -1234, "-1,234"},
        {"0.0E+00", 12345, "1.2E+04"},
        {"0.0E+00", 0, "0.0E+00"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"0.00E-0", 0.000123, "1.23E-4"},
        {"0.00E-0", 123, "1.23E2"},
        {"0.00e+0", 999.9, "1.00e+3"},
        {"0.0;(0.0);\"nulla\"", 5, "5.0"},
        {"0.0;(0.0);\"nulla\"", -5, "(5.0)"},
        {"0.0;(0.0);\"nulla\"", 0, "nulla"},
        {"0.0;(0.0);\"nulla\"", -0.01, "nulla"},   // rounds to zero
        {"0.0;(0.0)", -0.01, "0.0"},
        {"0.0;;\"zero\"", -5, "-5.0"},               // empty negative section
        {"\"Temp: \"0.0' °C'", 21.456, "Temp: 21.5 °C"},
        {"0.0 \"a;b\"", 1, "1.0 a;b"},               // ';' inside quotes
        {"", 1.5, "1.5"},
        {";0", 1.5, "1.5"},
        {"0", 1e25, "1E25"},                         // over 18 integer digits
        {"0.00", kNaN, "NAN"},
        {"0.00", -kInf, "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.v, comma), QString::fromUtf8(c.text))
            << c.format << " " << c.v;

    // Without a settings argument the default ones apply, hence the no-break spaces.
    EXPECT_EQ(FormatFloat("#,##0.0", 1234567.89), QString("1_234_567.9").replace('_', kNbsp));
    EXPECT_EQ(FormatFloat("0.00", 3.14159, HungarianFormatSettings()), "3,14");
}

TEST(FormatNumber, DelphiFormatSpecifiers)
{
    const TFormatSettings comma = CommaThousands();
    // %d cuts the fraction towards zero, while %f and %n round half away from it: -1234.5 gives
    // -1,235. For %d and %x the precision is a minimum digit count that leaves out the sign, so -5
    // becomes -0005. For %e it counts all mantissa digits, so %.3e shows 1.23. %x and %u see a
    // negative number as 32 bits. An unknown or unfinished specifier is copied as it stands.
    const struct {
        const char *format;
        double v;
        const char *text;
    } cases[] = {
        {"%d", 42.9, "42"},
        {"%d", -42.9, "-42"},
        {"%5d", 42, "   42"},
        {"%-5d|", 42, "42   |"},
        {"%.4d", -5, "-0005"},
        {"%x", 255, "FF"},
        {"%.4x", 255, "00FF"},
        {"%x", -1, "FFFFFFFF"},
        {"%u", -1, "4294967295"},
        {"%f", 2, "2.00"},
        {"%.2f", 3.14159, "3.14"},
        {"%.0f", 2.5, "3"},
        {"%.1f", -0.04, "0.0"},
        {"%8.2f", -3.14159, "   -3.14"},
        {"%e", 1, "1.00000000000000E+000"},
        {"%.3e", -0.00012345, "-1.23E-004"},
        {"%g", 1e20, "1E20"},
        {"%.3g", 3.14159, "3.14"},
        {"%n", 1234567.891, "1,234,567.89"},
        {"%.0n", -1234.5, "-1,235"},
        {"%s", 1.5, "1.5"},
        {"%0:d", 7, "7"},
        {"Érték: %.1f V", 12.34, "Érték: 12.3 V"},
        {"100%%", 0, "100%"},
        {"%z", 1, "%z"},
        {"%", 1, "%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatNumber(QString::fromUtf8(c.format), c.v, comma), QString::fromUtf8(c.text))
            << c.format << " " << c.v;

    // %m takes the currency sign, its place and the decimals from the settings.
    EXPECT_EQ(FormatNumber("%m", 1234.5, HungarianFormatSettings()),
              QString("1_234,50 Ft").replace('_', kNbsp));
}

TEST(StrToFloat, DelphiTextToFloat)
{
    // Blanks around the number are accepted, and so is a missing digit on one side of the point. A
    // value too small for a double becomes 0, but one too large, 1e400, is among the rejected
    // texts below.
    const struct {
        const char *text;
        double v;
    } good[] = {
        {"1.5", 1.5},     {" 1.5 ", 1.5},   {"-2.5e3", -2500}, {"+.5", 0.5},
        {"1.", 1},        {"1E-2", 0.01},   {"0.1", 0.1},      {"1e-400", 0},
        {"007", 7},       {"\t3\t", 3},
    };
    for (const auto &c : good) {
        // A start value that no row expects, so a parser that returns true without storing a
        // result is caught.
        double v = -99;
        EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
        EXPECT_EQ(v, c.v) << c.text;
    }
    // Thousand separators are refused even where they are well placed, and so is NAN, although
    // FloatToStr writes it.
    for (const char *bad : {"", " ", "1,5", "1 000", "1,000.5", "abc", "1e", "1.2.3", "--1",
                            "0x10", ".", "1e400", "NAN", "12a"}) {
        double v;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    }
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", v, HungarianFormatSettings()));
    EXPECT_EQ(v, 1.5);
    // The decimal comma replaces the point; the two are not accepted side by side.
    EXPECT_FALSE(TryStrToFloat("1.5", v, HungarianFormatSettings()));
    EXPECT_EQ(StrToFloatDef("x", -1), -1);
}

TEST(StrToInt, DecimalAndHex)
{
    // Hex digits fill the 32 bits as a pattern, so $FFFFFFFF is -1, while a decimal number must
    // fit the signed range. That is why 2147483648 fails below, and $100000000 fails because it
    // needs a 33rd bit.
    const struct {
        const char *text;
        int v;
    } good[] = {{"123", 123},       {" -45 ", -45},        {"+7", 7},
                {"$FF", 255},       {"0x1f", 31},          {"-$10", -16},
                {"$FFFFFFFF", -1},  {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}};
    for (const auto &c : good) {
        int v = 0;
        EXPECT_TRUE(TryStrToInt(c.text, v)) << c.text;
        EXPECT_EQ(v, c.v) << c.text;
    }
    for (const char *bad : {"", "-", "$", "12a", "1.0", "2147483648", "$100000000", "1 2"}) {
        int v;
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    }
    EXPECT_EQ(StrToIntDef("x", 9), 9);
    EXPECT_EQ(StrToInt64Def("9223372036854775807", 0), LLONG_MAX);
    // The same wrap at 64 bits. The next line is one above LLONG_MAX in decimal, so the default 5
    // comes back.
    EXPECT_EQ(StrToInt64Def("$FFFFFFFFFFFFFFFF", 0), -1);
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 5), 5);
}

TEST(Rounding, BankersHalfAwayAndMulDiv)
{
    // The two functions differ only on exact halves: 2.5 goes to the even 2 or away from zero to
    // 3, while 3.5 gives 4 in both. Values beyond 64 bits stop at the limit, and NaN gives 0.
    const struct {
        double v;
        qint64 bankers;
        qint64 away;
    } cases[] = {{2.5, 2, 3},   {3.5, 4, 4},   {-2.5, -2, -3}, {-3.5, -4, -4}, {0.5, 0, 1},
                 {-0.5, 0, -1}, {2.4999, 2, 2}, {1e300, LLONG_MAX, LLONG_MAX}, {kNaN, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(Round(c.v), c.bankers) << c.v;
        EXPECT_EQ(RoundHalfAway(c.v), c.away) << c.v;
    }
    // 800 / 24 is 33.33, which rounds to 33. Halves go away from zero whatever the operand signs:
    // 7 * -3 / 2 is -10.5 and gives -11.
    EXPECT_EQ(MulDiv(100, 8, 24), 33);
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(7, -3, 2), -11);
    EXPECT_EQ(MulDiv(-7, -3, -2), -11);
    EXPECT_EQ(MulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX);   // 64-bit intermediate
    // -1 reports a zero divisor or an overflow, but it is also a proper result, as for -1 * 1 / 2
    // above. A caller cannot tell them apart by the value alone.
    EXPECT_EQ(MulDiv(5, 1, 0), -1);
    EXPECT_EQ(MulDiv(INT_MAX, 4, 2), -1);                    // result overflows
}

TEST(DateTime, EncodeDecodeAndDelphiNegativeDates)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
    // A failed encode must leave its output alone; the 5 is checked after both calls.
    TDateTime v = 5;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_EQ(v, 5);

    int y, m, d, h, n, s, ms;
    // The fraction of a negative date is the time of day: 1899-12-29 06:00.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(QString("%1-%2-%3 %4").arg(y).arg(m).arg(d).arg(h), "1899-12-29 6");
    // -0.25 has day part 0, so it names the same moment as 0.25.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -0.25), "1899-12-30 06:00");
    // Plain addition on the double would give -0.25 here. On the next line it would give -0.75,
    // which reads as 18:00 on 1899-12-30 instead of 06:00 the day before. The step therefore has
    // to be made on a continuous time scale and converted back.
    EXPECT_EQ(IncSecond(-1.25, 86400), 0.25);
    EXPECT_EQ(IncSecond(0.25, -86400), -1.25);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss",
                             IncSecond(EncodeDate(2024, 2, 28) + EncodeTime(23, 59, 59, 0), 1)),
              "2024-02-29 00:00:00");
    // Time rounds to the millisecond, into the next day if need be.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", 45351 + 0.9999999999),
              "2024-03-01 00:00:00.000");

    // Days run from 1 for Sunday to 7 for Saturday, and the time of day does not count: Monday
    // plus 0.99 is still 2.
    EXPECT_EQ(DayOfWeek(0), 7);                          // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);     // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 4) + 0.99), 2);

    const QDateTime q(QDate(2024, 3, 15), QTime(13, 45, 30, 123));
    const TDateTime t = DateTimeFromQ(q);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", t), "2024-03-15 13:45:30.123");
    EXPECT_EQ(DateTimeToQ(t), q);
    // An invalid QDateTime maps to 0, which is also the valid day 1899-12-30, so the way back
    // cannot restore the invalid state.
    EXPECT_EQ(DateTimeFromQ(QDateTime()), 0);
    EXPECT_FALSE(DateTimeToQ(kNaN).isValid());
}

TEST(FormatDateTime, PatternLetters)
{
    const TDateTime t = Sample();
    // Letters work in either case, and m means minutes when it follows an hour, otherwise the
    // month. An am/pm marker switches the hour to 12-hour form even though it stands after it, so
    // the whole pattern must be known before the hour is written. An empty format acts like "c".
    const struct {
        const char *format;
        const char *text;
    } cases[] = {
        {"YYYY.MM.DD. HH:NN:SS", "2024.03.05. 14:07:09"},
        {"YYYY-MM-DD HH:NN:SS", "2024-03-05 14:07:09"},
        {"YYYY-MM-DD HH:NN:SS.ZZZ", "2024-03-05 14:07:09.045"},
        {"YYMM", "2403"},
        {"YYYY.MM.DD HH:NN", "2024.03.05 14:07"},
        {"hh:nn:ss", "14:07:09"},
        {"h:m", "14:7"},                  // m after h: minutes
        {"hh:mm", "14:07"},
        {"yyyy mm", "2024 03"},
        {"d/m/yy", "5.3.24"},             // '/' is the date separator
        {"mmm mmmm", "márc. március"},
        {"ddd dddd", "K kedd"},
        {"ddddd", "2024.03.05."},
        {"dddddd", "2024. március 5."},
        {"c", "2024.03.05. 14:07:09"},
        {"", "2024.03.05. 14:07:09"},
        {"t|tt", "14:07|14:07:09"},
        {"hh:nn am/pm", "02:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"h ampm", "2 du."},
        {"z|zzz", "45|045"},
        {"hh 'hh' \"nn\"", "14 hh nn"},
        {"hh 'am/pm'", "14 am/pm"},       // quoted marker: still 24-hour
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), t), QString::fromUtf8(c.text))
            << c.format;

    // "c" leaves the time out when the fraction is zero, so midnight shows as a bare date.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "2024.03.05.");
    // Hour 0 is written as 12 on the 12-hour clock.
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeDate(2024, 3, 5)), "12 am");
    EXPECT_EQ(FormatDateTime("dddd", EncodeDate(2024, 3, 3)), "vasárnap");
    TFormatSettings fs = DotFormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    // '/' and ':' in a pattern stand for the separators in the settings, not for themselves.
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", t, fs), "2024-03-05 14.07");
}

TEST(StrToDateTime, StoredForms)
{
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    // The default settings accept dashes, dots and the T form alike. A time alone falls on day 0,
    // so 14:07 is a pure fraction. The 1899 row needs the time subtracted from the negative day:
    // -1 and 06:00 make -1.25.
    const struct {
        const char *text;
        TDateTime v;
    } good[] = {
        {"2024-03-05 14:07:09", t},
        {"2024-03-05 14:07:09.045", t + EncodeTime(0, 0, 0, 45)},
        {"2024-03-05T14:07:09", t},
        {"2024.03.05. 14:07:09", t},
        {" 2024. 03. 05. 14:07:09 ", t},
        {"2024.03.05.", EncodeDate(2024, 3, 5)},
        {"2024.3.5", EncodeDate(2024, 3, 5)},
        {"2024.03.05 2:07:09 du.", t},
        {"14:07", EncodeTime(14, 7, 0, 0)},
        {"1899-12-29 06:00", -1.25},
    };
    for (const auto &c : good) {
        TDateTime v = -1;
        EXPECT_TRUE(TryStrToDateTime(QString::fromUtf8(c.text), v)) << c.text;
        // The tolerance of 1e-10 day is about 9 microseconds, far below the millisecond that the
        // text can hold.
        EXPECT_NEAR(v, c.v, 1e-10) << c.text;
    }
    // Ranges are checked as well as form: February 30, hour 25 and minute 60 fail. So do trailing
    // text, an hour without minutes, and 13 with an afternoon marker.
    for (const char *bad : {"", "garbage", "2024-02-30", "2024-03-05 25:00", "2024-03-05 14:60",
                            "2024-03-05 14:07:09 x", "2024-03-05 14", "13:00 du."}) {
        TDateTime v;
        EXPECT_FALSE(TryStrToDateTime(QString::fromUtf8(bad), v)) << bad;
    }

    TFormatSettings dmy = DotFormatSettings();
    // The field order comes from ShortDateFormat, so 05/03 is read as 5 March here.
    dmy.ShortDateFormat = "dd/mm/yyyy";
    dmy.DateSeparator = QLatin1Char('/');
    TDateTime v = 0;
    ASSERT_TRUE(TryStrToDateTime("05/03/2024 14:07:09", v, dmy));
    EXPECT_EQ(v, t);

    const TDateTime s = Sample();
    ASSERT_TRUE(TryStrToDateTime(FormatDateTime("YYYY-MM-DD HH:NN:SS.ZZZ", s), v));
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD HH:NN:SS.ZZZ", v), "2024-03-05 14:07:09.045");
}

TEST(Colors, TColorAndRgba)
{
    // Converting swaps the red and blue bytes and adds full alpha. A top byte of FF marks a system
    // colour, whose low byte is looked up; an unknown index gives opaque black. clNone and
    // clDefault become fully transparent.
    const struct {
        TColor c;
        quint32 rgba;
    } cases[] = {
        {0x000000FF, 0xFFFF0000},                     // clRed
        {0x00FF8040, 0xFF4080FF},                     // 0x00BBGGRR
        {TColor(0xFF00000F), 0xFFF0F0F0},             // clBtnFace
        {TColor(0xFF000005), 0xFFFFFFFF},             // clWindow
        {TColor(0xFF000008), 0xFF000000},             // clWindowText
        {TColor(0xFF00000D), 0xFF0078D7},             // clHighlight
        {TColor(0xFF000050), 0xFF000000},             // no such system colour
        {clNone, 0},
        {clDefault, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ColorToRgba(c.c), c.rgba) << std::hex << c.c;
    EXPECT_EQ(RgbaToColor(0xFF4080FF), 0x00FF8040);
    EXPECT_EQ(RgbaToColor(0x80FF0000), 0x000000FF);   // alpha dropped
    // Zero alpha means no colour, whatever the other bytes hold.
    EXPECT_EQ(RgbaToColor(0x00123456), clNone);
}

TEST(FormatSettings, HungarianNames)
{
    const TFormatSettings &dot = DotFormatSettings();
    EXPECT_EQ(dot.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(dot.ThousandSeparator, kNbsp);
    // The name arrays count from 0. The day names begin with Sunday, so index 3 is Wednesday, one
    // less than the DayOfWeek number.
    EXPECT_EQ(dot.LongMonthNames[0], QString::fromUtf8("január"));
    EXPECT_EQ(dot.ShortDayNames[3], QString::fromUtf8("Sze"));
    EXPECT_EQ(dot.LongDayNames[4], QString::fromUtf8("csütörtök"));
    EXPECT_EQ(HungarianFormatSettings().DecimalSeparator, QLatin1Char(','));
}
