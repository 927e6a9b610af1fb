/*
 * Supplies the windows and status bar of the main form and joins them to its core.
 * InstallCycleView creates the labels and buttons, refreshes them on cycleLabelsChanged and gives
 * the core callbacks for the reboot countdown, the close question, minimising and moving the
 * cursor. Answers come back asynchronously: TCloseForm reports a number through a callback, and
 * closeEvent itself closes nothing but asks FormCloseQuery and calls FormClose once that allows
 * it.
 */
#include "app/ui/CycleViews.h"
#include "app/ui/DbNameLabel.h"
#include "settings/AdminPages.h"
#include "app/core/MainForm.h"
#include "app/cycle/Platform.h"
#include "app/ui/MainFormView.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tv {

TCloseForm::TCloseForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CloseForm"));
    setWindowTitle(QStringLiteral("Program bezárása..."));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Valóban beakarja zárni a programot?"), this));
    auto *buttons = new QHBoxLayout;
    IgenBtn = new QPushButton(QStringLiteral("&Igen"), this);
    NemBtn = new QPushButton(QStringLiteral("&Nem"), this);
    TalcaraBtn = new QPushButton(QStringLiteral("&Tálcára"), this);
    TalcaraBtn->setDefault(true);
    for (QPushButton *b : {IgenBtn, NemBtn, TalcaraBtn})
        buttons->addWidget(b);
    lay->addLayout(buttons);
    // All three buttons accept the dialog, so its result code cannot tell them apart; the answer
    // is choice_: 6 for Igen, 7 for Nem, 5 for Tálcára. Dismissing the dialog with Esc leaves
    // choice_ untouched.
    connect(IgenBtn, &QPushButton::clicked, this, [this] { choice_ = 6; accept(); });
    connect(NemBtn, &QPushButton::clicked, this, [this] { choice_ = 7; accept(); });
    connect(TalcaraBtn, &QPushButton::clicked, this, [this] { choice_ = 5; accept(); });
}

namespace {
// Turns null by itself when the window is deleted, which lets Open create a new one after a
// cancelled countdown.
QPointer<TRebootWindow> g_reboot;
}

TRebootWindow::TRebootWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RebootWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    cxLabel1 = new QLabel(QStringLiteral("A számítógép újraindítása "), this);
    cxLabel3 = new QLabel(QStringLiteral("60"), this);
    cxLabel3->setObjectName(QStringLiteral("cxLabel3"));
    cxLabel2 = new QLabel(QStringLiteral("másodperc múlva..."), this);
    auto *row = new QHBoxLayout;
    row->addWidget(cxLabel1);
    row->addWidget(cxLabel3);
    row->addWidget(cxLabel2);
    lay->addLayout(row);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 60);
    // The bar and the label start with a fixed 60; from the first tick on both follow RebootTime.
    ProgressBar1->setValue(60);
    lay->addWidget(ProgressBar1);
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), this);
    lay->addWidget(CancelBtn);
    // Closing deletes the window (WA_DeleteOnClose) and its child Timer1 with it, and that is what
    // stops the countdown.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TRebootWindow::Timer1Timer);
    Timer1->start();
}

void TRebootWindow::Timer1Timer()
{
    --RebootTime;
    // the bar cannot show below zero; the label can
    ProgressBar1->setValue(qMax(0, RebootTime));
    cxLabel3->setText(QString::number(RebootTime));
    // The tick that takes RebootTime from 1 to 0 makes the first call. The timer keeps running, so
    // while the window stays open each later tick calls again, with the label at -1, -2 and so on,
    // and RebootCalls counts the calls.
    if (RebootTime < 1) {
        ++RebootCalls;
        RebootComputer();
    }
}

TRebootWindow *TRebootWindow::Open(QWidget *parent)
{
    // Only one countdown exists at a time: a further call raises the open window, leaves its
    // remaining time alone and ignores the new parent.
    if (!g_reboot) {
        g_reboot = new TRebootWindow(parent);
        g_reboot->setModal(true);
        g_reboot->show();
    }
    g_reboot->raise();
    return g_reboot;
}

TRebootWindow *TRebootWindow::Current() { return g_reboot; }

void CalcValueChange(QLineEdit *Sender)
{
    if (!Sender || !MainForm)
        return;
    QPalette pal = Sender->palette();
    // A true result from the main form colours the text red. Otherwise the colour comes from the
    // application's palette, not the field's own, which may still be red from an earlier change.
    pal.setColor(QPalette::Text, MainForm->CalcValueChange(Sender->text())
                                     ? QColor(Qt::red)
                                     : QApplication::palette(Sender).color(QPalette::WindowText));
    Sender->setPalette(pal);
}

void InstallCycleView(TMainFormView *view)
{
    TMainForm *core = view->Core();
    QStatusBar *bar = view->statusBar();
    auto *mem = new QLabel(bar);
    mem->setObjectName(QStringLiteral("MemLabel"));
    auto *stat = new QLabel(bar);
    stat->setObjectName(QStringLiteral("Stat_All_Label"));
    auto *hours = new QLabel(bar);
    hours->setObjectName(QStringLiteral("PcRebootHourLabel"));
    auto *reboot = new QPushButton(QStringLiteral("Pc újraindítás"), bar);
    reboot->setObjectName(QStringLiteral("RebootBtn"));
    auto *update = new QPushButton(QStringLiteral("Van letölthető program frissítés. Kattintson ide a letöltéshez."), bar);
    update->setObjectName(QStringLiteral("UpdateBtn"));
    // no update server for this system: the button never shows
    update->setVisible(false);
    auto *status = new QLabel(bar);
    status->setObjectName(QStringLiteral("StatusInfoLast"));
    for (QWidget *w : std::initializer_list<QWidget *>{mem, stat, hours, reboot, update})
        bar->addWidget(w);
    // A permanent widget sits at the right and is not covered by temporary status messages, unlike
    // those added above.
    bar->addPermanentWidget(status);
    // Read here for the start and again at each cycleLabelsChanged, so a change of Admin100 shows
    // only with the next signal.
    reboot->setVisible(core->Admin100);
    QObject::connect(reboot, &QPushButton::clicked, core, &TMainForm::RebootBtnClick);
    QObject::connect(update, &QPushButton::clicked, core, &TMainForm::UpdateBtnClick);
    // The labels stay empty until this signal first arrives.
    QObject::connect(core, &TMainForm::cycleLabelsChanged, view, [=] {
        mem->setText(core->MemLabel);
        stat->setText(core->Stat_All_Label);
        hours->setText(core->PcRebootHourLabel);
        status->setText(core->StatusInfoText);
        reboot->setVisible(core->Admin100);
    });

    // the current values, over ValuesNowT, bound by the page change while
    // its page shows; the value update keeps it frozen while hidden
    if (QWidget *page = view->Page(QStringLiteral("AktualTab"))) {
        auto *grid = new QTableView(page);
        grid->setObjectName(QStringLiteral("ValuesNowView"));
        grid->verticalHeader()->setVisible(false);
        InstallCardWheel(grid);
        (new QVBoxLayout(page))->addWidget(grid);
    }
    auto trackPage = [view, core] {
        QWidget *w = view->Pages->currentWidget();
        core->ActivePageName = w ? w->objectName() : QString();
    };
    QObject::connect(view->Pages, &QTabWidget::currentChanged, view, trackPage);
    // currentChanged reports only later changes, so the page already open is recorded by hand.
    // Without a current page the name is empty.
    trackPage();

    core->MoveCursorBy = [](int dx) {
        // platforms without a movable cursor (offscreen, most Wayland
        // sessions) ignore the move
        QCursor::setPos(QCursor::pos() + QPoint(dx, 0));
    };
    // This callback and the ones below hold the bare view pointer, so the core may call them only
    // while the view exists.
    core->ShowRebootWindow = [view] { TRebootWindow::Open(view); };
    InstallDbNameLabel(view);
    core->Minimize = [view] { view->showMinimized(); };
    core->ShowCloseForm = [view](std::function<void(int)> chosen) {
        auto *f = new TCloseForm(view);
        f->setAttribute(Qt::WA_DeleteOnClose);
        // finished comes for each way of ending the dialog, Esc included, so the core gets an
        // answer then too. WA_DeleteOnClose defers the deletion, so f can still be read here.
        QObject::connect(f, &QDialog::finished, f, [f, chosen = std::move(chosen)](int) { chosen(f->Choice()); });
        // open() returns at once and blocks only the parent window; the cycle goes on while the
        // question waits.
        f->open();
    };
}

void TMainFormView::closeEvent(QCloseEvent *e)
{
    // While the core is already inside its closing work, a further close request is dropped
    // without a question.
    if (core_->FInFormClose) {
        e->ignore();
        return;
    }
    e->ignore();
    // a second close while the question is open asks nothing more
    if (closeAsked_)
        return;
    closeAsked_ = true;
    // The answer may come long after this event has ended, when the view may be gone, hence the
    // guarded pointer; it is tested before any member is touched.
    core_->FormCloseQuery([this, self = QPointer<TMainFormView>(this)](bool canClose) {
        if (!self)
            return;
        // Reset for either answer, so after a refusal the next close request asks again.
        closeAsked_ = false;
        if (canClose)
            core_->FormClose();
    });
}

} // namespace tv
