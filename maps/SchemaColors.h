#pragma once
// The four colours of a colour schema (back, back two, font, fore two)
// applied to a map control by its class: the value push's colour rows and
// the schema previews use this one function.

#include "database/ColorSchema.h"

class QWidget;

namespace tv {

// A slot holding clNone (no schema, equal limits) leaves that colour as it
// is. Kinds without schema colours (images, charts, tables) are left alone;
// the caller decides which text kinds take them.
void ApplySchemaColors(QWidget *control, const TMyColorArray &colors);

} // namespace tv
