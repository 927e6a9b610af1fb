/*
 * Wraps Qt's event dispatch so that an exception from an event handler is reported instead of
 * ending the program.
 */
#include "common/ui/Application.h"
#include "common/ErrorLine.h"

namespace tv {

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void TApplication::HandleException(const QString &message)
{
    ErrorInfo(QStringLiteral("NEM KEZELT KIVÉTEL!!! ") + message);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleException(QString::fromUtf8(e.what()));
    } catch (...) {
        HandleException(QStringLiteral("ismeretlen kivétel"));
    }
    // After an exception the event is reported to Qt as not handled.
    return false;
}

} // namespace tv
