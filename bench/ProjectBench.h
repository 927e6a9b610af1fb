#pragma once
// A project of the benchmarks: a program folder of its own in a temporary
// directory, the main window and data module started on it, an
// administrator logged in.

#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "tests/support/MainWindowProject.h"
#include <QDir>
#include <QTemporaryDir>

namespace tvbench {

class AdminProject {
public:
    AdminProject()
    {
        tv::SetProgramDir(dir.path());
        tv::SetIniFileName(dir.path() + QStringLiteral("/tarvolin.ini"));
        QDir().mkpath(dir.path() + QStringLiteral("/ADAT"));
        project.Start();
        project.LogIn(100);
    }
    QTemporaryDir dir;
    tvtest::MainWindowProject project;
};

} // namespace tvbench
