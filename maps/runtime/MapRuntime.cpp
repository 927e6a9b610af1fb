/*
 * Turns stored control data into what the map screen uses: component names, formatted values,
 * break points, zoomed coordinates and picture frames. The functions keep no state between calls.
 * Text lists pass through a splitter first: FixBreakPointOffsets builds on ParseFixBreakPoints,
 * and ImageFrame picks its line from CaptionLines. Bad input is handled differently by each, from
 * an error text or a false result to an exception.
 */
#include "maps/runtime/MapRuntime.h"
#include "common/DelphiFmt.h"
#include "common/ErrorLine.h"
#include "database/dataset/DataSet.h"

#include <stdexcept>

namespace tv {

QString ControlName(const QString &controlType, int displayContent, int mapID, int ID)
{
    QString kind;
    // Only the first character decides the kind. An empty type becomes a null character and ends
    // in the error text of the default branch.
    switch ((controlType.isEmpty() ? QChar() : controlType.at(0)).unicode()) {
    case '1': kind = QStringLiteral("Cimke"); break;
    case '2':
        // Shapes alone are divided further by displayContent: type "2" with content 103 on map 5
        // and ID 17 gives "LED_5_17".
        switch (displayContent) {
        case 101: kind = QStringLiteral("Cso"); break;
        case 102: case 105: kind = QStringLiteral("Iv"); break;
        case 103: kind = QStringLiteral("LED"); break;
        default: kind = QStringLiteral("Alakzat"); break;
        }
        break;
    case '3': kind = QStringLiteral("Button"); break;
    case '4': kind = QStringLiteral("Value"); break;
    case '5': kind = QStringLiteral("BarGraph"); break;
    case '6': kind = QStringLiteral("Image"); break;
    case '7': kind = QStringLiteral("Gauge"); break;
    case '8': kind = QStringLiteral("Grafikon"); break;
    default: return QStringLiteral("Control error! Type:") + controlType;
    }
    return kind + '_' + QString::number(mapID) + '_' + QString::number(ID);
}

QString ControlName(const TDataSet &ControlsT)
{
    return ControlName(ControlsT.FieldByName(QStringLiteral("ControlType"))->AsString(),
                       int(ControlsT.FieldByName(QStringLiteral("DisplayContent"))->AsInteger()),
                       int(ControlsT.FieldByName(QStringLiteral("MapID"))->AsInteger()),
                       int(ControlsT.FieldByName(QStringLiteral("ID"))->AsInteger()));
}

namespace {
QString hex(qint64 n, int digits, bool upper)
{
    // The value is cut to 32 bits, so -1 prints as ffffffff. digits is a minimum width: 300 with
    // two digits gives 12c, not a shortened text.
    const QString s = QString::number(quint32(qint32(n)), 16).rightJustified(digits, '0');
    return upper ? s.toUpper() : s;
}
QString pair(qint64 a, qint64 b, QChar sep) { return QString::number(a) + sep + FormatFloat(QStringLiteral("#00"), double(b)); }
// Splits the number into bytes and shows each in hex, which reads as decimal for packed digits:
// 4656 is 0x1230 and gives "12:30". A high part under 10 gets one digit, so 2352 gives "9:30".
QString bcd(qint64 n, QChar sep)
{
    const qint64 hi = n / 256;
    return hex(hi, hi < 10 ? 1 : 2, true) + sep + hex(n % 256, 2, true);
}
} // namespace

QString VarTypeStr(int Fmt, double Value)
{
    // The rounded number serves the pair and hex formats; the decimal ones and the default use
    // Value itself.
    const qint64 n = Round(Value);
    switch (Fmt) {
    // The divisor makes the difference: 125 gives "2:05" with format 0 and "1:25" with format 1.
    case 0: return pair(n / 60, n % 60, ':');
    case 1: return pair(n / 100, n % 100, ':');
    case 2: return bcd(n, ':');
    case 3: case 6: return pair(n / 60, n % 60, '.');
    case 4: case 7: return pair(n / 100, n % 100, '.');
    case 5: case 8: return bcd(n, '.');
    case 9: case 10: return hex(n, 2, Fmt == 10);
    case 11: case 12: return hex(n, 4, Fmt == 12);
    case 13: case 14: return hex(n, 8, Fmt == 14);
    case -2: return FormatFloat(QStringLiteral("#0.0"), Value);
    case -3: return FormatFloat(QStringLiteral("#0.00"), Value);
    case -4: return FormatFloat(QStringLiteral("#0.000"), Value);
    case -5: return FormatFloat(QStringLiteral("#0.0000"), Value);
    default: return FloatToStr(Value);
    }
}

QStringList ParseFixBreakPoints(const QString &Text)
{
    QString s = Text;
    for (QChar &c : s)
        if (c == ' ' || c == ',' || c == ';' || c == '.')
            c = '\n';
    // Reporting doesn't stop the split. A wrong character stays in its entry, where
    // FixBreakPointOffsets later throws on it.
    for (const QChar c : s)
        if ((c < '0' || c > '9') && c != '\n' && c != '\r')
            ErrorInfo(QStringLiteral("Hibás a fix töréspontok megadása!\r\n") + Text);
    if (s.isEmpty())
        return {};
    // Adjacent separators leave empty entries: "10, 20" becomes "10", an empty entry and "20".
    return s.split('\n');
}

QList<int> FixBreakPointOffsets(const QString &Text)
{
    QList<int> out;
    for (const QString &entry : ParseFixBreakPoints(Text)) {
        // Trimming also removes the CR that stays behind when a CR LF text is split at LF.
        const QString e = entry.trimmed();
        if (e.isEmpty())
            continue;
        bool ok = false;
        const int k = e.toInt(&ok);
        if (!ok)
            throw std::runtime_error(("'" + e + "' is not a valid integer value").toStdString());
        out << k;
    }
    return out;
}

int Zoomed(double stored, double zoom) { return int(Round(stored * zoom)); }

// A zoom of zero or less can't be divided by, so the screen value is returned unchanged.
int Unzoomed(int screen, double zoom) { return zoom > 0 ? int(Round(screen / zoom)) : screen; }

QStringList CaptionLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Only one final break is removed, so blank lines before it keep their place and the line
    // numbers used by ImageFrame don't shift.
    if (t.endsWith('\n'))
        t.chop(1);
    return t.isEmpty() ? QStringList() : t.split('\n');
}

bool ImageFrame(const QString &caption, int n, const QString &colorValue, QString &file, quint32 &transparent)
{
    const QStringList frames = CaptionLines(caption);
    // file and transparent are left untouched when there is no such frame.
    if (n < 0 || n >= frames.size())
        return false;
    file = frames[n];
    transparent = kNoTransparent;
    // A semicolon settles the source of the colour: "pump.bmp;255" gives the file "pump.bmp" and
    // 255. If the part after it doesn't parse, the result is kNoTransparent and colorValue isn't
    // consulted.
    const qsizetype semi = file.indexOf(QLatin1Char(';'));
    if (semi < 0) {
        bool ok = false;
        const qint64 colour = colorValue.trimmed().toLongLong(&ok);
        if (ok)
            transparent = quint32(colour);
    } else {
        bool ok = false;
        const qint64 colour = file.mid(semi + 1).trimmed().toLongLong(&ok);
        if (ok)
            transparent = quint32(colour);
        file = file.left(semi);
    }
    return true;
}

} // namespace tv
