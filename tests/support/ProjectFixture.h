#pragma once
// A complete project (design and saved-data SQLite files) made by the data
// module's start-up in a temporary program folder, with helpers to read the
// saved-data file behind the data module's back.

#include "common/IniFile.h"
#include "database/ColorSchema.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/vars/Var.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace tvtest {

class Project {
public:
    Project()
    {
        tv::MsSqlMode = false;
        tv::IniFile().WriteString("Users", "InitialAdminPassword", "Kezdő-Jelszó1");
        QDir().mkpath(pf.path("ADAT"));
        dm = std::make_unique<tv::TDm>();
        dm->Vars = &vars;
        dm->ColorSchemaList = &schemas;
        dm->DataModuleCreate();
    }
    ~Project() { dm.reset(); }

    // Rows of a query on a connection, each as a list of values.
    static QList<QVariantList> Rows(tv::TConnection *c, const QString &sql)
    {
        QList<QVariantList> out;
        QSqlQuery q = c->Prepare(sql);
        if (!q.exec())
            return out;
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
        return out;
    }
    QList<QVariantList> Saved(const QString &sql) { return Rows(dm->ConnectData, sql); }
    QList<QVariantList> Design(const QString &sql) { return Rows(dm->Connection, sql); }

    ProgramFolder pf;
    tv::TVars vars;
    tv::TColorSchemaList schemas;
    std::unique_ptr<tv::TDm> dm;
};

} // namespace tvtest
