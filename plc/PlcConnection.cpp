/*
 * Maps a configured port name to a device path and copies the line settings of a connection to a
 * serial port.
 */
#include "plc/PlcConnection.h"

#include <QRegularExpression>
#include <QSerialPort>

namespace tv {

QString SerialPortDevice(const QString &name)
{
    const QString n = name.trimmed();
    // A name with a slash is already a path and is returned before the other rules can change it.
    if (n.contains(QLatin1Char('/')))
        return n;
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(n);
    if (m.hasMatch()) {
        const int k = m.captured(1).toInt();
        const QByteArray env = qgetenv(QStringLiteral("TARVOLIN_COM%1").arg(k).toLatin1().constData());
        if (!env.isEmpty())
            return QString::fromLocal8Bit(env);
        // COM numbers start at 1 and ttyS numbers at 0, so COM3 becomes /dev/ttyS2. COM0 has no
        // counterpart and falls through to the plain /dev/ prefix.
        if (k >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(k - 1);
    }
    return QStringLiteral("/dev/") + n;
}

void ApplySerialSettings(QSerialPort &port, const TPlcConnection &c)
{
    port.setBaudRate(c.Baudrate);
    // Data bits other than 7 or 8 and unknown parity codes leave the port's setting unchanged.
    if (c.DataBits == 7)
        port.setDataBits(QSerialPort::Data7);
    else if (c.DataBits == 8)
        port.setDataBits(QSerialPort::Data8);
    switch (c.Parity) {
    case 0: port.setParity(QSerialPort::NoParity); break;
    case 1: port.setParity(QSerialPort::OddParity); break;
    case 2: port.setParity(QSerialPort::EvenParity); break;
    default: break;
    }
    port.setStopBits(c.Stopbits == 1 ? QSerialPort::OneStop : QSerialPort::TwoStop);
}

} // namespace tv
