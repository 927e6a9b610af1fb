/*
 * Puts a label with the database's name in the corner of the main tab bar and supplies the file
 * choosers behind it. A click or a menu item only calls the core's command; the core in turn calls
 * back through its OpenDb and SaveDb hooks, which InstallDbNameLabel points at ChooseDb. The
 * label's text is read again when the core emits rightsApplied, not at the moment a file is
 * chosen.
 */
#include "app/ui/DbNameLabel.h"
#include "app/core/MainForm.h"
#include "app/ui/MainFormView.h"
#include "database/Dm.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace tv {

namespace {

bool ChooseDb(QWidget *parent, const QString &dir, const QString &preset, bool save, bool mustExist,
              QString &chosen)
{
    // The folder and the preset name are joined as they are, so dir has to end with a separator.
    QFileDialog d(parent, QString(), dir + preset, QStringLiteral("Access adatbázis (*.accdb);;Minden fájl (*)"));
    d.setObjectName(save ? QStringLiteral("SaveDb") : QStringLiteral("OpenDb"));
    d.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // the command asks about an existing file itself
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.setOption(QFileDialog::DontUseNativeDialog);
    // On cancel the caller's chosen is left untouched; only a true result means it holds a path.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    chosen = d.selectedFiles().first();
    return true;
}

class TDbLabel : public QLabel {
public:
    TDbLabel(TMainForm *core, QWidget *parent) : QLabel(parent), core_(core)
    {
        setObjectName(QStringLiteral("DbNameLabel"));
        setContentsMargins(8, 0, 8, 0);
        menu_ = new QMenu(this);
        menu_->setObjectName(QStringLiteral("DbPopupMenu"));
        auto item = [this](const char *name, const QString &caption, std::function<void()> run) {
            QAction *a = menu_->addAction(caption);
            a->setObjectName(QLatin1String(name));
            connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        };
        item("NewDb", QStringLiteral("Új adatbázis"), [core] { core->DbNameLabelClick(true); });
        item("LoadDb", QStringLiteral("Beolvas"), [core] { core->DbNameLabelClick(false); });
        item("SaveAsDb", QStringLiteral("Mentés más néven"), [core] { core->SaveAsDbClick(); });
        menu_->addSeparator();
        item("blzatimport1", QStringLiteral("Táblázat import"), [core] { core->blzatimport1Click(); });
        Refresh();
    }
    void Refresh()
    {
        // Only the last suffix is dropped: "plant.v2.accdb" shows as "plant.v2". The tool tip
        // keeps the full path.
        setText(QFileInfo(DbName).completeBaseName());
        setToolTip(QStringLiteral("Adatbázis: ") + DbPath + DbName);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The label still gets the release after the mouse is dragged off it, so the position is
        // tested: letting go outside cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            core_->DbNameLabelClick(false);
        QLabel::mouseReleaseEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent *e) override { menu_->popup(e->globalPos()); }

private:
    TMainForm *core_;
    QMenu *menu_;
};

} // namespace

void InstallDbNameLabel(TMainFormView *view)
{
    TMainForm *core = view->Core();
    auto *label = new TDbLabel(core, view->Pages);
    view->Pages->setCornerWidget(label, Qt::TopRightCorner);
    label->show();
    // The label is the connection's context, so the connection ends with the label and the
    // captured pointer is not used after that.
    QObject::connect(core, &TMainForm::rightsApplied, label, [label] { label->Refresh(); });
    core->OpenDb = [view](const QString &dir, const QString &preset, bool mustExist, QString &chosen) {
        return ChooseDb(view, dir, preset, false, mustExist, chosen);
    };
    core->SaveDb = [view](const QString &dir, const QString &preset, QString &chosen) {
        return ChooseDb(view, dir, preset, true, false, chosen);
    };
}

} // namespace tv
