#pragma once
// Small helpers shared by tests: a program folder in a temporary directory,
// a scripted user prompt, and an error-line recorder.

#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

namespace tvtest {

// The one application object of a test program that needs an event loop.
inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "tarvolin_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

class RecordingPrompt : public tv::TUserPrompt {
public:
    QStringList messages;
    QStringList questions;
    bool answerYes = false;
    void ShowMessage(const QString &text, Kind) override { messages << text; }
    bool AskYesNo(const QString &text, Kind, bool) override { questions << text; return answerYes; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    // The font dialog answers with this font; empty (no name) cancels.
    tv::TFontDesc font;
    void ChooseFont(const tv::TFontDesc &, std::function<void(const tv::TFontDesc &)> chosen) override
    { if (!font.Name.isEmpty()) chosen(font); }
    // File choosers answer with these names; empty cancels.
    QString saveFileName, openFileName;
    bool SaveFileName(const QString &, const QString &, QString &f) override
    { if (saveFileName.isEmpty()) return false; f = saveFileName; return true; }
    bool OpenFileName(const QString &, const QString &, QString &f) override
    { if (openFileName.isEmpty()) return false; f = openFileName; return true; }
};

// A fresh program folder with its own ini file, prompt and error recorder,
// restored when the object goes away.
class ProgramFolder {
public:
    ProgramFolder()
    {
        tv::SetProgramDir(dir.path());
        tv::SetIniFileName(dir.path() + QStringLiteral("/tarvolin.ini"));
        tv::SetUserPrompt(&prompt);
        tv::SetErrorInfoReceiver([this](const QString &s) { errors << s; });
    }
    ~ProgramFolder()
    {
        tv::SetErrorInfoReceiver({});
        tv::SetUserPrompt(nullptr);
        tv::SetIniFileName(QString());
        tv::SetProgramDir(QString());
    }
    QString path(const QString &name = {}) const { return dir.path() + '/' + name; }

    QTemporaryDir dir;
    RecordingPrompt prompt;
    QStringList errors;
};

} // namespace tvtest
