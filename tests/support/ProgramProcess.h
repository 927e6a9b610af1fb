#pragma once
// The real tarvolin as a child process on a program folder (offscreen),
// killed when the object goes, and a polling wait for its files.

#include "support/ProcessTools.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace tvtest {

// The instance lock lives in the per-user runtime folder: a private one keeps
// other tarvolin processes on this machine out of the tests.
inline QString PrivateRuntimeDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

struct Instance {
    QProcess p;
    Instance(const QString &home, const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOLIN_HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", PrivateRuntimeDir());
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

inline bool waitFor(const std::function<bool()> &cond, int ms) { return PollFor(cond, ms); }

} // namespace tvtest
