#pragma once
// Page navigation helpers without widgets: the first page a user may see,
// the variable locator, the variables a control's expressions name, the
// designer overlay's colour and the tree placement selectors.

#include "common/DelphiFmt.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

class TDataSet;

// Walks the Maps rows from the first (in their sort order) to the first the
// user may see (hasRight(Rights, UserGroup)) that is not a tree-only node;
// the dataset stays there. False when there is none.
bool FindRightMap(TDataSet &maps, const std::function<bool(const QString &, const QString &)> &hasRight);

// Locates a variable row by "Block.Name" (split at the first ".") or by the
// name alone, ignoring case (Unicode case folding). A failure is reported on
// the error line and gives false.
bool LocValuesSetsT(const QString &Name, TDataSet &ValuesSetsT);

// Splits an expression into existing variables, system names and others.
using TVarListSplitter =
    std::function<void(const QString &expression, QStringList &exist, QStringList &system, QStringList &unknown)>;
// The names a Controls row's expressions hold, by its control type; a chart
// adds its first variable (Alignment) from valuesSets.
void GetVarListFromControl(const TDataSet &row, TDataSet *valuesSets, const TVarListSplitter &split,
                           QStringList &exist, QStringList &system, QStringList &unknown);

// The designer overlay on a page of that colour: the lighter shade, or the
// darker one where the lighter one is no different (white pages).
TColor OverlayColor(TColor pageColor);

// Which of the X, Y, width and height spin edits a tree kind (0 none,
// 1 left aligned, 2 placed) enables.
struct TTreeSpins {
    bool X = false, Y = false, W = false, H = false;
};
TTreeSpins TreeSpinsEnabled(int kind);

} // namespace tv
