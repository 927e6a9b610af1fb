#pragma once
// Writing the geometry of selected controls back into their Controls rows.
// The selection comes as plain data: what the overlay shows, in screen pixels.

#include <QList>
#include <QRect>
#include <QString>

namespace tv {

class TMainForm;
class TDataSet;

struct TPlacedControl {
    int Tag = 0;              // Controls.ID (a tab sheet gives its page control's)
    QString Name;             // component name
    QRect Rect;               // screen pixels, in the parent's coordinates
    bool OnContainer = true;  // placed directly on the page container: the scroll counts
};

// A picture of a mosaic image to load again after its size changed.
struct TImageReload {
    int Tag = 0;
    int Index = 0;            // the image's picture index
    bool AutoSize = false;
    bool Load = false;        // Index names a line of the picture list
    QString FileName;
    quint32 Transparent = 0;
};

struct TSavedPositions {
    QList<int> Saved;             // the rows written, in selection order
    QList<TImageReload> Images;
};

// Stored position: Round((screen + scroll) / zoom), the scroll only for
// controls on the container; sizes Round(screen / zoom). An image row whose
// size changed loses AutoSize; a mosaic image's picture is named again.
// The Info of the control's registry entry starting "X" gets the new place.
TSavedPositions SavePositions(TMainForm &core, TDataSet &controls, const QList<TPlacedControl> &selection,
                              int scrollX, int scrollY, double zoom);

} // namespace tv
