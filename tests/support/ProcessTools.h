#pragma once
// Helpers of the tests that run real program processes: the program's log
// files in a program folder, and waiting for a condition without an event loop.

#include "common/Win1250.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

namespace tvtest {

// Every monthly log file of the folder, decoded.
inline QString ReadProgramLog(const QString &home)
{
    QString text;
    for (const QString &f : QDir(home + "/LOG").entryList({"LOG*.TXT"})) {
        QFile file(home + "/LOG/" + f);
        if (file.open(QIODevice::ReadOnly))
            text += tv::FromWin1250(file.readAll());
    }
    return text;
}

// Polls cond every 50 ms until it holds or ms pass.
inline bool PollFor(const std::function<bool()> &cond, int ms)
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
