#pragma once
#include "common/UiHooks.h"

namespace tv {

// Message boxes of the window layer.
class TWidgetPrompt : public TUserPrompt {
public:
    void ShowMessage(const QString &text, Kind kind) override;
    bool AskYesNo(const QString &text, Kind kind, bool defaultYes) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    int MessageBoxFlags(const QString &text, const QString &caption, int flags) override;
    bool SaveFileName(const QString &caption, const QString &filter, QString &fileName) override;
    bool OpenFileName(const QString &caption, const QString &filter, QString &fileName) override;
    void ChooseFont(const TFontDesc &initial, std::function<void(const TFontDesc &)> chosen) override;
};

// Stored texts break lines with CR; Qt wants LF.
QString DisplayText(const QString &text);

} // namespace tv
