/*
 * Starts a project for each test, swaps the PLC and block dialogs for hooks and offers shortcuts
 * for writing and reading its database. A command run by a test hands its form to a hook, which
 * keeps the form and its closing callback; the test then edits the form's data and calls
 * closing(true) or closing(false). Rows written by Var bypass the loaded tables, so Reload has to
 * follow before Current or a command can find them. TearDown lets go of the hooks and callback
 * while the project still runs, then stops it.
 */
#pragma once
// A real project with the main window's logic and the designer's history
// (the catalogue's snapshots and restore), logged in as an administrator.
// Dialogs are answered by the test through the installed hooks.

#include "app/core/MainForm.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "designer/actions/DesignerActions.h"
#include "settings/runtime/AdminHost.h"
#include "settings/runtime/MoveValsForm.h"
#include "settings/runtime/PlcEditForm.h"
#include "support/MainWindowProject.h"
#include "support/ProjectFixture.h"
#include "support/TestEnv.h"
#include <gtest/gtest.h>

// Declared inside Qt's namespace so that argument-dependent lookup finds it when googletest prints
// a QString in a failed comparison.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace tvtest {

struct AdminFixture : ::testing::Test {
    ProgramFolder pf;
    MainWindowProject p;
    std::unique_ptr<tv::TDesignerActions> designer;
    int plc = 0;
    // The dialog the last command opened and its answer.
    tv::TPlcEditForm *plcForm = nullptr;
    tv::TMoveValsForm *moveForm = nullptr;
    // Holds one answer at a time: the next dialog overwrites it, so a test finishes one dialog
    // before opening another.
    tv::TDialogClosing closing;

    void SetUp() override
    {
        p.Start();
        designer = std::make_unique<tv::TDesignerActions>(p.mf.get());
        p.LogIn(100);
        designer->History().Open();
        plc = Int("SELECT MIN(ID) FROM Plc");
        // The tests compare whole variable lists and counts, so rows that came with the project
        // must go first.
        Exec("DELETE FROM ValuesSets");
        tv::Dm->ReloadVariables();
        tv::AdminDialogs().PlcEditForm = [this](tv::TPlcEditForm &f, tv::TDialogClosing c) {
            plcForm = &f;
            closing = std::move(c);
        };
        tv::AdminDialogs().MoveValsForm = [this](tv::TMoveValsForm &f, tv::TDialogClosing c) {
            moveForm = &f;
            closing = std::move(c);
        };
        // Start-up may have reported something already; tests count messages exactly and start
        // from zero.
        pf.errors.clear();
        pf.prompt.messages.clear();
    }
    void TearDown() override
    {
        // The hooks capture this fixture but live in a global, so they must not outlast the test.
        tv::AdminDialogs() = {};
        closing = {};
        // Built on p.mf, so it goes before the project that owns the main form.
        designer.reset();
        p.Stop();
    }
    int Int(const QString &sql, const QVariantList &params = {})
    {
        return int(tv::Dm->Connection->ScalarValue(sql, params).toInt());
    }
    void Exec(const QString &sql, const QVariantList &params = {}) { tv::Dm->Connection->Execute(sql, params); }
    int AddPlc(const QString &name)
    {
        Exec("INSERT INTO Plc (Name, CommTypeI) VALUES (?, 0)", {name});
        tv::Dm->ReloadVariables();
        return Int("SELECT max(ID) FROM Plc");
    }
    // A variable row straight in the design file; reread by Reload().
    int Var(const QString &block, const QString &name, int word, int fcode = 3, int type = 3, int plcId = 0,
            int bit = 0, QVariant wrAddr = {})
    {
        // A plcId of 0 means the fixture's own PLC, and an omitted wrAddr is an invalid QVariant,
        // stored as NULL.
        Exec("INSERT INTO ValuesSets (PlcID, Block, ValueName, TypeI, FCode, WordNo, BitNo, WrAddr, Scale, SaveFlag) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, -1)",
             {plcId ? plcId : plc, block, name, type, fcode, word, bit, wrAddr});
        return Int("SELECT max(ID) FROM ValuesSets");
    }
    void Reload() { tv::Dm->ReloadVariables(); }
    // Moves the table's cursor as well as testing for the row; the block commands work on the row
    // left current here.
    bool Current(int id) { return tv::Dm->ValuesSetsT->Locate("ID", tv::Variant(id)); }
    QStringList UserEvents() const
    {
        QStringList out;
        for (const QVariantList &r : Project::Rows(tv::Dm->ConnectData, "SELECT UserEvent FROM UserEvent ORDER BY ID"))
            out << r.first().toString();
        return out;
    }
    // "Block.Name@WordNo" of every variable, by ID.
    QStringList Vars(const QString &where = "1=1")
    {
        QStringList out;
        for (const QVariantList &r : Project::Rows(tv::Dm->Connection,
                                                  "SELECT Block, ValueName, WordNo, BitNo, FCode, PlcID FROM ValuesSets "
                                                  "WHERE " + where + " ORDER BY ID"))
            out << QString("%1.%2@%3").arg(r[0].toString(), r[1].toString(), r[2].toString());
        return out;
    }
    tv::TField *F(tv::TDataSet &ds, const char *name) { return ds.FieldByName(name); }
};

} // namespace tvtest
