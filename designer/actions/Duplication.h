#pragma once
// Duplicating one map control into a grid of copies whose variable names
// count up, over the parameters of the one-row DuplaT table; and the map
// settings page's search and removal of controls lying exactly on an equal one.

#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

class TConnection;
class TDataSet;
class TDm;
class TVars;
class TVar;

inline const QString kRowByRow = QStringLiteral("Sorról sorra");
inline const QString kColumnByColumn = QStringLiteral("Oszlopról oszlopra");

struct TDuplaParams {
    int Col = 3, Row = 3, XGap = 2, YGap = 2;
    QString LeftToRight = kRowByRow;
    QString WithVar = QStringLiteral("C");   // "N" none, "V" always, "C" only when missing
    bool IncMain = true, IncMin = true, IncMax = true;
};

// The DuplaT row; an empty table gets its first row with the defaults.
TDuplaParams ReadDuplaParams(TConnection *design);
void WriteDuplaParams(TConnection *design, const TDuplaParams &p);

// A grid cell (1-based) in walking order; (1, 1), the source, is left out.
struct TDuplaCell {
    int column, row;
    bool operator==(const TDuplaCell &) const = default;
};
QList<TDuplaCell> DuplaCells(const TDuplaParams &p);

struct TDuplicationResult {
    QList<int> newControlIDs;   // in walking order
    QStringList newVariables;   // full names of the variables created
};
// Appends the copies of Controls row `sourceID` through dm.ControlsT and the
// variables they need through dm.ValuesSetsT; nothing when the row is gone.
TDuplicationResult DuplicateControl(TDm &dm, const TVars &vars, int sourceID, const TDuplaParams &p);

// Appends a ValuesSets row for `name` ("Block.Name" or a name) made after
// `source`, on the first free address after the source's.
void AddDuplicateVariable(TDataSet &valuesSets, const TVar &source, const QString &name);

// "Egyezőt keres": orders `controls` by MapID, Xpoz, YPoz, ControlType and
// stops on the next row equal to the one before it (or at the end); the
// search starts again from the first row at the end.
bool FindSameControl(TDataSet &controls);
// "Egyező törlés" after its backup: keeps the first of every group of equal
// rows and deletes the rest; the count deleted.
int DeleteSameControls(TDataSet &controls);

// The map settings page's buttons over the data module's Controls: the
// search, and the removal after a backup of the design database (none
// without one), reported on the error line and by a message.
void FindSameControlBtnClick();
void DelSameControlBtnClick();

} // namespace tv
