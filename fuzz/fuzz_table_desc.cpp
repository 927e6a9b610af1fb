// Fuzzes the table control's description lines and sizing walk: any input
// gives a whole table or a refusal, never a crash, a hang or a half table.
// Input: two count bytes, then the column text and the row text split at
// the first NUL byte.

#include "maps/runtime/TableControl.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Counts up to 255, and a value past the limit now and then.
    const double cols = data[0] == 255 ? 5000 : data[0], rows = data[1] == 255 ? -3 : data[1];
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const qsizetype nul = rest.indexOf('\0');
    const QString caption = QString::fromUtf8(nul < 0 ? rest : rest.left(nul));
    const QString captionValue = nul < 0 ? QString() : QString::fromUtf8(rest.mid(nul + 1));
    tv::TTableDesc d;
    try {
        d = tv::ParseTableDesc(caption, captionValue, cols, rows);
    } catch (const tv::ETableDesc &) {
        return 0;
    }
    if (d.Cols.size() != d.DataCols || d.Rows.size() != d.DataRows || d.DataCols > tv::MaxTableCount)
        std::abort();
    for (int client : {0, 3, 400}) {
        for (int w : tv::SizeTableColumns(d.ColSizes(), client))
            if (w < 0)
                std::abort();
        if (tv::SizeTableRows(d.RowSizes(), client).size() != d.RowCount())
            std::abort();
    }
    for (bool rowByRow : {false, true})
        for (int n = 0; n < d.DataCols * d.DataRows && n < 64; ++n) {
            const QPoint c = d.CellOfIndex(rowByRow, n);
            if (d.CellIndex(rowByRow, c.x(), c.y()) != n)
                std::abort();
            (void)tv::TableHint(d, rowByRow ? 2 : 1, c.x(), c.y(), QString());
        }
    return 0;
}
