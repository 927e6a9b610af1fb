#pragma once
// The month calendar without its widgets: the current date and its setter
// rules, the six-week layout of a month, week numbers, the selected range and
// the style of each day. TmxCustomCalendar shows one of these.

#include <QDate>
#include <QString>
#include <array>

namespace tv {

enum TmxFirstDayOfWeek { fdSunday, fdMonday };
enum TmxStyleType { stSelected, stToday, stDay, stWeekEnd, stIndirect };
enum TmxHeaderFormat { hfMMMMYYYY, hfYYYYMMMM, hfMMYYYY, hfYYYYMM };

// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);
// Column (1..7) of a weekday given as 1 = Sunday .. 7 = Saturday.
int DayIndex(int dayOfWeek, TmxFirstDayOfWeek first);
// Column (1..7) of a date.
int DayIndexOf(const QDate &d, TmxFirstDayOfWeek first);
int WeeksInYear(int year, TmxFirstDayOfWeek first);
// The week number of the first row of a month.
int MonthToWeek(int year, int month, TmxFirstDayOfWeek first);
// Week numbers of the six rows. With fdMonday each row shows the ISO 8601
// week of its Monday; the row-count formula was one too high in January and
// after years beginning Friday to Sunday.
std::array<int, 6> WeekNumbers(int year, int month, TmxFirstDayOfWeek first);

// One day cell of the grid.
struct TmxDayCell {
    int side = 0;   // -1 previous month, 0 the shown one, 1 the next
    QDate date;     // the day it shows (previous month of the previous year in January, ...)
};
// Six rows by seven columns.
using TmxMonthLayout = std::array<std::array<TmxDayCell, 7>, 6>;
TmxMonthLayout MonthLayout(int year, int month, TmxFirstDayOfWeek first);

class TmxCalendarModel {
public:
    TmxCalendarModel();   // today, no selection

    bool OnlyActYear = true;        // coOnlyActYear
    bool SelectionEnabled = false;  // csSelectionEnabled
    TmxFirstDayOfWeek FirstDayOfWeek = fdMonday;
    bool ShowPreviousMonth = true;  // coShowPreviousMonth
    bool ShowNextMonth = true;      // coShowNextMonth

    int Year() const { return FYear; }
    int Month() const { return FMonth; }
    int Day() const { return FDay; }
    void SetYear(int y);    // the current year with OnlyActYear, else 1900..2100
    void SetMonth(int m);   // 1..12, the day lowered to the month's last
    void SetDay(int d);     // 1..days of the month
    void SetDate(const QDate &d);
    QDate Date() const { return QDate(FYear, FMonth, FDay); }
    // Navigation buttons: months wrap the year.
    void StepMonth(int delta);
    void StepYear(int delta);
    void SetToday();

    // Null: no selection.
    QDate SelectionStart() const { return FSelectionStart; }
    QDate SelectionEnd() const { return FSelectionEnd; }
    // Return whether anything changed.
    bool SetSelectionStart(const QDate &x);
    bool SetSelectionEnd(const QDate &x);
    void ClearSelection();
    // Mouse down on the day cell (row 0..5, column 0..6): the left button sets
    // the start, the right one the end when ranges are enabled. Returns the
    // date the cell stands for, null when nothing happened.
    QDate DayMouseDown(int row, int col, bool rightButton);

    TmxMonthLayout Layout() const { return MonthLayout(FYear, FMonth, FirstDayOfWeek); }
    std::array<int, 6> Weeks() const { return WeekNumbers(FYear, FMonth, FirstDayOfWeek); }
    // The style a cell gets before the owner's event.
    TmxStyleType StyleOf(const TmxDayCell &c) const;
    bool Selected(const QDate &d) const;
    // Days of a neighbouring month take clicks only when their side is shown.
    bool CellEnabled(const TmxDayCell &c) const;
    // Date label: the range "start-end", one day, or the current date.
    QString DateLabel(const QString &dateFormat) const;

private:
    int FYear, FMonth, FDay;
    QDate FSelectionStart, FSelectionEnd;
};

// Header text by its format, month names given by the caller.
QString HeaderText(TmxHeaderFormat f, int year, int month, const QString &monthName);

} // namespace tv
