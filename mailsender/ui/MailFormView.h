#pragma once
// The "Email küldő" window: shows the state of the mail sender's TMainForm.

#include <QWidget>

class QDateEdit;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTableView;
class QToolButton;

namespace tv {
class TDataSetModel;
}

namespace tv::korvendel {

class TMainForm;

// "Email..." written upwards (the heading of the status memo).
class TVerticalLabel : public QWidget {
    Q_OBJECT
public:
    TVerticalLabel(const QString &text, QWidget *parent = nullptr);
    QString Text() const { return text_; }
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent *) override;
private:
    QString text_;
};

class TMainFormView : public QWidget {
    Q_OBJECT
public:
    explicit TMainFormView(TMainForm *form, QWidget *parent = nullptr);
    TMainForm *Form() const { return form_; }

    // The start's first look, unless the window's activation came first.
    void StartupActivate();

    QFrame *ErrorPanel;
    QLabel *ErrorInfo;
    QDateEdit *EmailListaStartTime;
    QToolButton *CloseMessagesBtn;
    QProgressBar *ProgressBar;
    QTableView *cxGrid2;
    QPlainTextEdit *EmailStatus;
    TVerticalLabel *EmailStatusHead;

protected:
    void changeEvent(QEvent *e) override;

private:
    void Sync();
    TMainForm *form_;
    TDataSetModel *model_;
    bool started_ = false;
    bool seenActivation_ = false;
};

} // namespace tv::korvendel
