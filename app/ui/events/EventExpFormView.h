#pragma once
// The event condition dialog "Esemény feltétel adatai" over TEventExpForm:
// shown with open(), its widgets write MemExpT, OK stays open while the
// logic refuses.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tv {

class TEventExpForm;
class TMainForm;

class TEventExpFormView : public QDialog {
    Q_OBJECT
public:
    // Takes the logic (its parent becomes the dialog).
    TEventExpFormView(TEventExpForm *logic, QWidget *parent = nullptr);
    TEventExpForm *Logic() const { return logic_; }

    QComboBox *EventGroupID, *MapID;
    QLineEdit *ExpOn, *ExpOff, *StrOff;
    QToolButton *ExpOnBtn, *ExpOffBtn;
    QPlainTextEdit *StrOn;
    QCheckBox *AlarmOn, *AlarmOnPhone, *AlarmOff, *AlarmOffPhone, *EventOff, *Inactive;
    QSpinBox *AlarmOnScan, *AlarmOffScan, *ReCanAlarmMin;
    QPushButton *OkBtn, *CancelBtn;

    // OKÉ: the logic's OK; the reason shown and the dialog kept when refused.
    void OkBtnClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void load();
    void store(const char *field, const QVariant &value);
    void editExp(const char *field);
    TEventExpForm *logic_;
    bool loading_ = false;
};

// Installs the dialog as TEventSettings::EventExpForm of `core`.
void InstallEventExpForm(TMainForm *core);

} // namespace tv
