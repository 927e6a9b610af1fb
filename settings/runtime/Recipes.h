#pragma once
// Recipes ("Receptek"): definitions (Recept) with their variables
// (ReceptVar), saved value sets (SaveRecept) with their values
// (SaveReceptVar), saving the current values and writing a set back to the
// PLCs. Rows go through the data module's datasets; each command's rows are
// stored in one transaction, a failure leaves none of them. Definitions and
// variables are administrators' work; the saved-set commands ask for the
// highest Rights of the recipe's variables.

#include "app/core/SettingsPages.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv {

class TVar;
class TVars;

struct TRecipeHost {
    std::function<bool()> Admin100;
    // The login check of a control needing `rights` (TMainForm.UserOkForComp).
    std::function<bool(const QString &rights)> UserOkForComp;
    std::function<void()> EnterDesign;   // WM_ENTERDESIGN first
    // The saved-set chooser "Válassza ki a receptet.", shown without waiting;
    // `done(true)` when it closed with OK (SaveReceptT on the chosen set).
    std::function<void(std::function<void(bool ok)> done)> ChooseSavedSet;
    // A control of an open map page by its ID; nullptr when not shown.
    std::function<QObject *(int controlID)> LiveControl;
};

class TRecipes : public QObject, public TSettingsPages {
    Q_OBJECT
public:
    explicit TRecipes(QObject *parent = nullptr);
    TRecipeHost Host;

    // --- definitions (administrators) ---------------------------------------
    bool UjReceptBtnClick();
    bool EditReceptBtnClick();
    bool DelReceptBtnClick();
    // Opens the picker in multiple selection; AddVars runs on its OK.
    bool UjReceptVarBtnClick();
    // ReceptVar rows for the variables, and in every saved set of the recipe
    // their current values; one transaction.
    bool AddVars(const QList<int> &varIDs);
    // The ReceptVar rows by ID (last first) with their saved values in this
    // recipe's sets; one transaction.
    bool DelReceptVarBtnClick(const QList<int> &receptVarIDs);

    // --- saved sets (the variables' rights) -----------------------------------
    void ReceptMentesBtnClick() override;
    void ReceptEditBtnClick() override;
    bool DelReceptMentesBtnClick();
    void ReceptReloadBtnClick() override;
    void SelectRecept(std::function<void()> chosen) override;
    void ChangeSaveReceptID() override;

    // The text a value is saved as: "." decimals, a value-less variable an
    // empty text, a missing variable "0".
    static QString ValueText(const TVar *v);
    // The highest Rights of the current recipe's variables.
    int RecipeRights() const;

signals:
    // A saved set was written back (its ID); the problems named, if any.
    void writtenBack(int saveReceptID, const QStringList &problems);

private:
    bool admin();
    bool savedSetAllowed();
    bool savedSetCurrent() const;
    bool writeValues(int saveReceptID, bool onlyChanged);
    // Runs `work` in one transaction of the design connection; a failure
    // rolls back, rereads the recipe tables and reports `what` + reason.
    bool inTransaction(const QString &what, const std::function<void()> &work);
    void requery();
};

} // namespace tv
