#pragma once
// The "Adat monitor" and "Verem" settings pages: their logic (charts/reports)
// made and owned here, their views put on their pages, and the monitor
// export installed as the main window's report files.

namespace tv {

class TMainFormView;

void InstallReportPages(TMainFormView *view);

} // namespace tv
