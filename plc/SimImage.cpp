/*
 * Converts the 65 536 registers or coils of a PLC image between an array in memory and the file's
 * bytes, putting register bytes together one by one so that the result does not depend on the
 * machine's byte order.
 */
#include "plc/SimImage.h"

#include <cstring>

namespace tv {

QString DecodeSimImage(const QByteArray &bytes, TSimImageKind kind, void *image)
{
    const qsizetype need = SimImageBytes(kind);
    // Cleared before the length is checked, so `image` must have room for `need` bytes even when
    // the input turns out too short.
    std::memset(image, 0, size_t(need));
    if (bytes.size() < need)
        return QStringLiteral("%1 bájt, %2 kellene").arg(bytes.size()).arg(need);
    const auto *src = reinterpret_cast<const quint8 *>(bytes.constData());
    if (kind == TSimImageKind::Registers) {
        auto *w = static_cast<quint16 *>(image);
        // The bytes 0x34, 0x12 give the word 0x1234.
        for (int i = 0; i < 65536; ++i)
            w[i] = quint16(src[2 * i] | src[2 * i + 1] << 8);
    } else {
        auto *b = static_cast<quint8 *>(image);
        // Any nonzero byte counts as a set coil: 0xFF becomes 1.
        for (int i = 0; i < 65536; ++i)
            b[i] = src[i] ? 1 : 0;
    }
    return QString();
}

QByteArray EncodeSimImage(TSimImageKind kind, const void *image)
{
    QByteArray out(SimImageBytes(kind), Qt::Uninitialized);
    auto *dst = reinterpret_cast<quint8 *>(out.data());
    if (kind == TSimImageKind::Registers) {
        const auto *w = static_cast<const quint16 *>(image);
        for (int i = 0; i < 65536; ++i) {
            dst[2 * i] = quint8(w[i] & 0xFF);
            dst[2 * i + 1] = quint8(w[i] >> 8);
        }
    } else {
        std::memcpy(dst, image, 65536);
    }
    return out;
}

} // namespace tv
