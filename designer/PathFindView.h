#pragma once
// "Elérési út váltás": the picture folders in a grid, the new folder typed
// or chosen; "Rendben" moves them, a failure keeps the dialog open.

#include "designer/actions/PathFind.h"
#include <QDialog>
#include <functional>
#include <memory>

class QTableWidget;
class QPushButton;

namespace tv {

class TPathFindView : public QDialog {
    Q_OBJECT
public:
    TPathFindView(std::shared_ptr<TPathFind> find, QWidget *parent = nullptr);

    QTableWidget *Grid;   // Path, fExists (read-only), NewPath
    QPushButton *OkBtn, *CancelBtn;
    // F1: the help topic of the dialog's keyword.
    std::function<void(const QString &keyword)> Help;
    // The ellipsis of a row: a folder chooser starting in its Path.
    void NewPathButtonClick(int row);
    TPathFind &Find() { return *find_; }

    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void fill();
    std::shared_ptr<TPathFind> find_;
};

// Opens the dialog without waiting (deleted when closed).
TPathFindView *OpenPathFind(std::shared_ptr<TPathFind> find, QWidget *parent,
                            std::function<void(const QString &)> help = {});

} // namespace tv
