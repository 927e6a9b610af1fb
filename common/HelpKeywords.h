#pragma once
// The help keywords of the program's windows and main-window pages, held in
// one table: a window class ("TPortForm") or a page's object name
// ("GrafikonTab") gives its topic keyword. Windows without a keyword
// (the record editor, the search and message windows) are not listed, so
// help does nothing there.

#include <QString>

namespace tv {

// The keyword of a window class or page name; empty when it has none.
QString HelpKeyword(const QString &name);

// The help request of a keyword (the data of the request is the keyword).
inline constexpr int HelpCommandKeyword = 258;

} // namespace tv
