#pragma once
// The windows of the PLC runtime: "PLC adatok" (one PLC), "PortForm" (one
// channel, stays on top) and the PLC panels of the main window's status bar.
// They only show the runtime objects; grids are bound while shown.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProcess;
class QPushButton;
class QTableView;

namespace tv {

class TPlcForm;
class TPortForm;
class TDataSetModel;
class TPlcViews;

class TPlcFormView : public QWidget {
    Q_OBJECT
public:
    TPlcFormView(TPlcForm *plc, TPlcViews *views, QWidget *parent = nullptr);
    TPlcForm *Plc() const { return plc_; }

    QTableView *ValuesSetGrid;
    QTableView *DmPlcGrid;
    QPlainTextEdit *Memo1;
    QPlainTextEdit *PingOutput;
    QPushButton *NeedClockUpload;
    QPushButton *PingBtn;
    QPushButton *PortShowBtn;
    QLabel *HibaJelzoLabel;
    QLabel *TimeOutText;
    QLabel *Stat_Label;
    QProcess *Ping = nullptr;

    void PingBtnClick();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void refresh();
    TPlcForm *plc_;
    TPlcViews *views_;
};

class TPortFormView : public QWidget {
    Q_OBJECT
public:
    explicit TPortFormView(TPortForm *port, QWidget *parent = nullptr);
    TPortForm *Port() const { return port_; }

    QTableView *DmPlcGrid;
    QTableView *PlcGrid;
    QPlainTextEdit *Memo1;
    QLabel *Panel1;
    QCheckBox *ClockWithHolidays;   // "Munkanap+Hétnapja is"

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void refresh();
    TPortForm *port_;
};

// One painted panel of the status bar.
struct TStatusPanelPaint {
    QString Text;
    int Width = 0;
    bool Filled = false;
    unsigned Rgb = 0;
};

// The owner-drawn panels: filled, the text black, Arial 11 px, centred.
class TPlcStatusPanels : public QWidget {
    Q_OBJECT
public:
    explicit TPlcStatusPanels(QWidget *parent = nullptr);
    std::function<QList<TStatusPanelPaint>()> Panels;
    std::function<void(int x)> OnDblClick;
    void Refresh() { update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
};

// Creates the windows on demand and keeps one per object.
class TPlcViews : public QObject {
    Q_OBJECT
public:
    explicit TPlcViews(QObject *parent = nullptr);
    ~TPlcViews() override;
    std::function<QList<TPortForm *>()> PortList;
    TPlcFormView *ShowPlc(TPlcForm *plc);
    // PortShowBtnClick: every channel window, not only this PLC's.
    QList<TPortFormView *> ShowPorts();
    void Clear();   // the PLC list is rebuilt: its windows go

private:
    QList<QPointer<TPlcFormView>> plcViews_;
    QList<QPointer<TPortFormView>> portViews_;
};

} // namespace tv
