/*
 * Shows a QSerialPort's name and line settings in combo boxes and writes them back on request. The
 * constructor copies the port's present settings into the boxes, and nothing goes back to the port
 * until Store() reads the boxes again. Store() sets the port first and then hands that port and
 * the ini section name to TGsmModem::SavePortSettings. OpenPortDialog joins the steps: it opens
 * the dialog, calls Store() on OK and then the caller's callback. The dialog keeps a reference to
 * the port, so the port has to outlive it.
 */
#include "app/ui/SerialPortDialog.h"
#include "app/notify/GsmModem.h"
#include "plc/PlcConnection.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace tv {

TSerialPortDialog::TSerialPortDialog(QSerialPort &port, const QString &section, QWidget *parent)
    : QDialog(parent), port_(port), section_(section)
{
    setObjectName(QStringLiteral("SerialPortDialog"));
    setWindowTitle(section);
    auto *form = new QFormLayout(this);
    auto combo = [&](const char *name, const QStringList &items, const QString &current) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        c->setCurrentText(current);
        return c;
    };
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    // The tvPortName property keeps the name as the user typed it, while portName() holds what
    // SerialPortDevice made of it. The typed form is preferred, so the user sees their own entry
    // again.
    const QString stored = port.property("tvPortName").toString();
    PortName = combo("PortName", ports, {});
    PortName->setEditable(true);
    // Set after setEditable, since only an editable box takes free text. A name that is not among
    // the ports found just now, such as an unplugged adapter, is still shown.
    PortName->setEditText(stored.isEmpty() ? port.portName() : stored);
    BaudRate = combo("BaudRate", {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"},
                     QString::number(port.baudRate()));
    BaudRate->setEditable(true);
    DataBits = combo("DataBits", {"5", "6", "7", "8"}, QString::number(int(port.dataBits())));
    Parity = combo("Parity", {"None", "Even", "Odd", "Mark", "Space"}, {});
    // The index must follow the order of the parities table in Store(): odd parity selects 2 here,
    // and parities[2] is OddParity there. Qt's own enum values run in another order, so they
    // cannot serve as the index.
    Parity->setCurrentIndex(port.parity() == QSerialPort::EvenParity   ? 1
                            : port.parity() == QSerialPort::OddParity  ? 2
                            : port.parity() == QSerialPort::MarkParity ? 3
                            : port.parity() == QSerialPort::SpaceParity ? 4
                                                                        : 0);
    StopBits = combo("StopBits", {"1", "1.5", "2"},
                     port.stopBits() == QSerialPort::TwoStop          ? QStringLiteral("2")
                     : port.stopBits() == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                      : QStringLiteral("1"));
    FlowControl = combo("FlowControl", {"None", "Hardware", "Software"},
                        port.flowControl() == QSerialPort::HardwareControl   ? QStringLiteral("Hardware")
                        : port.flowControl() == QSerialPort::SoftwareControl ? QStringLiteral("Software")
                                                                             : QStringLiteral("None"));
    form->addRow(QStringLiteral("Port"), PortName);
    form->addRow(QStringLiteral("Sebesség"), BaudRate);
    form->addRow(QStringLiteral("Adatbitek"), DataBits);
    form->addRow(QStringLiteral("Paritás"), Parity);
    form->addRow(QStringLiteral("Stop bitek"), StopBits);
    form->addRow(QStringLiteral("Forgalomirányítás"), FlowControl);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TSerialPortDialog::Store()
{
    const QString name = PortName->currentText().trimmed();
    port_.setProperty("tvPortName", name);
    port_.setPortName(SerialPortDevice(name));
    // Text that is not a positive number falls back to 115200: "abc" converts to 0 and fails the
    // test.
    port_.setBaudRate(BaudRate->currentText().toInt() > 0 ? BaudRate->currentText().toInt() : 115200);
    // The enum values equal the bit counts, so "7" casts straight to Data7.
    port_.setDataBits(QSerialPort::DataBits(DataBits->currentText().toInt()));
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::EvenParity,
                                                   QSerialPort::OddParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    // qBound turns the index -1 of a box without a selection into 0, which is NoParity.
    port_.setParity(parities[qBound(0, Parity->currentIndex(), 4)]);
    port_.setStopBits(StopBits->currentText() == QLatin1String("2")     ? QSerialPort::TwoStop
                      : StopBits->currentText() == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                                        : QSerialPort::OneStop);
    port_.setFlowControl(FlowControl->currentIndex() == 1   ? QSerialPort::HardwareControl
                         : FlowControl->currentIndex() == 2 ? QSerialPort::SoftwareControl
                                                            : QSerialPort::NoFlowControl);
    // Comes last because the settings are taken from the port, not from the boxes.
    TGsmModem::SavePortSettings(port_, section_);
}

void OpenPortDialog(QSerialPort &port, const QString &section, QWidget *parent, std::function<void()> stored)
{
    auto *d = new TSerialPortDialog(port, section, parent);
    // The dialog frees itself after closing. That deletion is deferred, so the accepted handler
    // can still read the boxes.
    d->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(d, &QDialog::accepted, d, [d, stored = std::move(stored)] {
        // Store() goes first so that the callback finds the port already updated. Cancel runs
        // neither, which leaves port and ini as they were.
        d->Store();
        if (stored)
            stored();
    });
    d->open();
}

} // namespace tv
