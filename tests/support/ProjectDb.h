#pragma once
// A project on real SQLite files: a plain connection to read and prepare a
// file behind the data module's back, and one run of the data module's
// start-up with the main window's lists.

#include "database/ColorSchema.h"
#include "database/Dm.h"
#include "database/vars/Var.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

namespace tvtest {

using namespace tv;

// A plain SQLite connection to a project file, for preparing and reading it
// behind the data module's back.
class RawDb {
public:
    explicit RawDb(const QString &file) : name_(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open()) << file.toStdString();
    }
    ~RawDb()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    void exec(const QString &sql, const QVariantList &params = {})
    {
        QSqlQuery q(QSqlDatabase::database(name_));
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    QList<QVariantList> rows(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
        return out;
    }
    QVariant value(const QString &sql)
    {
        const auto r = rows(sql);
        return r.isEmpty() ? QVariant() : r[0][0];
    }
    QStringList tables()
    {
        QStringList t;
        for (const auto &r : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                                 "AND name NOT LIKE 'sqlite%' ORDER BY name")))
            t << r[0].toString();
        return t;
    }
    QStringList columns(const QString &table)
    {
        QStringList c;
        for (const auto &r : rows(QStringLiteral("SELECT name FROM pragma_table_info('") + table + QStringLiteral("')")))
            c << r[0].toString();
        return c;
    }
    // Every table with every row, in a comparable text form.
    QString dump()
    {
        QString out;
        for (const QString &t : tables()) {
            out += QStringLiteral("== ") + t + QLatin1Char('\n');
            for (const auto &r : rows(QStringLiteral("SELECT * FROM \"") + t + QStringLiteral("\" ORDER BY rowid"))) {
                for (const QVariant &v : r)
                    out += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

private:
    QString name_;
};

// One run of the data module's start-up with the main window's lists.
struct Start {
    TVars vars;
    TColorSchemaList schemas;
    TDm dm;
    Start()
    {
        dm.Vars = &vars;
        dm.ColorSchemaList = &schemas;
        dm.DataModuleCreate();
    }
};


} // namespace tvtest
