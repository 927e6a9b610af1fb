#pragma once
// The designer fixture with the real commands and the property dialogs
// behind them: a double click or a tool opens the real dialog offscreen.

#include "designer/DesignerFixture.h"
#include "app/ui/expression_builder/ExpressionFormView.h"
#include "designer/PropertyFrame.h"
#include "designer/actions/DesignCommands.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace tvtest {

class DialogFixture : public DesignerFixture {
protected:
    void SetUp() override
    {
        DesignerFixture::SetUp();
        cmd = std::make_unique<tv::TDesignCommands>(mf.get(), *actions);
        tv::TPropertyDialogContext c;
        c.Core = mf.get();
        c.MapTab = tabs.get();
        c.CheckEdit = [](QLineEdit *e, QLabel *l) { return tv::CheckExpressionEdit(e, l); };
        opener = std::make_unique<tv::TPropertyDialogs>(c);
        cmd->SetPropertyOpener(opener.get());
        tabs->resize(800, 600);
        tabs->show();
        tv::InstallExpressionBuilder();
    }
    void TearDown() override
    {
        if (QDialog *d = tv::CurrentPropertyDialog())
            delete d;
        cmd.reset();
        opener.reset();
        DesignerFixture::TearDown();
    }
    // The designer's double click on a control; the dialog it opened.
    template <class T>
    T *open(int id)
    {
        tv::TDesignSelection s;
        s.MapID = map1;
        tv::TDesignItem it;
        it.ID = id;
        s.Items << it;
        answers.clear();
        cmd->cyResizer1DblClick(s, [this](bool ok) { answers << ok; });
        auto *d = qobject_cast<T *>(tv::CurrentPropertyDialog());
        if (d)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        return d;
    }
    // A tool's click: a new control of `kind` and its dialog.
    template <class T>
    T *create(int kind, QPoint at = {40, 40})
    {
        tv::TDesignSelection s;
        s.MapID = map1;
        newIDs.clear();
        cmd->ControlType = kind;
        cmd->cyResizer1Click(s, tv::TToolClick{at, {}}, [this](int id) { newIDs << id; });
        auto *d = qobject_cast<T *>(tv::CurrentPropertyDialog());
        if (d)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        return d;
    }
    // Chooses a list's item as a user does.
    static void choose(tv::TPropertyFrame *d, const char *n, const QString &item)
    {
        auto *c = qobject_cast<QComboBox *>(d->Editor(n));
        ASSERT_NE(c, nullptr) << n;
        const int i = c->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // A shape row (a rectangle unless `more` says otherwise).
    int shape(const tvtest::Row &more = {})
    {
        return addControl(tvtest::Row{{"ControlType", "2"}, {"DisplayContent", 0}, {"Caption", ""}} + more);
    }
    static void ok(tv::TPropertyFrame *d) { QTest::mouseClick(d->OkBtn, Qt::LeftButton); }
    static void cancel(tv::TPropertyFrame *d) { QTest::mouseClick(d->CancelBtn, Qt::LeftButton); }
    // Types into a line edit as a user does and leaves it.
    static void type(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        emit e->editingFinished();
    }
    QStringList undoTitles()
    {
        QStringList l;
        QSqlQuery q(dm->Connection->Database());
        q.exec("select Operation from UndoDb.UndoLevel order by UndoLevel");
        while (q.next())
            l << q.value(0).toString();
        return l;
    }

    std::unique_ptr<tv::TDesignCommands> cmd;
    std::unique_ptr<tv::TPropertyDialogs> opener;
    QList<bool> answers;
    QList<int> newIDs;
};

} // namespace tvtest
