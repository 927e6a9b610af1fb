// The program block of Korvendel, the mail sender: single instance, the
// shared ini file, the main window, then the data module.
#include "common/ErrorLine.h"
#include "common/InstanceLock.h"
#include "common/Log.h"
#include "common/ui/Application.h"
#include "common/ui/WidgetPrompt.h"
#include "mailsender/core/InstanceChannel.h"
#include "mailsender/core/MailDm.h"
#include "mailsender/core/MailForm.h"
#include "mailsender/ui/MailFormView.h"
#include <QLocale>
#include <QTimer>

using namespace tv;
using namespace tv::korvendel;

namespace {
const QString MutexName = QStringLiteral("SEND EMAILS MUTEX");
}

int main(int argc, char *argv[])
{
    // Without a display the window runs offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    // Everything this process logs goes to LOGMAIL, never to the main log.
    SetLogBaseName(QStringLiteral("LOGMAIL"));
    const QStringList params = app.arguments().mid(1);
    const bool restart = !params.isEmpty() && params.first() == QStringLiteral("restart");

    // Single instance. A second start brings the running one to the front;
    // "restart" waits for the old instance to end but never runs beside it.
    TInstanceLock instance(MutexName);
    if (!instance.TryAcquire()) {
        if (!restart) {
            TInstanceChannel::AskActivate(MutexName, 1000);
            return 0;
        }
        if (!instance.WaitAcquire(20000)) {
            WriteLog(QStringLiteral("Az email küldő előző példánya még fut. Kilépés."));
            return 0;
        }
    }
    TInstanceChannel channel;
    channel.Listen(MutexName);

    QApplication::setApplicationName(QStringLiteral("Email küldő"));
    QLocale::setDefault(QLocale::c());
    TWidgetPrompt prompt;
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        SetUserPrompt(&prompt);

    if (!TMainForm::FormCreate())
        return 1;
    TDM dm;
    TMainForm form(&dm);
    TMainFormView view(&form);
    SetErrorInfoReceiver([&form](const QString &t) { form.WErrorInfo(t); });
    dm.DataModuleCreate();

    channel.OnActivate = [&form, &view] {
        view.showNormal();
        view.raise();
        view.activateWindow();
        form.FormActivate();
    };
    view.show();
    QTimer::singleShot(0, &view, [&view] { view.StartupActivate(); });
    const int rc = app.exec();
    SetErrorInfoReceiver({});
    SetUserPrompt(nullptr);
    return rc;
}
