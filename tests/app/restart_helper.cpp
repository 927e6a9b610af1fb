// A small program on the program's core for the restart test: started
// plainly it restarts itself through TMainForm::Restart; started with
// "restart" it waits for the lock like the program, runs cycle ticks and ends.
#include "app/core/MainForm.h"
#include "app/core/SingleInstance.h"
#include "common/Log.h"
#include <QCoreApplication>
#include <QTimer>
#include <unistd.h>

using namespace tv;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool restart = app.arguments().contains(QStringLiteral("restart"));
    TInstanceLock lock(QStringLiteral("tarvolin restart helper ") + qEnvironmentVariable("TARVOLIN_HOME"));
    if (!lock.StartupCheck(restart, 100))
        return 0;
    const QString pid = QString::number(getpid());
    WriteLog(QStringLiteral("helper started ") + (restart ? QStringLiteral("restart ") : QStringLiteral("first ")) + pid);
    TMainForm core;
    core.ScanTime = 100;
    int ticks = 0;
    if (restart) {
        TDateTime last = core.LastTick;
        QObject::connect(core.Timer1, &QTimer::timeout, &core, [&] {
            if (core.LastTick != last) {
                last = core.LastTick;
                ++ticks;
            }
        });
        core.Timer1->start();
        QTimer::singleShot(700, &app, [] { QCoreApplication::exit(0); });
    } else {
        // the old instance still holds the lock while the new one starts
        QTimer::singleShot(200, &core, [&core] { core.Restart(); });
    }
    const int rc = app.exec();
    if (restart)
        WriteLog(QStringLiteral("helper ticks ") + QString::number(ticks));
    WriteLog(QStringLiteral("Close program : ") + pid);
    lock.Release();
    core.FormDestroy();
    return rc;
}
