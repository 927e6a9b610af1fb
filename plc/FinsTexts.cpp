/*
 * Turns a FINS response code into the text shown to the user. The codes of the client's own checks
 * are handled first, then the table is searched for an exact match; a row without a text is put
 * together from the category of the code's high byte and the code in hex. The table is constant,
 * so a text depends only on the code and, for a FINS/TCP error, on the reply bytes.
 */
#include "plc/FinsTexts.h"
#include "plc/FinsFrames.h"
#include "plc/ModbusTexts.h"

namespace tv {

// Rows without a text of their own show their category and code.
const TFinsResponse kvFinsResponses[85] = {
    {0x0000, "Normal completion"},
    {0x0001, nullptr},
    {0x0101, "Local node error. Local node not part of Network Add to Network."},
    {0x0102, nullptr}, {0x0103, nullptr}, {0x0104, nullptr}, {0x0105, nullptr}, {0x0106, nullptr},
    {0x0201, "Destination node error. Destination node not part of Network Add to Network."},
    {0x0202, nullptr}, {0x0203, nullptr}, {0x0204, nullptr}, {0x0205, nullptr},
    {0x0301, nullptr}, {0x0302, nullptr}, {0x0303, nullptr}, {0x0304, nullptr},
    {0x0401, "Not executable. An undefined command has been used. Check the command code and be sure that the Unit supports it."},
    {0x0402, nullptr},
    {0x0501, nullptr}, {0x0502, nullptr}, {0x0503, nullptr}, {0x0504, nullptr},
    {0x1001, nullptr}, {0x1002, nullptr}, {0x1003, nullptr}, {0x1004, nullptr}, {0x1005, nullptr},
    {0x1101, nullptr}, {0x1102, nullptr},
    {0x1103, "Parameter error. The first address is in an inaccessible area. Set a first address that is in an accessible area."},
    {0x1104, nullptr}, {0x1106, nullptr}, {0x1109, nullptr}, {0x110A, nullptr}, {0x110B, nullptr}, {0x110C, nullptr},
    {0x2002, nullptr}, {0x2003, nullptr}, {0x2004, nullptr}, {0x2005, nullptr}, {0x2006, nullptr}, {0x2007, nullptr},
    {0x2101, nullptr}, {0x2102, nullptr}, {0x2103, nullptr}, {0x2105, nullptr}, {0x2106, nullptr}, {0x2107, nullptr},
    {0x2108, nullptr},
    {0x2201, "Not executable in current mode: Not possible during execution."},
    {0x2202, nullptr}, {0x2203, nullptr}, {0x2204, nullptr}, {0x2205, nullptr},
    {0x2206, "Not executable in current mode: Wrong PLC mode (Run)."},
    {0x2207, nullptr}, {0x2208, nullptr},
    {0x2301, nullptr},
    {0x2302, "No such device: Missing memory."},
    {0x2303, nullptr},
    {0x2401, nullptr},
    {0x2502, "Unit Error: Memory Error."},
    {0x2503, nullptr}, {0x2504, nullptr}, {0x2505, nullptr}, {0x2506, nullptr}, {0x2507, nullptr},
    {0x2509, "Unit Error: SYSMAC BUS/2 error."},
    {0x250A, nullptr}, {0x250D, nullptr},
    {0x250F, "Unit Error: Memory Error."},
    {0x2510, nullptr},
    {0x2601, nullptr}, {0x2602, nullptr}, {0x2604, nullptr}, {0x2605, nullptr}, {0x2606, nullptr}, {0x2607, nullptr},
    {0x2608, nullptr}, {0x2609, nullptr}, {0x260A, nullptr}, {0x260B, nullptr},
    {0x3001, "Access Right Error: No access right."},
    {0x4001, "Abort: Service aborted."},
};

namespace {

// Each text ends in a space so that the end code can follow directly. Every high byte found in the
// table has a case here; a new table row with another one needs its own case, or its text will
// lack the category.
const char *Category(uint8_t mainCode)
{
    switch (mainCode) {
    case 0x00: return "";
    case 0x01: return "Local node error. ";
    case 0x02: return "Destination node error. ";
    case 0x03: return "Communications controller error. ";
    case 0x04: return "Not executable. ";
    case 0x05: return "Routing error. ";
    case 0x10: return "Command format error. ";
    case 0x11: return "Parameter error. ";
    case 0x20: return "Read not possible. ";
    case 0x21: return "Write not possible. ";
    case 0x22: return "Not executable in current mode: ";
    case 0x23: return "No such device: ";
    case 0x24: return "Cannot Start/Stop: ";
    case 0x25: return "Unit Error: ";
    case 0x26: return "Command Error: ";
    case 0x30: return "Access Right Error: ";
    case 0x40: return "Abort: ";
    default: return "";
    }
}

// Pads with zeros to at least the given digits and does not cut longer values: 0x1A2 with 4 digits
// gives 01A2.
QString Hex(uint32_t v, int digits)
{
    return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

QString FinsResponseText(uint16_t responseCode, const QByteArray &reply)
{
    // The response code says only that the header carried an error; the 32-bit code itself stands
    // big-endian in bytes 12 to 15 of the reply. Bytes 00 00 00 03 there give $00000003.
    if (responseCode == kvFinsTcpError) {
        uint32_t code = 0;
        // Stops at the end of a short reply, so the default empty one gives $00000000. The cast to
        // uint8_t keeps a byte above 0x7F from being sign-extended over the digits already
        // gathered.
        for (qsizetype i = 12; i < 16 && i < reply.size(); ++i)
            code = (code << 8) | uint8_t(reply[i]);
        return QStringLiteral("FINS/TCP error code $") + Hex(code, 8);
    }
    if (responseCode == kvFinsLengthError)
        return QStringLiteral("Reply length error");
    for (const TFinsResponse &r : kvFinsResponses) {
        if (r.ResponseCode != responseCode)
            continue;
        // A row's own text is returned as it stands, without the numeric code.
        if (r.ResponseString)
            return QString::fromLatin1(r.ResponseString);
        const QString code = QStringLiteral("End code $") + Hex(responseCode, 4);
        // Needs its own case because high byte 0 has an empty category, which would leave the bare
        // code.
        if (responseCode == 0x0001)
            return QStringLiteral("Service was interrupted. ") + code;
        // For example 0x1101 has the high byte 0x11 and gives "Parameter error. End code $1101".
        return QString::fromLatin1(Category(uint8_t(responseCode >> 8))) + code;
    }
    // Codes missing from the table, such as 0x1105, end here even if their high byte has a
    // category.
    return {};
}

// For a code without a text the result is the prefix alone, so it is not empty even when
// FinsResponseText is.
QString FinsResponseErrorText(uint16_t responseCode, const QByteArray &reply)
{
    return kvReplyErrorPrefix + FinsResponseText(responseCode, reply);
}

} // namespace tv
