#pragma once
// Text pieces of an outgoing mail: the recipient list, encoded header words
// and the header lines. Pure functions; the SMTP layer only sends them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tv::korvendel {

struct TMailAddress {
    QString name;      // display name, unquoted; may be empty
    QString address;   // local@domain
};

struct TAddressList {
    QList<TMailAddress> addresses;
    QStringList rejected;   // items that hold no usable address
};

// Splits a ToAddr text at commas and semicolons outside double quotes; each
// item is "addr", "Name <addr>" or "\"Name, Title\" <addr>".
TAddressList SplitAddresses(const QString &text);
// A plain address: one "@", no blanks, controls, quotes or angle brackets.
bool IsMailAddress(const QString &address);

// RFC 2047 "B" words of UTF-8 text, each at most 75 characters, split only
// between characters; joined by CRLF + blank (a folded header). Text of
// printable ASCII alone is returned as it is. CR and LF become blanks.
QByteArray EncodeHeaderText(const QString &text);
// The encoded words without joining (tests and the joiner).
QList<QByteArray> EncodedWords(const QString &text);

// "Name <addr>" with the name quoted or encoded as needed; "addr" alone.
QByteArray FormatAddress(const TMailAddress &a);

// LF, CR or CR LF line ends all become CR LF.
QString NormalizeCrLf(const QString &text);

} // namespace tv::korvendel
