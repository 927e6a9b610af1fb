#pragma once
// Data-aware path edits (TDbDirectoryEdit, TDbFilenameEdit): filled below.
