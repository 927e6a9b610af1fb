#pragma once
// Texts with braced expressions ("Szint: {Tank.Level}"): each part in braces is
// replaced by its value once; a value is never scanned again, so a value that
// holds braces stays text.
#include <QString>
#include <functional>

namespace tv {

// `evaluate` gives the value of one braced part; once a part fails, the rest
// of the text stays as it is.
QString ExpandBraces(const QString &text, const std::function<bool(const QString &, QString &)> &evaluate);

} // namespace tv
