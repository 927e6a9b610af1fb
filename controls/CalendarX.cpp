/*
 * Couples the month grid to FHoli: each list change goes to FHoli first and then calls
 * UpdateCalendar, so the grid follows the lists. GetStyle, installed as the OnGetItemStyle
 * handler, picks the colours of a day from the same lists.
 */
#include "controls/CalendarX.h"

namespace tv {

namespace {
// TColor holds red in the low byte and blue in the third, so 0x0000FF is red.
constexpr TColor clGray = 0x808080, clRed = 0x0000FF, clBlack = 0;
}

TmxCalendarX::TmxCalendarX(QWidget *parent) : TmxCalendar(parent)
{
    OnGetItemStyle = [this](TmxCustomCalendar *s, TmxStyleType t, const QDate &d, TmxFont &f, TColor &c) {
        GetStyle(s, t, d, f, c);
    };
    UpdateCalendar();
}

TmxCalendarX::~TmxCalendarX() = default;   // FHoli saves when Modified

void TmxCalendarX::SetSaturDayIsWeekDay(bool v)
{
    FHoli.SaturDayIsWeekDay = v;
    UpdateCalendar();
}

void TmxCalendarX::LoadHoliDays()
{
    FHoli.LoadHoliDays();
    UpdateCalendar();
}

void TmxCalendarX::DelHoliDay(const QDate &d)
{
    FHoli.DelHoliDay(d);
    UpdateCalendar();
}

void TmxCalendarX::DelWorkDay(const QDate &d)
{
    FHoli.DelWorkDay(d);
    UpdateCalendar();
}

void TmxCalendarX::DayDblClick(const QDate &d)
{
    // The flag goes to the PLCs: only a change the owner allows is made.
    if (!ChangeCheck || !ChangeCheck(d))
        return;
    FHoli.ToggleDay(d);
    UpdateCalendar();
    FHoli.SaveHoliDays();
    if (DayChanged)
        DayChanged(d);
}

QString TmxCalendarX::DayKind(const QDate &d)
{
    // The explicit lists are asked before the general rule: only a day in neither reaches HoliDay,
    // so "szabadnap" can only come from there.
    const QString key = THoliDays::DayKey(d);
    if (FHoli.HoliDays.contains(key))
        return QStringLiteral("ünnepnap");
    if (FHoli.WorkDays.contains(key))
        return QStringLiteral("munkanap");
    return FHoli.HoliDay(d) ? QStringLiteral("szabadnap") : QStringLiteral("munkanap");
}

void TmxCalendarX::GetStyle(TmxCustomCalendar *, TmxStyleType, const QDate &d, TmxFont &font, TColor &color)
{
    // A day in neither list keeps the colour and font it was passed with.
    const QString key = THoliDays::DayKey(d);
    if (FHoli.WorkDays.contains(key)) {
        color = clGray;
        font.Color = clBlack;
    } else if (FHoli.HoliDays.contains(key)) {
        color = clRed;
        font.Color = clBlack;
    }
}

} // namespace tv
