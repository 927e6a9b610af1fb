#pragma once
#include <QString>

namespace tv {

// The program folder, with a trailing "/": the folder named by the
// environment variable TARVOLIN_HOME, else the executable's folder.
QString ProgramDir();
// The executable's base name without extension ("tarvolin").
QString ExeBaseName();
// Overrides the program folder (tests, tools); empty restores the default.
void SetProgramDir(const QString &dir);
// Paths stored by Windows installations use "\" and may be relative:
// backslashes become "/", a relative path is taken from the program folder.
QString NormalizeStoredPath(const QString &path);
// A stored folder as NormalizeStoredPath gives it, ending in one "/" (so
// that "C:\a" does not begin "C:\ab\x"); empty stays empty.
QString NormalizeStoredFolder(const QString &folder);
// The file as named, else a file in its folder whose name differs only in
// case (projects made on Windows); empty when neither exists.
QString FindFileNoCase(const QString &path);
// Joins folder and name with exactly one "/".
QString PathJoin(const QString &dir, const QString &name);
// The text of a path up to and including its last separator ("/" or "\").
QString ExtractFilePath(const QString &path);
QString ExtractFileName(const QString &path);
QString ChangeFileExt(const QString &path, const QString &ext);   // ext with the dot

} // namespace tv
