// The HVAC description's text and lines, apart from storing them, so the
// parser can be fuzzed on its own.
#include "settings/runtime/HvacImport.h"
#include "common/Win1250.h"
#include "database/tables/Rename.h"
#include <QStringDecoder>
#include <cmath>

namespace tv {

QString HvacText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, so such
    // bytes are read as Windows-1250.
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
    // Tested after the replacement, so a first character already turned into "_" gets no second
    // one.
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
    // Takes one to three ASCII digits: "COM12," gives "COM12", "COM1234" gives "COM123", and "COM"
    // alone gives an empty port. isDigit() also accepts digits of other scripts, hence the test
    // against 128.
    qsizetype end = at + 3;
    while (end < line.size() && end < at + 6 && line[end].isDigit() && line[end].unicode() < 128)
        ++end;
    return end > at + 3 ? line.mid(at, end - at) : QString();
}

int AddressOf(const QString &line)
{
    // The ")" is searched from behind "IO(", so an earlier one does no harm: "a) IO( 17 )" gives
    // 17. Zero stands for a missing, unreadable or out-of-range address.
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
    // The first two commas split the line and later ones stay in the unit. "3, Temp, C X10" gives
    // word 3, long name "Temp" and scale 0.1. On false `r` may be half filled, and the caller
    // drops it.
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
    // Upper case lets " x10" count as well. The blank before the X is required, so a unit that is
    // just "X10" keeps scale 1, while " X" followed by something other than a usable number
    // refuses the whole line.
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
    // Splitting an empty text still gives one empty line, so report(0) has a line to quote.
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
    // Index 3 is the fourth line. Blank lines, such as the one after a final line break, pass
    // unreported, and a refused line does not stop those after it.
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

} // namespace tv
