/*
 * Builds a top-level window whose whole area is one tab widget and moves it onto a screen when
 * given a monitor number.
 */
#include "maps/MonitorForm.h"
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tv {

TMonitorForm::TMonitorForm(QWidget *parent) : QWidget(parent, Qt::Window), MapPages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("MonitorForm"));
    MapPages->setObjectName(QStringLiteral("MapPages"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(MapPages);
}

void TMonitorForm::SetMonitorID(int Value)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Numbers start at 1 and the list at 0: with two screens, 3 is refused and 2 reads screens[1].
    if (Value < 1 || Value > screens.size())
        return;
    FMonitorID = Value;
    if (Value == 2 || Value == 3)   // the first monitor is the main window's
        setGeometry(screens[Value - 1]->geometry());
}

} // namespace tv
