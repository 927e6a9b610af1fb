/*
 * Shows the rows of a TSaveDataPCForm as a grid of names and check boxes, and writes each toggle
 * back to that object at once. Closing asks the object's FormClose first, and a message from it
 * keeps the dialog open. OpenSaveDataPCForm creates both objects, ties their lifetimes together
 * and returns without waiting for the user.
 */
#include "app/ui/SaveDataPCFormView.h"

#include "app/logging/SaveDataPC.h"
#include "common/Log.h"
#include "common/UiHooks.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace tv {

TSaveDataPCFormView::TSaveDataPCFormView(TSaveDataPCForm *core, QWidget *parent) : QDialog(parent), core_(core)
{
    setObjectName(QStringLiteral("SaveDataPCForm"));
    setWindowTitle(TSaveDataPCForm::Caption());
    auto *label = new QLabel(TSaveDataPCForm::LabelText(), this);
    label->setWordWrap(true);

    Grid = new QTableWidget(int(core_->Rows.size()), 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("PcName"), QStringLiteral("SaveData")});
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < core_->Rows.size(); ++r) {
        auto *name = new QTableWidgetItem(core_->Rows[r].PcName);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        Grid->setItem(r, 0, name);
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(core_->Rows[r].SaveData ? Qt::Checked : Qt::Unchecked);
        Grid->setItem(r, 1, check);
    }
    // Connected after the grid is filled, so the initial check states are not written back. Grid
    // row and Rows index are the same number: ticking the box in row 2 calls SetSaveData(2, true).
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (it->column() == 1)
            core_->SetSaveData(it->row(), it->checkState() == Qt::Checked);
    });

    OkBtn = new QPushButton(QStringLiteral("OKÉ"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(label);
    lay->addWidget(Grid, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    lay->addLayout(row);
    resize(420, 300);
}

// OK, Cancel, Escape and the window's close button all end here, so FormClose runs whichever way
// the user leaves. An exception's text is treated like a returned message.
void TSaveDataPCFormView::done(int r)
{
    QString msg;
    try {
        msg = core_->FormClose();
    } catch (const std::exception &e) {
        msg = QString::fromUtf8(e.what());
    }
    if (!msg.isEmpty()) {
        UserPrompt().ShowMessage(msg);
        return;   // stays open
    }
    QDialog::done(r);
}

void TSaveDataPCFormView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1) {
        emit helpRequested(TSaveDataPCForm::HelpKeyword());
        return;
    }
    QDialog::keyPressEvent(e);
}

// The dialog opens without blocking, so the caller learns of its end through closed, which may be
// empty. If construction throws, the error is only logged and closed is not called.
void OpenSaveDataPCForm(TConnection *design, QWidget *parent, std::function<void()> closed)
{
    try {
        auto form = std::make_shared<TSaveDataPCForm>(design);
        auto *view = new TSaveDataPCFormView(form.get(), parent);
        view->setAttribute(Qt::WA_DeleteOnClose);
        // the chooser lives as long as its window
        QObject::connect(view, &QDialog::finished, view, [form, closed = std::move(closed)](int) {
            if (closed)
                closed();
        });
        view->open();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("TSaveDataPCForm: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace tv
