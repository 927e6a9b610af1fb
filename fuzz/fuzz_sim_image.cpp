// Any bytes as a simulator register or bit file: an image or a clear error,
// never a crash; what decodes encodes back to the same start of the file.
#include "plc/SimImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static quint16 regs[65536];
    static quint8 bits[65536];
    if (size == 0)
        return 0;
    // The first byte picks the file kind; the rest is the file.
    const bool registers = data[0] & 1;
    const QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const tv::TSimImageKind kind = registers ? tv::TSimImageKind::Registers : tv::TSimImageKind::Bits;
    void *image = registers ? static_cast<void *>(regs) : static_cast<void *>(bits);
    const QString error = tv::DecodeSimImage(file, kind, image);
    const qsizetype need = tv::SimImageBytes(kind);
    if (error.isEmpty() != (file.size() >= need))
        std::abort();
    const QByteArray back = tv::EncodeSimImage(kind, image);
    if (back.size() != need)
        std::abort();
    if (error.isEmpty() && registers && std::memcmp(back.constData(), file.constData(), size_t(need)) != 0)
        std::abort();
    if (!error.isEmpty() && back.count('\0') != need)
        std::abort();   // a short file leaves the image empty
    return 0;
}
