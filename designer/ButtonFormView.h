#pragma once
// The button dialog "Gomb adatok" on the property-dialog frame: the click
// operation chooses one settings page; "Színek"; header, rights, hint.

#include "designer/PropertyFrame.h"
#include "designer/actions/ButtonForm.h"

class QStackedWidget;
class QToolButton;

namespace tv {

class TButtonFormView : public TPropertyFrame {
    Q_OBJECT
public:
    explicit TButtonFormView(const TPropertyDialogContext &ctx);

    QTabWidget *TabsW = nullptr;
    QStackedWidget *Pages = nullptr;   // one page per TButtonForm::Page
    QToolButton *NormalPreview = nullptr, *PressedPreview = nullptr, *InfoPreview = nullptr;

    void SelectPage();
    // The picture buttons: "Kép hozzáad", "Kép csere" (and the pages'
    // "Kép hozzáadása"), "Benyomott kép csere".
    void AddPicture();
    void ReplacePicture(int line);
    void ShowPreviews();
    // "Mentett recept": the saved recipes of the chosen definition.
    void FillSavedRecipes();

    void BeforeUjValues() override;
    QList<QLineEdit *> UjValueEdits() override;

protected:
    void Showing() override;
};

void RegisterButtonDialog();

} // namespace tv
