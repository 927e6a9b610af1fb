// A logging process for the kill -9 test: logs every variable every pass
// into the saved-data file given as its argument and reports each pass after
// its commit returned ("committed <pass>").
#include "app/logging/DataLogger.h"
#include "database/Connection.h"
#include "database/tables/ObjectTables.h"
#include "database/vars/Var.h"
#include <QCoreApplication>
#include <QSet>
#include <cstdio>

using namespace tv;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString cs = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + QString::fromLocal8Bit(argv[1]);
    TConnection::CreateDatabaseFile(cs);
    TConnection conn(QStringLiteral("child"));
    conn.SetConnectionString(cs);
    conn.Open();
    TVars vars;
    QSet<QString> existing;
    for (int id = 1; id <= 50; ++id) {
        CheckSavedTable(&conn, existing, TSavedTableNeed{id, 0, {0, 0, 0}});
        TVarRow r;
        r.ID = id;
        r.ValueName = QStringLiteral("V") + QString::number(id);
        r.SaveFlag = 0;
        r.Scale = 1;
        vars.Add(r, false);
    }
    TDataLogger log;
    log.Vars = &vars;
    log.Data = &conn;
    log.SavingPC = true;
    log.OldMin = -1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int pass = 1;; ++pass) {
        for (int i = 0; i < vars.Count(); ++i)
            vars.Items(i)->Value = double(pass);
        log.OldMin = -1;   // keep the periodic part off: no minute matches
        log.AdatMentes();
        if (vars.Items(0)->LastSavedValue == TVarValue(double(pass))) {
            std::printf("committed %d\n", pass);
            std::fflush(stdout);
        }
    }
}
