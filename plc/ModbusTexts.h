#pragma once
// Texts the channel window shows for Modbus replies.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tv {

inline const QString kvTimeOutText = QStringLiteral("Time out");
inline const QString kvReplyErrorPrefix = QStringLiteral("Válasz hiba: ");
inline const QString kvWrongFunctionText = QStringLiteral("Hibás funkció kód!");
inline const QString kvWrongTransactionText = QStringLiteral("Hibás tranzakció kód!");

// Exception texts of the Modbus TCP and PCOM TCP channels ("Illegal function. ").
QString TcpExceptionText(uint8_t errorCode);
// Exception texts of the RTU, RTU over TCP and PCOM serial channels ("Illegal function").
QString RtuExceptionText(uint8_t errorCode);

// "Válasz hiba: " + the exception text, then the reply's header fields and
// data bytes in hexadecimal, each followed by ",".
QString TcpResponseErrorText(uint8_t errorCode, const QByteArray &reply);
// "Válasz hiba: " + the exception text.
QString RtuResponseErrorText(uint8_t errorCode);

// The text of a mismatched Modbus TCP reply: the client tells which
// identifier differed.
QString TcpMismatchText(bool transactionMismatch);
inline QString RtuMismatchText() { return kvWrongFunctionText; }

// Text of a socket state (the state panel of the channel window).
QString SocketStateText(int state);

} // namespace tv
