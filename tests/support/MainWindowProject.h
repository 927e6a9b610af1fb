#pragma once
// The main window and the data module wired as the program block wires
// them, started on the project folder of the program folder in use.

#include "app/core/MainForm.h"
#include "common/IniFile.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include <QDir>
#include <memory>

namespace tvtest {

struct MainWindowProject {
    std::unique_ptr<tv::TMainForm> mf;
    std::unique_ptr<tv::TDm> dm;

    void Start()
    {
        mf = std::make_unique<tv::TMainForm>();
        dm = std::make_unique<tv::TDm>();
        dm->Vars = mf->Vars;
        dm->ColorSchemaList = mf->ColorSchemaList;
        dm->MainWindow = mf.get();
        dm->DataModuleCreate();
    }
    // A new project in `programFolder` (SQLite, its ADAT folder made, the
    // first administrator's password set), started and logged in at 100.
    void StartAsAdmin(const QString &programFolder)
    {
        tv::MsSqlMode = false;
        tv::IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(programFolder + "/ADAT");
        Start();
        LogIn(100);
    }
    // The one UserNowT row as a login leaves it, then the rights applied.
    void LogIn(int rights)
    {
        tv::TDataSet &u = *dm->UserNowT;
        u.Edit();
        u.FieldByName("ID")->SetAsInteger(1);
        u.FieldByName("Rights")->SetAsInteger(rights);
        u.Post();
        mf->BeallitasokEngedelyezese();
    }
    void Stop()
    {
        dm.reset();
        mf.reset();
    }
};

} // namespace tvtest
