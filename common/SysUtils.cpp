/*
 * Small helpers for the program's identity, TAB-separated lines, file facts and joined message
 * lists. They work on their arguments alone, apart from the computer name, which is looked up once
 * and then kept for the life of the process.
 */
#include "common/SysUtils.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace tv {

QString GetComputerNameStr()
{
    static const QString name = [] {
        QString n = QSysInfo::machineHostName();
        const int dot = n.indexOf('.');
        // Cuts a full domain name to its host part: "pc1.plant.local" gives "pc1". A dot in first
        // place is left alone, as cutting there would leave nothing.
        if (dot > 0)
            n = n.left(dot);
        return n.left(511);
    }();
    return name;
}

QString GetVersionString()
{
    return QString::asprintf("v%d.%d.%d build %d", TARVOLIN_VERSION_MAJOR, TARVOLIN_VERSION_MINOR,
                             TARVOLIN_VERSION_PATCH, TARVOLIN_BUILD_NUMBER);
}

QString ExeDateString()
{
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return FormatDateTime(QStringLiteral("YYYY.MM.DD HH:NN"), FileWriteTime(exe));
}

QString SafeIdentifier(const QString &text)
{
    // Accented letters fall outside A-Z even in upper case: "pump 1.é" becomes "PUMP_1__".
    QString s = text.toUpper();
    for (QChar &c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return s;
}

void CutTabField(QString &line, QString &field)
{
    const int t = line.indexOf('\t');
    // Without a TAB the whole rest is the field and the line ends up empty; "a\tb" gives field "a"
    // and leaves "b", so repeated calls take a line apart from the left.
    if (t < 0) {
        field = line;
        line.clear();
    } else {
        field = line.left(t);
        line = line.mid(t + 1);
    }
}

QString TabField(const QString &line, int k)
{
    int start = 0;
    for (int i = 1; i < k; ++i) {
        const int t = line.indexOf('\t', start);
        // A line with fewer than k fields gives an empty text, the same as an empty field.
        if (t < 0)
            return QString();
        start = t + 1;
    }
    const int end = line.indexOf('\t', start);
    if (end >= 0)
        return line.mid(start, end - start);
    QString rest = line.mid(start);
    // The last field of a line loses its trailing white space, such as a leftover CR; a field
    // followed by a TAB, and a line read whole with k = 1, keep theirs.
    if (k > 1) {
        while (!rest.isEmpty() && rest.back().isSpace())
            rest.chop(1);
    }
    return rest;
}

qint64 GetFileSize64(const QString &fileName)
{
    QFileInfo fi(fileName);
    return fi.exists() ? fi.size() : -1;
}

TDateTime FileWriteTime(const QString &fileName)
{
    QFileInfo fi(fileName);
    if (!fi.exists())
        return 0;
    const QDateTime utc = fi.lastModified().toUTC();
    // Stored as universal time, not converted to local time.
    return DateTimeFromQ(QDateTime(utc.date(), utc.time()));
}

void AppendOnce(QString &list, const QString &msg)
{
    if (list.contains(msg))
        return;
    if (!list.isEmpty())
        list += QStringLiteral("; ");
    list += msg;
}

} // namespace tv
