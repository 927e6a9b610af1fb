/*
 * Starts the main window's logic at 15:00 on 10 March 2026, then inserts two form definitions, 5
 * with five items and 6 with none. Design writes to the definition database and Data to the one
 * with the records. SetUp inserts definitions only, so the table Urlap5 must exist before Record
 * is called. Error texts raised after the start gather in errors.
 */
#pragma once
// A project with user forms over real SQLite files, the main window's logic
// started on it and the clock held.
#include "charts/forms/UrlapForm.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "support/MainWindowProject.h"
#include "support/ProjectFixture.h"
#include "support/TestEnv.h"
#include <QProcess>
#include <gtest/gtest.h>

namespace tvtest {

// A project with form 5: items 11 Bit (variable 1), 12 Integer (variable 2),
// 13 Float with a range filter, 14 date-time, 15 text with an equality filter
// (variable 1).
using namespace tv;

struct FormFixture : ::testing::Test {
    tvtest::ProgramFolder pf;
    tvtest::MainWindowProject p;
    QStringList errors;

    void SetUp() override
    {
        TClock::SetTestTime(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
        p.Start();
        QObject::connect(p.mf.get(), &TMainForm::errorInfoChanged, [this](const QString &s, bool) { errors << s; });
        Design("insert into UrLap (ID, UrlapName, DefIntervall, LastUp, Acknowledge, TableReadOnly, Rights) "
               "values (5, 'Műszak napló', 7, 1, 1, 0, 0)");
        Design("insert into UrLap (ID, UrlapName, DefIntervall, LastUp, Acknowledge, TableReadOnly, Rights) "
               "values (6, 'Más', 1, 0, 0, 1, 0)");
        Design("insert into UrlapList (ID, UrlapID, Header, FieldType, FieldSize, Filter, FIndex, VarID) values "
               "(11, 5, 'Kész', 1, 0, 0, 1, 1), (12, 5, 'Darab', 2, 0, 0, 2, 2), (13, 5, 'Nyomás', 3, 0, 2, 3, NULL),"
               "(14, 5, 'Mikor', 4, 0, 0, 4, NULL), (15, 5, 'Név', 5, 10, 1, 5, 1)");
    }
    void TearDown() override
    {
        p.Stop();
        TClock::UseSystemClock();
    }
    void Design(const QString &sql) { p.dm->Connection->Execute(sql); }
    void Data(const QString &sql) { p.dm->ConnectData->Execute(sql); }
    // The time is inserted as given, so it must already have the stored format. Quotes in the name
    // are doubled: O'Neil becomes 'O''Neil'. The last argument goes in unquoted, which makes the
    // default a real SQL NULL.
    void Record(const QString &when, const QString &name, double pressure, const char *rontott = "NULL")
    {
        Data(QString("insert into Urlap5 (Idopont, UrlapList15, UrlapList13, Rontott) values ('%1', '%2', %3, %4)")
                 .arg(when, QString(name).replace("'", "''"))
                 .arg(pressure)
                 .arg(rontott));
    }
    // Reads by row number in the dataset's present order, so the list also shows sorting and
    // filtering.
    static QStringList Column(TDataSet &ds, const char *field)
    {
        QStringList out;
        for (int i = 0; i < ds.RecordCount(); ++i)
            out << ds.FieldValue(i, ds.FieldByName(field)->Index()).toString();
        return out;
    }
    // Edits the current row of UrlapFilterT, so the form must have that table open on a row.
    void SetFilter(TUrlapForm &f, const char *field, const Variant &v)
    {
        f.UrlapFilterT->Edit();
        f.UrlapFilterT->FieldByName(field)->SetValue(v);
        f.UrlapFilterT->Post();
    }
};

} // namespace tvtest

namespace tvtest {
// Returns standard output followed by error output, whatever the exit code, so callers judge by
// the text. The wait ends after 60 seconds, and a program that cannot start yields an empty text.
inline QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}
} // namespace tvtest
