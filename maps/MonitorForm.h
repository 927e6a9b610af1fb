#pragma once
// TMonitorForm: the map window of monitor 2 or 3, a page control of map
// pages filling the window.

#include <QWidget>

class QTabWidget;

namespace tv {

class TMonitorForm : public QWidget {
    Q_OBJECT
public:
    explicit TMonitorForm(QWidget *parent = nullptr);
    // Between 1 and the number of screens: stores it, and for 2 or 3 covers
    // that screen; otherwise nothing.
    void SetMonitorID(int Value);
    int MonitorID() const { return FMonitorID; }
    QTabWidget *MapPages;

private:
    int FMonitorID = 0;
};

} // namespace tv
