#pragma once
#include <functional>
// The small windows the running program opens beside the main window: the
// information window, the screen resolutions, the error list, the picture
// download progress and the saved-recipe chooser. Their logic lives in
// app/core/windows; these only show it.

#include "app/core/windows/InfoForm.h"
#include "app/core/windows/LogForm.h"
#include <QDialog>
#include <memory>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class QTextEdit;

namespace tv {

class TDataSet;
class TMainForm;
class TMainFormView;
class TFelbontasForm;
class TSelReceptForm;

// "Információs ablak": stays on top, frees itself on close; "OKÉ" saves a
// changed text, losing the focus closes it without saving.
class TInfoFormView : public QDialog {
    Q_OBJECT
public:
    TInfoFormView(std::unique_ptr<TInfoForm> core, TDataSet *controls, QWidget *parent = nullptr);
    ~TInfoFormView() override;
    TInfoForm *Core() const { return core_.get(); }
    QTextEdit *Inf;
    QPushButton *EditBtn;
    QPushButton *OkBtn;
    void done(int r) override;

protected:
    void changeEvent(QEvent *e) override;

private:
    void EditBtnClick(bool down);
    std::unique_ptr<TInfoForm> core_;
    TDataSet *controls_;
    bool wasActive_ = false;
    bool closing_ = false;
};

// Opens the information window of a Controls row without waiting; nullptr
// (and a line on the error line) when the row does not exist.
TInfoFormView *OpenInfoForm(int controlId, TDataSet *controls, QWidget *parent = nullptr);

// "Hiba üzenetek": the error table and the month's log file.
class TLogFormView : public QDialog {
    Q_OBJECT
public:
    explicit TLogFormView(TMainForm *main, QWidget *parent = nullptr);
    ~TLogFormView() override;
    TLogForm *Core() { return &core_; }
    QTabWidget *PageControl;
    QTableView *ErrorGrid;
    QPlainTextEdit *Memo;

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void FormActivate();
    TLogForm core_;
};

// "Felbontások": the Felbontas rows with "Új", "Módosít", "Töröl" and OK.
class TFelbontasFormView : public QDialog {
    Q_OBJECT
public:
    TFelbontasFormView(TFelbontasForm *core, QWidget *parent = nullptr);
    QTableView *Grid;
    QPushButton *NewBtn, *ModBtn, *DelBtn, *OkBtn;

private:
    TFelbontasForm *core_;
};

// Opened with open(); `chosen` gets the chosen row's ID when it ends with OK.
void ShowFelbontasForm(TDataSet *felbontas, QWidget *parent, std::function<void(int id)> chosen);

// "Képek letöltése...": one line per step of the picture download.
class TDownloadKepekForm : public QDialog {
    Q_OBJECT
public:
    explicit TDownloadKepekForm(QWidget *parent = nullptr);
    QListWidget *ListBox1;
    void ItemsAdd(const QString &Text);
};

// "Válassza ki a receptet.": a double click on a saved recipe chooses it.
class TSelReceptFormView : public QDialog {
    Q_OBJECT
public:
    TSelReceptFormView(TSelReceptForm *core, QWidget *parent = nullptr);
    QTableView *SaveReceptView;
    QTableView *SaveReceptVarView;
    QPushButton *OkBtn, *CancelBtn;

private:
    TSelReceptForm *core_;
};

// The chooser over the data module's datasets, opened with open(); `done`
// runs once, true when it closed with OK (false at once without datasets).
void ShowSelReceptForm(QWidget *parent, std::function<void(bool ok)> done);

// Installs the windows, the document opener and the F1 key on the main window's core.
void InstallRuntimeWindows(TMainFormView *view);

} // namespace tv
