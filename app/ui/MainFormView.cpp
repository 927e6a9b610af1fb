/*
 * Builds the main window and ties it to the application core. The constructor creates the tab
 * pages first, because the map, designer and chart parts are handed these widgets. FormCreate then
 * runs the core's own creation, installs further pages and shows the splash box, and the first
 * showEvent queues the core's first activation. From then on the core drives the window through
 * signals for error text, splash progress, chart tabs and page changes, while clicks on the error
 * line and later window activations go back to it as calls.
 */
#include "app/ui/MainFormView.h"
#include "app/ui/WeatherPage.h"
#include "app/ui/SettingsExtras.h"
#include "app/ui/HintStyle.h"
#include "app/core/MainForm.h"
#include "app/ui/LogoBox.h"
#include "app/ui/NotifyPages.h"
#include "app/ui/ReportPages.h"
#include "app/ui/events/EventsPageView.h"
#include "app/ui/variables/VariablesPage.h"
#include "app/ui/WidgetPrompt.h"
#include "app/ui/windows/RuntimeWindows.h"
#include "app/ui/pages/PagesView.h"
#include "app/ui/pages/TabBar.h"
#include "common/ProgramDir.h"
#include "common/SysUtils.h"
#include "maps/MapPages.h"
#include "maps/PictureCache.h"
#include "designer/actions/DesignerActions.h"
#include "designer/DesignerWidgets.h"
#include "app/ui/expression_builder/ExpressionFormView.h"
#include "charts/ui/MapChartView.h"
#include "settings/VarFilesView.h"
#include "settings/VarFindFormView.h"
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tv {

namespace {
// The object name is the page's identity: Page() finds main pages by it, so a caption can change
// freely but a name cannot.
QWidget *addPage(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    tabs->addTab(w, caption);
    return w;
}
} // namespace

TMainFormView::TMainFormView(TMainForm *core, QWidget *parent) : QMainWindow(parent), core_(core)
{
    setObjectName(QStringLiteral("MainForm"));
    THintStyle::Install(core_);
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    ErrorPanel = new QWidget(central);
    ErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));
    auto *errLay = new QHBoxLayout(ErrorPanel);
    errLay->setContentsMargins(6, 2, 6, 2);
    ErrorInfo = new QLabel(ErrorPanel);
    ErrorInfo->setObjectName(QStringLiteral("ErrorInfo"));
    ErrorInfo->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // The filter sits on both the label and its panel, so a click on the text and one on the
    // margin around it are both caught.
    ErrorInfo->installEventFilter(this);
    ErrorPanel->installEventFilter(this);
    errLay->addWidget(ErrorInfo, 1);
    lay->addWidget(ErrorPanel);

    Pages = new TPageControl(central);
    Pages->setObjectName(QStringLiteral("Pages"));
    QWidget *settings = addPage(Pages, "SettingsTab", QStringLiteral("Beállítások  "));
    addPage(Pages, "AktualTab", QStringLiteral("Aktuális értékek"));
    QWidget *grafikon = addPage(Pages, "GrafikonTab", QStringLiteral("  Grafikon  "));
    QWidget *terkep = addPage(Pages, "TerkepTab", QStringLiteral("  Térkép   "));
    addPage(Pages, "AlarmTab", QStringLiteral("Események"));
    QWidget *nevjegy = addPage(Pages, "NevjegyTab", QStringLiteral("  Névjegy  "));
    addPage(Pages, "WeatherTab", QStringLiteral("Időjárás"));
    addPage(Pages, "SimulatorTab", QStringLiteral("Szimulátor"));
    addPage(Pages, "HelpTab", QStringLiteral("Kezelési útmutató"));
    lay->addWidget(Pages, 1);

    SetPages = new QTabWidget(settings);
    SetPages->setObjectName(QStringLiteral("SetPages"));
    (new QVBoxLayout(settings))->addWidget(SetPages);
    const std::pair<const char *, const char *> setPages[] = {
        {"TelefonTab", "Telefon"}, {"cxTabSheet2", "Események"}, {"PLCTab", "PLC"}, {"ValuesSetTab", "Változók"},
        {"ModemTab", "Gsm"}, {"SetGrafikonTab", "Grafikon"}, {"TerkepSetTab", "Térkép"}, {"CaptionsTab", "Szövegek"},
        {"ColorsTab", "Színek"}, {"UserTab", "Felhasználók"}, {"ReceptTab", "Receptek"}, {"ImagesTab", "Képek"},
        {"EmailTab", "email"}, {"UrlapTab", "Űrlap"}, {"CommandListTab", "Funkciólisták"},
        {"DataMonitorTab", "Adat monitor"}, {"StackTab", "Verem"}};
    // The table holds plain char strings, so the accented captions must be decoded as UTF-8.
    for (const auto &[name, caption] : setPages)
        addPage(SetPages, name, QString::fromUtf8(caption));

    GrafikonPages = new TTabBar(grafikon);
    GrafikonPages->setObjectName(QStringLiteral("GrafikonPages"));
    auto *grafLay = new QVBoxLayout(grafikon);
    grafLay->addWidget(GrafikonPages);

    MapPages = new TPageControl(terkep);
    MapPages->setObjectName(QStringLiteral("MapPages"));
    // A row: the fixed map tree (when the settings show it) left of the pages.
    auto *terkepLay = new QHBoxLayout(terkep);
    terkepLay->setContentsMargins(0, 0, 0, 0);
    terkepLay->setSpacing(2);
    terkepLay->addWidget(MapPages, 1);
    // The map screens' widget work, installed as the login dialog is.
    auto *mapScreens = new TMapPages(core_, MapPages, Pages, terkep);
    core_->MapScreens = mapScreens;
    connect(core_, &TMainForm::mapTabRenamed, mapScreens,
            [mapScreens](const QString &oldCaption, const QString &newCaption, TColor color) {
                mapScreens->RenameMapTab(oldCaption, newCaption, unsigned(color));
            });
    RegisterMapCharts();
    // The designer's logic; its widgets join it through SetView.
    Designer = std::make_unique<TDesignerActions>(core_);
    // The host is filled in by a function, and its entries read the core when called, so Admin100
    // gives the state at that moment and not the one at construction.
    InstallVarFind(
        [core = core_] {
            TVarFindHost h;
            h.Admin100 = [core] { return core->Admin100; };
            h.EnterDesign = [core] { core->PostEnterDesign(); };
            h.MakeUndoValues = [core](const QString &t) { core->MakeUndoValues(t); };
            return h;
        },
        this);
    InstallVarFileWindows([core = core_](const QString &keyword) { core->HH(keyword); }, this);
    // The designer's logic, the map screens, the tab pages and the error panel are all passed in
    // here, so each has to be created before this point.
    auto *designerWidgets = new TDesignerWidgets(core_, Designer.get(), mapScreens, this, Pages, terkep, ErrorPanel);
    // The property dialogs open from a double click or a tool.
    designerWidgets->InstallPropertyDialogs([](QLineEdit *e, QLabel *l) { return CheckExpressionEdit(e, l); });

    // The about page's own page control: its tabs hidden, its first page shown.
    NevjegyPages = new QTabWidget(nevjegy);
    NevjegyPages->setObjectName(QStringLiteral("NevjegyPages"));
    NevjegyPages->tabBar()->hide();
    NevjegyPages->setDocumentMode(true);
    auto *nevjegyLay = new QVBoxLayout(nevjegy);
    nevjegyLay->setContentsMargins(0, 0, 0, 0);
    nevjegyLay->addWidget(NevjegyPages);
    auto *firstPage = new QWidget;
    firstPage->setObjectName(QStringLiteral("NevjegyPage1"));
    NevjegyPages->addTab(firstPage, QStringLiteral("  Névjegy  "));
    auto *about = new QVBoxLayout(firstPage);
    Version = new QLabel(firstPage);
    DateLabel = new QLabel(firstPage);
    auto *history = new QTextEdit(firstPage);
    history->setObjectName(QStringLiteral("HistoryEdit"));
    history->setReadOnly(true);
    about->addWidget(Version);
    about->addWidget(DateLabel);
    about->addWidget(history, 1);

    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusInfo"));
    // These steps come after the whole widget tree is built and set as the central widget;
    // SetupCharts takes the chart and map pages created above.
    SetupPlcViews();
    SetupPages();
    InstallRuntimeWindows(this);
    SetupCharts(grafikon, terkep);
    SetupNavigation();

    connect(core_, &TMainForm::errorInfoChanged, this, &TMainFormView::showError);
    // The core tests a picture by having it decoded in full: a null result means it cannot be
    // used, and reason is passed on to the decoder.
    core_->PictureDecodes = [](const QByteArray &bytes, QString *reason) { return !DecodePicture(bytes, reason).isNull(); };
    // The box exists only between FormCreate and splashDone, so progress reported outside that
    // time is dropped.
    connect(core_, &TMainForm::splashInfo, this, [this](const QString &t, int p) {
        if (LogoBox)
            LogoBox->SetInf(t, p);
    });
    // Clearing the pointer after the delete keeps later splashInfo signals and the destructor off
    // the deleted box. The pages disabled before the first activation become usable again here.
    connect(core_, &TMainForm::splashDone, this, [this] {
        delete LogoBox;
        LogoBox = nullptr;
        Pages->setEnabled(true);
    });
    // The tabs are rebuilt from nothing on each change, so indexes kept from before may point to
    // another chart.
    connect(core_, &TMainForm::chartTabsChanged, this, [this](const QStringList &captions) {
        while (GrafikonPages->count() > 0)
            GrafikonPages->removeTab(0);
        for (const QString &c : captions)
            GrafikonPages->addTab(c);
    });
    // An unknown caption leaves the current tab alone; if several tabs share the caption, the last
    // one ends up current.
    connect(core_, &TMainForm::chartTabRequested, this, [this](const QString &caption) {
        for (int i = 0; i < GrafikonPages->count(); ++i)
            if (GrafikonPages->tabText(i) == caption)
                GrafikonPages->setCurrentIndex(i);
    });
    connect(core_, &TMainForm::activePageRequested, this, [this](const QString &name) {
        ChangeMainPage(this, name);
    });
}

// The splash box has no parent, so Qt does not delete it with this window. After splashDone the
// pointer is null and the delete does nothing.
TMainFormView::~TMainFormView() { delete LogoBox; }

// Searches the main tabs only, not the settings pages nested in SetPages, and returns null for an
// unknown name.
QWidget *TMainFormView::Page(const QString &name) const
{
    for (int i = 0; i < Pages->count(); ++i)
        if (Pages->widget(i)->objectName() == name)
            return Pages->widget(i);
    return nullptr;
}

bool TMainFormView::SaveScreenshotJpeg(const QString &fileName)
{
    // The format is given explicitly, so the file is a JPEG whatever its extension; false means it
    // could not be written.
    return grab().toImage().save(fileName, "JPG");
}

void TMainFormView::FormCreate()
{
    // The core's creation runs before the pages below are installed on this view.
    core_->FormCreate();
    InstallNotifyPages(this);
    InstallEventPages(this);
    InstallVariablePage(this);
    InstallReportPages(this);
    InstallWeatherPage(this);
    InstallSettingsExtras(this);
    // Has to follow the page set-up above only in that the tab must exist; hiding it keeps the
    // page and its index, so the lookup by name still works.
    Pages->setTabVisible(Pages->indexOf(Page(QStringLiteral("WeatherTab"))), false);
    setWindowTitle(QApplication::applicationName());
    if (QScreen *s = QApplication::primaryScreen())
        resize(s->availableGeometry().size());
    Pages->setCurrentWidget(Page(QStringLiteral("NevjegyTab")));
    NevjegyPages->setCurrentIndex(0);

    LogoBox = new TLogoBox;
    LogoBox->Version->setText(GetVersionString());
    LogoBox->DateLabel->setText(ExeDateString());
    // Centres the box on the free screen area: on 1920 x 1080 from the origin the centre is (959,
    // 539), the centre of a 420 x 220 box is (209, 109), and the box goes to (750, 430).
    if (QScreen *s = QApplication::primaryScreen())
        LogoBox->move(s->availableGeometry().center() - LogoBox->rect().center());
    LogoBox->show();
    // Paints at once, without waiting for the event loop to deliver the paint event.
    LogoBox->repaint();
    Version->setText(GetVersionString());
    DateLabel->setText(ExeDateString());
    CreateAlarmPanes();
}

void TMainFormView::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // A window can be shown many times, for example after being hidden; the start-up below must
    // run once.
    if (!shownOnce_) {
        shownOnce_ = true;
        // The first activation; later activations come from changeEvent.
        QTimer::singleShot(0, this, [this] {
            // A missing or unreadable history file just leaves the text empty.
            if (auto *h = findChild<QTextEdit *>(QStringLiteral("HistoryEdit"))) {
                QFile f(ProgramDir() + QStringLiteral("History.txt"));
                if (f.open(QIODevice::ReadOnly))
                    h->setPlainText(QString::fromUtf8(f.readAll()));
            }
            // Must come before FormActivate: if splashDone is emitted during that call, disabling
            // the pages afterwards would leave them disabled.
            Pages->setEnabled(false);
            core_->FormActivate();
        });
    }
}

void TMainFormView::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // As long as FirstActivation is set, activation is left to the timer in showEvent; without
    // this test the window becoming active could start it a second time or too early.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !core_->FirstActivation)
        core_->FormActivate();
}

bool TMainFormView::eventFilter(QObject *o, QEvent *e)
{
    // Clicking the error line opens the error list.
    if ((o == ErrorPanel || o == ErrorInfo) && e->type() == QEvent::MouseButtonRelease) {
        // Returning true ends the event here, so the release does not go on to the label or the
        // panel.
        core_->ErrorPanelClick();
        return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TMainFormView::showError(const QString &text, bool panelVisible)
{
    // Line breaks become spaces to keep the error on one line. The label is repainted at once, so
    // the text appears even while the GUI thread is busy.
    ErrorInfo->setText(DisplayText(text).replace('\n', ' '));
    ErrorInfo->repaint();
    ErrorPanel->setVisible(panelVisible);
}

} // namespace tv
