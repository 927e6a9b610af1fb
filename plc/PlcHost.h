#pragma once
// What the PLC and port objects need of the main window. plc/ never sees
// the window itself: TMainForm implements this interface.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tv {

class TPlcForm;
class TPortForm;

class TPlcHost {
public:
    virtual ~TPlcHost() = default;
    // "On Line" is down: channels talk to their PLCs.
    virtual bool PlcOnLine() const = 0;
    // "Szimulátor" is down: channels fill the images from the simulator table.
    virtual bool PlcSimulator() const = 0;
    // Map designer mode: communication alarms do not count.
    virtual bool PlcDesignerMode() const = 0;
    // The alarm word JelzoW uploaded to the PLCs' bell registers.
    virtual quint16 PlcAlarmWord() const = 0;
    virtual const QList<TPlcForm *> &PlcForms() const = 0;
    virtual const QList<TPortForm *> &PortForms() const = 0;
    // The status-bar panel of the PLC at that index of the PLC list.
    virtual void SetPlcStatusText(int panel, const QString &text) = 0;
    // A PLC's error flag changed: the panels are painted again.
    virtual void RepaintPlcStatus() = 0;
    // Queues the after-scan call (WParam 0: a channel finished its pass).
    virtual void PostAfterScan(int wParam) = 0;
    // Opens the PLC edit dialog on the current Plc row (settings).
    virtual void PlcModBtnClick() {}
};

} // namespace tv
