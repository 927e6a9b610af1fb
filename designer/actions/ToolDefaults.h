#pragma once
// The rows the designer's tools start a new control with: one table of
// default column values per kind (ControlType 1 text .. 8 chart), the
// colours equal to the figure classes' own defaults.

#include "database/dataset/Variant.h"
#include <QList>
#include <array>

namespace tv {

class TDataSet;

constexpr int kToolKinds = 8;   // tools 1..8; 0 is the selection tool

struct TToolDefault {
    const char *column;
    std::array<Variant, kToolKinds> value;   // by kind 1..8; null: left empty
};
// Every column a new row of some kind starts with.
const QList<TToolDefault> &ToolDefaults();

// The tool buttons: tag (the kind), name and hint; index 0 is the selection tool.
struct TToolButton {
    int tag;
    const char *name;
    const char *hint;
};
const std::array<TToolButton, kToolKinds + 1> &ToolButtons();

// Fills the row `controls` stands on (in insert state) with the defaults of
// `kind` and its ControlType text. False for a kind outside 1..8.
bool FillToolDefaults(TDataSet &controls, int kind);

} // namespace tv
