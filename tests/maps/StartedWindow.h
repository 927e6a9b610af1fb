#pragma once
// The main window with a project made by the data module's start-up in a
// temporary program folder; show it to run the first activation.

#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "common/IniFile.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "support/TestEnv.h"
#include <QDir>

namespace tvtest {

struct StartedWindow {
    ProgramFolder pf;
    bool prepared = [this] {
        tv::MsSqlMode = false;
        tv::IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        return QDir().mkpath(pf.path("ADAT"));
    }();
    tv::TMainForm core;
    tv::TMainFormView view{&core};
    tv::TDm dm;
    StartedWindow()
    {
        view.FormCreate();
        dm.Vars = core.Vars;
        dm.ColorSchemaList = core.ColorSchemaList;
        dm.DataModuleCreate();
    }
};

} // namespace tvtest
