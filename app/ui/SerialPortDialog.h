#pragma once
// The serial-port set-up dialog of the modem and reset-switch ports: the
// ports of the machine (QSerialPortInfo) or a typed name, and the line
// settings, stored in the ini section of the port.

#include <QDialog>
#include <functional>

class QComboBox;
class QSerialPort;

namespace tv {

class TSerialPortDialog : public QDialog {
    Q_OBJECT
public:
    TSerialPortDialog(QSerialPort &port, const QString &section, QWidget *parent = nullptr);
    // Stores the chosen settings in the port and the ini section.
    void Store();

    QComboBox *PortName, *BaudRate, *DataBits, *Parity, *StopBits, *FlowControl;

private:
    QSerialPort &port_;
    QString section_;
};

// Opens the dialog without waiting; on OK the settings are stored, then
// `stored` runs.
void OpenPortDialog(QSerialPort &port, const QString &section, QWidget *parent,
                    std::function<void()> stored = {});

} // namespace tv
