#pragma once
// The "Telefon", "Gsm" and "email" settings pages. Each view binds its
// datasets when it is first shown (the data module comes after the window)
// and calls TMainForm for everything that is not plain display.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tv {

class TMainForm;
class TMainFormView;
class TSettingsBinding;

// A settings page bound on its first showing.
class TNotifyPageView : public QWidget {
    Q_OBJECT
public:
    TNotifyPageView(TMainForm *core, QWidget *parent);
    virtual void Bind() = 0;

protected:
    void showEvent(QShowEvent *e) override;
    TMainForm *core_;
    TSettingsBinding *binding_;
    bool bound_ = false;
};

class TTelefonTabView : public TNotifyPageView {
    Q_OBJECT
public:
    TTelefonTabView(TMainForm *core, QWidget *parent);
    QTableView *TelefonGroupView, *TelefonView;
    QCheckBox *Telefonalhat, *SMStKuldhet;
    QComboBox *ComboBox1;
    QPushButton *ModemSerialPortBtn, *ModemTestBtn, *ModemCallTestBtn, *ModemSMSTestBtn, *SpeechTestBtn;
    void Bind() override;

private:
    QString SelectedNumber() const;
    void RunTest(const std::function<void()> &test);
};

class TModemTabView : public TNotifyPageView {
    Q_OBJECT
public:
    TModemTabView(TMainForm *core, QWidget *parent);
    QPlainTextEdit *GsmMemo;
    QTabWidget *CallPages;
    QTableView *HivasView, *CallDoneView;
    QPushButton *GSMModemPortBtn, *GsmResetPortBtn;
    void Bind() override;
};

class TEmailTabView : public TNotifyPageView {
    Q_OBJECT
public:
    TEmailTabView(TMainForm *core, QWidget *parent);
    QTableView *EmailView, *SentView;
    QTabWidget *EmailPages;
    QDateEdit *EmailListaStartTime;
    QPushButton *NewMailBtn, *ModMailBtn, *DelMailBtn, *SendMailBtn, *SpeedButton3, *BitBtn6, *ResendMailBtn;
    void Bind() override;
};

// Puts the three views on their settings pages and installs the e-mail
// composition's window steps (page switch, JPEG screenshot).
void InstallNotifyPages(TMainFormView *view);

} // namespace tv
