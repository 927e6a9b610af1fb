/*
 * Puts the entry windows of the map screens on the display and passes what the user enters to
 * logic objects. TMapActionViews receives a shared logic object, creates the matching parentless
 * window and places it next to the control before showing it. The key pad and the hour-and-minute
 * window correct their position once more when shown. Both keep the value in their widgets, pass
 * it to the logic's Ok, and close on OK only if that returns true. The menu reports the clicked
 * row with Choose and then closes. Closing deletes a window and releases its share of the logic.
 */
#include "maps/EntryForms.h"
#include "controls/Abra.h"
#include "controls/CalendarX.h"
#include "maps/BuildContext.h"
#include "maps/PictureCache.h"
#include "maps/actions/EntryRules.h"
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tv {

// The QPointer does not own the window. It turns null by itself when the menu deletes itself on
// close, so test it before each use.
QPointer<TLegorduloForm> LegorduloForm;

// Takes a snapshot in global coordinates, so a window can be placed later without asking the
// widget again. The cursor position is that of the moment of the call. The control must not be
// null, because it is dereferenced at once.
TControlHit HitOf(QWidget *control)
{
    TControlHit hit;
    hit.ID = TagOf(control);
    hit.Name = control->objectName();
    hit.Screen = QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    // The area comes from the control's own screen, then the primary one, then a fixed rectangle,
    // so placement has a usable area even with no screen at all.
    const QScreen *screen = control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    hit.ScreenArea = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    hit.Cursor = QCursor::pos();
    hit.Control = control;
    return hit;
}

namespace {
constexpr Qt::WindowFlags entryFlags = Qt::Dialog | Qt::WindowStaysOnTopHint;

// The normal colour is read from the application palette, so no earlier colour has to be saved and
// repeated calls do no harm. The role must fit the widget: Base for the line edits, Window for the
// labels, which show it only with autoFillBackground set.
void markRed(QWidget *w, bool red, QPalette::ColorRole role)
{
    QPalette pal = w->palette();
    pal.setColor(role, red ? QColor(Qt::red) : QApplication::palette().color(role));
    w->setAutoFillBackground(true);
    w->setPalette(pal);
}

// Without focus, a click on the key leaves the keyboard focus in the edit field, so screen keys
// and a real keyboard can be mixed.
QPushButton *key(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A held key emits clicked again after 300 ms and then every 50 ms, about 20 steps a second. Each
// repeat runs the whole slot.
QPushButton *stepKey(const QString &text, const char *name, QWidget *parent)
{
    QPushButton *b = key(text, name, parent);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(300);
    b->setAutoRepeatInterval(50);
    return b;
}
} // namespace

// --- key pad ---------------------------------------------------------------

TKeyPad::TKeyPad(std::shared_ptr<TKeyPadLogic> logic) : QWidget(nullptr, entryFlags), logic_(std::move(logic))
{
    // The window has no parent and is created with new, so closing it is what frees it. Do not
    // keep a plain pointer to it after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("KeyPad"));
    setWindowTitle(QStringLiteral("Érték megadás"));
    auto *grid = new QGridLayout(this);
    Info = new QLabel(logic_->Info, this);
    Tomeg = new QLineEdit(logic_->Text, this);
    Tomeg->setObjectName(QStringLiteral("Tomeg"));
    // The limit also cuts text set from code, so it applies to the results of the KeyPadText
    // functions too.
    Tomeg->setMaxLength(KeyPadText::MaxLength);
    Minimum = new QLineEdit(logic_->Minimum, this);
    Minimum->setObjectName(QStringLiteral("Minimum"));
    Maximum = new QLineEdit(logic_->Maximum, this);
    Maximum->setObjectName(QStringLiteral("Maximum"));
    // The limits are read back from these fields by marks and Step, so the user must not be able
    // to change them.
    Minimum->setReadOnly(true);
    Maximum->setReadOnly(true);
    grid->addWidget(Info, 0, 0, 1, 4);
    grid->addWidget(Minimum, 1, 0, 1, 2);
    grid->addWidget(Maximum, 1, 2, 1, 2);
    grid->addWidget(Tomeg, 2, 0, 1, 4);
    // Digits 1 to 9 fill rows 3 to 5 with the highest on top: 7 gives row 3 + 2/3 = 3 and column 6
    // % 3 = 0, while 3 gives row 3 + 6/3 = 5 and column 2. Zero is placed apart, since the column
    // formula would give -1 for it.
    for (int d = 0; d <= 9; ++d) {
        QPushButton *b = key(QString::number(d), "", this);
        b->setObjectName(QStringLiteral("Szamjegy") + QString::number(d));
        connect(b, &QPushButton::clicked, this, [this, d] { Szamjegy1Click(QChar('0' + d)); });
        if (d == 0)
            grid->addWidget(b, 6, 0);
        else
            grid->addWidget(b, 3 + (9 - d) / 3, (d - 1) % 3);
    }
    // Despite its name this key enters a decimal point; nothing is deleted by it.
    BackBtn = key(QStringLiteral("."), "BackBtn", this);
    ClearBtn = key(QStringLiteral("C"), "ClearBtn", this);
    SignBtn = key(QStringLiteral("±"), "RxSpeedButton3", this);
    grid->addWidget(BackBtn, 6, 1);
    grid->addWidget(SignBtn, 6, 2);
    grid->addWidget(ClearBtn, 3, 3);
    DecButton = stepKey(QStringLiteral("-1"), "DecButton", this);
    IncButton = stepKey(QStringLiteral("+1"), "IncButton", this);
    DecTenButton = stepKey(QStringLiteral("-10"), "DecTenButton", this);
    IncTenButton = stepKey(QStringLiteral("+10"), "IncTenButton", this);
    RxSpeedButton1 = stepKey(QStringLiteral("-100"), "RxSpeedButton1", this);
    RxSpeedButton2 = stepKey(QStringLiteral("+100"), "RxSpeedButton2", this);
    // The pairs are laid out two by two, the negative step on the left: row 7 gets -1 and +1, row
    // 8 the tens and row 9 the hundreds. Keep the order when adding a pair, and raise the loop
    // limit with it.
    const std::pair<QPushButton *, int> steps[] = {{DecButton, -1},     {IncButton, 1},       {DecTenButton, -10},
                                                   {IncTenButton, 10},  {RxSpeedButton1, -100}, {RxSpeedButton2, 100}};
    int row = 7;
    for (int k = 0; k < 6; k += 2, ++row) {
        for (int j = 0; j < 2; ++j) {
            auto [b, n] = steps[k + j];
            // The step is copied into the lambda under its own name, because a structured binding
            // cannot be captured directly in C++17 and the local is gone when the click comes.
            connect(b, &QPushButton::clicked, this, [this, n = n] { Step(n); });
            grid->addWidget(b, row, j * 2, 1, 2);
        }
    }
    OkBtn = key(QStringLiteral("Oké"), "OkBtn", this);
    grid->addWidget(OkBtn, 4, 3, 3, 1);
    connect(BackBtn, &QPushButton::clicked, this, &TKeyPad::BackBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TKeyPad::ClearBtnClick);
    connect(SignBtn, &QPushButton::clicked, this, &TKeyPad::RxSpeedButton3Click);
    connect(OkBtn, &QPushButton::clicked, this, &TKeyPad::OkBtnClick);
    connect(Tomeg, &QLineEdit::returnPressed, this, &TKeyPad::OkBtnClick);
    // ShowKeyPad uses the window's size before it is shown, so the layout must have settled it
    // here.
    adjustSize();
}

// ShowKeyPad placed the window by its size without the frame. The frame can be counted only once
// the window is shown, so the position is corrected here to keep the title bar and edges on the
// screen.
void TKeyPad::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    move(KeyPadOnScreen(pos(), frameGeometry().size(), logic_->Hit.ScreenArea));
    // Whole text selected: the first digit typed replaces the shown value.
    Tomeg->setFocus();
    Tomeg->selectAll();
    marks();
}

// Works on the texts now in the three fields, so it has to be called after the value changes. Both
// flags start false, which gives a field its normal colour back.
void TKeyPad::marks()
{
    bool minRed = false, maxRed = false;
    KeyPadText::LimitMarks(Tomeg->text(), Minimum->text(), Maximum->text(), minRed, maxRed);
    markRed(Minimum, minRed, QPalette::Base);
    markRed(Maximum, maxRed, QPalette::Base);
}

// The digit is applied to the whole text, not to the selection. As setText drops the selection, it
// is made again, and a digit from a real keyboard then replaces the value.
void TKeyPad::Szamjegy1Click(QChar digit)
{
    bool beep = false;
    Tomeg->setText(KeyPadText::Digit(Tomeg->text(), digit, beep));
    if (beep)
        QApplication::beep();
    Tomeg->selectAll();
    marks();
}

void TKeyPad::BackBtnClick()
{
    Tomeg->setText(KeyPadText::DecimalPoint(Tomeg->text()));
    // The cursor goes to the end with nothing selected, so a digit typed next follows the point
    // instead of replacing the text.
    Tomeg->end(false);
}

void TKeyPad::ClearBtnClick() { Tomeg->clear(); }

void TKeyPad::RxSpeedButton3Click()
{
    Tomeg->setText(KeyPadText::Sign(Tomeg->text()));
    marks();
}

// The count is signed, for example -10 from DecTenButton. The limits go along as text, just as
// they stand in the fields.
void TKeyPad::Step(int steps)
{
    Tomeg->setText(KeyPadText::Step(Tomeg->text(), steps, Minimum->text(), Maximum->text()));
    Tomeg->selectAll();
    marks();
}

// Also reached with the Return key in the edit field. When Ok returns false the window stays open
// with the text untouched, so the user can correct it.
void TKeyPad::OkBtnClick()
{
    if (logic_->Ok(Tomeg->text(), QCursor::pos()))
        close();
}

// --- hour-and-minute entry -------------------------------------------------

TModValueForm::TModValueForm(std::shared_ptr<TModValueLogic> logic)
    : QWidget(nullptr, entryFlags), logic_(std::move(logic))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ModValueForm"));
    setWindowTitle(QStringLiteral("Érték módosítása"));
    auto *grid = new QGridLayout(this);
    Info = new QLabel(logic_->Info, this);
    Hour = new QSpinBox(this);
    Minute = new QSpinBox(this);
    Hour->setObjectName(QStringLiteral("Hour"));
    Minute->setObjectName(QStringLiteral("Minute"));
    // Both fields take 0 to 99, so a minute value of 75 can be entered and it is up to the logic
    // to judge it. A starting value outside the range is clamped: an hour of 120 would show as 99.
    for (QSpinBox *s : {Hour, Minute})
        s->setRange(0, 99);
    Hour->setValue(logic_->Hour);
    Minute->setValue(logic_->Minute);
    Min = new QLabel(logic_->MinText, this);
    Max = new QLabel(logic_->MaxText, this);
    Min->setObjectName(QStringLiteral("Min"));
    Max->setObjectName(QStringLiteral("Max"));
    cyBitBtn1 = new QPushButton(QStringLiteral("OKÉ"), this);
    cyBitBtn2 = new QPushButton(QStringLiteral("Mégse"), this);
    cyBitBtn1->setObjectName(QStringLiteral("cyBitBtn1"));
    cyBitBtn2->setObjectName(QStringLiteral("cyBitBtn2"));
    grid->addWidget(Info, 0, 0, 1, 2);
    grid->addWidget(Hour, 1, 0);
    grid->addWidget(Minute, 1, 1);
    grid->addWidget(Min, 2, 0);
    grid->addWidget(Max, 2, 1);
    grid->addWidget(cyBitBtn1, 3, 0);
    grid->addWidget(cyBitBtn2, 3, 1);
    connect(Hour, &QSpinBox::valueChanged, this, &TModValueForm::MinutePropertiesEditValueChanged);
    connect(Minute, &QSpinBox::valueChanged, this, &TModValueForm::MinutePropertiesEditValueChanged);
    connect(cyBitBtn1, &QPushButton::clicked, this, &TModValueForm::cyBitBtn1Click);
    connect(cyBitBtn2, &QPushButton::clicked, this, &QWidget::close);
    adjustSize();
    // The signals were connected after the starting values were set, so the first marking has to
    // be asked for here.
    MinutePropertiesEditValueChanged();
}

// Repeats the placement with the framed size, as the key pad does. Both fields are selected, so
// typing replaces the old value in whichever one has the focus.
void TModValueForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    move(KeepOnScreen(pos(), frameGeometry().size(), logic_->Hit.ScreenArea));
    Hour->setFocus();
    Hour->selectAll();
    Minute->selectAll();
}

qint64 TModValueForm::GetTime() const { return logic_->GetTime(Hour->value(), Minute->value()); }

// Serves both spin boxes, and both values go into each check: changing only the minutes can turn
// either limit red.
void TModValueForm::MinutePropertiesEditValueChanged()
{
    markRed(Min, logic_->MinRed(Hour->value(), Minute->value()), QPalette::Window);
    markRed(Max, logic_->MaxRed(Hour->value(), Minute->value()), QPalette::Window);
}

void TModValueForm::cyBitBtn1Click()
{
    // Text still being edited is turned into a value first; otherwise value() could return the
    // number from before the edit.
    Hour->interpretText();
    Minute->interpretText();
    if (logic_->Ok(Hour->value(), Minute->value(), QCursor::pos()))
        close();
}

// --- drop-down menu --------------------------------------------------------

namespace {
// There are three results: the scaled picture, an empty pixmap if the file exists but cannot be
// loaded, and a tile with the zero-based row number if no file is named or found.
QPixmap menuPicture(const TMenuLogic::TRow &row, int i)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    QImage picture;
    if (!row.Picture.isEmpty() && QFileInfo::exists(row.Picture)) {
        if (!LoadPictureCached(picture, row.Picture))
            picture = QImage();
        if (picture.isNull())
            return {};
        img = picture.scaled(32, 32).convertToFormat(QImage::Format_ARGB32);
        // The bottom left pixel gives the transparent colour. It is read before the loop, because
        // the loop clears that pixel too. The match is exact, which works because the default
        // scaling picks existing pixels and does not blend them.
        const QRgb key = img.pixel(0, 31);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (img.pixel(x, y) == key)
                    img.setPixel(x, y, qRgba(0, 0, 0, 0));
        return QPixmap::fromImage(img);
    }
    // A new QImage has undefined content, so the whole tile is filled before anything is drawn on
    // it.
    img.fill(QColor(0xC0, 0xDC, 0xC0));
    QPainter p(&img);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(8, 3, 24, 29), Qt::AlignLeft | Qt::AlignTop, QString::number(i));
    return QPixmap::fromImage(img);
}
} // namespace

// A popup window closes on a click outside it. It is then freed without Choose being called, so
// the logic must cope with no answer.
TLegorduloForm::TLegorduloForm(std::shared_ptr<TMenuLogic> logic) : QWidget(nullptr, Qt::Popup), logic_(std::move(logic))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("LegorduloForm"));
    setWindowTitle(QStringLiteral("Legördúlő menü"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    MenuView = new QTableWidget(int(logic_->Rows.size()), 2, this);
    MenuView->setObjectName(QStringLiteral("MenuView"));
    MenuView->horizontalHeader()->hide();
    MenuView->verticalHeader()->hide();
    MenuView->setFrameShape(QFrame::NoFrame);
    MenuView->setIconSize(QSize(32, 32));
    MenuView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MenuView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The window is made as high as its rows, so scroll bars would only take space from them.
    MenuView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MenuView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MenuView->verticalHeader()->setMinimumSectionSize(1);
    MenuView->setColumnWidth(0, 38);
    MenuView->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < logic_->Rows.size(); ++i) {
        auto *pic = new QTableWidgetItem;
        pic->setIcon(menuPicture(logic_->Rows[i], i));
        MenuView->setItem(i, 0, pic);
        MenuView->setItem(i, 1, new QTableWidgetItem(logic_->Rows[i].Caption));
        MenuView->setRowHeight(i, 36);
    }
    // A negative index means that no row is to be highlighted.
    if (logic_->Selected >= 0)
        MenuView->selectRow(logic_->Selected);
    lay->addWidget(MenuView);
    connect(MenuView, &QTableWidget::cellClicked, this, [this](int row, int) { MenuViewCellClick(row); });
    // Rows of 36 pixels and their 1-pixel lines.
    resize(220, MenuClientHeight(int(logic_->Rows.size())));
}

void TLegorduloForm::MenuViewCellClick(int row)
{
    logic_->Choose(row);
    close();
}

// --- message window --------------------------------------------------------

TMyMessageForm::TMyMessageForm(const QString &text) : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MyMessageForm"));
    setWindowTitle(QStringLiteral("Üzenet"));
    setWindowModality(Qt::ApplicationModal);
    auto *lay = new QVBoxLayout(this);
    Label = new QLabel(text, this);
    Label->setObjectName(QStringLiteral("Label"));
    Label->setWordWrap(true);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    lay->addWidget(Label);
    lay->addWidget(OkBtn);
    // The timer is only prepared here. Its five seconds start with the first activation, or in
    // ShowMyMessage.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
    connect(OkBtn, &QPushButton::clicked, this, &QWidget::close);
    resize(320, 120);
}

// Starts the countdown when the window becomes active. A running timer is left alone, so switching
// away and back does not prolong the message.
void TMyMessageForm::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !Timer1->isActive())
        Timer1->start();
}

// --- the views of the action logic -----------------------------------------

namespace {
// A point in a gap between screens belongs to none of them, so the primary screen is used for it.
QRect screenAt(QPoint p)
{
    const QScreen *s = QGuiApplication::screenAt(p);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1920, 1080);
}
} // namespace

void TMapActionViews::ShowMyMessage(QPoint at, const QString &text)
{
    auto *m = new TMyMessageForm(text);
    m->move(KeepOnScreen(at, m->size(), screenAt(at)));
    m->show();
    // Offscreen and on platforms without activation the timer starts at once.
    if (!m->Timer1->isActive())
        m->Timer1->start();
}

void TMapActionViews::ShowKeyPad(std::shared_ptr<TKeyPadLogic> logic)
{
    // The placement data is copied before the pointer is moved into the window, since logic is
    // empty afterwards.
    const TControlHit hit = logic->Hit;
    auto *w = new TKeyPad(std::move(logic));
    w->move(PlaceEntryWindow(hit.Screen, w->size(), hit.ScreenArea));
    w->show();
}

void TMapActionViews::ShowModValue(std::shared_ptr<TModValueLogic> logic)
{
    const TControlHit hit = logic->Hit;
    auto *w = new TModValueForm(std::move(logic));
    w->move(PlaceEntryWindow(hit.Screen, w->size(), hit.ScreenArea));
    w->show();
}

void TMapActionViews::ShowMenu(std::shared_ptr<TMenuLogic> logic)
{
    const TControlHit hit = logic->Hit;
    const bool atCursor = logic->AtCursor;
    auto *w = new TLegorduloForm(std::move(logic));
    if (atCursor) {
        // A table cell's menu: no picture column, at the cursor, on its screen.
        const int pictures = w->MenuView->columnWidth(0);
        w->MenuView->setColumnHidden(0, true);
        w->resize(w->width() - pictures, w->height());
        w->move(KeepOnScreen(hit.Cursor, w->size(), hit.ScreenArea));
    } else {
        w->move(PlaceMenu(hit.Screen, w->size(), hit.ScreenArea));
    }
    LegorduloForm = w;
    w->show();
}

namespace {
// The static inside the function is built on first use, so an opener can be installed at any time,
// even while other globals are being initialised.
std::function<void(int)> &infoFormOpener()
{
    static std::function<void(int)> f;
    return f;
}
} // namespace

void SetInfoFormOpener(std::function<void(int controlId)> opener) { infoFormOpener() = std::move(opener); }

// The window reads the row itself (caption, text, read-only flag).
void TMapActionViews::ShowInfoForm(int id, bool, const QString &, const QString &)
{
    // Calling an empty std::function throws, hence the test.
    if (infoFormOpener())
        infoFormOpener()(id);
}

void TMapActionViews::ReloadCalendar(QObject *calendar)
{
    // The cast gives null for a null pointer or another kind of object, and then nothing is
    // reloaded.
    if (auto *c = dynamic_cast<TmxCalendarX *>(calendar)) {
        c->LoadHoliDays();
        c->update();
    }
}

} // namespace tv
