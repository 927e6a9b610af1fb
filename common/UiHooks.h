#pragma once
// What runtime code needs from the user interface. The window layer installs
// its implementation; without one (tests, headless runs) messages go to the
// log and questions take their default answer.

#include <QString>

namespace tv {

class TUserPrompt {
public:
    enum class Kind { Information, Warning, Error, Confirmation };
    virtual ~TUserPrompt() = default;
    // A plain message box with an OK button.
    virtual void ShowMessage(const QString &text, Kind kind = Kind::Information) = 0;
    // Yes/No question; true for Yes.
    virtual bool AskYesNo(const QString &text, Kind kind = Kind::Confirmation, bool defaultYes = false) = 0;
    // Asks for a text; false when cancelled.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
};

// The installed prompt (never null: a headless one by default).
TUserPrompt &UserPrompt();
void SetUserPrompt(TUserPrompt *p);   // nullptr restores the headless one

inline void ShowMessage(const QString &text) { UserPrompt().ShowMessage(text); }

} // namespace tv
