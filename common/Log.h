#pragma once
#include <QString>

namespace tv {

// Appends one line to the monthly log LOG/LOG<yymm>.TXT of the program
// folder: computer name, " YYYY.MM.DD. HH:NN:SS ", text; Windows-1250, CR LF.
void WriteLog(const QString &text);
// The base name WriteLog uses ("LOG"); a second program of the installation
// sets its own so that nothing it logs lands in the main program's file.
void SetLogBaseName(const QString &baseName);
// The same into another base name ("LOGMAIL" for the mail sender).
void WriteLogTo(const QString &baseName, const QString &text);
// The text as a log line holds it: line breaks and other control characters
// written as a backslash and r, n, t, xHH or uHHHH, so no logged value can
// forge a line of its own.
QString EscapeLogText(const QString &text);
// The file WriteLog writes now.
QString LogFileName(const QString &baseName = QStringLiteral("LOG"));

} // namespace tv
