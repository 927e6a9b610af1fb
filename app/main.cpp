// The program block of Tarvolin: single-instance check, then the main
// window, the data module and the alarm window in this order.
#include "app/audio/SpeechAudioOutput.h"
#include "app/core/MainForm.h"
#include "app/core/SingleInstance.h"
#include "app/ui/Application.h"
#include "app/ui/MainFormView.h"
#include "app/ui/WidgetPrompt.h"
#include "controls/TorzsEditDialog.h"
#include "common/IniFile.h"
#include "common/Splash.h"
#include "database/Dm.h"
#include <QLocale>

using namespace tv;

namespace {
// The Hungarian caption of the main window; part of the instance name. It
// differs from the application title on purpose.
const QString WindowName = QStringLiteral("Tarvolin SCADA felügyeleti rendszer");
const QString ApplicationTitle = QStringLiteral("Tarvolin SCADA");
} // namespace

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QStringList params = app.arguments().mid(1);

    // Unit initialisation.
    EditionType = 1;
    const QString iniTitle = IniFile().ReadString(QStringLiteral("APPLICATION"), QStringLiteral("TITLE"));
    TInstanceLock instance(QStringLiteral("ZORVAN SCADA MUTEX ") + WindowName + iniTitle);
    const bool restart = !params.isEmpty() && params.first() == QStringLiteral("restart");
    if (!instance.StartupCheck(restart))
        return 0;

    // Program block.
    QApplication::setApplicationName(ApplicationTitle);
    QLocale::setDefault(QLocale::c());   // numbers always with "."
    // Without a screen nobody can answer a message box: the headless prompt
    // logs the text and takes the default answer.
    TWidgetPrompt prompt;
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        SetUserPrompt(&prompt);

    TWidgetRecordEditor recordEditor;
    SetRecordEditorHook(&recordEditor);
    TSpeechAudioOutput speechOutput;
    SetSpeechAudioOutput(&speechOutput);

    TMainForm mainForm(params);
    TMainFormView view(&mainForm);
    view.FormCreate();
    SetSplashReceiver([&mainForm](const QString &t, int p) { mainForm.SetInf(t, p); });

    TDm dm;
    dm.Vars = mainForm.Vars;
    dm.MainWindow = &mainForm;
    dm.ColorSchemaList = mainForm.ColorSchemaList;
    dm.DataModuleCreate();
    // The alarm window joins here when the alarm subsystem exists.

    view.show();
    const int rc = app.exec();
    SetSplashReceiver({});
    SetRecordEditorHook(nullptr);
    SetUserPrompt(nullptr);
    SetSpeechAudioOutput(nullptr);
    return rc;
}
