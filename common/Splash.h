#pragma once
// Start-up progress on the splash box (TLogoBox.SetInf) for code that runs
// before and beside the windows. The window layer installs the receiver.

#include <QString>
#include <functional>

namespace tv {

void SplashInfo(const QString &text, int pos);
void SetSplashReceiver(std::function<void(const QString &, int)> receiver);

} // namespace tv
