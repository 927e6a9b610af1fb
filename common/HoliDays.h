#pragma once
// The holiday calendar without its window: which days are free (Sundays,
// Saturdays when so set, listed holidays) and which free days are extra
// working days. The lists live in "HoliDays.txt" of the program folder and
// apply to every year alike ("MM.DD" entries). The calendar control of the
// map pages shows the same data; the PLC clock upload asks IsHoliDayToday.

#include <QDate>
#include <QString>
#include <QStringList>

namespace tv {

class THoliDays {
public:
    // Loads the file at once.
    THoliDays();
    // Writes the file when the lists differ from it (the built-in default).
    ~THoliDays();

    QStringList WorkDays;   // extra working days, "MM.DD"
    QStringList HoliDays;   // holidays, "MM.DD"
    bool SaturDayIsWeekDay = false;   // true: Saturday is free like Sunday
    bool Modified = false;

    void LoadHoliDays();
    void SaveHoliDays();
    bool HoliDay(const QDate &d);
    bool WorkDay(const QDate &d);
    void DelHoliDay(const QDate &d);
    void DelWorkDay(const QDate &d);
    // The calendar's double click: a working day turns into a holiday and
    // back, a free day into an extra working day and back. Sets Modified.
    void ToggleDay(const QDate &d);

    // The file's contents from its lines (CR LF and LF alike); throws on an
    // empty text, which has no Saturday line.
    void ParseLines(const QStringList &lines);
    QStringList Lines() const;

    static QString FileName();   // ProgramDir() + "HoliDays.txt"
    static QString DayKey(const QDate &d) { return d.toString(QStringLiteral("MM.dd")); }
};

// The program-wide instance (made on first use, freed at the program's end) and its reload flag, set
// whenever any instance saves the file.
THoliDays &HoliDayCalendar();
// Frees it (saving the built-in default when no file existed); the next
// use loads it again.
void FreeHoliDayCalendar();
extern bool HoliDaysReload;
// Reloads the program-wide instance when the flag is set, then answers
// HoliDay of today (TClock).
bool HoliDayToday();
inline bool IsHoliDayToday() { return HoliDayToday(); }

} // namespace tv
