#pragma once
// Connection settings of one PLC, as the Plc table holds them, and the
// mapping of Windows serial port names to Linux devices.

#include <QString>

class QSerialPort;

namespace tv {

struct TPlcConnection {
    int CommTypeI = 3;          // 1 RTU serial, 2 RTU over TCP, 3 Modbus TCP, 4 FINS, 5 PCOM serial, 6 PCOM TCP
    QString IP;
    QString Port = QStringLiteral("502");
    int Address = 1;            // slave address or unit id
    int RegOffs = 0;            // base register
    int TimeOut = 500;          // reply time-out, ms
    QString Serial = QStringLiteral("COM1");
    int Baudrate = 19200;
    int Parity = 2;             // 0 none, 1 odd, 2 even
    int DataBits = 8;
    int Stopbits = 1;
};

// The device of a stored serial port name:
//  - "COMn" (any case) is /dev/ttyS(n-1), unless the environment variable
//    TARVOLIN_COMn names another device (TARVOLIN_COM3=/dev/ttyUSB0);
//  - a name containing "/" is a path and is used as it is;
//  - any other name is taken from /dev ("ttyUSB0" -> /dev/ttyUSB0).
QString SerialPortDevice(const QString &name);

// Sets baud rate, data bits, parity and stop bits of a port from the
// settings: data bits only for 7 or 8, parity only for 0-2 (other values
// leave the port's setting), one stop bit for 1 and two for anything else;
// a rate outside the usual ones is set as a custom rate.
void ApplySerialSettings(QSerialPort &port, const TPlcConnection &c);

} // namespace tv
