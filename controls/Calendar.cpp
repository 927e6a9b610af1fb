/*
 * Builds a month calendar from child widgets and keeps them in step with FModel, which holds the
 * date, the selection and their rules. The constructor makes a fixed 7 by 8 grid of panels, row 0
 * for day names and column 0 for week numbers; later changes move, recolour and relabel these
 * panels instead of creating new ones. Input runs from a panel or button callback into the model
 * and then to UpdateCalendar, which places the parts, writes the texts, paints the day cells and
 * asks for cursors. Property setters mostly take the same path, and the owner's callbacks may be
 * left empty.
 */
#include "controls/Calendar.h"
#include "controls/Abra.h"
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace tv {

namespace {
constexpr int BarHeight = 26;
// Red sits in the low byte, so 0x00FFFF is full red plus full green, which gives yellow.
constexpr TColor clYellow = 0x00FFFF, clWhite = 0xFFFFFF, clBlack = 0;

QString Limited(const QString &t) { return t.left(255); }

TColor FromQColor(const QColor &c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }
} // namespace

// Left out, and so off by default, are the clear button, flat days, flat headers, range selection
// and today on startup. coOnlyActYear is on, so a new calendar stays in the current year until the
// owner changes the options.
TmxCalendarOptions DefaultCalendarOptions()
{
    TmxCalendarOptions o = 0;
    for (TmxCalendarOption x : {coFlatButtons, coMonthButtonVisible, coShowDateLabel, coShowFooter, coShowNextMonth,
                                coShowPreviousMonth, coShowHeader, coShowWeekDays, coShowWeeks, coTransparentButtons,
                                coTodayButtonVisible, csUseWeekEndColor, csUseWeekEndFont, coYearButtonVisible,
                                coOnlyActYear})
        o |= CalOpt(x);
    return o;
}

// --- texts -------------------------------------------------------------------

TmxHints::TmxHints()
    : NextMonth("Go to next month"), PreviousMonth("Go to previous month"), NextYear("Go to next year"),
      PreviousYear("Go to previous year"), TodayButton("Set date to today"), Today("This date is today"),
      ClearButton("Clear date selection")
{
}

// The field is picked by member pointer, so one routine serves all the hint texts. The comparison
// uses the cut text: a new text that differs only after character 255 counts as unchanged and
// fires nothing.
void TmxHints::Set(QString TmxHints::*field, const QString &text)
{
    const QString t = Limited(text);
    if (this->*field == t)
        return;
    this->*field = t;
    if (OnChange)
        OnChange();
}

TmxMessages::TmxMessages() : Week(QStringLiteral("CW"))
{
    const QLocale l;
    // Qt numbers the days Monday 1 to Sunday 7 while the array starts with Sunday, so index 0 asks
    // for day 7 and indexes 1 to 6 map directly.
    for (int i = 0; i < 7; ++i)
        DayNames[i] = l.dayName(i == 0 ? 7 : i, QLocale::ShortFormat);
    for (int i = 0; i < 12; ++i)
        MonthNames[i] = l.standaloneMonthName(i + 1, QLocale::LongFormat);
    // Passes hint changes on to the owner's callback. OnChange is looked up at call time, so it
    // can be assigned later, but the captured this means the object must stay at its address.
    Hints.OnChange = [this] {
        if (OnChange)
            OnChange();
    };
}

void TmxMessages::Store(QString &field, const QString &text)
{
    const QString t = Limited(text);
    if (field == t)
        return;
    field = t;
    if (OnChange)
        OnChange();
}

void TmxMessages::SetWeek(const QString &text) { Store(Week, text); }
// An index outside 0 to 6 is ignored without a notification.
void TmxMessages::SetDayName(int i, const QString &text)
{
    if (i >= 0 && i < 7)
        Store(DayNames[i], text);
}
void TmxMessages::SetMonthName(int i, const QString &text)
{
    if (i >= 0 && i < 12)
        Store(MonthNames[i], text);
}

// --- parts -------------------------------------------------------------------

TmxPanel::TmxPanel(QWidget *parent) : QWidget(parent) {}

void TmxPanel::SetCaption(const QString &c)
{
    if (c == FCaption)
        return;
    FCaption = c;
    update();
}

void TmxPanel::SetColor(TColor c)
{
    if (c == FColor)
        return;
    FColor = c;
    update();
}

// Both the font and the text colour must match to skip the repaint. The colour is kept apart
// because QFont carries none.
void TmxPanel::SetFont(const TmxFont &f)
{
    if (f.Font == font() && f.Color == FTextColor)
        return;
    setFont(f.Font);
    FTextColor = f.Color;
    update();
}

void TmxPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, ToQColor(FColor));
    // A frame needs at least two pixels each way. The dark lines come second, so they own the two
    // corners they share with the light ones.
    if (!FFlat && r.width() > 1 && r.height() > 1) {
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    if (!FCaption.isEmpty()) {
        p.setPen(ToQColor(FTextColor));
        p.drawText(r, Qt::AlignCenter, FCaption);
    }
}

// Reports any button. The base handler is not called, because it would ignore the event and let a
// press on a cell travel on to the panel behind it.
void TmxPanel::mousePressEvent(QMouseEvent *e)
{
    if (OnMouseDown)
        OnMouseDown(this, e->button());
}

// A click counts on release, and only if the pointer is still inside, so dragging off the panel
// cancels it. Qt also sends a release after a double click, so OnClick fires for that one too.
void TmxPanel::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        OnClick(this);
}

void TmxPanel::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second press of a double click: it selects like any mouse down.
    if (OnMouseDown)
        OnMouseDown(this, e->button());
    // Must follow OnMouseDown, since the calendar's double click handler uses the date which that
    // call stores.
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

TmxCalendarButton::TmxCalendarButton(QWidget *parent, const QString &caption) : QToolButton(parent), FCaption(caption)
{
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
}

// A null image removes the icon and brings the stored caption back.
void TmxCalendarButton::SetGlyph(const QImage &g)
{
    FGlyph = g;
    setIcon(g.isNull() ? QIcon() : QIcon(QPixmap::fromImage(g)));
    setText(g.isNull() ? FCaption : QString());
}

// --- the calendar ---------------------------------------------------------------

TmxCustomCalendar::TmxCustomCalendar(QWidget *parent) : QWidget(parent), FOptions(DefaultCalendarOptions())
{
    FPanel_Calendar = new TmxPanel(this);
    FPanel_Header = new TmxPanel(this);
    FPanel_Footer = new TmxPanel(this);
    FDateLabel = new QLabel(FPanel_Footer);
    QFont bold = FDateLabel->font();
    bold.setBold(true);
    FDateLabel->setFont(bold);
    FYear_Minus = new TmxCalendarButton(FPanel_Header, QStringLiteral("<<"));
    FMonth_Minus = new TmxCalendarButton(FPanel_Header, QStringLiteral("<"));
    FMonth_Plus = new TmxCalendarButton(FPanel_Header, QStringLiteral(">"));
    FYear_Plus = new TmxCalendarButton(FPanel_Header, QStringLiteral(">>"));
    FTodayButton = new TmxCalendarButton(FPanel_Footer, QStringLiteral("Ma"));
    FClearButton = new TmxCalendarButton(FPanel_Footer, QStringLiteral("C"));
    const TColor own = FromQColor(palette().color(QPalette::Window));
    FPanel_Header->SetColor(own);
    FPanel_Footer->SetColor(own);
    FPanel_Calendar->SetColor(own);
    FPanel_Calendar->FFlat = true;
    // The values follow the order of ColorKind, which indexes this array: day, selected, day
    // names, weeks, today, neighbouring days, week end. Changing the enum means reordering this
    // list.
    FColors = {clYellow, 0x800000, 0xFF8000, 0xFF8000, 0x4080FF, own, 0xFFFF00};
    for (auto &f : FFonts)
        f.Font = font();
    FFonts[SelectedFont].Color = FFonts[WeekDaysFont].Color = FFonts[WeeksFont].Color = clWhite;
    FFonts[WeekEndFont].Color = clBlack;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 8; ++c) {
            TmxPanel *p = new TmxPanel(FPanel_Calendar);
            // The tag packs the grid position for the mouse handlers: row 2, column 3 gives 19,
            // and 19 / 8 and 19 % 8 give 2 and 3 back.
            p->Tag = r * 8 + c;
            p->SetColor(r == 0 || c == 0 ? 0xFF8000 : clYellow);
            FPanel_Days[r][c] = p;
            Hook(p);
            // Header cells get no mouse down handler, so pressing a day name or week number leaves
            // the date alone; they still report clicks through Hook.
            if (r > 0 && c > 0)
                p->OnMouseDown = [this](TmxPanel *cell, Qt::MouseButton b) { DayMouseDown(cell, b); };
        }
    Hook(FPanel_Header);
    Hook(FPanel_Footer);
    Hook(FPanel_Calendar);
    // Wires a button to change the model first, then refresh, then report the click, so an OnClick
    // handler already sees the new date. The action is captured by value because it runs long
    // after this constructor has returned.
    const auto step = [this](TmxCalendarButton *b, std::function<void()> f) {
        connect(b, &QToolButton::clicked, this, [this, f] {
            f();
            UpdateCalendar();
            Clicked();
        });
    };
    step(FMonth_Minus, [this] { FModel.StepMonth(-1); });
    step(FMonth_Plus, [this] { FModel.StepMonth(1); });
    step(FYear_Minus, [this] { FModel.StepYear(-1); });
    step(FYear_Plus, [this] { FModel.StepYear(1); });
    step(FTodayButton, [this] { FModel.SetToday(); });
    step(FClearButton, [this] { FModel.ClearSelection(); });
    // Set only now that the panels exist, since a refresh touches them all.
    FMessages.OnChange = [this] { UpdateCalendar(); };
    resize(250, 230);
    // Pushes the default flags into the model, the buttons and the panels, and ends with the first
    // full refresh.
    SetOptions(FOptions);
}

TmxCustomCalendar::~TmxCustomCalendar() = default;

void TmxCustomCalendar::Loaded()
{
    if (FOptions & CalOpt(csSetTodayOnStartup))
        FModel.SetToday();
    UpdateCalendar();
}

// Gives a panel the shared click and double click reports. The header, footer and grid panels keep
// tag 0, so they never pass the day test.
void TmxCustomCalendar::Hook(TmxPanel *p)
{
    p->OnClick = [this](TmxPanel *) { Clicked(); };
    p->OnDblClick = [this](TmxPanel *cell) {
        // Tags below 8 are the day names and multiples of 8 the week numbers. Tag 8 is therefore
        // refused, while 9 is the first day cell.
        const bool day = cell->Tag >= 8 && cell->Tag % 8 != 0 && cell->parentWidget() == FPanel_Calendar;
        // FDownDate is used instead of the cell's text, because the mouse down may have switched
        // the month and the cell may now show another day.
        if (day && cell->isEnabled() && FDownDate.isValid())
            DayDblClick(FDownDate);
        if (OnDblClick)
            OnDblClick(this);
    };
}

TmxCalendarButton *TmxCustomCalendar::Button(GlyphKind k) const
{
    switch (k) {
    case ClearButtonGlyph: return FClearButton;
    case TodayButtonGlyph: return FTodayButton;
    case YearMinusGlyph: return FYear_Minus;
    case YearPlusGlyph: return FYear_Plus;
    case MonthMinusGlyph: return FMonth_Minus;
    default: return FMonth_Plus;
    }
}

void TmxCustomCalendar::SetYear(int y)
{
    FModel.SetYear(y);
    UpdateCalendar();
}
void TmxCustomCalendar::SetMonth(int m)
{
    FModel.SetMonth(m);
    UpdateCalendar();
}
void TmxCustomCalendar::SetDay(int d)
{
    FModel.SetDay(d);
    UpdateCalendar();
}
void TmxCustomCalendar::SetDate(const QDate &d)
{
    FModel.SetDate(d);
    UpdateCalendar();
}
// The model also moves the current date to the new start, so the month shown can change. An
// unchanged start skips the refresh.
void TmxCustomCalendar::SetSelectionStart(const QDate &d)
{
    if (FModel.SetSelectionStart(d))
        UpdateCalendar();
}
void TmxCustomCalendar::SetSelectionEnd(const QDate &d)
{
    if (FModel.SetSelectionEnd(d))
        UpdateCalendar();
}
void TmxCustomCalendar::ClearSelection()
{
    FModel.ClearSelection();
    UpdateCalendar();
}

// Copies the flags into the model and widgets before refreshing, because layout, cell states and
// button places all depend on them.
void TmxCustomCalendar::SetOptions(TmxCalendarOptions o)
{
    FOptions = o;
    const auto has = [o](TmxCalendarOption x) { return (o & CalOpt(x)) != 0; };
    FModel.OnlyActYear = has(coOnlyActYear);
    FModel.SelectionEnabled = has(csSelectionEnabled);
    FModel.ShowPreviousMonth = has(coShowPreviousMonth);
    FModel.ShowNextMonth = has(coShowNextMonth);
    for (TmxCalendarButton *b : {FYear_Plus, FYear_Minus, FMonth_Plus, FMonth_Minus, FTodayButton, FClearButton})
        b->setAutoRaise(has(coFlatButtons));
    FYear_Plus->setVisible(has(coYearButtonVisible));
    FYear_Minus->setVisible(has(coYearButtonVisible));
    FMonth_Plus->setVisible(has(coMonthButtonVisible));
    FMonth_Minus->setVisible(has(coMonthButtonVisible));
    FTodayButton->setVisible(has(coTodayButtonVisible));
    FClearButton->setVisible(has(coClearButtonVisible));
    FDateLabel->setVisible(has(coShowDateLabel));
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 8; ++c)
            FPanel_Days[r][c]->FFlat = (r == 0 || c == 0) ? has(coFlatHeaders) : has(csFlatDays);
    // With OnlyActYear set, SetYear ignores its argument and takes the current year, so this call
    // pulls a calendar showing another year back.
    if (FModel.OnlyActYear)
        FModel.SetYear(FModel.Year());
    UpdateCalendar();
}

void TmxCustomCalendar::SetFirstDayOfWeek(TmxFirstDayOfWeek f)
{
    FModel.FirstDayOfWeek = f;
    UpdateCalendar();
}

void TmxCustomCalendar::SetHeaderFormat(TmxHeaderFormat f)
{
    FHeaderFormat = f;
    UpdateCalendar();
}

void TmxCustomCalendar::SetDateFormat(const QString &f)
{
    FDateFormat = f;
    UpdateCalendar();
}

// Day cells take their colour from FColors at each refresh, but header cells are not recoloured
// there, so they are set here. WeekColor includes the corner cell; DayNameColor starts one column
// after it.
void TmxCustomCalendar::SetColor(ColorKind k, TColor c)
{
    FColors[k] = c;
    if (k == DayNameColor)
        for (int c2 = 1; c2 < 8; ++c2)
            FPanel_Days[0][c2]->SetColor(c);
    else if (k == WeekColor)
        for (int r = 0; r < 7; ++r)
            FPanel_Days[r][0]->SetColor(c);
    UpdateCalendar();
}

void TmxCustomCalendar::SetFont(FontKind k, const TmxFont &f)
{
    FFonts[k] = f;
    UpdateCalendar();
}

void TmxCustomCalendar::SetGlyph(GlyphKind k, const QImage &g) { Button(k)->SetGlyph(g); }

void TmxCustomCalendar::SetCursorShape(Qt::CursorShape c)
{
    FCursor = c;
    UpdateCalendar();
}

// Starts from the general cursor and lets the handler replace it by reference. The const_cast is
// needed because the event passes a non-const calendar.
Qt::CursorShape TmxCustomCalendar::CursorOf(TmxItemType t) const
{
    Qt::CursorShape c = FCursor;
    if (OnGetCursor)
        OnGetCursor(const_cast<TmxCustomCalendar *>(this), t, c);
    return c;
}

// Places everything by hand inside a two-pixel margin. Bars, buttons and header cells that are
// switched off go to negative coordinates. Button visibility must be set beforehand, since it
// decides the places.
void TmxCustomCalendar::ArrangeButtons()
{
    const QRect in = rect().adjusted(2, 2, -2, -2);
    const bool header = FOptions & CalOpt(coShowHeader), footer = FOptions & CalOpt(coShowFooter);
    FPanel_Header->setGeometry(in.left(), header ? in.top() : -1000, in.width(), BarHeight);
    // QRect::bottom() is the last row inside, hence the + 1. At a height of 230 it is 227, so the
    // footer starts at 228 - 26 = 202.
    FPanel_Footer->setGeometry(in.left(), footer ? in.bottom() + 1 - BarHeight : -1000, in.width(), BarHeight);
    const int top = in.top() + (header ? BarHeight : 0);
    FPanel_Calendar->setGeometry(in.left(), top, in.width(), in.bottom() + 1 - (footer ? BarHeight : 0) - top);

    const int bw = 23, bh = BarHeight - 4, hw = FPanel_Header->width(), fw = FPanel_Footer->width();
    // isVisibleTo asks whether the button would show if its parent did, so the layout also works
    // before the calendar is on screen.
    const auto place = [bh](QWidget *b, int x, int w) { b->setGeometry(b->isVisibleTo(b->parentWidget()) ? x : -100, 2, w, bh); };
    place(FYear_Minus, 3, bw);
    place(FYear_Plus, hw - 3 - bw, bw);
    // Month buttons sit beside the year buttons, or take their place at the edge when those are
    // hidden: x is 28 or 3 on the left.
    const int ym = FYear_Minus->isVisibleTo(FPanel_Header) ? 3 + bw + 2 : 3;
    const int yp = FYear_Plus->isVisibleTo(FPanel_Header) ? hw - 3 - bw - 2 : hw - 3;
    place(FMonth_Minus, ym, bw);
    place(FMonth_Plus, yp - bw, bw);
    place(FTodayButton, fw - 3 - 46, 46);
    place(FClearButton, fw - 3 - 46 - 2 - bw, bw);
    FDateLabel->setGeometry(3, 0, std::max(0, fw - 3 - 46 - 2 - bw - 3), BarHeight);

    const bool weeks = FOptions & CalOpt(coShowWeeks), names = FOptions & CalOpt(coShowWeekDays);
    const int cols = weeks ? 8 : 7, rows = names ? 7 : 6;
    const int W = FPanel_Calendar->width(), H = FPanel_Calendar->height();
    // Cells share one whole-pixel size and the remainder is split around the grid. At 250 by 230
    // with both bars and both header strips, the grid area is 246 by 174, so cells are 30 by 24
    // and start at 3, 3.
    const int cw = std::max(0, W / cols), ch = std::max(0, H / rows);
    const int x0 = std::max(0, W % cols) / 2, y0 = std::max(0, H % rows) / 2;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 8; ++c) {
            // Without week numbers or day names the day cells shift by one, and the unused column
            // or row gets index -1.
            const int col = weeks ? c : c - 1, row = names ? r : r - 1;
            FPanel_Days[r][c]->setGeometry(col < 0 ? -100 : x0 + col * cw, row < 0 ? -100 : y0 + row * ch, cw, ch);
        }
}

void TmxCustomCalendar::UpdateTexts()
{
    FPanel_Days[0][0]->SetCaption(FMessages.Week);
    for (int r = 0; r < 7; ++r)
        FPanel_Days[r][0]->SetFont(FFonts[WeeksFont]);
    for (int c = 1; c < 8; ++c) {
        // Turns a grid column into an index of the Sunday-first names. With Monday first, column 1
        // gives 1 (Monday) and column 7 gives 7 % 7 = 0 (Sunday).
        const int sunday0 = FModel.FirstDayOfWeek == fdMonday ? c % 7 : c - 1;
        FPanel_Days[0][c]->SetCaption(FMessages.DayNames[sunday0]);
        FPanel_Days[0][c]->SetFont(FFonts[WeekDaysFont]);
    }
    const TmxHints &h = FMessages.Hints;
    FMonth_Minus->setToolTip(h.PreviousMonth);
    FMonth_Plus->setToolTip(h.NextMonth);
    FYear_Minus->setToolTip(h.PreviousYear);
    FYear_Plus->setToolTip(h.NextYear);
    FTodayButton->setToolTip(h.TodayButton);
    FClearButton->setToolTip(h.ClearButton);
}

// Paints one day from its style. Font and colour are local copies, so what OnGetItemStyle changes
// holds for this cell and this refresh; the stored defaults stay as they are.
void TmxCustomCalendar::PaintDay(TmxPanel *cell, const TmxDayCell &c)
{
    cell->SetCaption(QString::number(c.date.day()));
    const TmxStyleType st = FModel.StyleOf(c);
    // A selected today has the style stSelected, so it carries no hint.
    cell->setToolTip(st == stToday ? FMessages.Hints.Today : QString());
    const bool enabled = FModel.CellEnabled(c);
    cell->setEnabled(enabled);
    TColor color;
    TmxFont font;
    switch (st) {
    case stSelected: color = FColors[SelectedColor], font = FFonts[SelectedFont]; break;
    case stToday: color = FColors[TodayColor], font = FFonts[TodayFont]; break;
    case stDay: color = FColors[DayColor], font = FFonts[DayFont]; break;
    case stWeekEnd:
        // Without the week end options, Saturdays and Sundays fall back to the plain day colour
        // and font, each on its own.
        color = FColors[(FOptions & CalOpt(csUseWeekEndColor)) ? WeekEndColor : DayColor];
        font = FFonts[(FOptions & CalOpt(csUseWeekEndFont)) ? WeekEndFont : DayFont];
        break;
    default: color = FColors[IndirectColor], font = FFonts[IndirectFont]; break;
    }
    if (OnGetItemStyle)
        OnGetItemStyle(this, st, c.date, font, color);
    // Has to come after the event, so the number takes the final background colour whatever the
    // handler chose.
    if (!enabled)
        font.Color = color;   // hidden neighbouring days: the number vanishes in the cell
    cell->SetColor(color);
    cell->SetFont(font);
}

// Runs the style event for 42 cells and the cursor event for the bars and grid cells each time. A
// handler must not call a setter that refreshes, or it would re-enter this method.
void TmxCustomCalendar::UpdateCalendar()
{
    ArrangeButtons();
    UpdateTexts();
    const TmxMonthLayout l = FModel.Layout();
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c)
            PaintDay(FPanel_Days[r + 1][c + 1], l[r][c]);
    // The index is in range because the model keeps the month between 1 and 12.
    FPanel_Header->SetCaption(HeaderText(FHeaderFormat, FModel.Year(), FModel.Month(), FMessages.MonthNames[FModel.Month() - 1]));
    const auto weeks = FModel.Weeks();
    for (int r = 0; r < 6; ++r)
        FPanel_Days[r + 1][0]->SetCaption(QString::number(weeks[r]));
    FPanel_Header->setCursor(CursorOf(itHeader));
    FPanel_Footer->setCursor(CursorOf(itFooter));
    // The item types go by place: itCW is the corner, itWeek the row of day names, itDay the
    // column of week numbers and itCalendar the day cells.
    FPanel_Days[0][0]->setCursor(CursorOf(itCW));
    for (int c = 1; c < 8; ++c)
        FPanel_Days[0][c]->setCursor(CursorOf(itWeek));
    for (int r = 1; r < 7; ++r) {
        FPanel_Days[r][0]->setCursor(CursorOf(itDay));
        for (int c = 1; c < 8; ++c)
            FPanel_Days[r][c]->setCursor(CursorOf(itCalendar));
    }
    FPanel_Calendar->setCursor(FCursor);
    FDateLabel->setText(FModel.DateLabel(FDateFormat));
}

// Left sets the selection start, right the end. FDownDate becomes invalid when the model refuses
// the press, which also keeps a following double click from reporting a day.
void TmxCustomCalendar::DayMouseDown(TmxPanel *cell, Qt::MouseButton b)
{
    const int row = cell->Tag / 8 - 1, col = cell->Tag % 8 - 1;
    if (b != Qt::LeftButton && b != Qt::RightButton)
        return;
    // Taken before the model acts, so a press that changes nothing costs no refresh.
    const QDate before = FModel.SelectionStart(), beforeEnd = FModel.SelectionEnd(), date = FModel.Date();
    FDownDate = FModel.DayMouseDown(row, col, b == Qt::RightButton);
    if (FModel.SelectionStart() != before || FModel.SelectionEnd() != beforeEnd || FModel.Date() != date)
        UpdateCalendar();
}

void TmxCustomCalendar::resizeEvent(QResizeEvent *)
{
    // Too narrow a calendar widens itself to 108. That passes the test, so the nested resize event
    // does the arranging and the recursion ends there.
    if (width() < 98) {
        resize(108, height());
        return;
    }
    ArrangeButtons();
}

void TmxCustomCalendar::changeEvent(QEvent *e)
{
    // Qt hands font and enabled changes down to child widgets, so the cells are set again from the
    // stored fonts and the model.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange)
        UpdateCalendar();
    QWidget::changeEvent(e);
}

} // namespace tv
