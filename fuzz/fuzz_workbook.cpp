// Fuzzes the readers behind the variable import with any bytes: the workbook
// reader (a zip goes to the .xlsx reader) and the
// HVAC description parser. Each gives rows or a clear error; the parts an
// .xlsx may inflate are kept small so memory stays bounded.

#include "app/core/export/WorkbookReader.h"
#include "settings/runtime/HvacImport.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Compound files go to FreeXL, whose 1.0.6 reads out of bounds on some
    // damaged ones inside freexl_open: that library is not fuzzed here.
    if (bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return 0;
    const tv::TWorkbook book = tv::ReadWorkbookData(bytes, 8 * 1024 * 1024);
    if (book.Ok() == !book.Error.isEmpty())
        std::abort();
    if (!book.Ok() && !book.Sheets.isEmpty())
        std::abort();   // a failure hands out no rows
    for (const tv::TWorkbookSheet &s : book.Sheets)
        for (const QString &h : s.Headers)
            if (h.isEmpty())
                std::abort();   // an empty header is named "F" + its number
    const tv::THvacFile hvac = tv::ParseHvac(tv::HvacText(bytes));
    for (const tv::THvacRegister &r : hvac.Registers)
        if (r.ValueName.isEmpty() || r.WordNo < 0 || r.WordNo > 65536 || !(r.Scale == r.Scale) || r.Scale == 0)
            std::abort();
    return 0;
}
