#pragma once
// The event settings page (cxTabSheet2 of SetPages): event groups, event
// conditions, sounds and beeps, the acknowledge condition. Bound when shown;
// the buttons call TEventSettings.

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace tv {

class TMainForm;
class TSettingsBinding;
class TDbFilenameEdit;

class TEventSettingsView : public QWidget {
    Q_OBJECT
public:
    TEventSettingsView(TMainForm *core, QWidget *parent);
    QTableView *EventGroupView, *EventSetView;
    QPushButton *NewEventBtn, *ModEventBtn, *DelEventBtn;
    QPushButton *NewEventExpBtn, *ModEventExpBtn, *DelEventExpBtn, *CopyEventExpBtn;
    TDbFilenameEdit *AlarmSound, *EventSound;
    QToolButton *SpeedButton1, *SpeedButton2;
    QLineEdit *NyugtazasFeltetel;
    QToolButton *NyugtazasFeltetelButton;
    // Grids bound, settings read again.
    void Bind();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TMainForm *core_;
    TSettingsBinding *binding_;
};

} // namespace tv
