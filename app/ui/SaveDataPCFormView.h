#pragma once
// The window of TSaveDataPCForm ("Adatmentés kiválasztása"): the computers
// of SetByPC with their SaveData check box; it closes only with exactly one
// marked, whichever button was used.

#include <QDialog>
#include <functional>

class QTableWidget;
class QPushButton;

namespace tv {

class TSaveDataPCForm;

class TSaveDataPCFormView : public QDialog {
    Q_OBJECT
public:
    explicit TSaveDataPCFormView(TSaveDataPCForm *core, QWidget *parent = nullptr);
    QTableWidget *Grid;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

    void done(int r) override;

signals:
    void helpRequested(const QString &keyword);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TSaveDataPCForm *core_;
};

// Opens the chooser over the design connection's SetByPC table without
// waiting; `closed` runs when its window has closed.
class TConnection;
void OpenSaveDataPCForm(TConnection *design, QWidget *parent, std::function<void()> closed = {});

} // namespace tv
