#pragma once
// The settings tab's pages "Színek", "Szövegek", "Felhasználók",
// "Funkciólisták" and "Receptek": grids named as the page change binds them
// and buttons that forward to the logic in settings/runtime.

#include "maps/runtime/ColorSchemas.h"
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace tv {

class TColorComboBox;
class TColorSchemaPreview;
class TMainForm;
class TPictureLibraryPage;
class TRecipes;
class TSettingsCommands;
class TSettingsBinding;

// A titled grid with its buttons above it.
struct TGridBox {
    QWidget *Box = nullptr;
    QTableView *Grid = nullptr;
    QHBoxLayout *Buttons = nullptr;
};
TGridBox MakeGridBox(QWidget *parent, const char *gridName, const QString &title);
QPushButton *AddGridButton(const TGridBox &box, const char *name, const QString &caption, std::function<void()> click);

// "Színek": the schema grid, the twelve slots' in-place editors, the number
// of basic colours, the switch points and the preview.
class TColorsSetPage : public QWidget {
    Q_OBJECT
public:
    TColorsSetPage(TSettingsCommands *commands, TColorSchemaList *list, QWidget *parent = nullptr);
    ~TColorsSetPage() override;
    QTableView *ColorSchemaS;
    QPushButton *NewColorSchemaBtn, *EditColorSchemaBtn, *DelColorSchemaBtn;
    QSpinBox *MaxColors;
    QSpinBox *Spin;
    TColorSchemaPreview *Preview;
    TColorComboBox *ColorEdit(int row, int slot) const { return combos_[row * schema::kSlots + slot]; }
    QDoubleSpinBox *ExchangeEdit(int k) const { return exchanges_[k - 1]; }
    // The editors read the current row again (a cancelled edit re-reads the stored row first).
    void LoadRow();
    void CancelEdit();
    // Enables the slot editors and switch points by MaxColors.
    void MaxColorsPropertiesEditValueChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // The row's editor, made once the data module exists (the window is
    // built before it).
    TColorSchemaEdit *edit();
    TSettingsCommands *commands_;
    TColorSchemaList *list_;
    std::unique_ptr<TColorSchemaEdit> edit_;
    QVector<TColorComboBox *> combos_;
    QVector<QDoubleSpinBox *> exchanges_;
    bool loading_ = false;
};

// "Szövegek", "Felhasználók", "Funkciólisták", "Receptek" ("Képek": PicturesSetPage.h).
QWidget *MakeCaptionsSetPage(TSettingsCommands *commands, QWidget *parent);
QWidget *MakeUsersSetPage(TSettingsCommands *commands, QWidget *parent);
QWidget *MakeCommandListsSetPage(TSettingsCommands *commands, QWidget *parent);
QWidget *MakeRecipesSetPage(TRecipes *recipes, QWidget *parent);

// Puts the pages on SetPages and installs the recipes as
// MainForm->SettingsPages; the colour schema dialog opens with open(). The
// window layer adds the user dialog and the saved-set chooser to the hosts.
struct TInstalledSettings {
    TRecipes *Recipes = nullptr;
    TSettingsCommands *Commands = nullptr;
    TPictureLibraryPage *Pictures = nullptr;   // "Képek"; its download hook is the main window's
};
TInstalledSettings InstallSettingsPages(TMainForm *core, QTabWidget *setPages, QWidget *dialogParent);

} // namespace tv
