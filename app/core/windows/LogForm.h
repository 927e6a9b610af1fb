#pragma once
// The error list (TLogForm) without its window: the page "Aktuális hibák"
// shows the main window's WErrorT; the page "Log.txt" the month's log file,
// read at the first activation after each showing.

#include <QString>

namespace tv {

class TLogForm {
public:
    static QString Caption() { return QStringLiteral("Hiba üzenetek"); }
    bool Elso = false;   // the memo is still to be loaded
    void FormShow() { Elso = true; }
    // True once per showing: then `text` holds the log file WriteLog writes
    // now, decoded from Windows-1250; a month without a file gives an empty text.
    bool FormActivate(QString &text);
    static QString ReadLogFile(const QString &fileName);
};

} // namespace tv
