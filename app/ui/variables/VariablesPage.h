#pragma once
// The variable commands on the variables page of the settings ("Új változó",
// "Duplikál", "Új táblázat") and the expression builder's window.

namespace tv {

class TMainFormView;

void InstallVariablePage(TMainFormView *view);

} // namespace tv
