/*
 * Lists the folders of a shared TPathFind in a table and writes each new folder, typed or chosen,
 * straight into its PathT. The table row number is the index into PathT, so the list must keep its
 * order while the dialog is open. Accepting calls Apply on that same object, and the dialog closes
 * only if it succeeds. Cancelling skips Apply but does not undo the NewPath values already stored.
 */
#include "designer/PathFindView.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include <QBoxLayout>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace tv {

namespace {
// The order must match the header labels set in the constructor.
enum { ColPath, ColExists, ColNewPath };

QLineEdit *NewPathEdit(QTableWidget *grid, int row)
{
    // The cell holds a container with the edit and the button side by side, so the edit is looked
    // up as its child. Null when the row has no such cell.
    QWidget *cell = grid->cellWidget(row, ColNewPath);
    return cell ? cell->findChild<QLineEdit *>() : nullptr;
}
} // namespace

TPathFindView::TPathFindView(std::shared_ptr<TPathFind> find, QWidget *parent)
    : QDialog(parent), find_(std::move(find))
{
    setObjectName(QStringLiteral("PathFind"));
    setWindowTitle(QStringLiteral("Elérési út váltás"));
    resize(720, 360);
    auto *lay = new QVBoxLayout(this);
    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("cxGrid1"));
    Grid->setColumnCount(3);
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("Elérési út"), QStringLiteral("Létezik"), QStringLiteral("Új elérési út")});
    Grid->horizontalHeader()->setSectionResizeMode(ColPath, QHeaderView::Stretch);
    Grid->horizontalHeader()->setSectionResizeMode(ColNewPath, QHeaderView::Stretch);
    Grid->verticalHeader()->hide();
    lay->addWidget(Grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("Rendben"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Mégse"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it needs the grid, and it dereferences find_, which therefore must not be
    // null.
    fill();
}

void TPathFindView::fill()
{
    const QList<TPathRow> &rows = find_->PathT;
    Grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto *path = new QTableWidgetItem(rows[i].Path);
        path->setFlags(path->flags() & ~Qt::ItemIsEditable);
        Grid->setItem(i, ColPath, path);
        auto *exists = new QTableWidgetItem;
        // Enabled but not user-checkable, so the box shows whether the folder exists and cannot be
        // toggled.
        exists->setFlags(Qt::ItemIsEnabled);
        exists->setCheckState(rows[i].fExists ? Qt::Checked : Qt::Unchecked);
        Grid->setItem(i, ColExists, exists);
        auto *cell = new QWidget(Grid);
        auto *h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto *edit = new QLineEdit(rows[i].NewPath, cell);
        auto *dots = new QToolButton(cell);
        dots->setText(QStringLiteral("…"));
        h->addWidget(edit);
        h->addWidget(dots);
        Grid->setCellWidget(i, ColNewPath, cell);
        // textEdited reports typing but not setText, so code that sets the edit has to store
        // NewPath itself, as NewPathButtonClick does.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &t) { find_->PathT[i].NewPath = t; });
        connect(dots, &QToolButton::clicked, this, [this, i] { NewPathButtonClick(i); });
    }
    if (!rows.isEmpty())
        Grid->setCurrentCell(0, ColNewPath);
}

void TPathFindView::NewPathButtonClick(int row)
{
    if (row < 0 || row >= find_->PathT.size())
        return;
    auto *dlg = new QFileDialog(this, QStringLiteral("Elérési út váltás"),
                                NormalizeStoredPath(find_->PathT[row].Path));
    dlg->setObjectName(QStringLiteral("Dir"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setFileMode(QFileDialog::Directory);
    dlg->setOption(QFileDialog::ShowDirsOnly);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    // The chooser is opened without waiting, so the row is checked again when the answer arrives.
    connect(dlg, &QFileDialog::fileSelected, this, [this, row](const QString &dir) {
        if (dir.isEmpty() || row >= find_->PathT.size())
            return;
        QString d = dir;
        // A chosen folder is stored with a closing slash: "/a/b" becomes "/a/b/", while "/" stays
        // as it is. Typed text is stored unchanged.
        if (!d.endsWith(QLatin1Char('/')))
            d += QLatin1Char('/');
        find_->PathT[row].NewPath = d;
        if (QLineEdit *e = NewPathEdit(Grid, row))
            e->setText(d);
    });
    dlg->open();
}

void TPathFindView::done(int r)
{
    if (r == QDialog::Accepted) {
        QString error;
        // Runs before the base class closes the dialog, so a failure can be shown with the entries
        // still in place for another try.
        if (!find_->Apply(&error)) {
            UserPrompt().ShowMessage(error, TUserPrompt::Kind::Error);
            return;   // the dialog stays open
        }
    }
    QDialog::done(r);
}

void TPathFindView::keyPressEvent(QKeyEvent *e)
{
    // Without a Help callback the key goes to the base class like any other.
    if (e->key() == Qt::Key_F1 && Help) {
        Help(QStringLiteral("eleresiutvaltas"));
        return;
    }
    QDialog::keyPressEvent(e);
}

TPathFindView *OpenPathFind(std::shared_ptr<TPathFind> find, QWidget *parent, std::function<void(const QString &)> help)
{
    auto *v = new TPathFindView(std::move(find), parent);
    // The caller's pointer is valid only until the dialog closes.
    v->setAttribute(Qt::WA_DeleteOnClose);
    v->Help = std::move(help);
    v->open();
    return v;
}

} // namespace tv
