/*
 * Gives each test its own project: SetUp starts the main form, then the data module working on the
 * form's variable and schema lists, empties the controls table and sets up map pages on a tab
 * widget. Helpers add rows through the datasets, run plain SQL, and look up page controls by box
 * and name. No helper builds the pages after adding rows, so a test asks for that itself, for
 * example with SetZoom. TearDown takes everything down in the opposite order.
 */
#pragma once
// A real project made by the data module's start-up in a temporary program
// folder, the main window's runtime part and the map screens on a page
// control, for building and refreshing map pages.

#include "app/core/MainForm.h"
#include "controls/BlinkText.h"
#include "controls/KvScrollBox.h"
#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/MapPages.h"
#include "common/IniFile.h"
#include "support/TestEnv.h"
#include "support/VarsFixture.h"
#include <QDir>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace tvtest {

using Row = QList<QPair<QString, tv::Variant>>;

class MapFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tv::MsSqlMode = false;
        tv::IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        mf = std::make_unique<tv::TMainForm>();
        // Connected before the data module exists, so messages raised during its start-up are
        // collected too.
        QObject::connect(mf.get(), &tv::TMainForm::errorInfoChanged, [this](const QString &t, bool) {
            if (!t.isEmpty())
                errors << t;
        });
        dm = std::make_unique<tv::TDm>();
        // Both lists must be handed over before DataModuleCreate; the data module and the form
        // then work on the same variables and schemas.
        dm->Vars = mf->Vars;
        dm->ColorSchemaList = mf->ColorSchemaList;
        dm->DataModuleCreate();
        exec("delete from controls");
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(800, 600);
        pages = new tv::TMapPages(mf.get(), tabs.get());
        mf->MapScreens = pages;
        // Kept now because addMap moves the MapsT cursor.
        map1 = int(dm->MapsT->FieldByName("ID")->AsInteger());
    }
    void TearDown() override
    {
        // Widgets go before the data module, and that before the form whose lists it shares.
        tabs.reset();
        dm.reset();
        mf.reset();
    }

    void exec(const QString &sql)
    {
        tv::TSqlQuery q("X", dm->Connection);
        q.SetSQL(sql);
        q.ExecSQL();
    }
    int add(tv::TDataSet *t, const Row &values)
    {
        t->AppendRecord(values);
        // Relies on the cursor standing on the row just appended.
        return int(t->FieldByName("ID")->AsInteger());
    }
    int addMap(const QString &name, const Row &more = {})
    {
        Row r{{"MapName", name}, {"Color", 0xFFFFFF}, {"MapIndex", 9}};
        // The ID is read before Requery, which may leave the cursor elsewhere.
        const int id = add(dm->MapsT, r + more);
        dm->MapsT->Requery();
        return id;
    }
    int addControl(const Row &values)
    {
        Row r{{"MapID", map1}, {"Xpoz", 10}, {"YPoz", 10}, {"Width", 60}, {"Height", 30}, {"ControlType", "1"},
              {"ControlType2", 0}, {"FontName", "Arial"}, {"FontSize", 10}};
        // A given field replaces the default of the same name, others are appended: "ControlType"
        // overwrites "1", "ColorSchema" is added. A name given twice keeps its last value.
        for (const auto &[k, v] : values) {
            bool replaced = false;
            for (auto &e : r)
                if (e.first == k) {
                    e.second = v;
                    replaced = true;
                }
            if (!replaced)
                r << qMakePair(k, v);
        }
        return add(dm->ControlsT, r);
    }
    // The logged-in user of UserNowT.
    void logIn(int rights, const QString &group = {})
    {
        tv::TDataSet &u = *dm->UserNowT;
        u.Edit();
        u.FieldByName("ID")->SetAsInteger(1);
        u.FieldByName("Rights")->SetAsInteger(rights);
        u.FieldByName("UserGroup")->SetAsString(group);
        u.Post();
    }
    // Reads the database with a fresh query, as text even for numbers; a null variant means there
    // is no such row.
    QVariant column(int id, const QString &col)
    {
        tv::TSqlQuery q("Q", dm->Connection);
        q.SetSQL("select " + col + " from controls where id=" + QString::number(id));
        q.Open();
        return q.IsEmpty() ? QVariant() : QVariant(q.Fields(0)->AsString());
    }
    tv::TKvScrollBox *box(int mapID, int monitor = 1) { return pages->BoxOf(pages->FindMapPage(monitor, mapID)); }
    QWidget *control(int mapID, const QString &name)
    {
        tv::TKvScrollBox *b = box(mapID);
        return b ? b->FindComponent(name) : nullptr;
    }
    // mapID is the control's own map, also for a copy shown on another page; map 1, control 7
    // gives "Cimke_1_7".
    QString name(int mapID, int id, const char *kind = "Cimke")
    {
        return QString::fromLatin1(kind) + '_' + QString::number(mapID) + '_' + QString::number(id);
    }
    tv::TVar *addVar(int id, const QString &block, const QString &name, double value)
    {
        tv::TVarRow row;
        row.ID = id;
        row.Block = block;
        row.ValueName = name;
        row.TypeI = 2;
        row.Scale = 1;
        tv::TVar *v = mf->Vars->Add(row, false);
        v->Value = tv::TVarValue(value);
        mf->Vars->Sort();
        return v;
    }

    // Declared first, so the folder exists before SetUp runs and is destroyed after the other
    // members.
    ProgramFolder pf;
    std::unique_ptr<tv::TMainForm> mf;
    std::unique_ptr<tv::TDm> dm;
    std::unique_ptr<QTabWidget> tabs;
    tv::TMapPages *pages = nullptr;
    QStringList errors;
    int map1 = 0;
};

} // namespace tvtest
