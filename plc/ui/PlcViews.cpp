/*
 * Shows PLC and port objects in windows made on demand, and paints the status bar panels.
 * TPlcViews keeps one window per object, finds it again on the next request and lets it go when
 * the object is destroyed. A window copies its object's state into its widgets in refresh(), which
 * runs on the object's change signal while the window is visible and again when it is shown. The
 * grids have a model only between the show and hide events. User actions go straight to the
 * object, and the status panels fetch their list through a callback whenever they are measured or
 * painted.
 */
#include "plc/ui/PlcViews.h"
#include "plc/PlcForm.h"
#include "plc/PortForm.h"

#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tv {

namespace {

QTableView *Grid(QWidget *parent, const char *name)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(18);
    return g;
}

QLabel *Label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPlainTextEdit *Memo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    return m;
}

// Binds a grid to a dataset (nullptr unbinds) and hides the columns that do
// not apply to the communication type.
void Bind(QTableView *grid, TDataSet *ds, int commType)
{
    // A view does not own its model, so setModel leaves the old one alive. It is deleted here,
    // after the grid has let go of it.
    QAbstractItemModel *old = grid->model();
    if (!ds) {
        grid->setModel(nullptr);
        delete old;
        return;
    }
    auto *model = new TDataSetModel(ds, grid);
    grid->setModel(model);
    delete old;
    // Types 2, 3, 4 and 6 show IP and Port, types 1 and 5 the serial settings. For another value,
    // such as 0, both groups are hidden; columns outside the two groups are left as they are.
    const bool tcp = commType == 2 || commType == 3 || commType == 4 || commType == 6;
    const bool serial = commType == 1 || commType == 5;
    for (int c = 0; c < model->columnCount(); ++c) {
        // The model's column number need not be the field's number in the dataset, so it is
        // translated before the name is looked up.
        const QString name = ds->Fields(model->FieldIndex(c))->FieldName();
        if (name == QLatin1String("IP") || name == QLatin1String("Port"))
            grid->setColumnHidden(c, !tcp);
        else if (QStringList{"Serial", "Baudrate", "Stopbits", "DataBits", "Parity"}.contains(name))
            grid->setColumnHidden(c, !serial);
    }
}

void SetLines(QPlainTextEdit *memo, const QStringList &lines)
{
    // Setting the text anew would lose the scroll position and selection, and refreshes come often
    // without a change here, so equal text is left alone.
    const QString text = lines.join(u'\n');
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
}

} // namespace

// --- "PLC adatok" ---------------------------------------------------------------

TPlcFormView::TPlcFormView(TPlcForm *plc, TPlcViews *views, QWidget *parent)
    : QWidget(parent, Qt::Window), plc_(plc), views_(views)
{
    setObjectName(QStringLiteral("PlcForm"));
    setWindowTitle(QStringLiteral("PLC adatok"));
    auto *top = new QVBoxLayout(this);
    DmPlcGrid = Grid(this, "DmPlcGrid");
    DmPlcGrid->setMaximumHeight(60);
    ValuesSetGrid = Grid(this, "ValuesSetGrid");
    auto *buttons = new QHBoxLayout;
    NeedClockUpload = new QPushButton(QStringLiteral("Óra feltöltés"), this);
    NeedClockUpload->setObjectName(QStringLiteral("NeedClockUpload"));
    NeedClockUpload->setCheckable(true);
    NeedClockUpload->setToolTip(QStringLiteral(
        "PC óra feltöltése a PLC-be 4 regiszterbe BCD formában, pl. 2013, 1231, 2359, 5999 (év, hónap-nap, "
        "óra-perc, másodperc-század).\nAutomatikusan minden nap 8:00-kor."));
    PingBtn = new QPushButton(QStringLiteral("ping"), this);
    PingBtn->setObjectName(QStringLiteral("PingBtn"));
    PortShowBtn = new QPushButton(QStringLiteral("port ablak"), this);
    PortShowBtn->setObjectName(QStringLiteral("PortShowBtn"));
    HibaJelzoLabel = Label(this, "HibaJelzoLabel");
    TimeOutText = Label(this, "TimeOutText");
    // Without this the label would not paint the background colour that refresh() puts into its
    // palette.
    TimeOutText->setAutoFillBackground(true);
    Stat_Label = Label(this, "Stat_Label");
    buttons->addWidget(NeedClockUpload);
    buttons->addWidget(PingBtn);
    buttons->addWidget(PortShowBtn);
    buttons->addWidget(HibaJelzoLabel);
    buttons->addWidget(TimeOutText);
    buttons->addWidget(Stat_Label, 1);
    Memo1 = Memo(this, "Memo1");
    Memo1->setMaximumHeight(80);
    PingOutput = Memo(this, "PingOutput");
    PingOutput->setMaximumHeight(120);
    PingOutput->hide();
    top->addWidget(DmPlcGrid);
    top->addLayout(buttons);
    top->addWidget(ValuesSetGrid, 1);
    top->addWidget(Memo1);
    top->addWidget(PingOutput);
    resize(800, 500);

    // refresh() also gets here through setChecked; it then writes back the value it has just read,
    // and an unchanged state emits nothing.
    connect(NeedClockUpload, &QPushButton::toggled, this, [this](bool on) { plc_->NeedClockUpload = on; });
    connect(PingBtn, &QPushButton::clicked, this, &TPlcFormView::PingBtnClick);
    connect(PortShowBtn, &QPushButton::clicked, this, [this] {
        if (views_)
            views_->ShowPorts();
    });
    connect(DmPlcGrid, &QTableView::doubleClicked, this, [this] { plc_->DmPlcGridDblClick(); });
    // Changes that come while the window is hidden may be skipped, because showEvent refreshes
    // everything.
    connect(plc_, &TPlcForm::changed, this, [this] {
        if (isVisible())
            refresh();
    });
    // The memo follows its own signal, even while hidden, and without the cost of a full refresh.
    connect(plc_, &TPlcForm::memoChanged, this, [this] { SetLines(Memo1, plc_->Memo1); });
    refresh();
}

void TPlcFormView::refresh()
{
    NeedClockUpload->setVisible(plc_->NeedClockUploadVisible);
    NeedClockUpload->setChecked(plc_->NeedClockUpload);
    HibaJelzoLabel->setVisible(plc_->HibaJelzoLabelVisible);
    HibaJelzoLabel->setText(plc_->HibaJelzoLabel);
    PingBtn->setVisible(plc_->PingBtnVisible);
    TimeOutText->setText(plc_->TimeOutText);
    QPalette pal = TimeOutText->palette();
    // The normal colour is taken from the window's palette, not from `pal`: that is the label's
    // own and may still hold the red of an earlier refresh.
    pal.setColor(QPalette::Window, plc_->TimeOutTextRed ? QColor(Qt::red) : palette().color(QPalette::Window));
    TimeOutText->setPalette(pal);
    Stat_Label->setText(plc_->Stat_Label);
    SetLines(Memo1, plc_->Memo1);
    // While the window is hidden the grid has no model and the cast gives null. Otherwise the
    // signal makes the grid lay out its rows again and repaint the values.
    if (auto *m = qobject_cast<TDataSetModel *>(ValuesSetGrid->model()))
        m->layoutChanged();
}

void TPlcFormView::showEvent(QShowEvent *e)
{
    // Bound before refresh(), which looks for the grid's model. The communication type is read at
    // this moment, so a change of it reaches the columns of an open window at the next show.
    Bind(ValuesSetGrid, plc_->PlcT, plc_->Settings.CommTypeI);
    Bind(DmPlcGrid, plc_->DmPlcT, plc_->Settings.CommTypeI);
    refresh();
    QWidget::showEvent(e);
}

void TPlcFormView::hideEvent(QHideEvent *e)
{
    // Unbinding does not touch plc_, so it also works when the window is hidden because its PLC
    // object is being destroyed.
    Bind(ValuesSetGrid, nullptr, 0);
    Bind(DmPlcGrid, nullptr, 0);
    QWidget::hideEvent(e);
}

void TPlcFormView::PingBtnClick()
{
    // The address goes to ping as an argument of its own: no shell.
    const QStringList cmd = plc_->PingCommand();
    // An empty command means there is nothing to ping. Otherwise the first element is the program
    // and the rest are its arguments.
    if (cmd.isEmpty())
        return;
    // A click during a running ping is ignored; a finished process is replaced by a new one, and
    // its connections go with it.
    if (Ping && Ping->state() != QProcess::NotRunning)
        return;
    delete Ping;
    Ping = new QProcess(this);
    // Error output joins the normal output, so the one readyRead handler shows both.
    Ping->setProcessChannelMode(QProcess::MergedChannels);
    PingOutput->clear();
    PingOutput->show();
    connect(Ping, &QProcess::readyRead, this, [this] {
        // Text is inserted at the cursor, which a click may have moved. Appending instead would
        // start a new paragraph for every chunk, even in the middle of a line.
        PingOutput->moveCursor(QTextCursor::End);
        PingOutput->insertPlainText(QString::fromLocal8Bit(Ping->readAll()));
    });
    // A program that cannot be started gives no output, so the reason is shown in its place.
    connect(Ping, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
        PingOutput->appendPlainText(Ping->errorString());
    });
    Ping->start(cmd.first(), cmd.mid(1));
}

// --- "PortForm" --------------------------------------------------------------------

TPortFormView::TPortFormView(TPortForm *port, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), port_(port)
{
    setObjectName(QStringLiteral("PortForm"));
    setWindowTitle(QStringLiteral("PortForm"));
    auto *top = new QVBoxLayout(this);
    Panel1 = Label(this, "Panel1");
    DmPlcGrid = Grid(this, "DmPlcGrid");
    DmPlcGrid->setMaximumHeight(100);
    PlcGrid = Grid(this, "PlcGrid");
    ClockWithHolidays = new QCheckBox(QStringLiteral("Munkanap+Hétnapja is"), this);
    ClockWithHolidays->setObjectName(QStringLiteral("cxDBCheckBox16"));
    ClockWithHolidays->setToolTip(QStringLiteral(
        "+1 regiszter feltöltése amiben az első byte hétfőn 1, vasárnap 7, és a kijelölések szerinti munka, vagy "
        "ünnepnap a második byte"));
    Memo1 = Memo(this, "Memo1");
    Memo1->setMaximumHeight(80);
    top->addWidget(Panel1);
    top->addWidget(DmPlcGrid);
    top->addWidget(ClockWithHolidays);
    top->addWidget(PlcGrid, 1);
    top->addWidget(Memo1);
    resize(700, 450);
    connect(port_, &TPortForm::changed, this, [this] {
        if (isVisible())
            refresh();
    });
    connect(ClockWithHolidays, &QCheckBox::toggled, this, [this](bool on) {
        // The tick belongs to the dataset's current record, whose ID is passed on. With a closed
        // or empty dataset there is no record to change.
        TDataSet *d = port_->DmPlcT;
        if (!d->Active() || d->IsEmpty())
            return;
        port_->SetClockWithHolidays(int(d->FieldByName(QStringLiteral("ID"))->AsInteger()), on);
    });
    refresh();
}

void TPortFormView::refresh()
{
    Panel1->setText(port_->Panel1);
    SetLines(Memo1, port_->Memo1);
    TDataSet *d = port_->DmPlcT;
    if (d->Active() && !d->IsEmpty()) {
        // Without the blocker, setChecked would run the toggled handler and store a value that was
        // only being displayed.
        const QSignalBlocker block(ClockWithHolidays);
        ClockWithHolidays->setChecked(d->FieldByName(QStringLiteral("ClockWithHolidays"))->AsBoolean());
    }
}

void TPortFormView::showEvent(QShowEvent *e)
{
    Bind(DmPlcGrid, port_->DmPlcT, port_->CommTypeI());
    Bind(PlcGrid, port_->PlcT, port_->CommTypeI());
    refresh();
    QWidget::showEvent(e);
}

void TPortFormView::hideEvent(QHideEvent *e)
{
    Bind(DmPlcGrid, nullptr, 0);
    Bind(PlcGrid, nullptr, 0);
    QWidget::hideEvent(e);
}

// --- status bar panels ----------------------------------------------------------------

TPlcStatusPanels::TPlcStatusPanels(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlcStatusPanels"));
    setMinimumHeight(20);
}

QSize TPlcStatusPanels::sizeHint() const
{
    // Widths of 50, 0 and 80 give a hint of 130 by 20; with no callback set the width is 0.
    int w = 0;
    if (Panels)
        for (const TStatusPanelPaint &p : Panels())
            w += p.Width;
    return QSize(w, 20);
}

void TPlcStatusPanels::paintEvent(QPaintEvent *)
{
    if (!Panels)
        return;
    QPainter painter(this);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    painter.setFont(font);
    int x = 0;
    for (const TStatusPanelPaint &p : Panels()) {
        const QRect r(x, 0, p.Width, height());
        // The position moves on before empty panels are skipped, in step with sizeHint(): widths
        // of 50, 0 and 80 are drawn at 0 and 50.
        x += p.Width;
        if (p.Width <= 0)
            continue;
        // A panel that is not filled keeps the widget's background. fromRgb ignores the alpha
        // part, so the fill is opaque.
        if (p.Filled)
            painter.fillRect(r, QColor::fromRgb(p.Rgb));
        painter.setPen(Qt::black);
        painter.drawText(r, Qt::AlignCenter, p.Text);
    }
}

void TPlcStatusPanels::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The receiver gets a position, not a panel, and has to add up the widths itself: with widths
    // of 50 and 80, x = 60 lies in the second panel.
    if (OnDblClick)
        OnDblClick(int(e->position().x()));
}

// --- windows on demand ------------------------------------------------------------------

TPlcViews::TPlcViews(QObject *parent) : QObject(parent) {}

TPlcViews::~TPlcViews() { Clear(); }

TPlcFormView *TPlcViews::ShowPlc(TPlcForm *plc)
{
    TPlcFormView *view = nullptr;
    // Windows freed along with their PLC object are not taken out of the list, so an entry is
    // tested before it is used.
    for (const auto &v : plcViews_)
        if (v && v->Plc() == plc)
            view = v;
    if (!view) {
        view = new TPlcFormView(plc, this);
        // The window goes with its PLC object: unbound at once, freed later.
        connect(plc, &QObject::destroyed, view, [view] {
            // Hiding runs hideEvent, which drops the grid models now. The deletion waits for the
            // event loop, as the signal comes from inside the object's destructor.
            view->hide();
            view->deleteLater();
        });
        plcViews_ << view;
    }
    view->show();
    view->raise();
    return view;
}

QList<TPortFormView *> TPlcViews::ShowPorts()
{
    QList<TPortFormView *> shown;
    // Without a source of ports nothing is opened and the returned list is empty.
    if (!PortList)
        return shown;
    for (TPortForm *port : PortList()) {
        TPortFormView *view = nullptr;
        for (const auto &v : portViews_)
            if (v && v->Port() == port)
                view = v;
        if (!view) {
            view = new TPortFormView(port);
            connect(port, &QObject::destroyed, view, [view] {
                view->hide();
                view->deleteLater();
            });
            portViews_ << view;
        }
        // There is no raise() as in ShowPlc; these windows carry the stay-on-top flag.
        view->show();
        shown << view;
    }
    return shown;
}

void TPlcViews::Clear()
{
    // The windows were made without a parent widget, so they are deleted here, at once. This must
    // therefore not be called from a handler of one of them. Entries already null are harmless to
    // delete.
    for (const auto &v : plcViews_)
        delete v.data();
    for (const auto &v : portViews_)
        delete v.data();
    plcViews_.clear();
    portViews_.clear();
}

} // namespace tv
