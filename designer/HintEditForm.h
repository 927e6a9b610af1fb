#pragma once
// THintEditForm: the hint of the current Controls row in a larger text box.
// The box edits Hint directly; Cancel puts back the text it had when the
// window opened. The caller posts or cancels the row with its own dialog.
// Open it with open() and go on in finished().

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tv {

class TDataSet;

class THintEditForm : public QDialog {
    Q_OBJECT
public:
    // controls: the Controls dataset, its current row in edit or insert state.
    explicit THintEditForm(TDataSet &controls, QWidget *parent = nullptr);

    QString Text;   // the hint as it was when the window opened
    QPlainTextEdit *Memo;
    QPushButton *OkBtn, *CancelBtn;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void store();
    TDataSet &controls_;
};

} // namespace tv
