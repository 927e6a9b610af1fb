#pragma once
// Writing the geometry of the selected controls back into their Controls rows.

#include "designer/actions/DesignerActions.h"
#include <QList>
#include <QString>

namespace tv {

class TMainForm;
class TDataSet;

// A mosaic image's picture to load again after SavePositions.
struct TImageReload {
    int ID = 0;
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
// controls on the page container; sizes Round(screen / zoom). An image row
// whose size changed loses AutoSize; a mosaic image's picture is named
// again. The Info of the control's registry entry starting "X" gets the
// stored place.
TSavedPositions SavePositions(TMainForm &core, TDataSet &controls, const TDesignSelection &selection);

} // namespace tv
