/*
 * Edits one text column of the dataset's current row while the user types. Each change in Memo
 * runs store(), which writes the row at once, so accepting has nothing left to save. showEvent()
 * remembers the starting text, and done(), which both buttons end in, writes it back for any
 * result but Accepted.
 */
#include "designer/HintEditForm.h"
#include "database/dataset/DataSet.h"
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tv {

namespace {
const QString kHint = QStringLiteral("Hint");
constexpr int kHintSize = 250;
} // namespace

THintEditForm::THintEditForm(TDataSet &controls, QWidget *parent) : QDialog(parent), controls_(controls)
{
    setObjectName(QStringLiteral("HintEditForm"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *lay = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("HintMemo"));
    Memo->setPlainText(controls_.FieldByName(kHint)->AsString());
    lay->addWidget(Memo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("OKÉ"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after Memo has its first text, so filling the box does not write to the row.
    connect(Memo, &QPlainTextEdit::textChanged, this, &THintEditForm::store);
    resize(420, 220);
    Text = controls_.FieldByName(kHint)->AsString();
}

void THintEditForm::showEvent(QShowEvent *e)
{
    Text = controls_.FieldByName(kHint)->AsString();
    // Centred on the main window.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->geometry().center() - rect().center());
    QDialog::showEvent(e);
}

void THintEditForm::store()
{
    QString t = Memo->toPlainText();
    // Only the stored copy is cut: of 260 characters the row gets the first 250, while the box
    // still shows 260.
    if (t.size() > kHintSize)
        t.truncate(kHintSize);
    if (controls_.State() != DataSetState::Browse)
        controls_.FieldByName(kHint)->SetAsString(t);
}

void THintEditForm::done(int r)
{
    // The text must be back before QDialog::done() emits finished(), whose handlers may read the
    // row.
    if (r != QDialog::Accepted && controls_.State() != DataSetState::Browse)
        controls_.FieldByName(kHint)->SetAsString(Text);
    QDialog::done(r);
}

} // namespace tv
