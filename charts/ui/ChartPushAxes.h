#pragma once
// The value push's axis settings for the map charts (the left range and the
// bottom label pattern), installed into the map screens' push.

namespace tv {

void RegisterChartPushAxes();

} // namespace tv
