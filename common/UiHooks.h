#pragma once
// What runtime code needs from the user interface. The window layer installs
// its implementation; without one (tests, headless runs) messages go to the
// log and questions take their default answer.

#include "common/FontText.h"
#include <QString>
#include <functional>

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
    // A message box with a caption and Windows MB_* flags (buttons in the
    // low 4 bits, icon in the next 4); gives the Windows ID of the button
    // pressed (IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6,
    // IDNO 7, IDCONTINUE 11). The default maps it onto ShowMessage/AskYesNo.
    virtual int MessageBoxFlags(const QString &text, const QString &caption, int flags);
    // File choosers; filter in Qt's "Text (*.txt);;All (*)" form. False when
    // cancelled; headless: cancelled.
    virtual bool SaveFileName(const QString &caption, const QString &filter, QString &fileName)
    { (void)caption; (void)filter; (void)fileName; return false; }
    // The font dialog, shown without waiting: `chosen` runs once on OK with
    // the font picked; nothing runs on Cancel (or without a window layer).
    virtual void ChooseFont(const TFontDesc &initial, std::function<void(const TFontDesc &)> chosen)
    { (void)initial; (void)chosen; }
    virtual bool OpenFileName(const QString &caption, const QString &filter, QString &fileName)
    { (void)caption; (void)filter; (void)fileName; return false; }
};

inline int TUserPrompt::MessageBoxFlags(const QString &text, const QString &, int flags)
{
    Kind kind = Kind::Information;
    switch (flags & 0xF0) {
    case 0x10: kind = Kind::Error; break;
    case 0x20: kind = Kind::Confirmation; break;
    case 0x30: kind = Kind::Warning; break;
    default: break;
    }
    switch (flags & 0x0F) {
    case 0: ShowMessage(text, kind); return 1;                    // MB_OK
    case 1: return AskYesNo(text, kind) ? 1 : 2;                  // MB_OKCANCEL
    case 2: return AskYesNo(text, kind) ? 4 : 3;                  // MB_ABORTRETRYIGNORE
    case 3: return AskYesNo(text, kind) ? 6 : 7;                  // MB_YESNOCANCEL
    case 4: return AskYesNo(text, kind) ? 6 : 7;                  // MB_YESNO
    case 5: return AskYesNo(text, kind) ? 4 : 2;                  // MB_RETRYCANCEL
    case 6: return AskYesNo(text, kind) ? 11 : 2;                 // MB_CANCELTRYCONTINUE
    default: ShowMessage(text, kind); return 1;
    }
}

// The installed prompt (never null: a headless one by default).
TUserPrompt &UserPrompt();
void SetUserPrompt(TUserPrompt *p);   // nullptr restores the headless one

inline void ShowMessage(const QString &text) { UserPrompt().ShowMessage(text); }

} // namespace tv
