#pragma once
#include <QApplication>

namespace tv {

// Catches what no handler caught: "NEM KEZELT KIVÉTEL!!! " on the error line
// and in the log; the program goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    static void HandleException(const QString &message);
};

} // namespace tv
