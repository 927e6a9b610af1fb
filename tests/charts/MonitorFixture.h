/*
 * Starts the main window's logic on a project folder and offers helpers that write variables,
 * logged values and monitors straight into its databases. Definitions go to Design and logged
 * values to Data. Variable has to run before Log for the same ID, and error texts raised after the
 * start gather in errorLine. Written files are checked through XlsxRows and ReadAll.
 */
#pragma once
// A real project behind the main window's logic with logged variables,
// data monitors and stacks, for the monitor and stack pages.

#include "app/core/MainForm.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include "support/MainWindowProject.h"
#include "support/ProjectFixture.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

// The test library finds PrintTo by the argument's namespace, so it must stand in the one QString
// lives in, which these macros open when Qt is built with its own. Failed comparisons then print
// readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace tvtest {

inline tv::TDateTime Day(int d, int h = 0, int m = 0, int s = 0)
{
    return tv::EncodeDate(2026, 3, d) + (h * 3600.0 + m * 60.0 + s) / 86400.0;
}

struct MonitorFixture : ::testing::Test {
    // Declared before w, so the folder is destroyed after everything that w holds.
    ProgramFolder pf;
    MainWindowProject w;
    QStringList errorLine;

    void SetUp() override
    {
        // The database mode, the password, the folder and the clock are set before Start so that
        // it already runs with them.
        tv::MsSqlMode = false;
        tv::IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        tv::TClock::SetTestTime(tv::DateTimeToQ(Day(10, 15)));
        w.Start();
        // Connected only after Start, so messages from the start itself do not reach errorLine.
        QObject::connect(w.mf.get(), &tv::TMainForm::errorInfoChanged,
                         [this](const QString &text, bool) { errorLine << text; });
    }
    void TearDown() override
    {
        w.Stop();
        tv::TClock::UseSystemClock();
    }
    tv::TConnection *Design() { return w.dm->Connection; }
    tv::TConnection *Data() { return w.dm->ConnectData; }

    // A variable of the list; with `logged` its Saved<ID> table exists.
    void Variable(int id, const QString &name, bool logged = true)
    {
        // The variable goes into the running program's list first; an earlier one with this ID is
        // dropped, so a test can define it anew.
        tv::TVarRow r;
        r.ID = id;
        r.Block = "B";
        r.ValueName = name;
        w.mf->Vars->DeleteID(id);
        w.mf->Vars->Add(r, false);
        // Without logging there is no ValuesSets row and no table check here, so Log must not
        // count on a table for this ID.
        if (!logged)
            return;
        Design()->Execute("DELETE FROM ValuesSets WHERE ID = ?", {id});
        Design()->Execute("INSERT INTO ValuesSets (ID, Block, ValueName, SaveFlag) VALUES (?, 'B', ?, 0)", {id, name});
        w.dm->SavedFieldsT->Requery();
        tv::TSavedTableNeed need;
        need.varId = id;
        need.saveFlag = 0;
        ASSERT_TRUE(tv::CheckSavedTable(Data(), need));
    }
    void Log(int id, tv::TDateTime t, const QVariant &v)
    {
        Data()->Execute("INSERT INTO Saved" + QString::number(id) + " (Idopont, AValue) VALUES (?, ?)",
                        {tv::SqlDialect::storedDateTime(t, true), v});
    }
    // Folder and format are variants so that a test can store NULL. Lines are inserted in the
    // order of valueIds, and an empty list gives a monitor without lines.
    int Monitor(const QString &name, const QVariant &mappa, int intervall, const QVariant &formatum,
                const QList<int> &valueIds)
    {
        Design()->Execute("INSERT INTO Monitor (MonitorName, Mappa, Intervall, Formatum) VALUES (?, ?, ?, ?)",
                          {name, mappa, intervall, formatum});
        // The highest ID is the row just inserted as long as IDs grow and nothing else inserts in
        // between.
        const int id = Design()->ScalarValue("SELECT max(ID) FROM Monitor").toInt();
        for (int v : valueIds)
            Design()->Execute("INSERT INTO MonitorLine (MonitorID, ValueID) VALUES (?, ?)", {id, v});
        w.dm->MonitorT->Requery();
        return id;
    }
    // The field name becomes part of the SQL text because a column cannot be bound as a parameter.
    // MonitorT is not requeried here, so a caller that reads through it must do that.
    void SetMonitor(int id, const QString &field, const QVariant &value)
    {
        Design()->Execute("UPDATE Monitor SET " + field + " = ? WHERE ID = ?", {value, id});
    }
    // The sheet's rows as openpyxl reads them, one repr() a line (Debian's
    // interpreter, where python3-openpyxl lives).
    static QString XlsxRows(const QString &file)
    {
        QProcess p;
        p.start("/usr/bin/python3", {"-c",
                                     "import openpyxl,sys\n"
                                     "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "for r in ws.iter_rows(values_only=True): print(repr(r))",
                                     file});
        // On failure the error output is returned in place of the rows, so a failed comparison
        // shows the reason. An interpreter that does not start gives an empty text.
        if (!p.waitForFinished(15000) || p.exitCode() != 0)
            return QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QByteArray ReadAll(const QString &file)
    {
        QFile f(file);
        // The marker tells a file that cannot be opened from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace tvtest
