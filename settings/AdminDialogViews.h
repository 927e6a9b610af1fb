#pragma once
// The windows of the PLC and variable administration: "Plc adatai"
// (TPlcEditForm), "Változó adatai" (TNewValueForm) and the block move and
// copy dialog (TMoveValsForm). Each is opened with open(), answers through
// its closing callback and frees itself when closed.

#include "settings/runtime/AdminHost.h"
#include "settings/runtime/NewValueForm.h"
#include <QDialog>

class QLabel;
class QStackedWidget;
class QWidget;

namespace tv {

class TFieldEdits;

// The OK / Cancel of the three: the logic's answer decides whether it closes.
class TAdminDialog : public QDialog {
    Q_OBJECT
public:
    TAdminDialog(TDialogClosing closing, QWidget *parent);
    void accept() override;
    void reject() override;

protected:
    TFieldEdits *edits_ = nullptr;

private:
    TDialogClosing closing_;
};

class TPlcEditFormView : public TAdminDialog {
    Q_OBJECT
public:
    TPlcEditFormView(TPlcEditForm &logic, TDialogClosing closing, QWidget *parent = nullptr);
    QStackedWidget *PageControl;   // the pages, tabs hidden
    // The page of a TPlcEditPage.
    QWidget *Page(int page) const;

private:
    void showPage();
    TPlcEditForm &logic_;
};

class TNewValueFormView : public TAdminDialog {
    Q_OBJECT
public:
    TNewValueFormView(std::shared_ptr<TNewValueForm> logic, TDialogClosing closing, QWidget *parent = nullptr);
    TNewValueForm &Logic() { return *logic_; }
    // Opens the expression builder on a field of NewValuesT.
    std::function<void(const QString &field, std::function<void(bool ok)> done)> EditExpression;

private:
    void follow();
    std::shared_ptr<TNewValueForm> logic_;
};

class TMoveValsFormView : public TAdminDialog {
    Q_OBJECT
public:
    TMoveValsFormView(TMoveValsForm &logic, TDialogClosing closing, QWidget *parent = nullptr);
};

// Installs the three as the program's dialogs: the PLC and block dialogs
// (AdminDialogs) and the variable dialog (TMainForm::NewValueForm through
// `newValueForm`). `host` makes the main window's host; `editExpression`
// opens the builder on a NewValuesT field.
using TEditExpressionField = std::function<void(const QString &field, std::function<void(bool ok)> done)>;
void InstallAdminDialogs(QWidget *parent, std::function<TAdminHost()> host,
                         std::function<void(bool UjAdat, std::function<void(bool)> closed)> *newValueForm,
                         TEditExpressionField editExpression);

} // namespace tv
