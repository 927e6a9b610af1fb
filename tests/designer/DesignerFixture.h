#pragma once
// The map fixture's real project and pages with the designer's logic on
// them, designer mode on, and a view that keeps the selection as data.

#include "maps/MapFixture.h"
#include "controls/Abra.h"
#include "designer/actions/DesignerActions.h"
#include "database/tables/ObjectTables.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace tvtest {

class SelectionView : public tv::TDesignerView {
public:
    tv::TDesignSelection sel;
    int cleared = 0;
    QList<bool> editMenus;
    tv::TDesignSelection Selection() override { return sel; }
    void Select(const QList<int> &ids) override
    {
        sel.Items.clear();
        for (int id : ids) {
            tv::TDesignItem i;
            i.ID = id;
            sel.Items << i;
        }
    }
    void ClearSelection() override
    {
        ++cleared;
        sel.Items.clear();
    }
    void EnableEditMenus(bool on) override { editMenus << on; }
    // A tab sheet of a page control selected alone.
    void SelectSheet(int pageControlID, int index)
    {
        tv::TDesignItem i;
        i.ID = pageControlID;
        i.TabSheet = true;
        i.PageIndex = index;
        sel.Items = {i};
    }
};

class DesignerFixture : public MapFixture {
protected:
    void SetUp() override
    {
        MapFixture::SetUp();
        pages->InsertMapControls(1, true);
        beforeDesign();
        actions = std::make_unique<tv::TDesignerActions>(mf.get(), &view);
        mf->Admin100 = true;
        mf->TervezoModClick(true);
        ASSERT_TRUE(mf->TervezoModStatus);
        errors.clear();
    }
    virtual void beforeDesign() {}
    void TearDown() override
    {
        actions.reset();
        tv::DesignerMode = false;   // the figures' flag outlives the fixture
        MapFixture::TearDown();
    }
    int scalar(const QString &sql)
    {
        return int(dm->Connection->ScalarValue(sql).toInt());
    }
    // Xpoz of every row, by ID.
    QMap<int, int> positions()
    {
        QMap<int, int> m;
        QSqlQuery q(dm->Connection->Database());
        q.exec("select ID, Xpoz from controls");
        while (q.next())
            m.insert(q.value(0).toInt(), q.value(1).toInt());
        return m;
    }
    // A designer change as the commands make it: snapshot, then the row.
    void move(int id, int x)
    {
        mf->MakeUndo("Move object");
        exec("update controls set Xpoz=" + QString::number(x) + " where id=" + QString::number(id));
    }
    // Every Controls row as text, by ID.
    std::string dump()
    {
        QStringList rows;
        QSqlQuery q(dm->Connection->Database());
        q.exec("select * from controls order by ID");
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i).toString();
            rows << r.join('|');
        }
        return rows.join("\n").toStdString();
    }
    QStringList historyTables()
    {
        QStringList l;
        QSqlQuery q(dm->Connection->Database());
        q.exec("select name from UndoDb.sqlite_master where type='table' and name like 'Undo%' order by name");
        while (q.next())
            l << q.value(0).toString();
        return l;
    }

    SelectionView view;
    std::unique_ptr<tv::TDesignerActions> actions;
};

} // namespace tvtest
