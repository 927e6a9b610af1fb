#pragma once
// The designer fixture with the real property dialogs behind the designer's
// double click and tools, the window layer's expression check, and helpers
// to reach the dialog that opened.

#include "DesignerFixture.h"
#include "app/ui/expression_builder/ExpressionFormView.h"
#include "designer/PropertyDialogs.h"
#include "designer/PropertyFrame.h"
#include "designer/actions/DesignCommands.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tvtest {

class PropertyDialogFixture : public DesignerFixture {
protected:
    void SetUp() override
    {
        DesignerFixture::SetUp();
        tv::TPropertyDialogContext base;
        base.Core = mf.get();
        base.CheckEdit = [](QLineEdit *e, QLabel *l) { return tv::CheckExpressionEdit(e, l); };
        dialogs = std::make_unique<tv::TPropertyDialogs>(base);
        cmd = std::make_unique<tv::TDesignCommands>(mf.get(), *actions);
        cmd->SetPropertyOpener(dialogs.get());
        plc = int(dm->Connection->ScalarValue("SELECT MIN(ID) FROM Plc").toInt());
    }
    void TearDown() override
    {
        if (QDialog *d = tv::CurrentPropertyDialog())
            delete d;
        cmd.reset();
        dialogs.reset();
        DesignerFixture::TearDown();
    }
    // A variable stored through the rules; its ID.
    int addVariable(const QString &block, const QString &name, const Row &more = {})
    {
        Row r{{"PlcID", plc},      {"Block", block}, {"ValueName", name}, {"FCode", 3},
              {"WordNo", ++word},  {"BitNo", 0},     {"TypeI", 3},        {"Scale", 1.0},
              {"SaveFlag", -1}};
        return add(dm->ValuesSetsT, r + more);
    }
    // The dialog of a row opened by the designer's double click.
    template <class View> View *open(int id)
    {
        tv::TDesignSelection s;
        s.MapID = map1;
        s.Items << tv::TDesignItem{id, QRect(), tv::TDesignParent::Page, 0, -1, false, QSize()};
        answered.reset();
        cmd->cyResizer1DblClick(s, [this](bool ok) { answered = ok; });
        auto *v = qobject_cast<View *>(tv::CurrentPropertyDialog());
        if (v)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(v));
        return v;
    }
    // Ends the dialog through its button; true when the designer heard.
    bool press(tv::TPropertyFrame *d, bool ok)
    {
        QTest::mouseClick(ok ? d->OkBtn : d->CancelBtn, Qt::LeftButton);
        return answered.has_value();
    }
    // A line edit typed into as a user does: select all, type, leave.
    static void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        emit e->editingFinished();
    }
    QStringList titles(const char *table)
    {
        QStringList l;
        tv::TSqlQuery q("T", dm->Connection);
        q.SetSQL(QString("select Operation from UndoDb.") + table + " order by UndoLevel");
        try {
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                l << q.Fields(0)->AsString();
        } catch (const std::exception &) {
        }
        return l;
    }
    QString varColumn(int id, const QString &col)
    {
        return dm->Connection->ScalarValue("select " + col + " from ValuesSets where ID = ?", {id}).toString();
    }

    std::unique_ptr<tv::TPropertyDialogs> dialogs;
    std::unique_ptr<tv::TDesignCommands> cmd;
    std::optional<bool> answered;
    int plc = 0;
    int word = 1000;
};

} // namespace tvtest
