// The generic record editor and the path edits, driven through their widgets.
#include "controls/DbPathEdits.h"
#include "controls/TorzsEditDialog.h"
#include "database/TorzsEdit.h"
#include "support/TestEnv.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv;

namespace {

// Qt allows one QApplication per process and widgets need it, so the first call creates it and
// later calls return the same pointer. It is never deleted and so lives until the process ends.
QApplication *App()
{
    // QApplication takes argc by reference and keeps using argv, so all three are static and stay
    // valid as long as the application does.
    static int argc = 1;
    static char arg0[] = "test";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

// Takes the definition by value and returns the changed copy, so a tag can be set inside the
// braces of a field list without a named variable.
FieldDef Tagged(FieldDef f, int tag)
{
    f.tag = tag;
    return f;
}

class RecordEditor : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // The editor of a new row of `t`, shown and active.
    std::unique_ptr<TTorzsEditDialog> NewRowDialog(TDataSet &t)
    {
        // The dialog takes the editor by reference, so the fixture owns it. A second call replaces
        // the editor; the dialog of the first call must be destroyed before that, as it is at the
        // end of each loop pass in RulesThatCancelOrAbortThePost.
        editor = std::make_unique<TTorzsEdit>();
        editor->SetTabTable(&t);
        editor->UjAdat = true;
        auto d = std::make_unique<TTorzsEditDialog>(*editor);
        d->Start();
        d->show();
        d->activateWindow();
        // QApplication::focusWidget() gives null while no window of the application is active, so
        // the focus check in a test depends on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }
    tvtest::ProgramFolder pf;
    std::unique_ptr<TTorzsEdit> editor;
};

// Checks which editor each kind of field gets and where it is placed. Every Top is the previous
// Top plus its Height plus a gap of 4: 8 + 21 + 4 = 33, then 33 + 17 + 4 = 54, so a changed height
// moves all the rows below it.
TEST_F(RecordEditor, EditorChoiceAndLayout)
{
    TMemTable t("ProbaT");
    // What a tag selects depends on the field's type: 2 makes a date-time field a Time editor, but
    // an integer field a Color editor.
    FieldDef date = Tagged(DateTimeField("Mikor"), 2);
    FieldDef path = TextField("Hang", 200);
    // The lookup properties of this text field carry editor settings: the key name selects the
    // file name editor and the result field holds its filter. Leiras has the same size of 200
    // without them and becomes a Memo.
    path.lookupKeyFields = "FileName";
    path.lookupResultField = "Hang (*.wav)|*.wav";
    t.SetFieldDefs({AutoIncField(), TextField("Nev", 20), BoolField("Aktiv"), FloatField("Ertek"), date,
                    TextField("Leiras", 200), MemoField("Megjegyzes"), Tagged(IntField("Szin"), 2),
                    Tagged(IntField("Kod"), 5), path, Tagged(DateTimeField("Ido"), 1)});
    t.Open();
    TTorzsEdit e;
    e.SetTabTable(&t);
    struct Case { TTorzsEditorKind kind; int top, width, height; bool label; QString name; };
    // The text widths follow the field size at 8 per character: 20 gives 160 and 200 gives 1600.
    // Names are the field names in upper case, except for the PlainInt editor, which has an empty
    // one.
    const Case cases[] = {
        {TTorzsEditorKind::Plain, 8, 160, 21, true, "NEV"},
        {TTorzsEditorKind::Check, 33, 194, 17, false, "AKTIV"},
        {TTorzsEditorKind::Calc, 54, 80, 21, true, "ERTEK"},
        {TTorzsEditorKind::Time, 79, 121, 21, true, "MIKOR"},
        {TTorzsEditorKind::Memo, 104, 320, 72, true, "LEIRAS"},
        {TTorzsEditorKind::Memo, 180, 320, 90, true, "MEGJEGYZES"},
        {TTorzsEditorKind::Color, 274, 80, 21, true, "SZIN"},
        {TTorzsEditorKind::PlainInt, 299, 80, 21, true, ""},
        {TTorzsEditorKind::FileName, 324, 1600, 21, true, "HANG"},
        {TTorzsEditorKind::DateTime, 349, 133, 21, true, "IDO"},
    };
    // Eleven fields give ten editors. This is an ASSERT because the loop below indexes Editors by
    // the case number.
    ASSERT_EQ(e.Editors.size(), std::size(cases));   // the generated key is not typed in
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TTorzsEditor &ed = e.Editors[qsizetype(i)];
        EXPECT_EQ(ed.Kind, cases[i].kind) << i;
        EXPECT_EQ(ed.Top, cases[i].top) << i;
        EXPECT_EQ(ed.Width, cases[i].width) << i;
        EXPECT_EQ(ed.Height, cases[i].height) << i;
        EXPECT_EQ(ed.LabelVisible, cases[i].label) << i;
        EXPECT_EQ(ed.Name, cases[i].name) << i;
    }
    EXPECT_EQ(e.Editors[8].Filter, "Hang (*.wav)|*.wav");
    EXPECT_EQ(e.MezokSzama, 10);
    // The table name loses its closing T here, and the window title in the next test shows the
    // same shortened form.
    EXPECT_EQ(e.TablaName, "Proba");
}

// Clicks OK twice on one new row. The first click is refused for the empty required field and
// leaves the insert open, so the second one posts that same row.
TEST_F(RecordEditor, RequiredValueAndPostThroughTheDialog)
{
    TMemTable t("VevoT");
    t.SetFieldDefs({AutoIncField(), TextField("Nev", 20, true), BoolField("Aktiv")});
    t.Open();
    auto dialog = NewRowDialog(t);
    TTorzsEditDialog &d = *dialog;
    EXPECT_EQ(d.windowTitle(), "Új Vevo adat");
    EXPECT_EQ(t.State(), DataSetState::Insert);
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(pf.prompt.messages.size(), 1);
    EXPECT_EQ(pf.prompt.messages[0], "Nev\rNem adott meg egy szükséges adatot!");
    EXPECT_EQ(QApplication::focusWidget(), d.EditorOf("Nev"));
    QTest::keyClicks(d.EditorOf("Nev"), "Kovacs");
    // Space toggles the check box; the new row starts unchecked, so one press makes the value
    // true.
    QTest::keyClick(d.EditorOf("Aktiv"), Qt::Key_Space);
    QTest::mouseClick(d.OkBtn, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Exactly one row: the refused click must not have stored anything.
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("Nev")->AsString(), "Kovacs");
    EXPECT_TRUE(t.FieldByName("Aktiv")->AsBoolean());
}

// A BeforePost rule can stop a post in two ways, and the dialog tells them apart by the dataset's
// state afterwards: back in Browse it closes, still in Insert it stays open for correction.
TEST_F(RecordEditor, RulesThatCancelOrAbortThePost)
{
    TMemTable t("ValtozoT");
    t.SetFieldDefs({TextField("Nev", 20)});
    t.Open();
    // A refused name: the rule says why and discards the row; the editor closes.
    t.BeforePost = [](TDataSet &x) {
        if (x.FieldByName("Nev")->AsString() == "rossz") {
            x.Cancel();
            // Cancel alone would not stop the Post that called this handler. Abort leaves it with
            // a silent exception, which is why no message is expected below.
            Abort();
        }
        if (x.FieldByName("Nev")->AsString() == "foglalt")
            Abort();   // the row stays in edit
    };
    for (const char *name : {"rossz", "foglalt"}) {
        auto dialog = NewRowDialog(t);
        TTorzsEditDialog &d = *dialog;
        QTest::keyClicks(d.EditorOf("Nev"), name);
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        const bool refused = QByteArray(name) == "rossz";
        EXPECT_EQ(d.isVisible(), !refused) << name;
        EXPECT_EQ(t.State(), refused ? DataSetState::Browse : DataSetState::Insert) << name;
        EXPECT_TRUE(pf.prompt.messages.isEmpty()) << name;
        // For the second name this click drops the insert that is still open, so the table ends in
        // Browse with no rows.
        QTest::mouseClick(d.EscBtn, Qt::LeftButton);
    }
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.State(), DataSetState::Browse);
}

TEST_F(RecordEditor, DeleteQuestionAndSoftDelete)
{
    TMemTable wide("SzelesT");
    QList<FieldDef> defs;
    for (int i = 0; i < 20; ++i)
        defs << TextField(QString("F%1").arg(i), 200);
    wide.SetFieldDefs(defs);
    wide.Open();
    wide.Append();
    for (int i = 0; i < 20; ++i)
        wide.Fields(i)->SetAsString("x");
    wide.Post();
    // The heading holds three line ends and each listed field adds one. Of the 20 short fields
    // only six are listed.
    EXPECT_EQ(TorzsDeleteQuestion(&wide).count('\r'), 3 + 6);
    wide.Edit();
    for (int i = 0; i < 20; ++i)
        wide.Fields(i)->SetAsString(QString(150, 'y'));
    wide.Post();
    const QString q = TorzsDeleteQuestion(&wide);
    // The heading is 39 characters and a field line such as "F0: " with 150 letters and its line
    // end is 155. Three lines give 504, still under 512; the fourth gives 659 and is the last one.
    EXPECT_EQ(q.count('\r'), 3 + 4);   // the line that passed 512 characters stays in
    EXPECT_GT(q.size(), 512);

    TMemTable t("PartnerT");
    t.KeepRowsOnClose = true;
    t.SetFieldDefs({IntField("ID"), TextField("Nev", 20), BoolField("Rontott")});
    t.Open();
    for (int i = 1; i <= 3; ++i)
        t.AppendRecord({{"ID", i}, {"Nev", QString("P%1").arg(i)}, {"Rontott", false}});
    // The filter hides rows whose Rontott flag is set, so a row that is only marked as deleted
    // disappears from the view as a deleted one would.
    t.SetFilter("Rontott=False");
    t.SetFiltered(true);
    t.Locate("ID", Variant(qint64(2)));
    // A "no" returns false and leaves the row alone; the next call still finds ID 2 under the
    // cursor.
    pf.prompt.answerYes = false;
    EXPECT_FALSE(TorzsDeleteRecord(&t));
    pf.prompt.answerYes = true;
    EXPECT_TRUE(TorzsDeleteRecord(&t));
    EXPECT_TRUE(pf.prompt.questions.last().startsWith("Biztos benne?\rTényleg törölni akarja?\r\rID: 2\rNev: P2\r"));
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);   // the next row
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_TRUE(TorzsDeleteRecord(&t));                // the last row: the one before
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 1);
    t.SetFiltered(false);
    // With the filter off all three rows are back, which proves that both deletions only marked
    // their rows.
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(RecordEditor, PathEdits)
{
    TMemTable t("MonitorT");
    t.SetFieldDefs({TextField("Mappa", 255), TextField("Fajl", 255)});
    t.Open();
    t.AppendRecord({{"Mappa", Variant()}, {"Fajl", "/a/b.wav"}});
    TDbDirectoryEdit dir;
    dir.SetDataField("Mappa");
    dir.SetDataSource(&t);
    TDbFilenameEdit file;
    file.SetDataField("Fajl");
    file.SetDataSource(&t);
    EXPECT_EQ(dir.Text(), "");              // a null field shows an empty edit
    EXPECT_EQ(file.FileName(), "/a/b.wav");

    // Choosing the value the field holds leaves the row in browse mode.
    file.Browse = [](const QString &) { return QStringLiteral("/a/b.wav"); };
    // The click calls the Browse hook, so the test supplies the chosen path without a modal file
    // dialog.
    QTest::mouseClick(file.Button(), Qt::LeftButton);
    EXPECT_EQ(t.State(), DataSetState::Browse);

    // Browsing to a folder puts the row into edit mode and writes the path.
    dir.Browse = [](const QString &) { return QStringLiteral("/adat/mentes"); };
    QTest::mouseClick(dir.Button(), Qt::LeftButton);
    EXPECT_EQ(t.State(), DataSetState::Edit);
    EXPECT_EQ(t.FieldByName("Mappa")->AsString(), "/adat/mentes");

    // While the edit writes the field, the field's change does not come back.
    bool inside = false;
    // The handler writes its own field, which fires OnChange again; `inside` ends that second call
    // at once.
    t.FieldByName("Fajl")->OnChange = [&](TField &f) {
        if (inside)
            return;
        inside = true;
        f.SetAsString(f.AsString().toUpper());
        inside = false;
    };
    // The row is still in edit mode from the folder choice above, so the typed text goes straight
    // to the field.
    file.Edit()->clear();
    QTest::keyClicks(file.Edit(), "c.wav");
    // The handler turned the field into upper case while the edit was writing it. The edit must
    // keep what was typed, or the text would change under the user's cursor.
    EXPECT_EQ(file.FileName(), "c.wav");
    EXPECT_EQ(t.FieldByName("Fajl")->AsString(), "C.WAV");
    t.Cancel();   // the editor's Cancel discards it
    EXPECT_EQ(t.FieldByName("Fajl")->AsString(), "/a/b.wav");
    // Outside its own writing the edit does follow the field, so the cancelled value reappears.
    EXPECT_EQ(file.FileName(), "/a/b.wav");
}

} // namespace
