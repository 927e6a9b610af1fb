/*
 * Turns a dataset's fields into a list of positioned editors and runs the edit of one row behind
 * them. A caller asks for a new or existing row; an editor object is filled from the dataset and
 * passed to the installed hook, which shows it. FormShow puts the row into insert or edit state,
 * and CloseOk or CloseCancel ends that state. Deleting is separate: it asks first, then removes
 * the row or only marks it.
 */
#include "database/TorzsEdit.h"
#include "common/UiHooks.h"
#include <algorithm>

namespace tv {

namespace {

TRecordEditorHook *g_hook = nullptr;

// Width in characters: the field's own setting, then the size of a string field, then 10.
int DisplayWidth(const FieldDef &def)
{
    if (def.displayWidth > 0)
        return def.displayWidth;
    if (def.type == FieldType::String && def.size > 0)
        return def.size;
    return 10;
}

// Datasets are found among the children of the same parent object, so a dataset without a parent
// finds nothing.
TDataSet *FindByName(TDataSet *ds, const QString &name)
{
    if (name.isEmpty() || !ds || !ds->parent())
        return nullptr;
    return ds->parent()->findChild<TDataSet *>(name);
}

} // namespace

void SetRecordEditorHook(TRecordEditorHook *hook) { g_hook = hook; }
TRecordEditorHook *RecordEditorHook() { return g_hook; }

// Each character outside A-Z, 0-9 and "_" becomes "_" after upper-casing: "Név 1" gives "N_V_1".
// CloseOk uses the same conversion to name the editor to focus.
QString TTorzsEdit::EditorName(const QString &fieldName)
{
    QString n = fieldName.toUpper();
    for (QChar &c : n)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    return n;
}

// Resets the layout and rebuilds it from top to bottom, with ControlTop as the running position.
// Passing the dataset already set does nothing; passing null just clears the editors.
void TTorzsEdit::SetTabTable(TDataSet *ds)
{
    if (ds == FTabTable)
        return;
    FTabTable = ds;
    ControlLeft = 112;
    ControlTop = 8;
    ControlWidth = 0;
    LabelLeft = 8;
    LabelWidth = 100;
    MezokSzama = 0;
    Editors.clear();
    if (!ds)
        return;
    // A name set by the caller is kept; otherwise a dataset called "PlcT" gives "Plc".
    if (TablaName.isEmpty())
        TablaName = ds->Name().chopped(1);
    auto find = [&](const QString &name) { return FindDataSet ? FindDataSet(name) : FindByName(ds, name); };

    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField *f = ds->Fields(i);
        const FieldDef &def = f->Def();
        // Generated keys and pictures are not typed in.
        if (!def.visible || !def.stored() || def.isAutoInc() || def.type == FieldType::Blob)
            continue;
        TTorzsEditor e;
        e.Field = f;
        e.Label = f->DisplayLabel();
        LabelTop = ControlTop + 2;
        e.LabelLeft = LabelLeft;
        e.LabelTop = LabelTop;
        e.LabelWidth = LabelWidth;
        e.Left = ControlLeft;
        e.Top = ControlTop;
        e.Height = EditHeight;
        e.ReadOnly = FReadOnly || def.readOnly;
        bool linked = true;
        const int chars = DisplayWidth(def);
        // Eight pixels per character; several kinds below replace this width.
        e.Width = 8 * chars;

        // The lookup dataset is assigned inside the condition. If it can't be found, the field
        // falls through and gets an editor by its type.
        if (!def.lookupDataSet.isEmpty() && (e.LookupDataSet = find(def.lookupDataSet))) {
            e.Kind = TTorzsEditorKind::Lookup;
            e.LookupKeyField = def.lookupKeyFields;
            // Where several result fields are listed with semicolons, the first one is shown.
            e.LookupResultField = def.lookupResultField.section(QLatin1Char(';'), 0, 0);
            int resultWidth = 10;
            if (const TField *rf = e.LookupDataSet->FindField(e.LookupResultField))
                resultWidth = DisplayWidth(rf->Def());
            // Room for key and result side by side: a key of size 5 and a result 20 wide give 40 +
            // 160 = 200 pixels.
            e.Width = 8 * (def.size > 0 ? def.size : 10) + 8 * resultWidth;
        } else if (def.lookupKeyFields == QLatin1String("FileName")) {
            e.Kind = TTorzsEditorKind::FileName;
            e.Filter = def.lookupResultField;
        } else if (def.lookupKeyFields == QLatin1String("Directory")) {
            e.Kind = TTorzsEditorKind::Directory;
        } else if (IsIntegerType(def.type)) {
            e.Kind = def.tag == 0 ? TTorzsEditorKind::Spin
                     : def.tag == 2 ? TTorzsEditorKind::Color
                                    : TTorzsEditorKind::PlainInt;
            // An integer with any other tag stays unlinked, so its editor gets no name.
            linked = def.tag == 0 || def.tag == 2;
        } else if (def.type == FieldType::Boolean) {
            e.Kind = TTorzsEditorKind::Check;
            e.LabelVisible = false;
            e.Width = 2 * CheckBoxWidth;
            e.Height = CheckBoxHeight;
        } else if (IsFloatType(def.type)) {
            e.Kind = TTorzsEditorKind::Calc;
        } else if (def.type == FieldType::DateTime) {
            e.Kind = def.tag == 1 ? TTorzsEditorKind::DateTime
                     : def.tag == 2 ? TTorzsEditorKind::Time
                                    : TTorzsEditorKind::Date;
            e.Width = DateEditWidth + (def.tag == 1 ? 12 : 0);
        } else if (def.type == FieldType::Memo || (def.type == FieldType::String && def.size > 40)) {
            e.Kind = TTorzsEditorKind::Memo;
        } else {
            e.Kind = TTorzsEditorKind::Plain;
        }
        if (e.Kind == TTorzsEditorKind::Memo) {
            // One line per 40 characters plus one, at most four: size 100 gives 3 lines and 54
            // pixels, size 200 is cut from 6 to 4. Without a size it is 5 lines.
            e.MemoLines = def.size <= 0 ? 5 : std::min(def.size / 40 + 1, 4);
            e.Width = 320;
            e.Height = 18 * e.MemoLines;
        }
        if (linked)
            e.Name = EditorName(f->FieldName());
        // The next editor starts 4 pixels below this one, so a plain edit at 8 is followed by one
        // at 33.
        ControlTop += e.Height + 4;
        ControlWidth = std::max(ControlWidth, e.Kind == TTorzsEditorKind::Memo ? std::max(e.Width, 320) : e.Width);
        Editors << e;
        ++MezokSzama;
    }
    Width = BtnPanelWidth + ControlWidth + 150;
    // The form is at least 107 high, so the help button fits even with few fields.
    ClientHeight = std::max(HelpBtnBottom + 10, ControlTop + 10);
}

// UjAdat must be set before this runs, as it decides between append and edit. A read-only form
// leaves the dataset alone.
void TTorzsEdit::FormShow()
{
    if (!FTabTable || FReadOnly)
        return;
    if (UjAdat) {
        FTabTable->Append();
        Caption = QStringLiteral("Új ") + TablaName + QStringLiteral(" adat");
    } else {
        FTabTable->Edit();
        Caption = QStringLiteral("Egy ") + TablaName + QStringLiteral(" adat");
    }
}

// Checks required fields, then posts. The result starts as "close", and a read-only form returns
// it unchanged with Posted false.
TTorzsEdit::TCloseResult TTorzsEdit::CloseOk()
{
    TCloseResult r;
    if (!FTabTable || FReadOnly)
        return r;
    TDataSet &ds = *FTabTable;
    if (ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField *f = ds.Fields(i);
            // Generated keys are exempt, since the form offers no editor for them. The first empty
            // field ends the check, so one is reported at a time.
            if (f->Def().required && !f->Def().isAutoInc() && f->AsString().isEmpty()) {
                r.Close = false;
                r.Message = f->DisplayLabel() + QStringLiteral("\rNem adott meg egy szükséges adatot!");
                r.FocusName = EditorName(f->FieldName());
                return r;
            }
        }
    }
    try {
        ds.Post();
        r.Posted = true;
    } catch (const EAbort &) {
        // A rule ended the post: a discarded row closes the form (the rule
        // said why), a row still in edit keeps it open.
        r.Close = ds.State() == DataSetState::Browse;
    } catch (const std::exception &e) {
        r.Close = false;
        r.Message = QStringLiteral("Nem sikerült tárolni az adatot.\r\r") + ExceptionText(e);
        // If the failed post left the row in browse state, it is put back into edit so the form
        // that stays open can still change it. A failure here is ignored and the first message
        // stands.
        if (ds.State() == DataSetState::Browse) {
            try {
                ds.Edit();
            } catch (...) {
            }
        }
    }
    return r;
}

void TTorzsEdit::CloseCancel()
{
    if (FTabTable && !FReadOnly && FTabTable->State() != DataSetState::Browse)
        FTabTable->Cancel();
}

namespace {

// The editor object lives just for this call, so the hook must be done with it when it returns.
// FormShow and the closing calls are left to the hook.
bool RunEditor(TDataSet *ds, bool newRow)
{
    if (!ds || !g_hook)
        return false;
    TTorzsEdit editor;
    editor.SetTabTable(ds);
    editor.UjAdat = newRow;
    return g_hook->ShowRecordEditor(editor);
}

} // namespace

bool TorzsNewRecord(TDataSet *ds) { return RunEditor(ds, true); }
bool TorzsEditRecord(TDataSet *ds) { return RunEditor(ds, false); }

QString TorzsFieldDisplayText(TField *field)
{
    try {
        const FieldDef &def = field->Def();
        if (!def.lookupDataSet.isEmpty())
            if (TDataSet *lookup = FindByName(field->DataSet(), def.lookupDataSet)) {
                // A key with no match in the lookup dataset is shown as its raw value.
                const Variant v = lookup->Lookup(def.lookupKeyFields, {field->Value()},
                                                 def.lookupResultField.section(QLatin1Char(';'), 0, 0));
                return v.isNull() ? field->AsString() : v.toString();
            }
        return field->DisplayText();
    } catch (const std::exception &) {
        // An unreadable field gives empty text, so the delete question can still be asked.
        return QString();
    }
}

QString TorzsDeleteQuestion(TDataSet *ds)
{
    QString q = QStringLiteral("Biztos benne?\rTényleg törölni akarja?\r\r");
    int lines = 0;
    // At most six non-empty visible fields are listed. The length is tested before a line is
    // added, so the last one may carry the text past 512.
    for (int i = 0; i < ds->FieldCount() && lines < 6 && q.size() <= 512; ++i) {
        TField *f = ds->Fields(i);
        if (!f->Def().visible || f->IsNull() || f->AsString().isEmpty())
            continue;
        q += f->DisplayLabel() + QStringLiteral(": ") + TorzsFieldDisplayText(f) + QLatin1Char('\r');
        ++lines;
    }
    return q;
}

bool TorzsDeleteRecord(TDataSet *ds)
{
    // The answer 6 is IDYES; any other answer leaves the row as it is.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    // MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2: No is the default.
    if (UserPrompt().MessageBoxFlags(TorzsDeleteQuestion(ds), QStringLiteral("Record törlés!"), 0x3 | 0x20 | 0x100) != 6)
        return false;
    TField *rontott = ds->FindField(QStringLiteral("Rontott"));
    // A table without the "Rontott" column really loses the row; with the column, the row is kept
    // and marked.
    if (!rontott) {
        ds->Delete();
        return true;
    }
    // The row to stand on afterwards: the next one, or the one before at
    // the end; taken first, as a filter on Rontott may hide the row at once.
    TField *first = ds->Fields(0);
    const TDataSet::Bookmark marked = ds->GetBookmark();
    const bool last = ds->RecNo() == ds->RecordCount();
    last ? ds->Prior() : ds->Next();
    const Variant key = first->Value();
    // Back to the row to be marked, since finding the neighbour moved the cursor.
    ds->GotoBookmark(marked);
    ds->Edit();
    if (rontott->DataType() == FieldType::Boolean)
        rontott->SetAsBoolean(true);
    else
        rontott->SetAsString(QStringLiteral("T"));
    ds->Post();
    // Reopened so the dataset is read afresh with the mark in place; the cursor is then set by the
    // key saved earlier.
    ds->Close();
    ds->Open();
    ds->Locate(first->FieldName(), key);
    return true;
}

} // namespace tv
