#pragma once
// "Importál" of the PLC page: an HVAC controller's text description becomes
// one Modbus RTU PLC and its holding-register variables.
//
// Line 1 names the serial port (the first "COM" and its digits), line 2 the
// slave address between "IO(" and ")", line 3 is ignored, every further line
// is "word, name, unit" with an optional divisor " X<number>" at the end of
// the unit.

#include "settings/runtime/AdminHost.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

struct THvacRegister {
    int WordNo = 0;
    QString ValueName;   // the name made a variable name
    QString LongName;    // the name as written
    double Scale = 1;
};

struct THvacFile {
    QString Port;        // empty: line 1 names none
    int Address = 0;     // 0: line 2 holds none in 1-255
    QList<THvacRegister> Registers;
    QStringList Reports; // line number + ": " + line + " nem a szükséges formátum."
    bool Ok() const { return !Port.isEmpty() && Address > 0; }
    QString PlcName() const { return QStringLiteral("HVAC_%1_%2").arg(Port).arg(Address); }
};

// UTF-8 when the bytes are valid UTF-8, else Windows-1250.
QString HvacText(const QByteArray &bytes);
THvacFile ParseHvac(const QString &text);
// A text made a variable name: a refused character becomes "_", a leading
// digit gets "_" before it.
QString HvacValueName(const QString &text);

// Stores the PLC and its registers in one transaction with the snapshot
// "Új változó". False (reported) when nothing was stored.
bool ImportHvac(const TAdminHost &host, const THvacFile &file);

} // namespace tv
