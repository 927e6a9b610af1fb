/*
 * Holds the calendar's date, selection and display rules without any widgets. Free functions do
 * the week and month arithmetic, and the model class adds the current year, month and day on top.
 * Its setters keep these three a real date by limiting the day whenever the year or month changes.
 * A mouse press is turned into a date through the same layout that is drawn, then becomes the
 * selection start or end. Today comes from TClock throughout.
 */
#include "controls/CalendarModel.h"
#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include <algorithm>

namespace tv {

// Gives 0 for a month outside 1 to 12, so callers that clamp a day need a valid month first.
int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && QDate::isLeapYear(year) ? 29 : days[month - 1];
}

// Takes Sunday as 1 and Saturday as 7, and returns the column from 1 to 7. With Monday first,
// Sunday 1 becomes 7 and Monday 2 becomes 1.
int DayIndex(int dayOfWeek, TmxFirstDayOfWeek first)
{
    if (first == fdSunday)
        return dayOfWeek;
    return dayOfWeek == 1 ? 7 : dayOfWeek - 1;
}

int DayIndexOf(const QDate &d, TmxFirstDayOfWeek first)
{
    return DayIndex(d.dayOfWeek() % 7 + 1, first);   // Qt: Monday 1 .. Sunday 7
}

int WeeksInYear(int year, TmxFirstDayOfWeek first)
{
    const int j1 = DayIndexOf(QDate(year, 1, 1), first);
    const int j2 = DayIndexOf(QDate(year, 12, 31), first);
    // The week of 1 January counts if that day is in column 1 to 4, and the week of 31 December if
    // it is in column 4 or later. For 2020 with Monday first, j1 is 3 and j2 is 4: b = 366 - 3 + 7
    // = 370, and (370 - 4 + 7) / 7 = 53.
    const int b = 366 - (QDate::isLeapYear(year) ? 0 : 1) - j1 + (j1 < 5 ? 7 : 0);
    const int c = (j2 < 4 ? b - j2 : b - j2 + 7) / 7;
    // Years starting late in the week can come out one short: 2021 with Monday first gives 362 / 7
    // = 51.
    return c == 51 ? 52 : c;
}

int MonthToWeek(int year, int month, TmxFirstDayOfWeek first)
{
    int b = 0;
    for (int m = 1; m < month; ++m)
        b += DaysInMonth(year, m);
    const int j1 = DayIndexOf(QDate(year, 1, 1), first);
    const int w = (b + j1 - (j1 < 5 ? 1 : 7)) / 7;
    if (first == fdMonday)
        return w + 1;
    return QDate(year, month, 1).dayOfWeek() == 6 ? w : w + 1;
}

std::array<int, 6> WeekNumbers(int year, int month, TmxFirstDayOfWeek first)
{
    std::array<int, 6> weeks{};
    if (first == fdMonday) {
        const QDate first1(year, month, 1);
        // ISO weeks start on Monday, so the Monday of a row numbers the whole row, also across New
        // Year. January 2021 starts on a Friday, so row 0 begins on 28 December and shows 53, and
        // the next shows 1.
        const QDate monday = first1.addDays(1 - DayIndexOf(first1, fdMonday));
        for (int r = 0; r < 6; ++r)
            weeks[r] = monday.addDays(7 * r).weekNumber();
        return weeks;
    }
    const int w0 = MonthToWeek(year, month, first), n = WeeksInYear(year, first);
    // Numbers restart after the year's last week: from 49 in a year of 52 they run 49, 50, 51, 52,
    // 1, 2.
    for (int r = 0; r < 6; ++r)
        weeks[r] = w0 + r > n ? w0 + r - n : w0 + r;
    return weeks;
}

TmxMonthLayout MonthLayout(int year, int month, TmxFirstDayOfWeek first)
{
    TmxMonthLayout l;
    const QDate first1(year, month, 1);
    const int s = DayIndexOf(first1, first);
    // Row 0 starts s - 1 days before the first; the dates run on from there.
    QDate d = first1.addDays(1 - s);
    for (auto &row : l)
        for (auto &c : row) {
            c.date = d;
            // The earlier month is tested first, because its month number differs from the shown
            // one as well.
            c.side = d < first1 ? -1 : (d.month() != month ? 1 : 0);
            d = d.addDays(1);
        }
    return l;
}

TmxCalendarModel::TmxCalendarModel()
{
    const QDate t = TClock::NowQ().date();
    FYear = t.year();
    FMonth = t.month();
    FDay = t.day();
}

// Under OnlyActYear the argument is ignored. The day is cut to fit: 29 February 2024 moved to 2023
// becomes 28 February.
void TmxCalendarModel::SetYear(int y)
{
    FYear = OnlyActYear ? TClock::NowQ().date().year() : std::clamp(y, 1900, 2100);
    FDay = std::min(FDay, DaysInMonth(FYear, FMonth));
}

void TmxCalendarModel::SetMonth(int m)
{
    FMonth = std::clamp(m, 1, 12);
    FDay = std::min(FDay, DaysInMonth(FYear, FMonth));
}

void TmxCalendarModel::SetDay(int d)
{
    FDay = std::clamp(d, 1, DaysInMonth(FYear, FMonth));
}

void TmxCalendarModel::SetDate(const QDate &d)
{
    if (!d.isValid())
        return;
    FDay = 1;   // so the month's length never cuts the day short on the way
    SetYear(d.year());
    SetMonth(d.month());
    SetDay(d.day());
}

// Meant for steps of one month, since a wrap lands on December or January whatever the size of
// delta. Under OnlyActYear, going forward from December gives January of the same year.
void TmxCalendarModel::StepMonth(int delta)
{
    int m = FMonth + delta, y = FYear;
    if (m < 1) {
        m = 12;
        --y;
    } else if (m > 12) {
        m = 1;
        ++y;
    }
    SetYear(y);
    SetMonth(m);
}

void TmxCalendarModel::StepYear(int delta) { SetYear(FYear + delta); }

void TmxCalendarModel::SetToday() { SetDate(TClock::NowQ().date()); }

bool TmxCalendarModel::SetSelectionStart(const QDate &x)
{
    if (x == FSelectionStart)
        return false;
    FSelectionStart = x;
    // Keeps the end from lying before the start. With 10 to 15 selected, a new start of 20 gives
    // 20 to 20, while 12 keeps the end at 15; without SelectionEnabled both ends become the new
    // day.
    if (x.isValid() && (!FSelectionEnd.isValid() || x > FSelectionEnd || (!SelectionEnabled && x != FSelectionEnd)))
        FSelectionEnd = x;
    SetDate(x);
    return true;
}

// Pulls the start back when the new end precedes it. Unlike the start, the end leaves the current
// date alone.
bool TmxCalendarModel::SetSelectionEnd(const QDate &x)
{
    if (x == FSelectionEnd)
        return false;
    FSelectionEnd = x;
    if (x.isValid() && (x < FSelectionStart || (!SelectionEnabled && x != FSelectionStart)))
        FSelectionStart = x;
    return true;
}

void TmxCalendarModel::ClearSelection()
{
    FSelectionStart = QDate();
    FSelectionEnd = QDate();
}

// Returns the pressed day, or an invalid date if the cell is outside the grid or disabled, or if a
// right press comes without SelectionEnabled.
QDate TmxCalendarModel::DayMouseDown(int row, int col, bool rightButton)
{
    if (row < 0 || row > 5 || col < 0 || col > 6)
        return {};
    const TmxDayCell c = Layout()[row][col];
    if (!CellEnabled(c))
        return {};
    int y = FYear;
    if (!OnlyActYear) {
        if (c.date.month() == 12 && FMonth == 1)
            --y;
        else if (c.date.month() == 1 && FMonth == 12)
            ++y;
    } else {
        // A neighbouring day also lands in the current year: pressing 31 December in January's
        // grid selects this year's.
        y = TClock::NowQ().date().year();
    }
    const QDate d(y, c.date.month(), c.date.day());
    if (!rightButton) {
        SetSelectionStart(d);
        return d;
    }
    if (!SelectionEnabled)
        return {};
    SetSelectionEnd(d);
    return d;
}

bool TmxCalendarModel::CellEnabled(const TmxDayCell &c) const
{
    return c.side == 0 || (c.side < 0 ? ShowPreviousMonth : ShowNextMonth);
}

bool TmxCalendarModel::Selected(const QDate &d) const
{
    return FSelectionStart.isValid() && d >= FSelectionStart && d <= FSelectionEnd;
}

// The order sets the priority: selection beats today, and today beats the week end. Neighbouring
// days get stIndirect even on a Saturday or Sunday.
TmxStyleType TmxCalendarModel::StyleOf(const TmxDayCell &c) const
{
    if (Selected(c.date))
        return stSelected;
    if (c.date == TClock::NowQ().date())
        return stToday;
    if (c.side == 0)
        return c.date.dayOfWeek() >= 6 ? stWeekEnd : stDay;
    return stIndirect;
}

static QString FormatDay(const QString &format, const QDate &d)
{
    const TDateTime dt = EncodeDate(d.year(), d.month(), d.day());
    QString s = FormatDateTime(format, dt);
    return s.isEmpty() ? FormatDateTime(QStringLiteral("yyyy.mm.dd"), dt) : s;
}

// Shows the current date without a selection, one day when both ends match, otherwise a range such
// as 01.03.2024-05.03.2024.
QString TmxCalendarModel::DateLabel(const QString &dateFormat) const
{
    if (!FSelectionStart.isValid())
        return FormatDay(dateFormat, Date());
    if (FSelectionEnd != FSelectionStart)
        return FormatDay(dateFormat, FSelectionStart) + QLatin1Char('-') + FormatDay(dateFormat, FSelectionEnd);
    return FormatDay(dateFormat, FSelectionStart);
}

// For March 2024 the numeric forms pad the month, giving 03.2024 or 2024.03.
QString HeaderText(TmxHeaderFormat f, int year, int month, const QString &monthName)
{
    const QString y = QString::number(year), mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    switch (f) {
    case hfYYYYMMMM: return y + QStringLiteral(", ") + monthName;
    case hfMMYYYY: return mm + QLatin1Char('.') + y;
    case hfYYYYMM: return y + QLatin1Char('.') + mm;
    default: return monthName + QStringLiteral(", ") + y;
    }
}

} // namespace tv
