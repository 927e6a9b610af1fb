#pragma once
// The "Időjárás" tab: values with the forecast icons and the wind gauge, the
// stored rows, the feed settings, the last document and the code table.

namespace tv {

class TMainFormView;

void InstallWeatherPage(TMainFormView *view);

} // namespace tv
