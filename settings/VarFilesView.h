#pragma once
// The windows of the variable files and the same-address search:
// "Változók importálása" over TExcelImportForm (opened with open()) and
// "Egyező címek" over TSameForm (non-modal, deleted when closed).

#include "settings/runtime/ExcelImportForm.h"
#include "settings/runtime/SameForm.h"
#include <QDialog>
#include <QPointer>
#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tv {

class TExcelImportFormView : public QDialog {
    Q_OBJECT
public:
    TExcelImportFormView(TExcelImportForm *form, std::function<void(const QString &)> help, QWidget *parent = nullptr);
    TExcelImportForm &Logic() { return *form_; }

    QComboBox *SheetBox;                      // "Munkalap"
    QHash<QString, QComboBox *> ColumnBoxes;  // by target field
    QHash<QString, QComboBox *> FixedBoxes;   // by fixed field (OScale: none)
    QLineEdit *ScaleEdit;                     // OScale
    QGroupBox *ImportStatus;                  // "Import státusz", disabled
    QTableView *SheetView;
    QPushButton *OkBtn;       // "OKÉ"
    QPushButton *CancelBtn;   // "Mégse"

    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showSheet();
    TExcelMapping mapping() const;
    TExcelImportForm *form_;
    std::function<void(const QString &)> help_;
};

class TSameFormView : public QDialog {
    Q_OBJECT
public:
    TSameFormView(TSameForm *form, std::function<void(const QString &)> help, QWidget *parent = nullptr);
    ~TSameFormView() override;
    TSameForm &Logic() { return *form_; }

    QTableView *ValuesSetView;
    QPushButton *ModVarBtn;     // "Módosít"
    QPushButton *DelVarBtn;     // "Töröl"
    QPushButton *ToolButton8;   // "Tovább keres..."
    QPushButton *CloseBtn;      // "Bezár"

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QList<int> selectedRows() const;
    QPointer<TSameForm> form_;
    std::function<void(const QString &)> help_;
};

// Installs both windows (ExcelImportFormShow, SameFormShow); `help` opens a
// help keyword's topic.
void InstallVarFileWindows(std::function<void(const QString &)> help, QWidget *parent);

} // namespace tv
