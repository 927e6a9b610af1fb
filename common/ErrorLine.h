#pragma once
// The one error reporter (TMainForm.WErrorInfo) for code below the main
// window: the main window installs itself; before that, texts are logged.

#include <QString>
#include <functional>

namespace tv {

void ErrorInfo(const QString &text);
void SetErrorInfoReceiver(std::function<void(const QString &)> receiver);

} // namespace tv
