#pragma once
#include "common/DelphiFmt.h"
#include <QString>

namespace tv {

QString GetComputerNameStr();          // host name, cached
// "v%d.%d.%d build %d" from the build's version.
QString GetVersionString();
// The program file's last-write time as "YYYY.MM.DD HH:NN".
QString ExeDateString();
// Upper-cased text with every character outside A-Z and 0-9 turned into "_".
QString SafeIdentifier(const QString &text);
// TAB-separated fields.
void CutTabField(QString &line, QString &field);
QString TabField(const QString &line, int k);   // k = 1..7
inline QString TabField1(const QString &l) { return TabField(l, 1); }
inline QString TabField2(const QString &l) { return TabField(l, 2); }
inline QString TabField3(const QString &l) { return TabField(l, 3); }
inline QString TabField4(const QString &l) { return TabField(l, 4); }
inline QString TabField5(const QString &l) { return TabField(l, 5); }
inline QString TabField6(const QString &l) { return TabField(l, 6); }
inline QString TabField7(const QString &l) { return TabField(l, 7); }
qint64 GetFileSize64(const QString &fileName);   // -1 when missing
TDateTime FileWriteTime(const QString &fileName); // UTC, as stored; 0 when missing

// Adds a message to a "; "-joined list unless the list already holds it.
void AppendOnce(QString &list, const QString &msg);

} // namespace tv
