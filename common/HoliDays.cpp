/*
 * Decides whether a date is free or working: the weekday gives a first answer, and a matching
 * "MM.DD" entry in one of two lists overrides it. The lists come from a text file, or from
 * built-in defaults when there is none, and go back to it on a save or when a modified calendar is
 * destroyed. A successful save raises a global flag, which makes HoliDayToday reload the shared
 * calendar before it answers. Exceptions in loading, saving, queries and edits are turned into
 * error lines.
 */
#include "common/HoliDays.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/ProgramDir.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>
#include <utility>

namespace tv {

bool HoliDaysReload = false;

namespace {

const char *const DefaultLines[] = {
    "SaturdayIsWeekDay=1", "H01.01", "H03.15", "H03.30", "H04.02", "H05.01", "H05.21", "H08.20", "H10.23",
    "H11.01", "H12.24", "H12.25", "H12.26", "W03.10", "W04.21", "W10.13", "W11.10", "W12.01", "W12.15"};

const QString SaturdayKey = QStringLiteral("SaturdayIsWeekDay=");

// Tests only the shape, such as "H12.25": six characters with digits and a dot in place. The
// leading letter is left to ParseLines, and month and day ranges are not checked.
bool IsEntry(const QString &line)
{
    if (line.size() != 6)
        return false;
    auto digit = [&](int i) { return line[i] >= u'0' && line[i] <= u'9'; };
    return digit(1) && digit(2) && line[3] == u'.' && digit(4) && digit(5);
}

// Failures go to the error line with the operation's label: a scan must
// never wait for a message box.
template <class F>
void Guarded(const char *label, F f)
{
    try {
        f();
    } catch (const std::exception &e) {
        // The message is appended directly, which is why the labels passed in end with a blank.
        ErrorInfo(QString::fromLatin1(label) + QString::fromUtf8(e.what()));
    }
}

bool FreeByWeekday(const QDate &d, bool saturdayFree)
{
    // Qt numbers the days from 1 for Monday to 7 for Sunday. An invalid date gives 0 and so counts
    // as not free.
    const int dow = d.dayOfWeek();
    return dow == 7 || (dow == 6 && saturdayFree);
}

} // namespace

THoliDays::THoliDays() { LoadHoliDays(); }

THoliDays::~THoliDays()
{
    if (Modified)
        SaveHoliDays();
}

QString THoliDays::FileName() { return ProgramDir() + QStringLiteral("HoliDays.txt"); }

void THoliDays::ParseLines(const QStringList &lines)
{
    if (lines.isEmpty())
        throw std::runtime_error("List index out of bounds (0)");
    const QString &first = lines.first();
    // The key is 18 characters long, so index 18 is the first character after the equals sign.
    // Only a '0' there makes Saturday a working day; a first line without the key leaves Saturday
    // free.
    SaturDayIsWeekDay = !(first.startsWith(SaturdayKey) && first.size() > 18 && first[18] == u'0');
    for (const QString &line : lines) {
        if (!IsEntry(line))
            continue;
        // The letter is cut off, so "W03.10" is stored as "03.10", the form DayKey produces for
        // comparison. Entries with another letter are dropped.
        if (line[0] == u'W')
            WorkDays << line.mid(1);
        else if (line[0] == u'H')
            HoliDays << line.mid(1);
    }
}

QStringList THoliDays::Lines() const
{
    // The Saturday setting must come first, because ParseLines looks for it in the first line
    // only. The zero-padded entries sort into calendar order as plain text.
    QStringList out{SaturdayKey + (SaturDayIsWeekDay ? u'1' : u'0')};
    QStringList h = HoliDays, w = WorkDays;
    h.sort();
    w.sort();
    for (const QString &s : h)
        out << QStringLiteral("H") + s;
    for (const QString &s : w)
        out << QStringLiteral("W") + s;
    return out;
}

void THoliDays::LoadHoliDays()
{
    // ParseLines appends to the lists, so without clearing them a reload would double each entry.
    // If reading fails afterwards, both lists stay empty.
    WorkDays.clear();
    HoliDays.clear();
    Guarded("LoadHoliDaya ", [&] {
        QStringList lines;
        QFile f(FileName());
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(f.errorString().toStdString());
            const QString text = QString::fromUtf8(f.readAll());
            lines = text.split(u'\n');
            for (QString &l : lines)
                if (l.endsWith(u'\r'))
                    l.chop(1);
            // A final line break ends the last line; it opens no new one.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            Modified = false;
        } else {
            for (const char *l : DefaultLines)
                lines << QString::fromLatin1(l);
            Modified = true;
        }
        ParseLines(lines);
    });
}

void THoliDays::SaveHoliDays()
{
    Guarded("SaveHoliDays ", [&] {
        // QSaveFile replaces the real file only at commit, so a failed save leaves the old file in
        // place. Modified then stays true and the reload flag is not raised.
        QSaveFile f(FileName());
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error(f.errorString().toStdString());
        f.write((Lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        if (!f.commit())
            throw std::runtime_error(f.errorString().toStdString());
        Modified = false;
        HoliDaysReload = true;
    });
}

bool THoliDays::HoliDay(const QDate &d)
{
    // Computed outside the guarded part, so the weekday answer still stands if the list lookup
    // throws.
    bool r = FreeByWeekday(d, SaturDayIsWeekDay);
    Guarded("HoliDay ", [&] {
        const QString key = DayKey(d);
        // Extra working days are tested first, so a date in both lists counts as working. WorkDay
        // keeps the same order, which makes the two methods give opposite answers for a date.
        if (WorkDays.contains(key))
            r = false;
        else if (HoliDays.contains(key))
            r = true;
    });
    return r;
}

bool THoliDays::WorkDay(const QDate &d)
{
    bool r = !FreeByWeekday(d, SaturDayIsWeekDay);
    Guarded("WorkDay ", [&] {
        const QString key = DayKey(d);
        if (WorkDays.contains(key))
            r = true;
        else if (HoliDays.contains(key))
            r = false;
    });
    return r;
}

void THoliDays::DelHoliDay(const QDate &d)
{
    Guarded("DelHoliDay ", [&] { HoliDays.removeOne(DayKey(d)); });
}

void THoliDays::DelWorkDay(const QDate &d)
{
    Guarded("DelWorkDay ", [&] { WorkDays.removeOne(DayKey(d)); });
}

namespace {
THoliDays *globalCalendar = nullptr;
}

void THoliDays::ToggleDay(const QDate &d)
{
    Guarded("DblClick ", [&] {
        const QString key = DayKey(d);
        Modified = true;
        // The weekday of the given date, not its present listing, picks the list to change. On a
        // Wednesday 08.20, the first toggle adds "08.20" to HoliDays and the next removes it; on a
        // Sunday the same happens in WorkDays. The key is also taken out of the opposite list, so
        // a toggled day never stays in both.
        const bool working = !FreeByWeekday(d, SaturDayIsWeekDay);
        QStringList &own = working ? HoliDays : WorkDays, &other = working ? WorkDays : HoliDays;
        other.removeOne(key);
        if (own.contains(key))
            own.removeOne(key);
        else
            own << key;
    });
}

THoliDays &HoliDayCalendar()
{
    if (!globalCalendar)
        globalCalendar = new THoliDays;
    return *globalCalendar;
}

void FreeHoliDayCalendar()
{
    // The pointer is cleared before the destructor runs, so the next HoliDayCalendar call creates
    // a new instance.
    delete std::exchange(globalCalendar, nullptr);
}

bool HoliDayToday()
{
    THoliDays &c = HoliDayCalendar();
    if (HoliDaysReload) {
        c.LoadHoliDays();
        HoliDaysReload = false;
    }
    return c.HoliDay(TClock::NowQ().date());
}

} // namespace tv
