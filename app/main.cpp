// The program block of Tarvolin: single-instance check, then the main
// window, the data module and the alarm window in this order.
#include "app/alarms/AlarmForm.h"
#include "app/audio/QtSoundPlayer.h"
#include "app/audio/SpeechAudioOutput.h"
#include "app/core/MainForm.h"
#include "app/core/SingleInstance.h"
#include "app/core/WindowMessages.h"
#include "app/cycle/Shutdown.h"
#include "app/ui/Application.h"
#include "app/ui/CycleViews.h"
#include "app/ui/AlarmFormView.h"
#include "app/ui/MainFormView.h"
#include "app/ui/SaveDataPCFormView.h"
#include "app/ui/WidgetPrompt.h"
#include "controls/TorzsEditDialog.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/SoundHooks.h"
#include "common/Splash.h"
#include "database/Dm.h"
#include "maps/PictureLibrary.h"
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
    TTerminationSignals::InstallHandlers();
    TApplication app(argc, argv);
    TApplication::ExceptionHandler = [](const QString &message, bool outOfMemory) {
        if (MainForm)
            MainForm->ApplicationEvents1Exception(message, outOfMemory);
        else
            ErrorInfo(QStringLiteral("NEM KEZELT KIVÉTEL!!! ") + message);
    };
    QStringList params = app.arguments().mid(1);
    // a service stop closes the program cleanly, also during the start-up
    TTerminationSignals *stop = TTerminationSignals::Install();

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

    // The map pages' picture cache, one per process, with the project's library.
    TPictureList pictureList;
    pictureList.PictureLibrary = DesignPictureLibrary();
    SetPictureList(&pictureList);

    TMainForm mainForm(params);
    TMainFormView view(&mainForm);
    view.FormCreate();
    InstallCycleView(&view);
    TWindowMessages windowMessages(mainForm);
    if (!windowMessages.Listen(instance.Path()))
        WriteLog(QStringLiteral("Az üzenet csatorna nem nyitható meg: ") + TWindowMessages::SocketPath(instance.Path()));
    if (stop) {
        QObject::connect(stop, &TTerminationSignals::terminate, &mainForm, [&mainForm] { mainForm.FormClose(); });
        // a signal taken while the windows were made has no receiver yet
        if (stop->Received())
            QMetaObject::invokeMethod(&mainForm, [&mainForm] { mainForm.FormClose(); }, Qt::QueuedConnection);
    }
    SetSplashReceiver([&mainForm](const QString &t, int p) { mainForm.SetInf(t, p); });

    TDm dm;
    dm.Vars = mainForm.Vars;
    dm.MainWindow = &mainForm;
    dm.ColorSchemaList = mainForm.ColorSchemaList;
    dm.DataModuleCreate();

    TAlarmForm alarmForm;
    TAlarmFormView alarmView(&alarmForm);
    alarmForm.FormCreate(Dm && Dm->SettingsT && Dm->SettingsT->Active()
                         && Dm->SettingsT->FieldByName(QStringLiteral("AlarmWindowStayOnTop"))->AsBoolean());
    TQtSoundPlayer soundPlayer;
    SetSoundPlayer(&soundPlayer);
    // An offscreen run cannot ask: LookSaveData logs and leaves SetByPC.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        mainForm.ShowSaveDataPCForm = [&view](std::function<void()> closed) {
            OpenSaveDataPCForm(Dm->Connection, &view, std::move(closed));
        };

    view.show();
    const int rc = app.exec();
    // a restart ends the loop without the close handler: nothing half-written
    // stays when the data module goes
    CloseDataModuleConnections(dm, [](const QString &s) { WriteLog(s); });
    WriteLog(QStringLiteral("Close program : ") + QString::number(QCoreApplication::applicationPid()));
    instance.Release();
    mainForm.FormDestroy();
    SetSoundPlayer(nullptr);
    SetSplashReceiver({});
    SetRecordEditorHook(nullptr);
    SetUserPrompt(nullptr);
    SetSpeechAudioOutput(nullptr);
    SetPictureList(nullptr);
    return rc;
}
