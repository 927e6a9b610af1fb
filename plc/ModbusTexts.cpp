/*
 * Turns error codes, mismatches and socket states into display strings. The TCP exception texts
 * end in a full stop and a space, so TcpResponseErrorText can append its hexadecimal dump
 * directly; the RTU texts stand alone. Codes without an entry get a default text.
 */
#include "plc/ModbusTexts.h"
#include "plc/ModbusFrames.h"
#include "plc/ModbusTypes.h"

#include <cstring>

namespace tv {

QString TcpExceptionText(uint8_t errorCode)
{
    switch (errorCode) {
    case 1: return QStringLiteral("Illegal function. ");
    case 2: return QStringLiteral("Illegal register. ");
    case 3: return QStringLiteral("Illegal Data Value. ");
    case 4: return QStringLiteral("Server Failure. ");
    case 5: return QStringLiteral("Acknoledge. ");
    case 6: return QStringLiteral("Server busy. ");
    case 10: return QStringLiteral("Gateway path not available. ");
    case 11: return QStringLiteral("Gateway No Response From Target. ");
    case kvLengthError: return QStringLiteral("Reply length error. ");
    default: return QStringLiteral("Error code not found. ");
    }
}

// Also has texts for code 7 and kvCrcError, which TcpExceptionText answers with its default.
QString RtuExceptionText(uint8_t errorCode)
{
    switch (errorCode) {
    case 1: return QStringLiteral("Illegal function");
    case 2: return QStringLiteral("Illegal register");
    case 3: return QStringLiteral("Illegal Data Value");
    case 4: return QStringLiteral("Server Failure");
    case 5: return QStringLiteral("Acknowledge");
    case 6: return QStringLiteral("Server busy");
    case 7: return QStringLiteral("Command message length is out of range");
    case 10: return QStringLiteral("Gateway path not available");
    case 11: return QStringLiteral("Gateway No Response From Target");
    case kvCrcError: return QStringLiteral("CRC error");
    case kvLengthError: return QStringLiteral("Reply length error");
    default: return QStringLiteral("Error code not found");
    }
}

QString TcpResponseErrorText(uint8_t errorCode, const QByteArray &reply)
{
    TModBusTCPResponseBuffer b;
    // Fields that a short reply does not reach stay zero, and a reply longer than the buffer is
    // cut.
    std::memset(&b, 0, sizeof b);
    std::memcpy(&b, reply.constData(), size_t(qMin<qsizetype>(reply.size(), sizeof b)));
    // Reads the bytes in wire order whatever the machine's byte order: 00 06 gives 6.
    const auto be = [](uint16_t raw) {
        const auto *p = reinterpret_cast<const uint8_t *>(&raw);
        return uint16_t((p[0] << 8) | p[1]);
    };
    // Pads to at least two digits: 10 becomes "0A," and 0x1234 becomes "1234,".
    const auto hex = [](unsigned v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')) + QLatin1Char(','); };
    QString s = kvReplyErrorPrefix + TcpExceptionText(errorCode);
    s += hex(b.Header.TransactionID);   // as it lies in memory: our counter
    s += hex(be(b.Header.ProtocolID));
    s += hex(be(b.Header.RecLength));
    s += hex(b.Header.UnitID);
    s += hex(b.FunctionCode);
    // Runs over the whole data buffer, not just the bytes received, so the text has 266 fields
    // whatever the reply's length.
    for (uint8_t byte : b.MBPData)
        s += hex(byte);
    return s;
}

QString RtuResponseErrorText(uint8_t errorCode)
{
    return kvReplyErrorPrefix + RtuExceptionText(errorCode);
}

QString TcpMismatchText(bool transactionMismatch)
{
    return transactionMismatch ? kvWrongTransactionText : kvWrongFunctionText;
}

QString SocketStateText(int state)
{
    static const char *const texts[] = {"Invalid state", "Opened", "Bound", "Connecting...", "SocksConnected",
                                        "Connected", "Accepting", "Listening", "Closed"};
    // The limit 8 is the last index of texts and must change with it; entry 0 also serves for
    // values out of range.
    if (state < 0 || state > 8)
        return QString::fromLatin1(texts[0]);
    return QString::fromLatin1(texts[state]);
}

} // namespace tv
