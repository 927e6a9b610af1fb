/*
 * Shows the information text of a control in a window that closes itself when it loses activation.
 * OpenInfoForm loads the text into a TInfoForm and hands it to the view, which owns it from then
 * on. Closing goes through done(), which stores the window placement and gives the result and the
 * text to the core's FormClose.
 */
#include "app/ui/windows/RuntimeWindows.h"
#include "common/ErrorLine.h"
#include "common/FormPlacement.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tv {

namespace {
const QString Section = QStringLiteral("TInfoForm");
const QColor MoneyGreen(192, 220, 192);
} // namespace

TInfoFormView::TInfoFormView(std::unique_ptr<TInfoForm> core, TDataSet *controls, QWidget *parent)
    : QDialog(parent), core_(std::move(core)), controls_(controls)
{
    setObjectName(QStringLiteral("InfoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(core_->Caption);

    Inf = new QTextEdit(this);
    Inf->setObjectName(QStringLiteral("Inf"));
    switch (core_->Kind) {
    case TInfoTextKind::Html:
        Inf->setHtml(core_->Text);
        break;
    // QTextEdit has no RTF reader, so this text is set as plain text, without the centring of the
    // Plain case.
    case TInfoTextKind::Rtf:
        Inf->setPlainText(core_->Text);
        break;
    case TInfoTextKind::Plain:
        Inf->setPlainText(core_->Text);
        // setAlignment acts on the paragraphs in the selection, so the whole text is selected
        // first; moving the cursor to the start drops the selection again.
        Inf->selectAll();
        Inf->setAlignment(Qt::AlignHCenter);
        Inf->moveCursor(QTextCursor::Start);
        break;
    }
    // Called directly because the button starts unchecked and toggled is sent only on a change;
    // this makes the editor read-only from the start.
    EditBtnClick(false);
    // Connected after the text is filled in, so that loading it does not count as a change by the
    // user.
    connect(Inf, &QTextEdit::textChanged, this, [this] { core_->TextChanged(); });

    EditBtn = new QPushButton(QStringLiteral("Szerkeszt"), this);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    EditBtn->setCheckable(true);
    EditBtn->setVisible(core_->CanEdit());
    connect(EditBtn, &QPushButton::toggled, this, &TInfoFormView::EditBtnClick);
    OkBtn = new QPushButton(QStringLiteral("OKÉ"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Inf, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(EditBtn);
    row->addStretch(1);
    row->addWidget(OkBtn);
    lay->addLayout(row);
    resize(420, 320);
    if (const QRect r = ReadFormPlacement(Section); r.isValid())
        setGeometry(r);
}

TInfoFormView::~TInfoFormView() = default;

void TInfoFormView::EditBtnClick(bool down)
{
    // The core has the last word: with CanEdit false the text stays read-only even when the button
    // is down.
    const bool editable = down && core_->CanEdit();
    Inf->setReadOnly(!editable);
    QPalette p = Inf->palette();
    p.setColor(QPalette::Base, editable ? MoneyGreen : palette().color(QPalette::Window));
    Inf->setPalette(p);
}

void TInfoFormView::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    // wasActive_ keeps a window that has not been active yet from closing at once. The visibility
    // and closing_ tests ignore the loss of activation that closing itself brings about.
    if (isActiveWindow())
        wasActive_ = true;
    else if (wasActive_ && isVisible() && !closing_)
        reject();   // leaving the window keeps nothing
}

void TInfoFormView::done(int r)
{
    // Hiding the window can send a further activation change, so the flag is set before anything
    // else and the placement and FormClose are handled once.
    if (closing_)
        return;
    closing_ = true;
    WriteFormPlacement(Section, geometry());
    // The text goes back in the form it was shown in: HTML for Html, plain text for Rtf and Plain.
    if (controls_)
        core_->FormClose(r == QDialog::Accepted,
                         core_->Kind == TInfoTextKind::Html ? Inf->toHtml() : Inf->toPlainText(), *controls_);
    QDialog::done(r);
}

TInfoFormView *OpenInfoForm(int controlId, TDataSet *controls, QWidget *parent)
{
    auto core = std::make_unique<TInfoForm>();
    if (!controls || !core->Open(*controls, controlId)) {
        ErrorInfo(QStringLiteral("Az információs ablak vezérlője nem található. ID:") + QString::number(controlId));
        return nullptr;
    }
    // The view deletes itself on close, so the returned pointer is valid only until then.
    auto *view = new TInfoFormView(std::move(core), controls, parent);
    view->show();
    return view;
}

} // namespace tv
