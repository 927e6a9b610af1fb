#pragma once
// The real tarvolin as a child process on a program folder (offscreen),
// killed when the object goes, and a polling wait for its files.

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <functional>

namespace tvtest {

struct Instance {
    QProcess p;
    Instance(const QString &home, const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOLIN_HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(TARVOLIN_EXE, args);
        p.waitForStarted(5000);
    }
    ~Instance()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

inline bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (cond())
            return true;
        QThread::msleep(50);
    }
    return cond();
}

} // namespace tvtest
