#pragma once
// The ANSI code page of the program's home installations (Windows-1250):
// log files and the CHR function use it.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace tv {

QChar Win1250ToUnicode(unsigned char c);
// '?' for characters that the code page does not have.
unsigned char UnicodeToWin1250(QChar c, bool *ok = nullptr);
QString FromWin1250(const QByteArray &bytes);
QByteArray ToWin1250(const QString &text);

} // namespace tv
