#pragma once
// A window's placement in the program's ini file: Left, Top, Width, Height
// in the window's own section.

#include <QRect>
#include <QString>

namespace tv {

// The stored placement; an invalid rectangle when none is stored.
QRect ReadFormPlacement(const QString &section);
void WriteFormPlacement(const QString &section, const QRect &r);

} // namespace tv
