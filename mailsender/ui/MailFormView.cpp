/*
 * Builds the mail sender's window over a TMainForm and keeps its widgets in step with it. The form
 * owns the state: its viewChanged signal runs Sync, which copies the form's fields into the
 * widgets, while status lines go straight from the form's signals to the memo. User input travels
 * the other way, as calls from the date box and the close button into the form. StartupActivate
 * and changeEvent both lead to FormActivate and share two flags, so the opening of the window
 * counts once.
 */
#include "mailsender/ui/MailFormView.h"
#include "database/dataset/DataSetModel.h"
#include "mailsender/core/MailDm.h"
#include "mailsender/core/MailForm.h"
#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tv::korvendel {

TVerticalLabel::TVerticalLabel(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {}

QSize TVerticalLabel::sizeHint() const
{
    // Width and height change places because the text runs upwards: the font height decides how
    // wide the label is. The 8 extra along the text match the margins that paintEvent leaves.
    const QFontMetrics fm(font());
    return QSize(fm.height() + 4, fm.horizontalAdvance(text_) + 8);
}

void TVerticalLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The origin goes to the bottom left corner before the turn, so x then runs up the widget and
    // y to the right. The rectangle below therefore takes the widget's height as its length: a
    // label 18 wide and 60 high gets a text area 52 long and 18 across.
    p.translate(0, height());
    p.rotate(-90);
    p.drawText(QRect(4, 0, height() - 8, width()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

TMainFormView::TMainFormView(TMainForm *form, QWidget *parent) : QWidget(parent), form_(form)
{
    setWindowTitle(QStringLiteral("Email küldő"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(1004, 589);

    ErrorPanel = new QFrame(this);
    ErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));
    ErrorInfo = new QLabel(ErrorPanel);
    ErrorInfo->setObjectName(QStringLiteral("ErrorInfo"));
    QFont ef(QStringLiteral("Tahoma"), 10);
    ef.setBold(true);
    ErrorInfo->setFont(ef);
    ErrorInfo->setStyleSheet(QStringLiteral("color: red;"));
    ErrorInfo->setWordWrap(true);
    auto *el = new QHBoxLayout(ErrorPanel);
    el->addWidget(ErrorInfo);

    auto *tools = new QHBoxLayout;
    auto *startLabel = new QLabel(QStringLiteral("Listázás kezdete"), this);
    EmailListaStartTime = new QDateEdit(this);
    EmailListaStartTime->setObjectName(QStringLiteral("EmailListaStartTime"));
    EmailListaStartTime->setCalendarPopup(true);
    EmailListaStartTime->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    startLabel->setBuddy(EmailListaStartTime);
    CloseMessagesBtn = new QToolButton(this);
    CloseMessagesBtn->setObjectName(QStringLiteral("CloseMessagesBtn"));
    CloseMessagesBtn->setText(QStringLiteral("X"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    tools->addWidget(startLabel);
    tools->addWidget(EmailListaStartTime);
    tools->addWidget(CloseMessagesBtn);
    tools->addStretch(1);
    tools->addWidget(ProgressBar);

    cxGrid2 = new QTableView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    // The model reads the form's own query, so form->Dm and its SentEmailQ have to exist before
    // the view is constructed.
    model_ = new TDataSetModel(form->Dm->SentEmailQ, this);
    cxGrid2->setModel(model_);
    cxGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid2->setWordWrap(true);
    cxGrid2->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Goes over every column and not just the ID one, so a column that was hidden at the same
    // position under an earlier layout is shown again.
    auto hideId = [this] {
        for (int c = 0; c < model_->columnCount(); ++c) {
            const TField *f = form_->Dm->SentEmailQ->Fields(model_->FieldIndex(c));
            cxGrid2->setColumnHidden(c, f->FieldName().compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0);
        }
    };
    connect(model_, &QAbstractItemModel::modelReset, this, hideId);
    connect(model_, &QAbstractItemModel::layoutChanged, this, hideId);
    hideId();

    EmailStatusHead = new TVerticalLabel(QStringLiteral("Email..."), this);
    EmailStatusHead->setObjectName(QStringLiteral("EmailStatusHead"));
    EmailStatus = new QPlainTextEdit(this);
    EmailStatus->setObjectName(QStringLiteral("EmailStatus"));
    EmailStatus->setReadOnly(true);
    QPalette pal = EmailStatus->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::Text, Qt::white);
    EmailStatus->setPalette(pal);
    QFont sf = EmailStatus->font();
    sf.setBold(true);
    EmailStatus->setFont(sf);

    auto *body = new QHBoxLayout;
    body->addWidget(cxGrid2, 1);
    body->addWidget(EmailStatusHead);
    body->addWidget(EmailStatus, 1);

    auto *main = new QVBoxLayout(this);
    main->addWidget(ErrorPanel);
    main->addLayout(tools);
    main->addLayout(body, 1);

    // With the form as context, these connections end when the form is destroyed.
    connect(EmailListaStartTime, &QDateEdit::dateChanged, form,
            [form](const QDate &d) { form->EmailListaStartTimePropertiesEditValueChanged(d); });
    connect(CloseMessagesBtn, &QToolButton::clicked, form, [form] { form->CloseMessagesBtnClick(); });
    connect(form, &TMainForm::viewChanged, this, &TMainFormView::Sync);
    connect(form, &TMainForm::emailStatusAdded, EmailStatus, &QPlainTextEdit::appendPlainText);
    connect(form, &TMainForm::emailStatusCleared, EmailStatus, &QPlainTextEdit::clear);
    // A beep handler set before the view was made is kept.
    if (!form->OnBeep)
        form->OnBeep = [] { QApplication::beep(); };
    Sync();
}

void TMainFormView::Sync()
{
    ErrorPanel->setVisible(form_->ErrorPanelVisible);
    // Works on a copy, so the form's text keeps its carriage returns: "A\rB" there shows as two
    // lines here.
    ErrorInfo->setText(QString(form_->ErrorInfo).replace('\r', '\n'));
    EmailStatus->setVisible(form_->EmailStatusVisible);
    EmailStatusHead->setVisible(form_->EmailStatusVisible);
    ProgressBar->setVisible(form_->ProgressVisible);
    // A maximum of 0 would turn the bar into a busy indicator, hence at least 1. It is set before
    // the value because the cap reads it, and QProgressBar ignores values above its maximum:
    // position 7 of 5 shows as 5.
    ProgressBar->setMaximum(qMax(1, form_->ProgressMax));
    ProgressBar->setValue(qMin(form_->ProgressPosition, ProgressBar->maximum()));
    if (form_->EmailListaStartTime.isValid() && EmailListaStartTime->date() != form_->EmailListaStartTime) {
        // Without the blocker, setDate would emit dateChanged and hand the form back the date it
        // has just supplied. An invalid date leaves the box as it is.
        const QSignalBlocker b(EmailListaStartTime);
        EmailListaStartTime->setDate(form_->EmailListaStartTime);
    }
}

void TMainFormView::StartupActivate()
{
    if (started_)
        return;
    started_ = true;
    form_->FormActivate();
}

void TMainFormView::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // ActivationChange arrives on losing the focus as well, so only the change that leaves this
    // window active goes on.
    if (e->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // The start's own look and the first activation are one and the same.
    if (!seenActivation_) {
        // If StartupActivate came first, this first activation is swallowed. If not, it runs
        // FormActivate and sets started_, which turns a later StartupActivate into a no-op. Later
        // activations all reach FormActivate.
        seenActivation_ = true;
        if (started_)
            return;
    }
    started_ = true;
    form_->FormActivate();
}

} // namespace tv::korvendel
