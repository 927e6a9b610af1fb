#pragma once
#include <QApplication>
#include <functional>

namespace tv {

// Catches what no handler caught: "NEM KEZELT KIVÉTEL!!! " on the error line
// and in the log; the program goes on. A program may route the report through
// its own handler (the main program adds its restart rule for memory errors).
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    static void HandleException(const QString &message, bool outOfMemory = false);
    static inline std::function<void(const QString &message, bool outOfMemory)> ExceptionHandler;
};

} // namespace tv
