#pragma once
// The window layer's TFormWindows: form windows, the report designer and the
// e-mail export's rendering. app/ui installs it as MainForm->FormWindows.

#include "charts/runtime/FormWindows.h"
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tv {

class TUrlapFormView;

class TFormWindowsView : public QObject, public TFormWindows {
    Q_OBJECT
public:
    // Windows open over `mainWindow` (may be null in tests).
    explicit TFormWindowsView(QWidget *mainWindow, QObject *parent = nullptr);
    bool ShowUrlap(int urlapId) override;
    void DesignReport(const QString &reportName) override;
    QStringList ExportUrlap(int urlapId, const QString &base, QString &error) override;
    void CloseFormWindows() override;
    void ShowStackForm(std::unique_ptr<TStackForm> form) override;
    // The open form windows.
    QList<TUrlapFormView *> UrlapWindows() const;
    // Set when the designer of the main page opened (tests find it here).
    QPointer<QWidget> LastDesigner;

private:
    QWidget *main_;
    QList<QPointer<TUrlapFormView>> windows_;
};

} // namespace tv
