#pragma once
// The dialog fixture with variables stored through the rules and the
// history's titles of any level table.

#include "designer/DialogFixture.h"

namespace tvtest {

class PropertyDialogFixture : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        plc = int(dm->Connection->ScalarValue("SELECT MIN(ID) FROM Plc").toInt());
        pf.prompt.messages.clear();   // the start-up's notices
    }
    // A variable stored through the rules; its ID.
    int addVariable(const QString &block, const QString &name, const Row &more = {})
    {
        Row r{{"PlcID", plc},      {"Block", block}, {"ValueName", name}, {"FCode", 3},
              {"WordNo", ++word},  {"BitNo", 0},     {"TypeI", 3},        {"Scale", 1.0},
              {"SaveFlag", -1}};
        return add(dm->ValuesSetsT, r + more);
    }
    // Ends the dialog through its button; true when the designer heard.
    bool press(tv::TPropertyFrame *d, bool ok)
    {
        QTest::mouseClick(ok ? d->OkBtn : d->CancelBtn, Qt::LeftButton);
        return !answers.isEmpty();
    }
    // Operations of a history level table, oldest first.
    QStringList titles(const char *table)
    {
        QStringList l;
        QSqlQuery q(dm->Connection->Database());
        q.exec(QString("select Operation from UndoDb.") + table + " order by UndoLevel");
        while (q.next())
            l << q.value(0).toString();
        return l;
    }
    QString varColumn(int id, const QString &col)
    {
        return dm->Connection->ScalarValue("select " + col + " from ValuesSets where ID = ?", {id}).toString();
    }

    int plc = 0;
    int word = 1000;
};

} // namespace tvtest
