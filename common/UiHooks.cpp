/*
 * Holds the prompt that runtime code talks to, with a headless one standing in while none is
 * installed. The installed prompt is not owned and must outlive its use.
 */
#include "common/UiHooks.h"
#include "common/Log.h"

namespace tv {
namespace {

class HeadlessPrompt : public TUserPrompt {
public:
    void ShowMessage(const QString &text, Kind) override { WriteLog(text); }
    bool AskYesNo(const QString &text, Kind, bool defaultYes) override {
        WriteLog(text);
        return defaultYes;
    }
    // Counts as cancelled and leaves the caller's value untouched.
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
};

HeadlessPrompt g_headless;
TUserPrompt *g_prompt = nullptr;

} // namespace

TUserPrompt &UserPrompt() { return g_prompt ? *g_prompt : g_headless; }
void SetUserPrompt(TUserPrompt *p) { g_prompt = p; }

} // namespace tv
