// The parameter curve editor's ".params" files: one line per row of GT, each a
// TAB and then Index, Time, V00 .. V12, each followed by a TAB.
#include "charts/runtime/ParGraf.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/ProgramDir.h"
#include "common/UiHooks.h"
#include "database/dataset/DataSet.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

namespace tv {

namespace {
// Index, Time and thirteen V values. The TAB after the last field leaves an empty piece behind it
// when a line is split, so a whole line gives 16 pieces and ReadParamsText checks for this number
// plus one.
constexpr int ParamsFields = 15;
constexpr int MaxParamsLines = 16;
const QDate Epoch(1899, 12, 30);
constexpr double MaxDays = 2.9e6;   // QDate's range, comfortably

// The shortest digits that read back as the same double, with a decimal point whatever the
// system's locale.
QString numberText(double v) { return QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest); }

std::optional<double> numberValue(const QString &text)
{
    QLocale c = QLocale::c();
    // With group separators rejected, "1,234" is refused and does not turn into 1234.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A refused load: the error line and a message box, the table unchanged.
bool refuseLoad(const QString &message, QString &error)
{
    error = message;
    ErrorInfo(message);
    UserPrompt().ShowMessage(message, TUserPrompt::Kind::Error);
    return false;
}

QString fieldName(int f)
{
    if (f == 0)
        return QStringLiteral("Index");
    if (f == 1)
        return QStringLiteral("Time");
    return ParGrafVField(f - 2);
}
} // namespace

QString ParamsTimeText(TDateTime t)
{
    // Ahead of the integer casts, NaN, infinities and far-off days become an empty text, which the
    // file shows as an empty Time field.
    if (!std::isfinite(t) || std::abs(t) > MaxDays)
        return {};
    // floor keeps the time of day non-negative before the epoch: -0.25 is day -1 plus 0.75,
    // written as "1899-12-29 18:00:00", and ParamsTimeValue adds the two back to -0.25.
    double day = std::floor(t);
    qint64 secs = std::llround((t - day) * 86400.0);
    // 0.999999 of a day rounds to 86400 seconds. That is carried over to the next date, as the
    // text would otherwise read 24:00:00.
    if (secs >= 86400) {
        day += 1;
        secs = 0;
    }
    const QString date = Epoch.addDays(qint64(day)).toString(QStringLiteral("yyyy-MM-dd"));
    if (secs == 0)
        return date;
    return date + QStringLiteral(" %1:%2:%3")
                      .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                      .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

std::optional<TDateTime> ParamsTimeValue(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    double t = double(Epoch.daysTo(d));
    if (m.hasCaptured(4)) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
        // 24:00 is taken as the end of the day, so "1899-12-30 24:00" gives 1.0, while 24:01 is
        // refused. Seconds left out of the text read as 0.
        if (h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s)))
            return std::nullopt;
        // A time of day adds to the date's whole days (before 1899-12-30 too).
        t += (h * 3600 + mi * 60 + s) / 86400.0;
    }
    return t;
}

// A missing Time or V value becomes an empty field, so the fields after it keep their position; a
// missing Index becomes the row's position counted from 0.
QByteArray WriteParamsText(const QList<TParamsRow> &rows)
{
    QString out;
    for (int i = 0; i < std::min<int>(int(rows.size()), MaxParamsLines); ++i) {
        const TParamsRow &r = rows[i];
        out += QLatin1Char('\t');
        out += QString::number(r.Index.value_or(i)) + QLatin1Char('\t');
        out += (r.Time ? ParamsTimeText(*r.Time) : QString()) + QLatin1Char('\t');
        for (const auto &v : r.V)
            out += (v ? numberText(*v) : QString()) + QLatin1Char('\t');
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// On failure rows stays empty, and reason tells the two kinds apart: it is empty when a line has
// too few fields, with that line in badLine, and filled for the other refusals. badLine can itself
// be empty, for a blank line between rows, so LoadText tests reason.
bool ReadParamsText(const QByteArray &text, QList<TParamsRow> &rows, QString &badLine, QString &reason)
{
    rows.clear();
    badLine.clear();
    reason.clear();
    QList<QByteArray> lines = text.split('\n');
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == "\r"))
        lines.removeLast();
    if (lines.isEmpty()) {
        reason = QStringLiteral("Üres fájl.");
        return false;
    }
    QList<TParamsRow> out;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QStringList f = tab < 0 ? QStringList() : line.mid(tab + 1).split(QLatin1Char('\t'));
        if (f.size() < ParamsFields + 1) {
            badLine = line;
            return false;
        }
        // Tested after the field count, so a malformed 17th line is reported as malformed and not
        // as one too many.
        if (i >= MaxParamsLines) {
            reason = QStringLiteral("Több mint %1 sor.").arg(MaxParamsLines);
            return false;
        }
        TParamsRow r;
        auto bad = [&](int field) {
            // The three texts go in through one arg call, so a "%4" inside the field's own text is
            // not taken for a place to fill in.
            reason = QStringLiteral("%1. sor, %2 mező: hibás érték: \"%3\"\r%4")
                         .arg(i + 1)
                         .arg(fieldName(field), f[field], line);
            return false;
        };
        if (f[0].trimmed().isEmpty()) {
            r.Index = i;
        } else {
            bool ok = false;
            r.Index = f[0].trimmed().toInt(&ok);
            if (!ok)
                return bad(0);
        }
        // An empty field leaves Time unset; other text has to parse, and the assignment inside the
        // test sends a failed parse to bad(1).
        if (!f[1].trimmed().isEmpty() && !(r.Time = ParamsTimeValue(f[1])))
            return bad(1);
        for (int k = 0; k < 13; ++k)
            if (!f[k + 2].trimmed().isEmpty() && !(r.V[k] = numberValue(f[k + 2])))
                return bad(k + 2);
        out << r;
    }
    rows = out;
    return true;
}

QString TParGrafForm::LastFile() const
{
    return IniFile().ReadString(QStringLiteral("Params"), QStringLiteral("LastFile"),
                                ProgramDir() + QStringLiteral("Params/Param.Params"));
}

bool TParGrafForm::SaveToFile(const QString &fileName, QString &error) const
{
    QList<TParamsRow> rows;
    const int timeField = GT->FieldByName(QStringLiteral("Time"))->Index();
    for (int r = 0; r < std::min(RowCount(), MaxParamsLines); ++r) {
        TParamsRow row;
        row.Index = GT->FieldValue(r, 0).toInt();
        const Variant t = GT->FieldValue(r, timeField);
        if (!t.isNull())
            row.Time = t.toDouble();
        for (int k = 0; k < 13; ++k) {
            const Variant v = GT->FieldValue(r, GT->FieldByName(ParGrafVField(k))->Index());
            if (!v.isNull())
                row.V[k] = v.toDouble();
        }
        rows << row;
    }
    // QSaveFile writes to a temporary file and puts it in place of the old one on commit, so a
    // failed save leaves the previous file whole. A folder that mkpath could not make shows up as
    // a failed open.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteParamsText(rows)) < 0 || !f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

// Returns an empty text if the rows fit this chart, otherwise the message for the user. With
// MaxToresPont 4, a daily chart expects 5 rows numbered 0 to 4, other charts 4 rows numbered 1 to
// 4.
QString TParGrafForm::checkRows(const QList<TParamsRow> &rows) const
{
    const int n = MaxToresPont;
    const int expected = OneDayGraph ? n + 1 : n;
    if (n < 1 || rows.size() != expected)
        return QStringLiteral("A fájl %1 sort tartalmaz, a grafikon %2 sort vár.").arg(rows.size()).arg(expected);
    QList<double> xs;
    for (int i = 0; i < rows.size(); ++i) {
        const TParamsRow &r = rows[i];
        const int line = i + 1;
        if (r.Index != (OneDayGraph ? i : i + 1))
            return QStringLiteral("%1. sor: hibás sorszám (%2).").arg(line).arg(r.Index.value_or(-1));
        if (i >= n)
            continue;   // the daily programme's last row mirrors row 0
        // The break point is the Time on a daily chart, a fraction of a day from 0 up to but not
        // including 1, and V00 elsewhere. Times are collected as minutes: 0.5 becomes 720.
        const std::optional<double> x = OneDayGraph ? r.Time : r.V[0];
        if (!x || (OneDayGraph && (*x < 0 || *x >= 1)))
            return QStringLiteral("%1. sor: hibás töréspont.").arg(line);
        xs << (OneDayGraph ? *x * 1440.0 : *x);
        for (int k = 1; k <= GrafikonCount; ++k) {
            if (!r.V[k])
                return QStringLiteral("%1. sor: hiányzó érték: V%2.").arg(line).arg(k, 2, 10, QLatin1Char('0'));
            if (s_.YMin && s_.YMax && (*r.V[k] < *s_.YMin || *r.V[k] > *s_.YMax))
                return QStringLiteral("%1. sor: a V%2 értéke (%3) kívül esik a tartományon (%4 .. %5).")
                    .arg(line)
                    .arg(k, 2, 10, QLatin1Char('0'))
                    .arg(numberText(*r.V[k]), numberText(*s_.YMin), numberText(*s_.YMax));
        }
    }
    if (!ParGrafBreakPointsUsable(xs, s_.XCanSame, s_.XMin, s_.XMax))
        return QStringLiteral("A töréspontok nem növekvők, egyformák vagy kívül esnek a tartományon.");
    return {};
}

bool TParGrafForm::LoadFromFile(const QString &fileName, QString &error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return refuseLoad(ParGrafText::LoadError + fileName + QStringLiteral("\r") + f.errorString(), error);
    return LoadText(f.read(1 << 20), fileName, error);
}

// Parses, then checks the rows against the chart, then replaces the table. The refusals all come
// before EmptyTable, so the old rows are given up only for a complete new set.
bool TParGrafForm::LoadText(const QByteArray &text, const QString &fileName, QString &error)
{
    auto fail = [&](const QString &message) { return refuseLoad(message, error); };
    QList<TParamsRow> rows;
    QString badLine, reason;
    if (!ReadParamsText(text, rows, badLine, reason)) {
        if (reason.isEmpty())
            return fail(ParGrafText::SavedFileError + fileName + QStringLiteral("\r\n") + badLine);
        return fail(ParGrafText::LoadError + fileName + QStringLiteral("\r") + reason);
    }
    if (const QString why = checkRows(rows); !why.isEmpty())
        return fail(ParGrafText::LoadError + fileName + QStringLiteral("\r") + why);
    // Accepted: the new rows replace the table; row N mirrors row 0.
    wrapping_ = true;
    GT->DisableControls();
    GT->EmptyTable();
    for (int i = 0; i < rows.size(); ++i) {
        // On a daily chart the row at MaxToresPont closes the day: it takes row 0's values at Time
        // 1.0, whatever values the file has on its last line. checkRows looked at just the Index
        // of that line.
        const TParamsRow &r = rows[i == MaxToresPont && OneDayGraph ? 0 : i];
        GT->Append();
        if (OneDayGraph)
            GT->FieldByName(QStringLiteral("Time"))->SetAsDateTime(i == MaxToresPont ? 1.0 : *r.Time);
        GT->FieldByName(QStringLiteral("Index"))->SetAsInteger(OneDayGraph ? i : i + 1);
        if (!OneDayGraph)
            GT->FieldByName(QStringLiteral("V00"))->SetAsFloat(*r.V[0]);
        // checkRows demands values up to GrafikonCount; the curves above that may be missing and
        // then stay unset, hence the test.
        for (int k = 1; k <= ParGrafMaxCurves; ++k)
            if (r.V[k])
                GT->FieldByName(ParGrafVField(k))->SetAsFloat(*r.V[k]);
        GT->Post();
    }
    wrapping_ = false;
    unread_.clear();
    GT->First();
    GT->EnableControls();
    emit tableChanged();
    return true;
}

} // namespace tv
