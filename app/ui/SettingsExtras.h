#pragma once
// The settings editors that belong to pages built elsewhere: the font
// buttons and the screen size on "Térkép", the chart tabs' font on
// "Grafikon", the alarm font and "Riasztás ablak felül" on "Események".
// Installed after those pages.

namespace tv {

class TMainFormView;

void InstallSettingsExtras(TMainFormView *view);

} // namespace tv
