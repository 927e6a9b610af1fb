#pragma once
// Texts the channel window shows for FINS replies: the end-code table and
// the error text of a FINS reply.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tv {

struct TFinsResponse {
    uint16_t ResponseCode;
    const char *ResponseString;   // null: the category and "End code $XXXX"
};

// The 85 end codes the channel knows, in their table order.
extern const TFinsResponse kvFinsResponses[85];

// The text of an end code; empty when it is not in the table. The codes of
// our own checks (kvFinsTcpError, kvFinsLengthError) have texts of their
// own; the FINS/TCP error code is read from the reply.
QString FinsResponseText(uint16_t responseCode, const QByteArray &reply = {});
// "Válasz hiba: " + FinsResponseText.
QString FinsResponseErrorText(uint16_t responseCode, const QByteArray &reply = {});

} // namespace tv
