#pragma once
// The project's picture library: copies of picture files kept in the Picture
// table of the design database, found by file name and folder without case.

#include "maps/PictureCache.h"

namespace tv {

class TConnection;

// The stored bytes of name in dir (dir normalised, with its trailing "/"),
// or nothing; a database that cannot be read gives nothing.
std::optional<QByteArray> FindLibraryPicture(TConnection *design, const QString &name, const QString &dir);
// The library of the data module's design database as it is when asked.
TPictureList::Library DesignPictureLibrary();

} // namespace tv
