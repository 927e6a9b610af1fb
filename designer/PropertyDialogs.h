#pragma once
// The property dialogs' opener: a registry of one open function per dialog
// kind, each plugged in from the dialog's own file, behind the designer's
// TPropertyOpener. Unregistered kinds count as cancelled.
//
// A dialog's file:
//   void RegisterShapeDialog()
//   {
//       RegisterPropertyDialog(TPropertyDialog::Shape, [](const TPropertyDialogContext &c, auto done) {
//           OpenPropertyFrame(new TShapeFormView(c), std::move(done));
//       });
//   }
// and one call in RegisterBuiltInPropertyDialogs (PropertyDialogs.cpp).

#include "designer/actions/DesignCommands.h"
#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace tv {

class TDataSet;
class TMainForm;

struct TPropertyDialogContext {
    TMainForm *Core = nullptr;
    TDataSet *Controls = nullptr;   // its current row in edit or insert state
    QWidget *Parent = nullptr;      // the main window
    QWidget *MapTab = nullptr;      // the map tab (the polygon editor lies over it)
    // The colouring of expression edits (CheckExpressionEdit of the window
    // layer); true when the edit shows red.
    std::function<bool(QLineEdit *, QLabel *)> CheckEdit;
};

using TPropertyDialogOpen =
    std::function<void(const TPropertyDialogContext &ctx, std::function<void(bool ok)> done)>;

// Plugs a dialog in (a second registration of a kind replaces the first).
void RegisterPropertyDialog(TPropertyDialog kind, TPropertyDialogOpen open);
bool PropertyDialogRegistered(TPropertyDialog kind);
// Every dialog of this library, once.
void RegisterBuiltInPropertyDialogs();

class TPropertyDialogs : public TPropertyOpener {
public:
    // `base`: everything but Controls, which each Open fills in.
    explicit TPropertyDialogs(TPropertyDialogContext base);
    void Open(TPropertyDialog dialog, TDataSet &controls, std::function<void(bool ok)> done) override;
    const TPropertyDialogContext &Base() const { return base_; }

private:
    TPropertyDialogContext base_;
};

// The property dialog open now (nullptr when none).
QDialog *CurrentPropertyDialog();

} // namespace tv
