#pragma once
// The design database's name on the main window's top bar, its pop-up menu
// (another or a new database, save-as, table import) and the main window's
// database choosers.

namespace tv {

class TMainFormView;

void InstallDbNameLabel(TMainFormView *view);

} // namespace tv
