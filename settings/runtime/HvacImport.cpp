#include "settings/runtime/HvacImport.h"

#include "common/ErrorLine.h"
#include "common/Win1250.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/VarNames.h"
#include "database/tables/CodeSets.h"
#include "database/tables/Rename.h"
#include "database/tables/RuleSupport.h"
#include <QStringDecoder>

namespace tv {

using rules::F;

QString HvacText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return FromWin1250(bytes);
}

QString HvacValueName(const QString &text)
{
    QString name;
    for (QChar c : text)
        name += IsVarNameChar(c) ? c : QLatin1Char('_');
    if (!name.isEmpty() && name[0].isDigit())
        name.prepend(QLatin1Char('_'));
    return name;
}

namespace {

QString PortOf(const QString &line)
{
    const qsizetype at = line.indexOf(QLatin1String("COM"));
    if (at < 0)
        return QString();
    qsizetype end = at + 3;
    while (end < line.size() && end < at + 6 && line[end].isDigit() && line[end].unicode() < 128)
        ++end;
    return end > at + 3 ? line.mid(at, end - at) : QString();
}

int AddressOf(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1String("IO("));
    const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char(')'), open + 3);
    if (close < 0)
        return 0;
    bool ok = false;
    const int a = line.mid(open + 3, close - open - 3).trimmed().toInt(&ok);
    return ok && a >= 1 && a <= 255 ? a : 0;
}

bool RegisterOf(const QString &line, THvacRegister &r)
{
    const qsizetype c1 = line.indexOf(QLatin1Char(','));
    const qsizetype c2 = c1 < 0 ? -1 : line.indexOf(QLatin1Char(','), c1 + 1);
    if (c2 < 0)
        return false;
    bool ok = false;
    r.WordNo = line.left(c1).trimmed().toInt(&ok);
    if (!ok || r.WordNo < 0 || r.WordNo > 65536)
        return false;
    r.LongName = line.mid(c1 + 1, c2 - c1 - 1).trimmed();
    r.ValueName = HvacValueName(r.LongName);
    if (r.ValueName.isEmpty())
        return false;
    const QString unit = line.mid(c2 + 1).trimmed().toUpper();
    const qsizetype x = unit.lastIndexOf(QLatin1String(" X"));
    r.Scale = 1;
    if (x >= 0) {
        const double divisor = unit.mid(x + 2).trimmed().toDouble(&ok);
        if (!ok || divisor == 0 || !std::isfinite(divisor))
            return false;
        r.Scale = 1 / divisor;
    }
    return true;
}

} // namespace

THvacFile ParseHvac(const QString &text)
{
    THvacFile f;
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto report = [&f, &lines](qsizetype i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        f.Reports << QString::number(i + 1) + QStringLiteral(": ") + line + QStringLiteral(" nem a szükséges formátum.");
    };
    if (lines.size() > 0)
        f.Port = PortOf(lines[0]);
    if (f.Port.isEmpty())
        report(0);
    if (lines.size() > 1)
        f.Address = AddressOf(lines[1]);
    if (f.Address == 0 && lines.size() > 1)
        report(1);
    if (!f.Ok())
        return f;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        THvacRegister r;
        if (RegisterOf(lines[i], r))
            f.Registers << r;
        else
            report(i);
    }
    return f;
}

bool ImportHvac(const TAdminHost &host, const THvacFile &file)
{
    for (const QString &r : file.Reports)
        ErrorInfo(r);
    if (!file.Ok())
        return false;
    TDataSet &plc = *Dm->PlcT;
    TDataSet &vs = *Dm->ValuesSetsT;
    const QString block = file.PlcName();
    QList<int> posted;
    TAdminStep step(host, QStringLiteral("Új változó"));
    vs.DisableControls();
    try {
        plc.Append();
        F(plc, "CommTypeI")->SetAsInteger(TCommType::ModbusRtuCom);
        F(plc, "Baudrate")->SetAsInteger(19200);
        F(plc, "DataBits")->SetAsInteger(8);
        F(plc, "Stopbits")->SetAsInteger(1);
        F(plc, "Serial")->SetAsString(file.Port);
        F(plc, "Address")->SetAsInteger(file.Address);
        F(plc, "Name")->SetAsString(block);
        plc.Post();
        const int plcId = int(F(plc, "ID")->AsInteger());
        const int nameSize = F(vs, "ValueName")->Def().size;
        const int longSize = F(vs, "LongName")->Def().size;
        for (const THvacRegister &r : file.Registers) {
            const QString base = r.ValueName.left(nameSize);
            const QString name = NewValueName(block, base, -1) == base ? base : UniqueValueName(block, base, true);
            vs.Append();
            F(vs, "PlcID")->SetAsInteger(plcId);
            F(vs, "Block")->SetAsString(block);
            F(vs, "ValueName")->SetAsString(name);
            F(vs, "LongName")->SetAsString(r.LongName.left(longSize));
            F(vs, "TypeI")->SetAsInteger(TValueTypeCode::Int16);
            F(vs, "FCode")->SetAsInteger(TFCode::HoldingRegs);
            F(vs, "WordNo")->SetAsInteger(r.WordNo);
            F(vs, "BitNo")->SetAsInteger(0);
            F(vs, "SaveFlag")->SetAsInteger(TSaveFlag::NotSaved);
            F(vs, "Scale")->SetAsFloat(r.Scale);
            vs.Post();
            posted << int(F(vs, "ID")->AsInteger());
        }
        step.Commit();
    } catch (const std::exception &e) {
        for (TDataSet *ds : {&plc, &vs})
            if (ds->State() != DataSetState::Browse)
                ds->Cancel();
        step.Rollback(posted);
        vs.EnableControls();
        if (!dynamic_cast<const EAbort *>(&e))
            ShowDbError(QStringLiteral("Hiba a HVAC importáláskor. ") + ExceptionText(e));
        return false;
    }
    vs.EnableControls();
    LogUserEvent(QStringLiteral("Új változó: HVAC import ") + block + QStringLiteral(", %1 változó").arg(posted.size()));
    if (host.StatusInfoSizeing)
        host.StatusInfoSizeing();
    return true;
}

} // namespace tv
