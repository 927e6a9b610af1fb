#pragma once
// Windows of the cycle and the ending: the close question, the reboot
// countdown, the project database dialog, and what the main window shows of
// the cycle (labels, buttons, the current-values grid).

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace tv {

class TMainForm;
class TMainFormView;

// "Program bezárása...": Yes (6), No (7), "&Tálcára" (5, the default).
class TCloseForm : public QDialog {
    Q_OBJECT
public:
    explicit TCloseForm(QWidget *parent = nullptr);
    QPushButton *IgenBtn, *NemBtn, *TalcaraBtn;
    int Choice() const { return choice_; }

private:
    int choice_ = 6;   // closing the window by its button allows the close
};

// The reboot countdown: from 60 down, the reboot hook every second from 0 on,
// until "Mégse". Not modal for the event loop: the cycle runs on.
class TRebootWindow : public QDialog {
    Q_OBJECT
public:
    explicit TRebootWindow(QWidget *parent = nullptr);
    int RebootTime = 60;
    int RebootCalls = 0;
    QProgressBar *ProgressBar1;
    QLabel *cxLabel1, *cxLabel2, *cxLabel3;
    QPushButton *CancelBtn;
    QTimer *Timer1;
    void Timer1Timer();

    // At most one window is open; opens it or raises the open one.
    static TRebootWindow *Open(QWidget *parent);
    static TRebootWindow *Current();
};

// TMainForm.CalcValueChange for an edit of an expression: its text turns red
// when the evaluation failed or reported anything.
void CalcValueChange(QLineEdit *Sender);

// Adds the cycle's parts to the main window and installs the core's hooks.
void InstallCycleView(TMainFormView *view);

} // namespace tv
