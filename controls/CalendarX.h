#pragma once
// The holiday calendar: a month calendar that marks the listed holidays in
// red and the extra working days in grey and lets the user toggle a day by
// double-clicking it. The lists and their file belong to THoliDays; every
// save raises the program-wide reload flag, so IsHoliDayToday sees it.

#include "common/HoliDays.h"
#include "controls/Calendar.h"
#include <functional>

namespace tv {

class TmxCalendarX : public TmxCalendar {
public:
    explicit TmxCalendarX(QWidget *parent = nullptr);   // loads the file
    ~TmxCalendarX() override;                           // saves it when Modified

    bool SaturDayIsWeekDay() const { return FHoli.SaturDayIsWeekDay; }
    void SetSaturDayIsWeekDay(bool v);
    bool Modified() const { return FHoli.Modified; }
    const QStringList &HoliDays() const { return FHoli.HoliDays; }
    const QStringList &WorkDays() const { return FHoli.WorkDays; }

    void LoadHoliDays();
    void SaveHoliDays() { FHoli.SaveHoliDays(); }
    bool HoliDay(const QDate &d) { return FHoli.HoliDay(d); }
    bool WorkDay(const QDate &d) { return FHoli.WorkDay(d); }
    void DelHoliDay(const QDate &d);
    void DelWorkDay(const QDate &d);

    // Asked before a double click changes a day (rights, the user's event);
    // without one the lists stay as they are.
    std::function<bool(const QDate &)> ChangeCheck;
    // After a day changed and the file was saved.
    std::function<void(const QDate &)> DayChanged;
    // What the day is now: "ünnepnap", "munkanap" or "szabadnap".
    QString DayKind(const QDate &d);

protected:
    void DayDblClick(const QDate &d) override;

private:
    void GetStyle(TmxCustomCalendar *, TmxStyleType, const QDate &d, TmxFont &font, TColor &color);
    THoliDays FHoli;
};

} // namespace tv
