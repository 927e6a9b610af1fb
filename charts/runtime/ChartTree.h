#pragma once
// The four navigation trees' content, fonts, places and sizes from the
// settings row, the Maps table and the Grafikon table.

#include "charts/runtime/ChartScreens.h"

namespace tv {

class TConnection;
class TDataSet;

// Pages and their sub-pages under "Térképek", charts and theirs under
// "Grafikonok". Pop-up-only pages (not their sub-pages) only in designer mode.
// Throws EDatabaseError on a failing query.
QList<TTreeNode> TreeRoots(TConnection &design, TConnection &data, bool designerMode);

// The whole set-up; measure gives the text metrics of the real fonts.
TTreeSetup CreateTreeSetup(TDataSet &settings, const QList<TTreeNode> &roots, TTextMeasure &measure);

// CreateTree: builds the set-up and hands it to the view; an error is
// reported as "Hiba a grafikon fa létrhozásakor. " + message.
void CreateTree(TChartScreens *view, bool designerMode);

} // namespace tv
