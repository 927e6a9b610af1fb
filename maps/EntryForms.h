#pragma once
// The value entry windows and the message window of the map screens: the
// key pad, the hour-and-minute entry, the drop-down menu and the
// positioned message. Each shows its logic (maps/actions) and frees itself
// when closed.
#include <functional>

#include "maps/actions/MapActions.h"
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace tv {

// The plain data of a control for the action logic.
TControlHit HitOf(QWidget *control);

class TKeyPad : public QWidget {
    Q_OBJECT
public:
    explicit TKeyPad(std::shared_ptr<TKeyPadLogic> logic);
    QLabel *Info;
    QLineEdit *Tomeg, *Minimum, *Maximum;
    QPushButton *DecButton, *IncButton, *DecTenButton, *IncTenButton, *RxSpeedButton1, *RxSpeedButton2;
    QPushButton *BackBtn, *ClearBtn, *SignBtn, *OkBtn;
    void Szamjegy1Click(QChar digit);
    void BackBtnClick();
    void ClearBtnClick();
    void RxSpeedButton3Click();
    void Step(int steps);
    void OkBtnClick();
    int Tag() const { return logic_->Tag; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void marks();
    std::shared_ptr<TKeyPadLogic> logic_;
};

class TModValueForm : public QWidget {
    Q_OBJECT
public:
    explicit TModValueForm(std::shared_ptr<TModValueLogic> logic);
    QLabel *Info, *Min, *Max;
    QSpinBox *Hour, *Minute;
    QPushButton *cyBitBtn1, *cyBitBtn2;
    qint64 GetTime() const;
    void MinutePropertiesEditValueChanged();
    void cyBitBtn1Click();
    int Tag() const { return logic_->Tag; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::shared_ptr<TModValueLogic> logic_;
};

class TLegorduloForm : public QWidget {
    Q_OBJECT
public:
    explicit TLegorduloForm(std::shared_ptr<TMenuLogic> logic);
    QTableWidget *MenuView;
    void MenuViewCellClick(int row);
    int Tag() const { return logic_->Tag; }

private:
    std::shared_ptr<TMenuLogic> logic_;
};
// The drop-down menu window last opened.
extern QPointer<TLegorduloForm> LegorduloForm;

class TMyMessageForm : public QWidget {
    Q_OBJECT
public:
    explicit TMyMessageForm(const QString &text);
    QLabel *Label;
    QPushButton *OkBtn;
    QTimer *Timer1;

protected:
    void changeEvent(QEvent *e) override;
};

// The program's information window for a Controls row (installed by the
// window layer; unset, nothing opens).
void SetInfoFormOpener(std::function<void(int controlId)> opener);

// Opens the windows the action logic asks for.
class TMapActionViews : public TActionViews {
public:
    void ShowMyMessage(QPoint at, const QString &text) override;
    void ShowKeyPad(std::shared_ptr<TKeyPadLogic> logic) override;
    void ShowModValue(std::shared_ptr<TModValueLogic> logic) override;
    void ShowMenu(std::shared_ptr<TMenuLogic> logic) override;
    void ShowInfoForm(int id, bool editable, const QString &caption, const QString &text) override;
    void ReloadCalendar(QObject *calendar) override;
};

} // namespace tv
