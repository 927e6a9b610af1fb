#pragma once
// The simulator image files of a PLC: "PlcSimRegs<ID>.bin" holds the 65 536
// holding registers (2 bytes each, low byte first), "PlcSimBits<ID>.bin" the
// 65 536 coils (one byte each, 0 or 1).

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tv {

enum class TSimImageKind { Registers, Bits };

constexpr qsizetype SimImageBytes(TSimImageKind k) { return k == TSimImageKind::Registers ? 131072 : 65536; }

// Fills `image` (65 536 words or bytes) from a file's bytes. A longer file
// is accepted (only its start is read). A short one leaves the image all
// zero and returns the error text; an empty text means success.
QString DecodeSimImage(const QByteArray &bytes, TSimImageKind kind, void *image);
QByteArray EncodeSimImage(TSimImageKind kind, const void *image);

} // namespace tv
