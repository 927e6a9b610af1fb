// Creators of the text-kind rows (ControlType '1'): text panels, clock
// texts, the page control, and the web, PDF and video panes.
#include "app/core/MainForm.h"
#include "common/DelphiFmt.h"
#include "common/ProgramDir.h"
#include "controls/BlinkText.h"
#include "controls/KvScrollBox.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "maps/BuildContext.h"
#include "maps/MapPages.h"
#include "maps/Panes.h"
#include "maps/EntryForms.h"
#include "controls/CalendarX.h"
#include "maps/PictureCache.h"
#include "maps/runtime/MapRuntime.h"
#include "common/Clock.h"
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <stdexcept>

namespace tv {

namespace {
int zoomedPoints(int points, double zoom) { return int(Round(points * zoom)); }

// A TAbra takes its bounds through its own SetBounds, any other widget through setGeometry, so
// sizeControl can serve both without knowing which it holds.
void place(QWidget *w, int l, int t, int wd, int h)
{
    if (auto *a = qobject_cast<TAbra *>(w))
        a->SetBounds(l, t, wd, h);
    else
        w->setGeometry(l, t, wd, h);
}

QStringList lines(const QString &text) { return CaptionLines(text); }
} // namespace

// A text panel's background, gradient end and text colours, each only if set.
static void textColors(TBuildContext &ctx, TBlinkText *t)
{
    if (!ctx.isNull("Color1"))
        t->SetAbraColor(TColor(ctx.i("Color1")));
    if (!ctx.isNull("Color3"))
        t->SetToColor(TColor(ctx.i("Color3")));
    // The colour numbers do not follow the order of use: Color2 is the text and Color3 the
    // gradient's end.
    if (!ctx.isNull("Color2"))
        t->SetFontColor(TColor(ctx.i("Color2")));
}

// Stores a size in the row in unzoomed units. With unzoomed set, w and h already are such units
// and go in unchanged; otherwise the zoom is taken out of them first.
void TMapPages::writeBackSize(TBuildContext &ctx, int w, int h, bool unzoomed)
{
    // The row must be in edit state for the two field writes, and Post then completes them
    // together.
    ctx.row.Edit();
    ctx.f("Width")->SetAsInteger(unzoomed ? w : Unzoomed(w, ctx.zoom));
    ctx.f("Height")->SetAsInteger(unzoomed ? h : Unzoomed(h, ctx.zoom));
    ctx.row.Post();
}

// Position, then the row's size zoomed, or the default size (raised to
// the kind's minimum) written back into the row.
void TMapPages::sizeControl(TBuildContext &ctx, QWidget *w, bool holdsWidth, int defW, int defH, bool raise,
                            bool fixedDefault)
{
    const int left = Zoomed(ctx.i("Xpoz"), ctx.zoom) + ctx.offX;
    const int top = Zoomed(ctx.i("YPoz"), ctx.zoom) + ctx.offY;
    // Width alone decides whether the row has a size; Height is then taken from the row with it.
    if (holdsWidth) {
        place(w, left, top, Zoomed(ctx.i("Width"), ctx.zoom), Zoomed(ctx.i("Height"), ctx.zoom));
        return;
    }
    int wd = defW, h = defH;
    // The limit and the replacement differ: a width of 20 to 63 stays, and only one below 20
    // becomes 64. A default of 15 x 12 is thus placed as 64 x 12.
    if (raise) {
        if (wd < 20)
            wd = 64;
        if (h < 10)
            h = 23;
    }
    place(w, left, top, wd, h);
    // The size is read back from the widget, so the row gets what the widget really took. The
    // default was placed without zooming: with fixedDefault a 320 goes into the row as 320, and a
    // later build zooms it like any stored size.
    writeBackSize(ctx, w->width(), w->height(), fixedDefault);
}

// Picks the creator by ControlType2. Kinds 6 and 8 share the text panel, which tells them apart
// itself, and a kind without a case gives nullptr, so the caller must expect no control.
QWidget *TMapPages::InsertLabelControl(TBuildContext &ctx)
{
    switch (ctx.i("ControlType2")) {
    case 0: case 1: case 4: case 6: case 8: return insertTextPanel(ctx);
    case 2: return insertPageControl(ctx);
    case 3: return insertWebPane(ctx);
    case 5: return insertPdfPane(ctx);
    case 10: return insertVideoPane(ctx);
    case 9: return insertCalendar(ctx);
    default: return nullptr;
    }
}

// The order matters: font, caption and rotation are set before sizeControl, because a row without
// a width takes the panel's own size at that moment as its default and has it written back.
QWidget *TMapPages::insertTextPanel(TBuildContext &ctx)
{
    const int kind = ctx.i("ControlType2");
    auto *t = ctx.make<TBlinkText>();
    t->SetNoFrame(ctx.b("NoFrame"));
    t->SetTextFont(MapFont(ctx.s("FontName"), ctx.b("Bold"), ctx.b("Italic")), zoomedPoints(ctx.i("FontSize"), ctx.zoom));
    // Clamped so that the cast stays within the known shapes: a stored -1 becomes shape 0, and a
    // number past the end becomes tst_Pie.
    t->SetShape(TShapeType(std::clamp(ctx.i("DisplayContent"), 0, int(tst_Pie))));
    // Any value but 1, 2 or 3 leaves the alignment the panel was made with.
    switch (ctx.i("TextAlignment")) {
    case 1: t->SetCaptionAlignment(taLeftJustify); break;
    case 2: t->SetCaptionAlignment(taCenter); break;
    case 3: t->SetCaptionAlignment(taRightJustify); break;
    default: break;
    }
    t->SetTransparent(ctx.b("Transparent"));
    SetTag(t, ctx.ID());

    const QString caption = ctx.s("Caption");
    // Kind 6 holds one text per caption line and shows the one CaptionValue selects, counted from
    // 0. With three lines a result of 1 shows the second, while 3 or -1 sets no caption.
    if (kind == 6) {
        QString err;
        const qint64 n = Round(core_->MapCalcValueOf(t->objectName(), QStringLiteral("CaptionValue"), err,
                                                     ctx.s("CaptionValue")));
        const QStringList ls = lines(caption);
        if (n >= 0 && n < ls.size())
            t->SetCaption(ls[int(n)]);
    } else if (kind == 8) {
        // For kind 8 the caption is a date and time format. It is shown formatted at once, and the
        // clock entry receives the format itself, not the formatted text.
        t->SetCaption(FormatDateTime(caption, TClock::Now()));
        core_->ClockControls.AddID(new TClockControl(t, caption, ctx.mapID, ctx.ID(), windowOf(ctx.Box)));
    } else {
        t->SetCaption(caption);
    }

    // Sebesseg carries the corner radius here. Null means 30, but a value that is present must be
    // a whole number, spaces around it allowed; even an empty text throws and ends this control's
    // creation.
    if (!ctx.isNull("Sebesseg")) {
        bool ok = false;
        const int r = ctx.s("Sebesseg").trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error("Sebesseg is not a whole number");
        t->SetRadius(r);
    } else {
        t->SetRadius(30);
    }
    t->SetGradientMode(ctx.i("Alignment"));

    QString err;
    // Only a result that rounds to 90 turns the panel; other angles are ignored.
    if (Round(core_->MapCalcValueOf(t->objectName(), QStringLiteral("Rotation"), err, ctx.s("Rotation"))) == 90)
        t->SetRotation(270);   // read from bottom to top

    // The size after the rotation, so a panel turned at creation keeps its row size.
    sizeControl(ctx, t, !ctx.isNull("Width"), t->width(), t->height(), true, false);
    t->NewOrigin();

    textColors(ctx, t);

    if (kind == 6)
        varInfo(ctx);
    BindJump(core_, t);
    if (ctx.i("ClickOperation") > 0)
        t->setCursor(Qt::PointingHandCursor);
    return t;
}

QWidget *TMapPages::insertPageControl(TBuildContext &ctx)
{
    auto *pc = ctx.make<TMapPageControl>();
    SetTag(pc, ctx.ID());
    // Color1 switches the whole styling: without it the row's text colour, font name and font size
    // are not applied either, and the tabs keep their default look.
    if (!ctx.isNull("Color1")) {
        pc->setAutoFillBackground(true);
        QPalette pal = pc->palette();
        pal.setColor(QPalette::Window, ToQColor(TColor(ctx.i("Color1"))));
        pal.setColor(QPalette::WindowText, ToQColor(TColor(ctx.i("Color2"))));
        pal.setColor(QPalette::ButtonText, ToQColor(TColor(ctx.i("Color2"))));
        pc->setPalette(pal);
        QFont f = MapFont(ctx.s("FontName"), false, false);
        f.setPixelSize(std::max(1, PointsToPixels(zoomedPoints(ctx.i("FontSize"), ctx.zoom))));
        pc->setFont(f);
    }
    pc->SetTabPlacement(ctx.i("Alignment"));
    // A failure while sizing is swallowed, so the tabs are still built.
    try {
        // Unlike the other controls here, a stored width of zero or less counts as no size and is
        // replaced by the default.
        const bool holds = !ctx.isNull("Width") && ctx.i("Width") > 0;
        sizeControl(ctx, pc, holds, pc->width(), pc->height(), false, false);
    } catch (const std::exception &) {
    }
    // Tab i shows picture i of Files, stretched to 32 x 32; a picture that
    // cannot be read leaves its tab without one.
    pc->setIconSize(QSize(32, 32));
    // Files and captions pair up by line number, and the captions decide how many tabs there are.
    // Three captions with two files give a third tab without a picture; files beyond the captions
    // are not used.
    const QStringList files = lines(ctx.s("Files"));
    const QStringList captions = lines(ctx.s("Caption"));
    for (int i = 0; i < captions.size(); ++i) {
        auto *page = new QWidget;
        // Each page gets the same row ID as the page control itself.
        SetTag(page, ctx.ID());
        pc->addTab(page, captions[i]);
        QImage picture;
        if (i < files.size() && !files[i].trimmed().isEmpty() && LoadMapPicture(picture, files[i]))
            pc->setTabIcon(i, QIcon(QPixmap::fromImage(
                                  picture.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
    }
    // An index outside the tabs falls back to the first one. It is set before the signal is
    // connected, so neither adding tabs nor this choice calls PCChange.
    const int index = ctx.i("PageIndex");
    pc->setCurrentIndex(index >= 0 && index < pc->count() ? index : 0);
    TMainForm *core = core_;
    // With pc as the context object the connection ends when the control is destroyed. The new
    // tab's index travels in the hit's Item.
    connect(pc, &QTabWidget::currentChanged, pc, [core, pc](int i) {
        TControlHit hit = HitOf(pc);
        hit.Item = i;
        core->PCChange(hit);
    });
    return pc;
}

QWidget *TMapPages::insertCalendar(TBuildContext &ctx)
{
    auto *cal = ctx.make<TmxCalendarX>();
    cal->SetOptions(CalOpt(coMonthButtonVisible) | CalOpt(coShowFooter) | CalOpt(coShowHeader) |
                    CalOpt(coShowWeekDays) | CalOpt(coShowWeeks) | CalOpt(coTransparentButtons) |
                    CalOpt(coTodayButtonVisible) | CalOpt(csUseWeekEndColor) | CalOpt(csUseWeekEndFont) |
                    CalOpt(coOnlyActYear));
    // The calendar takes focus by a click and not by the Tab key.
    cal->setFocusPolicy(Qt::ClickFocus);
    sizeControl(ctx, cal, !ctx.isNull("Width"), cal->width(), cal->height(), false, false);
    SetTag(cal, ctx.ID());
    TMainForm *core = core_;
    // Without ControlActions the check answers false, and the call after && is not reached.
    cal->ChangeCheck = [core, cal](const QDate &) { return core->ControlActions &&
                                                            core->ControlActions->CalendarChangeCheck(HitOf(cal)); };
    // The date goes on as text with a closing dot, for example 2024.03.05., together with the kind
    // of that day.
    cal->DayChanged = [core, cal](const QDate &d) {
        if (core->ControlActions)
            core->ControlActions->CalendarChanged(HitOf(cal), d.toString(QStringLiteral("yyyy.MM.dd.")),
                                                  cal->DayKind(d));
    };
    // OnEnter: the focus comes into the calendar from outside it.
    connect(qApp, &QApplication::focusChanged, cal, [core, cal](QWidget *old, QWidget *now) {
        // Inner widgets count as the calendar, so focus moving between them reports nothing. A
        // null old widget counts as outside, so focus returning from another application also
        // reports an enter. The context object cal ends the connection with the calendar, which
        // qApp outlives.
        auto inside = [cal](QWidget *w) { return w && (w == cal || cal->isAncestorOf(w)); };
        if (inside(now) && !inside(old))
            core->CalendarEnter(HitOf(cal));
    });
    return cal;
}

QWidget *TMapPages::insertWebPane(TBuildContext &ctx)
{
    auto *web = ctx.make<TWebBrowser>();
    web->Navigate(ctx.s("Caption"));
    // The default of 320 x 240 is stored as it is, without taking the zoom out.
    sizeControl(ctx, web, !ctx.isNull("Width"), 320, 240, false, true);
    SetTag(web, ctx.ID());
    return web;
}

// A pane that cannot be made reports the message and leaves a substitute
// text panel in its place.
QWidget *TMapPages::paneOrSubstitute(TBuildContext &ctx, QWidget *pane, const QString &message,
                                     const std::function<void()> &setUp)
{
    // The pane was made with new and not by ctx.make, so it is entered in the context and named by
    // hand here.
    ctx.created = pane;
    try {
        pane->setObjectName(ControlName(ctx.row));
        // Set-up runs before sizing, so a pane that fails in it has written no default size into
        // the row.
        setUp();
        sizeControl(ctx, pane, !ctx.isNull("Width"), 320, 240, false, true);
        SetTag(pane, ctx.ID());
        return pane;
    } catch (const std::exception &e) {
        // The pane is already a child of the container and has to go before the substitute is put
        // in its place. Callers therefore get either the pane or a text panel, and must not use
        // their own pointer afterwards.
        delete pane;
        core_->WErrorInfo(message + QString::fromUtf8(e.what()));
        return insertSubstitute(ctx);
    }
}

QWidget *TMapPages::insertPdfPane(TBuildContext &ctx)
{
    // Owned by its container, so a zoom or rebuild frees it with the page's controls.
    auto *pdf = new TPdfPane(ctx.Parent);
    // The lambda captures by reference, which holds because it runs before paneOrSubstitute
    // returns. A failed load becomes an exception there, and its text follows the message.
    return paneOrSubstitute(ctx, pdf, QStringLiteral("Hiba a pdf megjelenítő inicializálásakor. "), [&] {
        QString error;
        if (!pdf->Load(ctx.s("Caption"), error))
            throw std::runtime_error(error.toStdString());
    });
}

QWidget *TMapPages::insertVideoPane(TBuildContext &ctx)
{
    auto *vlc = new TVlcPlayer(ctx.Parent);
    return paneOrSubstitute(ctx, vlc, QStringLiteral("Hiba a videolan megjelenítő inicializálásakor. "), [&] {
        // Player start-up failure shows only after construction, so it is asked for here and
        // turned into the exception that brings the substitute.
        if (!vlc->Ok())
            throw std::runtime_error(TVlcPlayer::InitError().toStdString());
        vlc->OldCtrl = 0;
    });
}

// Shows the row's Caption, which for a PDF is the very name that could not be loaded. The font is
// a fixed Arial 12, independent of the row and the zoom, while jump and cursor work as on a text
// panel.
QWidget *TMapPages::insertSubstitute(TBuildContext &ctx)
{
    auto *t = ctx.make<TBlinkText>();
    t->SetTextFont(MapFont(QStringLiteral("Arial"), false, false), 12);
    t->SetCaptionAlignment(taCenter);
    SetTag(t, ctx.ID());
    t->SetCaption(ctx.s("Caption"));
    sizeControl(ctx, t, !ctx.isNull("Width"), t->width(), t->height(), true, false);
    t->SetOrigin();
    BindJump(core_, t);
    if (ctx.i("ClickOperation") > 0)
        t->setCursor(Qt::PointingHandCursor);
    return t;
}

} // namespace tv

namespace tv {

namespace {
// Unlike in a text panel, every value other than 1 and 3 centres, 0 included.
TAlignment nibbleAlignment(int v) { return v == 1 ? taLeftJustify : v == 3 ? taRightJustify : taCenter; }
} // namespace

// Builds on the same widget as a text panel but with a second font and alignment for the Fejlec
// part, and its clicks go to the main form's value handlers instead of BindJump.
QWidget *TMapPages::InsertValueControl(TBuildContext &ctx)
{
    auto *t = ctx.make<TBlinkText>();
    int radius = 30;
    if (!ctx.isNull("Sebesseg")) {
        bool ok = false;
        radius = ctx.s("Sebesseg").trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error("Sebesseg is not a whole number");
    }
    t->SetRadius(radius);
    t->SetGradientMode(ctx.i("Alignment"));
    const QFont font = MapFont(ctx.s("FontName"), ctx.b("Bold"), ctx.b("Italic"));
    t->SetTextFont(font, zoomedPoints(ctx.i("FontSize"), ctx.zoom));
    t->SetFejlecFont(font, zoomedPoints(ctx.i("Font2Size"), ctx.zoom));
    t->SetNoFrame(ctx.b("NoFrame"));
    const int align = ctx.i("TextAlignment");
    // Two alignments share one number: the high four bits are the caption's, the low four the
    // Fejlec's. A stored 19 is 0x13, so the caption goes left (1) and the Fejlec right (3).
    t->SetCaptionAlignment(nibbleAlignment((align >> 4) & 0xF));
    t->SetFejlecAlignment(nibbleAlignment(align & 0xF));
    t->SetShape(TShapeType(std::clamp(ctx.i("DisplayContent"), 0, int(tst_Pie))));
    t->SetTransparent(ctx.b("Transparent"));
    SetTag(t, ctx.ID());
    t->SetCaption(ctx.s("Caption"));
    // The default comes from the panel's size after fonts and caption are set, with this kind's
    // own minimum: below 50 wide becomes 64, and the height is at least 23. The general raising is
    // therefore off.
    sizeControl(ctx, t, !ctx.isNull("Width"), t->width() < 50 ? 64 : t->width(), std::max(t->height(), 23), false,
                false);
    t->NewOrigin();
    textColors(ctx, t);
    TMainForm *core = core_;
    t->OnClick = [core, t](QObject *) { core->ValueClick(HitOf(t)); };
    t->OnDblClick = [core, t](QObject *) { core->ValueDblClickDblClick(HitOf(t)); };
    if (ctx.i("ClickOperation") > 0)
        t->setCursor(Qt::PointingHandCursor);
    varInfo(ctx);
    return t;
}

} // namespace tv
