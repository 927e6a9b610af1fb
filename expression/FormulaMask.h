#pragma once
// Wildcard masks of LIKE and "==": "*" any run of characters, "?" one
// character, [a-z] / [!a-z] one character from / not from a set (codes up
// to 255); every other character matches itself, letter case included.

#include <QString>

namespace tv {

// True when the whole text matches the mask. An invalid mask (an empty or
// unclosed set, a set opened by "-", more than 30 "*") raises
// FormulaException "'<mask>' is an invalid mask at (<position>)".
bool MatchesMask(const QString &text, const QString &mask);

} // namespace tv
