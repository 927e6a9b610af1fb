#pragma once
// The month calendar: a header with month, year and navigation buttons, six
// weeks of day cells with day names and week numbers, a footer with the today
// and clear buttons and the date label. The state and its rules live in
// TmxCalendarModel; the cells are child widgets coloured by it.

#include "common/DelphiFmt.h"
#include "controls/CalendarModel.h"
#include <QFont>
#include <QImage>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;

namespace tv {

enum TmxItemType { itHeader, itFooter, itCW, itWeek, itDay, itCalendar };

enum TmxCalendarOption {
    coClearButtonVisible, coFlatButtons, csFlatDays, coFlatHeaders, coMonthButtonVisible, csSelectionEnabled,
    csSetTodayOnStartup, coShowDateLabel, coShowFooter, coShowNextMonth, coShowPreviousMonth, coShowHeader,
    coShowWeekDays, coShowWeeks, coTransparentButtons, coTodayButtonVisible, csUseWeekEndColor, csUseWeekEndFont,
    coYearButtonVisible, coOnlyActYear
};
using TmxCalendarOptions = quint32;
constexpr TmxCalendarOptions CalOpt(TmxCalendarOption o) { return 1u << o; }
TmxCalendarOptions DefaultCalendarOptions();

// A cell font with its colour, as the style event changes them.
struct TmxFont {
    QFont Font;
    TColor Color = 0;
};

class TmxHints {
public:
    TmxHints();
    QString NextMonth, PreviousMonth, NextYear, PreviousYear, TodayButton, Today, ClearButton;
    // At most 255 characters; fires OnChange when the text differs.
    void Set(QString TmxHints::*field, const QString &text);
    std::function<void()> OnChange;
};

class TmxMessages {
public:
    TmxMessages();   // day and month names of the default QLocale
    QString Week;
    std::array<QString, 7> DayNames;     // Sunday .. Saturday
    std::array<QString, 12> MonthNames;  // January .. December
    TmxHints Hints;
    void SetWeek(const QString &text);
    void SetDayName(int sunday0, const QString &text);
    void SetMonthName(int january0, const QString &text);
    std::function<void()> OnChange;

private:
    void Store(QString &field, const QString &text);
};

// A cell or bar: a one-pixel 3D frame unless flat, the caption centred.
class TmxPanel : public QWidget {
public:
    explicit TmxPanel(QWidget *parent);
    bool FFlat = false;
    void SetCaption(const QString &c);
    QString Caption() const { return FCaption; }
    void SetColor(TColor c);
    TColor Color() const { return FColor; }
    void SetFont(const TmxFont &f);
    TColor TextColor() const { return FTextColor; }
    std::function<void(TmxPanel *, Qt::MouseButton)> OnMouseDown;
    std::function<void(TmxPanel *)> OnClick, OnDblClick;
    int Tag = 0;   // day cells: row * 8 + column

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QString FCaption;
    TColor FColor = 0xFFFFFF;
    TColor FTextColor = 0;
};

class TmxCalendarButton : public QToolButton {
public:
    explicit TmxCalendarButton(QWidget *parent, const QString &caption);
    void SetGlyph(const QImage &g);   // the caption shows only while there is none
    QImage Glyph() const { return FGlyph; }

private:
    QString FCaption;
    QImage FGlyph;
};

class TmxCustomCalendar : public QWidget {
public:
    explicit TmxCustomCalendar(QWidget *parent = nullptr);
    ~TmxCustomCalendar() override;

    using TmxOnGetItemStyleEvent = std::function<void(TmxCustomCalendar *, TmxStyleType, const QDate &, TmxFont &, TColor &)>;
    using TmxOnGetCursorEvent = std::function<void(TmxCustomCalendar *, TmxItemType, Qt::CursorShape &)>;
    TmxOnGetItemStyleEvent OnGetItemStyle;
    TmxOnGetCursorEvent OnGetCursor;
    std::function<void(TmxCustomCalendar *)> OnClick, OnDblClick;

    int Year() const { return FModel.Year(); }
    int Month() const { return FModel.Month(); }
    int Day() const { return FModel.Day(); }
    void SetYear(int y);
    void SetMonth(int m);
    void SetDay(int d);
    void SetDate(const QDate &d);
    QDate GetDate() const { return FModel.Date(); }
    const TmxCalendarModel &Model() const { return FModel; }
    QDate SelectionStart() const { return FModel.SelectionStart(); }
    QDate SelectionEnd() const { return FModel.SelectionEnd(); }
    void SetSelectionStart(const QDate &d);
    void SetSelectionEnd(const QDate &d);
    void ClearSelection();

    TmxCalendarOptions Options() const { return FOptions; }
    void SetOptions(TmxCalendarOptions o);
    TmxFirstDayOfWeek FirstDayOfWeek() const { return FModel.FirstDayOfWeek; }
    void SetFirstDayOfWeek(TmxFirstDayOfWeek f);
    TmxHeaderFormat HeaderFormat() const { return FHeaderFormat; }
    void SetHeaderFormat(TmxHeaderFormat f);
    QString DateFormat() const { return FDateFormat; }
    void SetDateFormat(const QString &f);
    QString Version() const { return QStringLiteral("%1.%2").arg(FVersion >> 8).arg(FVersion & 0xFF); }

    enum ColorKind { DayColor, SelectedColor, DayNameColor, WeekColor, TodayColor, IndirectColor, WeekEndColor };
    TColor Color(ColorKind k) const { return FColors[k]; }
    void SetColor(ColorKind k, TColor c);
    enum FontKind { SelectedFont, TodayFont, DayFont, IndirectFont, WeekDaysFont, WeeksFont, WeekEndFont };
    TmxFont Font(FontKind k) const { return FFonts[k]; }
    void SetFont(FontKind k, const TmxFont &f);
    enum GlyphKind { ClearButtonGlyph, TodayButtonGlyph, YearMinusGlyph, YearPlusGlyph, MonthMinusGlyph, MonthPlusGlyph };
    void SetGlyph(GlyphKind k, const QImage &g);
    void SetCursorShape(Qt::CursorShape c);
    TColor HeaderColor() const { return FPanel_Header->Color(); }
    void SetHeaderColor(TColor c) { FPanel_Header->SetColor(c); }
    TColor FooterColor() const { return FPanel_Footer->Color(); }
    void SetFooterColor(TColor c) { FPanel_Footer->SetColor(c); }

    TmxMessages &Messages() { return FMessages; }
    static int DaysInMonth(int year, int month) { return tv::DaysInMonth(year, month); }
    int WeeksInYear(int year) const { return tv::WeeksInYear(year, FModel.FirstDayOfWeek); }
    int MonthToWeek(int month) const { return tv::MonthToWeek(FModel.Year(), month, FModel.FirstDayOfWeek); }

    // Rebuilds every cell, text and place from the state.
    void UpdateCalendar();
    // The owner has set every property: with csSetTodayOnStartup the date
    // becomes today; then the calendar refreshes.
    void Loaded();

    // The parts, for the owner and the tests.
    TmxPanel *Header() const { return FPanel_Header; }
    TmxPanel *Footer() const { return FPanel_Footer; }
    TmxPanel *Cell(int row, int col) const { return FPanel_Days[row][col]; }   // 7 x 8
    TmxPanel *DayCell(int week, int day) const { return FPanel_Days[week + 1][day + 1]; }
    QLabel *DateLabel() const { return FDateLabel; }
    TmxCalendarButton *Button(GlyphKind k) const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *e) override;
    // A double click on an enabled day cell, after its mouse down selected it.
    virtual void DayDblClick(const QDate &d) {}

private:
    void ArrangeButtons();
    void UpdateTexts();
    void PaintDay(TmxPanel *cell, const TmxDayCell &c);
    void DayMouseDown(TmxPanel *cell, Qt::MouseButton b);
    void Clicked() { if (OnClick) OnClick(this); }
    void Hook(TmxPanel *p);
    Qt::CursorShape CursorOf(TmxItemType t) const;

    TmxCalendarModel FModel;
    TmxPanel *FPanel_Header, *FPanel_Footer, *FPanel_Calendar;
    std::array<std::array<TmxPanel *, 8>, 7> FPanel_Days{};
    QLabel *FDateLabel;
    TmxCalendarButton *FYear_Plus, *FYear_Minus, *FMonth_Plus, *FMonth_Minus, *FTodayButton, *FClearButton;
    std::array<TColor, 7> FColors{};
    std::array<TmxFont, 7> FFonts;
    QDate FDownDate;   // the day the last mouse down on a cell stood for
    QString FDateFormat = QStringLiteral("dd.mm.yyyy");
    TmxCalendarOptions FOptions;
    TmxMessages FMessages;
    TmxHeaderFormat FHeaderFormat = hfMMMMYYYY;
    int FVersion = 523;
    Qt::CursorShape FCursor = Qt::ArrowCursor;
};

class TmxCalendar : public TmxCustomCalendar {
public:
    using TmxCustomCalendar::TmxCustomCalendar;
};

} // namespace tv
