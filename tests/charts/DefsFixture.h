/*
 * Extends the chart fixture for editing definitions: record editing goes to a scripted editor,
 * prompts are answered yes, and rights come from fields a test may change between calls. The
 * editor hook and the picker opener are global, so TearDown clears both before the base fixture
 * goes down.
 */
#pragma once
// Chart definitions of a real project edited through TGrafikonDefs: the
// record editor behind a scripted hook, the real variable picker window.

#include "ChartFixture.h"
#include "charts/runtime/GrafikonDefs.h"
#include "support/ScriptedEditor.h"
#include "settings/VarFindFormView.h"
#include <QApplication>

namespace tvtest {

using namespace tv;

struct Defs : ChartFixture {
    ScriptedEditor editor;
    TGrafikonDefs defs{&page};
    bool admin = true;
    QString rights = "100";
    void SetUp() override
    {
        ChartFixture::SetUp();
        SetRecordEditorHook(&editor);
        defs.Host.Admin100 = [this] { return admin; };
        defs.Host.UserRights = [this] { return rights; };
        p.pf.prompt.answerYes = true;
        InstallVarFind({}, nullptr);
    }
    void TearDown() override
    {
        SetRecordEditorHook(nullptr);
        SetVarFindOpener({});
        ChartFixture::TearDown();
    }
    QStringList Events()
    {
        QStringList out;
        for (const QVariantList &r : p.Saved("SELECT UserEvent FROM UserEvent ORDER BY ID"))
            out << r.first().toString();
        return out;
    }
    int Count(const QString &sql) { return p.Saved(sql).first().first().toInt(); }
    void Select(int chartId) { ASSERT_TRUE(G()->Locate("ID", chartId)); }
    // Searches the application's top-level windows, as the fixture is given no pointer to the
    // picker. Hidden pickers are skipped, and nullptr means that none is open.
    TVarFindFormView *Picker()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TVarFindFormView *>(w); v && v->isVisible())
                return v;
        return nullptr;
    }
};

} // namespace tvtest
