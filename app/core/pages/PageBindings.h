#pragma once
// Which grid of which page shows which dataset of the data module, and the
// tab placements of the map and chart tab bars. Grids are bound only while
// their page is the active top page.

#include <QString>
#include <span>

namespace tv {

struct TGridBinding {
    const char *Page;      // page of Pages
    const char *Grid;      // object name of the grid (or of a source widget)
    const char *DataSet;   // object name of the data module's dataset
    bool StaysBound;       // once bound, leaving the page does not unbind it
};

// The one table: every grid bound by the page change.
std::span<const TGridBinding> GridBindings();

enum class TTabSide { Top, Bottom, Left, Right };

struct TTabPlacement {
    TTabSide Side = TTabSide::Top;
    bool Rotated = false;   // captions turned a quarter from the side's usual way
    bool Hidden = false;    // tabs hidden; the side stays as it was
};

// A stored tab position (MapPagesErth, GrafPagesErth): 0 top, 1 top rotated,
// 2 bottom, 3 bottom rotated, 4 left, 5 left rotated, 6 right, 7 right
// rotated, 8 hidden. False for anything else (it then counts as 0).
bool TabPlacementOf(int value, TTabPlacement &out);

// The index an event list tab change works on: below 0 or not a tab becomes 0.
int EventTabIndex(int index, int tabCount);

} // namespace tv
