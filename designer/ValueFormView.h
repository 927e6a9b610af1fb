#pragma once
// "Érték kijelző": the value display's property dialog on the frame. Its
// second binder edits the displayed variable's ValuesSets row on the page
// "Változóhoz tartozó értékek"; only OK from that page stores it (with a
// snapshot of the variables first), any other end drops that edit.

#include "designer/PropertyFrame.h"

class QTabWidget;

namespace tv {

class TValueFormView : public TPropertyFrame {
    Q_OBJECT
public:
    explicit TValueFormView(const TPropertyDialogContext &ctx);

    QTabWidget *MainTabs = nullptr;     // "Működés", "Színek", "Interpoláció"
    QTabWidget *LimitsTabs = nullptr;   // "Változóhoz tartozó értékek", "Egyedi értékek"
    QLabel *CaptionResult = nullptr;    // beneath "Kijelzendő érték"
    QWidget *RightsBox = nullptr;       // the control's "Jogok"
    static constexpr int VariablePage = 0;
    static constexpr int OwnPage = 1;
    static constexpr int InterpolationTab = 2;

    QList<QLineEdit *> UjValueEdits() override;
    void done(int r) override;

protected:
    void Showing() override;

private:
    QWidget *buildWorkTab();
    QWidget *buildColorsTab();
    QWidget *buildInterpolationTab();
    // The variable CaptionValue names: CaptionToColor/CaptionToPopup copies
    // and the variable page bound to its row (hidden when none).
    void bindVariable();
    void bindVariableRow(const Variant &id);
    void applyReadOnly();
    void applyGradient();
    // OK: from the variable page its row is stored and copied into the
    // control; otherwise its edit is dropped. False: keep the dialog open.
    bool storeVariable();
    Variant boundID_;
    bool variableStored_ = false;
};

// Plugs the dialog into the designer's opener.
void RegisterValueDialog();

} // namespace tv
