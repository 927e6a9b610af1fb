#pragma once
// The chart page's CSV export: one row per time at which a shown line
// changed, every line's value carried forward.

#include "charts/runtime/GrafikonLine.h"
#include <QByteArray>
#include <QList>

namespace tv {

// The file's bytes (Windows-1250, CR LF, ";" after every field) for the lines
// that have a legend title and are switched on. Values use "." whatever the
// region; cells before a line's first value stay empty; a title holding ";"
// or a quote is quoted.
QByteArray GrafikonCsv(const QList<TGrafikonLine> &lines);

} // namespace tv
