#pragma once
// The project's picture library: copies of picture files kept in the Picture
// table of the design database, found by file name and folder without case.

#include "maps/PictureCache.h"

namespace tv {

class TConnection;
class TDataSet;

// The stored bytes of name in dir (dir normalised, with its trailing "/"),
// or nothing; a database that cannot be read gives nothing.
std::optional<QByteArray> FindLibraryPicture(TConnection *design, const QString &name, const QString &dir);
// A picture file as the library stores it: a Windows bitmap of the picture's
// size, drawn over white. Empty (reason set) when the file is no readable picture.
QByteArray PictureFileAsBitmap(const QString &fileName, QString *reason = nullptr);
// A stored picture (any readable format) as a Windows bitmap; empty (reason
// set) when the bytes are no picture.
QByteArray StoredPictureAsBitmap(const QByteArray &stored, QString *reason = nullptr);
// Replaces every stored copy of fileName (its folder and name, normalised,
// without case) by the file's picture as a Windows bitmap; a file that cannot
// be read leaves the copies. Then the file's entries leave the picture cache,
// so that it is read anew. table, when given, is the open dataset over
// Picture: its replaced rows are reloaded. The number of replaced rows;
// throws EDatabaseError when the update fails.
int ReplaceLibraryPicture(TConnection *design, const QString &fileName, TDataSet *table = nullptr,
                          QString *reason = nullptr);
// The library of the data module's design database as it is when asked.
TPictureList::Library DesignPictureLibrary();

} // namespace tv
