#pragma once
// The window of the expression builder ("Képlet építő") over TExpressionForm,
// and the colouring of expression edits (CheckExpressionEdit).

#include "app/core/expression_builder/ExpressionForm.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace tv {

class TFilterRow;

class TExpressionFormView : public QDialog {
    Q_OBJECT
public:
    explicit TExpressionFormView(QWidget *parent = nullptr);

    // Shows the builder's state; called before each show.
    void Bind(TExpressionForm &form);
    TExpressionForm *Logic() const { return logic_; }

    QPlainTextEdit *Edit1;
    QLabel *ErrLine;
    QPushButton *cyBitBtn1;   // "OKÉ"
    QPushButton *cyBitBtn4;   // "Vissza"
    QPushButton *cyBitBtn3;   // "Új változó"
    QListWidget *SysVars;
    QLabel *OperatorsLabel;
    QListWidget *Operators;
    QLabel *FunctionsLabel;
    QListWidget *FuncList;
    QTableView *VarView;
    TFilterRow *FilterRow;   // one edit per column of VarView

    void done(int r) override;

private:
    void insertText(const QString &text, bool replaceAll = false);
    void textChanged();
    TExpressionForm *logic_ = nullptr;
};

// The one builder window, made at its first use.
TExpressionFormView *ExpressionFormView();
// Installs the builder as the window EditExpression shows.
void InstallExpressionBuilder();

// Evaluates the edit's text and shows the outcome: the text red on failure;
// the label (optional) red and bold with the failure, or bold "OK: " and the
// value. True when the edit shows red.
bool CheckExpressionEdit(QLineEdit *edit, QLabel *label = nullptr);
// True when the last check showed the edit red.
bool ExpressionEditRed(const QLineEdit *edit);

} // namespace tv
