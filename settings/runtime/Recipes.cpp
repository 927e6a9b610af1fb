/*
 * Keeps recipes, which are lists of variables, and their saved sets of values: it edits the
 * definitions, stores the variables' values as text and writes a stored set back to the PLC. The
 * methods work on the current rows of four linked datasets in Dm: recipe, recipe variables, saved
 * sets and stored values. Changes of several rows run through inTransaction, which rolls back and
 * rereads those datasets on failure. Definitions need the Admin100 hook, while saved sets are
 * judged by the highest rights among the recipe's variables. Writing to the PLC has no rollback,
 * so failures are collected per variable.
 */
#include "settings/runtime/Recipes.h"
#include "common/DelphiFmt.h"
#include "common/ErrorLine.h"
#include "common/UiHooks.h"
#include "database/Connection.h"
#include "database/Dm.h"
#include "database/TorzsEdit.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "settings/runtime/VarFindOpener.h"
#include <QLocale>
#include <QSqlQuery>
#include <QVector>

namespace tv {

namespace {
TField *F(const TDataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }

bool has(TDataSet *ds) { return ds && ds->Active() && !ds->IsEmpty(); }

Variant idOf(const TDataSet &ds) { return F(ds, "ID")->Value(); }

void cancelEdit(TDataSet *ds)
{
    if (ds && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert))
        ds->Cancel();
}

// The IDs of the rows a dataset shows now, in its order.
QList<int> rowIDs(TDataSet &ds)
{
    // Read by row index, so the cursor does not move. The copied list lets callers edit or append
    // while they loop.
    QList<int> ids;
    for (int i = 0; i < ds.RecordCount(); ++i)
        ids << int(ds.FieldValue(i, F(ds, "ID")->Index()).toInt());
    return ids;
}

QString varName(int varID)
{
    TVar *v = Dm && Dm->Vars ? Dm->Vars->GetVarByID(varID) : nullptr;
    return v ? v->VarName() : QStringLiteral("ID:") + QString::number(varID);
}
} // namespace

TRecipes::TRecipes(QObject *parent) : QObject(parent) {}

QString TRecipes::ValueText(const TVar *v)
{
    // A missing variable gives "0"; a value that is neither number nor text gives an empty string,
    // which ReceptReloadBtnClick later reports instead of writing.
    if (!v)
        return QStringLiteral("0");
    if (v->Value.IsNumber())
        return FloatToStr(v->Value.Number());
    return v->Value.IsText() ? v->Value.Text() : QString();
}

bool TRecipes::admin()
{
    if (Host.Admin100 && Host.Admin100())
        return true;
    ErrorInfo(QStringLiteral("Ehhez nincs jogosultsága."));
    return false;
}

int TRecipes::RecipeRights() const
{
    // The strictest variable decides: rights 10, 50 and 30 give 50. Variables that no longer exist
    // are passed over, and a recipe with none gives 0.
    int rights = 0;
    if (!has(Dm->ReceptVarT) || !Dm->Vars)
        return 0;
    TDataSet &rv = *Dm->ReceptVarT;
    const int varField = F(rv, "VarID")->Index();
    for (int i = 0; i < rv.RecordCount(); ++i)
        if (const TVar *v = Dm->Vars->GetVarByID(int(rv.FieldValue(i, varField).toInt())))
            rights = qMax(rights, v->Rights);
    return rights;
}

bool TRecipes::savedSetAllowed()
{
    if (!Host.UserOkForComp || Host.UserOkForComp(QString::number(RecipeRights())))
        return true;
    ErrorInfo(QStringLiteral("Ehhez nincs jogosultsága."));
    return false;
}

// Also tests Dm, which RecipeRights uses without a check, so callers ask this before
// savedSetAllowed.
bool TRecipes::savedSetCurrent() const { return Dm && has(Dm->ReceptT) && has(Dm->SaveReceptT); }

void TRecipes::requery()
{
    for (TDataSet *ds : {Dm->ReceptT, Dm->ReceptVarT, Dm->SaveReceptT, Dm->SaveReceptVarT}) {
        cancelEdit(ds);
        if (ds->Active())
            ds->Requery();
    }
}

bool TRecipes::inTransaction(const QString &what, const std::function<void()> &work)
{
    TConnection *c = Dm->Connection;
    try {
        c->BeginTrans();
    } catch (const std::exception &e) {
        ErrorInfo(what + ExceptionText(e));
        return false;
    }
    try {
        work();
        c->CommitTrans();
        return true;
    } catch (const std::exception &e) {
        try {
            c->RollbackTrans();
        } catch (const std::exception &) {
        }
        // Rolled-back rows may still sit in the datasets, so they are reread before the error is
        // shown. This can move the cursors; AddVars goes back to its set afterwards.
        requery();
        ErrorInfo(what + ExceptionText(e));
        return false;
    }
}

// --- definitions ---------------------------------------------------------------

bool TRecipes::UjReceptBtnClick()
{
    if (!admin())
        return false;
    if (Host.EnterDesign)
        Host.EnterDesign();
    const bool ok = TorzsNewRecord(Dm->ReceptT);
    if (ok)
        LogUserEvent(QStringLiteral("Új recept definícó: ") + F(*Dm->ReceptT, "Recept")->AsString());
    return ok;
}

bool TRecipes::EditReceptBtnClick()
{
    if (!admin() || !has(Dm->ReceptT))
        return false;
    if (Host.EnterDesign)
        Host.EnterDesign();
    const bool ok = TorzsEditRecord(Dm->ReceptT);
    if (ok)
        LogUserEvent(QStringLiteral("Javít: ") + F(*Dm->ReceptT, "Recept")->AsString());
    return ok;
}

bool TRecipes::DelReceptBtnClick()
{
    if (!admin() || !has(Dm->ReceptT))
        return false;
    if (Host.EnterDesign)
        Host.EnterDesign();
    // Taken now, because after the deletion the row is gone and the log could not name it.
    const QString name = F(*Dm->ReceptT, "Recept")->AsString();
    const bool ok = TorzsDeleteRecord(Dm->ReceptT);
    if (ok)
        LogUserEvent(QStringLiteral("Töröl: ") + name);
    return ok;
}

bool TRecipes::UjReceptVarBtnClick()
{
    if (!admin() || !has(Dm->ReceptT))
        return false;
    if (Host.EnterDesign)
        Host.EnterDesign();
    TVarFindOptions o;
    o.Mode = TVarFindMode::Plain;
    o.MultiSelect = true;
    o.ButtonPanel = TVarFindOptions::Panel::Shown;
    o.SingleAddButton = false;
    o.FilterOn = false;
    // The recipe is remembered because another one may be current by the time the finder answers;
    // the callback goes back to it, and gives up if it is not found. The return value is that of
    // OpenVarFind, not of AddVars.
    const Variant recipe = idOf(*Dm->ReceptT);
    return OpenVarFind(o, [this, recipe](const TVarFindResult &r) {
        if (!Dm || !Dm->ReceptT->Locate(QStringLiteral("ID"), recipe))
            return;
        QList<int> ids;
        for (const TVarFindPick &p : r.Picks)
            ids << p.ID;
        AddVars(ids);
    });
}

bool TRecipes::AddVars(const QList<int> &varIDs)
{
    if (!admin() || !has(Dm->ReceptT) || varIDs.isEmpty())
        return false;
    TDataSet &rv = *Dm->ReceptVarT, &sets = *Dm->SaveReceptT, &vals = *Dm->SaveReceptVarT;
    const Variant recipe = idOf(*Dm->ReceptT);
    // Both are taken before the appends: the set to return to, and the list of the recipe's sets
    // that need a value for each new variable.
    const Variant currentSet = has(&sets) ? idOf(sets) : Variant();
    const QList<int> setIDs = rowIDs(sets);
    const bool ok = inTransaction(QStringLiteral("Változó hozzáadás hiba: "), [&] {
        for (int varID : varIDs) {
            rv.Append();
            F(rv, "ReceptID")->SetValue(recipe);
            F(rv, "VarID")->SetAsInteger(varID);
            rv.Post();
            // Each existing set gets the variable's present value, so sets stay complete: 2 new
            // variables and 3 sets make 2 recipe rows and 6 value rows, all in one transaction.
            const QString value = ValueText(Dm->Vars ? Dm->Vars->GetVarByID(varID) : nullptr);
            for (int set : setIDs) {
                vals.AppendRecord({{QStringLiteral("SaveReceptID"), Variant(set)},
                                   {QStringLiteral("VarID"), Variant(varID)},
                                   {QStringLiteral("AValue"), Variant(value)}});
            }
        }
    });
    if (!currentSet.isNull())
        sets.Locate(QStringLiteral("ID"), currentSet);
    if (ok) {
        vals.Requery();
        const QString recipeName = F(*Dm->ReceptT, "Recept")->AsString();
        for (int varID : varIDs)
            LogUserEvent(QStringLiteral("Változó hozzáadás: ") + recipeName + QLatin1Char(' ') + varName(varID));
    }
    return ok;
}

bool TRecipes::DelReceptVarBtnClick(const QList<int> &receptVarIDs)
{
    if (!admin() || !has(Dm->ReceptT) || receptVarIDs.isEmpty())
        return false;
    if (Host.EnterDesign)
        Host.EnterDesign();
    TDataSet &rv = *Dm->ReceptVarT;
    const Variant recipe = idOf(*Dm->ReceptT);
    QStringList names;
    const bool ok = inTransaction(QStringLiteral("Változó törlés hiba: "), [&] {
        // The IDs are those of ReceptVarT rows, not of variables. They are taken from the last to
        // the first, and one that is no longer found is skipped without an error.
        for (auto it = receptVarIDs.crbegin(); it != receptVarIDs.crend(); ++it) {
            if (!rv.Locate(QStringLiteral("ID"), Variant(*it)))
                continue;
            const int varID = int(F(rv, "VarID")->AsInteger());
            rv.Delete();
            // Removes the variable's values from all saved sets of this recipe; sets of other
            // recipes that hold the same variable keep theirs.
            Dm->Connection->Execute(QStringLiteral("DELETE FROM SaveReceptVar WHERE VarID = ? AND SaveReceptID IN "
                                                   "(SELECT ID FROM SaveRecept WHERE ReceptID = ?)"),
                                    {varID, recipe.toQVariant()});
            names << varName(varID);
        }
    });
    if (ok) {
        Dm->SaveReceptVarT->Requery();
        for (const QString &n : names)
            LogUserEvent(QStringLiteral("Változó törlés: ") + F(*Dm->ReceptT, "Recept")->AsString() + QLatin1Char(' ') + n);
    }
    return ok;
}

// --- saved sets ------------------------------------------------------------------

bool TRecipes::writeValues(int saveReceptID, bool onlyChanged)
{
    TDataSet &rv = *Dm->ReceptVarT, &vals = *Dm->SaveReceptVarT;
    // A new set gets one row for each recipe variable. A variable that cannot be found is stored
    // with empty text, not with the "0" ValueText would give for null, so a reload does not write
    // a made-up zero.
    if (!onlyChanged) {
        const int varField = F(rv, "VarID")->Index();
        for (int i = 0; i < rv.RecordCount(); ++i) {
            const int varID = int(rv.FieldValue(i, varField).toInt());
            TVar *v = Dm->Vars ? Dm->Vars->GetVarByID(varID) : nullptr;
            vals.AppendRecord({{QStringLiteral("SaveReceptID"), Variant(saveReceptID)},
                               {QStringLiteral("VarID"), Variant(varID)},
                               {QStringLiteral("AValue"), Variant(v ? ValueText(v) : QString())}});
        }
        return true;
    }
    bool changed = false;
    // This branch works on the rows SaveReceptVarT shows and does not use saveReceptID, so that
    // set must be the current one.
    for (int id : rowIDs(vals)) {
        vals.Locate(QStringLiteral("ID"), Variant(id));
        TVar *v = Dm->Vars ? Dm->Vars->GetVarByID(int(F(vals, "VarID")->AsInteger())) : nullptr;
        if (!v)
            continue;
        const QString now = ValueText(v);
        // Texts are compared, so with "12.5" stored and "12.5" read nothing is posted, while "13"
        // rewrites the row. Only such rewrites make the result true, which ReceptEditBtnClick uses
        // to decide on logging.
        if (F(vals, "AValue")->AsString() == now)
            continue;
        vals.Edit();
        F(vals, "AValue")->SetAsString(now);
        vals.Post();
        changed = true;
    }
    return changed;
}

void TRecipes::ReceptMentesBtnClick()
{
    if (!Dm || !has(Dm->ReceptT) || !savedSetAllowed())
        return;
    TDataSet &sets = *Dm->SaveReceptT;
    // The set is created first because each value row needs its ID.
    if (!TorzsNewRecord(&sets))
        return;
    const int set = int(F(sets, "ID")->AsInteger());
    const QString name = F(sets, "Nev")->AsString();
    if (inTransaction(QStringLiteral("Recept mentés hiba: "), [&] { writeValues(set, false); })) {
        Dm->SaveReceptVarT->Requery();
        LogUserEvent(QStringLiteral("Új recept mentés: ") + name);
    }
}

void TRecipes::ReceptEditBtnClick()
{
    if (!savedSetCurrent() || !savedSetAllowed())
        return;
    TDataSet &sets = *Dm->SaveReceptT;
    if (!TorzsEditRecord(&sets))
        return;
    // Read after the editor closed, so the log shows the new name. The edit itself stays even when
    // the question below is answered No.
    const QString name = F(sets, "Nev")->AsString();
    LogUserEvent(QStringLiteral("Javít: ") + name);
    if (!UserPrompt().AskYesNo(QStringLiteral("Fissíteni kell a válzozók értékeit a PLC-ből?")))
        return;
    bool changed = false;
    if (inTransaction(QStringLiteral("Recept frissítés hiba: "),
                      [&] { changed = writeValues(int(F(sets, "ID")->AsInteger()), true); }) &&
        changed)
        LogUserEvent(QStringLiteral("Recept frissítés: ") + name);
}

bool TRecipes::DelReceptMentesBtnClick()
{
    if (!savedSetCurrent() || !savedSetAllowed())
        return false;
    TDataSet &sets = *Dm->SaveReceptT;
    const QString name = F(sets, "Nev")->AsString();
    if (!UserPrompt().AskYesNo(QStringLiteral("Biztos hogy törölni akarja a recept mentést?\r\n") + name))
        return false;
    const Variant set = idOf(sets);
    TDataSet &vals = *Dm->SaveReceptVarT;
    const bool ok = inTransaction(
        QStringLiteral("A törlés kapcsán hiba merült fel. Kérem hogy a törlést a program újraindítása után végezze el. "),
        [&] {
            // The first row is deleted until none is left. A row of another set means the dataset
            // does not follow the current set; the throw then rolls everything back instead of
            // deleting foreign values.
            while (!vals.IsEmpty()) {
                vals.First();
                if (F(vals, "SaveReceptID")->Value() != set)
                    throw EDatabaseError(QStringLiteral("SaveReceptVar"));
                vals.Delete();
            }
            sets.Delete();
        });
    if (ok)
        LogUserEvent(QStringLiteral("Recept mentés törlés: ") + name);
    return ok;
}

void TRecipes::ReceptReloadBtnClick()
{
    if (!savedSetCurrent() || !savedSetAllowed())
        return;
    TDataSet &sets = *Dm->SaveReceptT, &vals = *Dm->SaveReceptVarT;
    LogUserEvent(QStringLiteral("Recept visszatöltés ") + F(sets, "Nev")->AsString());
    QStringList problems;
    int written = 0;
    const int varField = F(vals, "VarID")->Index(), valueField = F(vals, "AValue")->Index();
    // Each variable is handled on its own: a problem is noted and the loop goes on, so a set may
    // reach the PLC in part.
    for (int i = 0; i < vals.RecordCount(); ++i) {
        const int varID = int(vals.FieldValue(i, varField).toInt());
        TVar *v = Dm->Vars ? Dm->Vars->GetVarByID(varID) : nullptr;
        if (!v) {
            problems << QStringLiteral("ID:") + QString::number(varID) + QStringLiteral(" törölve");
            continue;
        }
        QString text = vals.FieldValue(i, valueField).toString().trimmed();
        if (text.isEmpty()) {
            problems << v->VarName() + QStringLiteral(" üres");
            continue;
        }
        // Stored text may have either decimal sign: "12,5" becomes 12.5. "1.234,5" turns into
        // "1.234.5" and is reported as not a number.
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool isNumber = false;
        const double value = QLocale::c().toDouble(text, &isNumber);
        if (!isNumber) {
            problems << v->VarName() + QStringLiteral(" nem szám");
            continue;
        }
        if (!v->ValueFitsType(value)) {
            problems << v->VarName() + QStringLiteral(" tartományon kívül");
            continue;
        }
        try {
            if (v->WriteVarToPlc(value))
                ++written;
            else
                problems << v->VarName() + QStringLiteral(" nem írható");
        } catch (const std::exception &) {
            problems << v->VarName() + QStringLiteral(" tartományon kívül");
        }
    }
    if (!problems.isEmpty())
        ErrorInfo(QStringLiteral("Recept visszatöltés hiba: ") + problems.join(QStringLiteral(", ")));
    // One successful write is enough to make this set the recipe's current one; with none the old
    // choice stays. The signal is sent in both cases, with the problems.
    if (written > 0)
        ChangeSaveReceptID();
    emit writtenBack(int(F(sets, "ID")->AsInteger()), problems);
}

void TRecipes::SelectRecept(std::function<void()> chosen)
{
    if (!Dm || !has(Dm->ReceptT) || !Host.ChooseSavedSet)
        return;
    // The callback may run later, so Dm and the saved sets are checked again before the caller
    // goes on.
    Host.ChooseSavedSet([chosen = std::move(chosen)](bool ok) {
        if (ok && chosen && Dm && has(Dm->SaveReceptT))
            chosen();
    });
}

void TRecipes::ChangeSaveReceptID()
{
    if (!savedSetCurrent())
        return;
    TDataSet &recipe = *Dm->ReceptT, &sets = *Dm->SaveReceptT;
    // A failed edit is cancelled so the recipe is not left in edit state, and the return leaves
    // the captions on screen unchanged.
    try {
        recipe.Edit();
        F(recipe, "SaveReceptID")->SetValue(idOf(sets));
        recipe.Post();
    } catch (const std::exception &e) {
        cancelEdit(&recipe);
        ErrorInfo(ExceptionText(e));
        return;
    }
    if (!Host.LiveControl)
        return;
    const QString caption = F(sets, "Nev")->AsString() + QStringLiteral("\r\n") + F(sets, "Idopont")->AsString() +
                            QStringLiteral("\r\n") + F(sets, "Megjegyzes")->AsString();
    QVector<int> controls;
    try {
        QSqlQuery q = Dm->Connection->Prepare(
            QStringLiteral("SELECT ID FROM Controls WHERE ControlType = '1' AND ControlType2 = 4 AND ReceptID = ?"));
        q.addBindValue(idOf(recipe).toQVariant());
        if (q.exec())
            while (q.next())
                controls << q.value(0).toInt();
    } catch (const std::exception &e) {
        ErrorInfo(ExceptionText(e));
        return;
    }
    // A control that is not live gives null and is skipped. The class is tested by name and the
    // caption set as a property, so this code needs no header of the control.
    for (int id : controls)
        if (QObject *c = Host.LiveControl(id); c && c->inherits("tv::TBlinkText"))
            c->setProperty("Caption", caption);
}

} // namespace tv
