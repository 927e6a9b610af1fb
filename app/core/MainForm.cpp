/*
 * Builds the program's main object, brings it up at the first activation, shows and logs errors,
 * and decides when a map control needs a login. The constructor creates the shared objects and
 * timers, FormCreate notes the start time, and FormActivate runs the long start-up once, starting
 * Timer1 near its end. The settings are read through settingsRow, and when it finds no row the
 * helpers leave the current values as they are. The free functions at the top make their decisions
 * from their arguments alone.
 */
#include "app/core/MainForm.h"
#include "app/notify/Speech.h"
#include "app/core/users/UserForm.h"
#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "database/ColorSchema.h"
#include "common/SysUtils.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/tables/ChartTabs.h"
#include "database/schema/Sync.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include "database/dataset/DataSet.h"
#include "database/vars/Var.h"
#include "expression/Formula.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace tv {

TMainForm *MainForm = nullptr;

// Looks at the first two parameters, ignoring case. The checks run in a fixed order and a later
// match wins, so OFFLINE together with SIMULATOR gives Simulator whichever comes first. Without a
// match the current mode stays.
TCommMode CommModeFromParams(const QStringList &params, TCommMode current)
{
    auto either = [&](const char *word) {
        for (int i = 0; i < 2 && i < params.size(); ++i)
            if (params[i].compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (either("OFFLINE"))
        current = TCommMode::OffLine;
    if (either("ONLINE"))
        current = TCommMode::OnLine;
    if (either("SIMULATOR"))
        current = TCommMode::Simulator;
    return current;
}

// Converts seconds to milliseconds and keeps the result between 100 ms and one day: 0.05 s gives
// 100, 2.5 s gives 2500. The upper limit is applied in 64 bits, before the value is narrowed to
// int.
int ScanTimeFromSetting(double scanTimeSec)
{
    const qint64 ms = Round(scanTimeSec * 1000.0);
    return ms < 100 ? 100 : int(qMin<qint64>(ms, 86400000));
}

// A positive number in requiredRights asks for a user with at least that number: required 50 with
// user 30, or with rights that are no number, needs a login. An empty, non-numeric or zero
// requirement asks for nothing by itself; then userEnterNeed decides, and it is met by any
// non-empty user rights.
bool LoginNeededForControl(const QString &requiredRights, const QString &userRights, bool userEnterNeed)
{
    bool okR = false, okU = false;
    const int r = requiredRights.trimmed().toInt(&okR);
    const int u = userRights.trimmed().toInt(&okU);
    if (okR && r > 0 && (userRights.trimmed().isEmpty() || !okU || u < r))
        return true;
    return userEnterNeed && userRights.trimmed().isEmpty();
}

QStringList ChartTabCaptions(TDataSet &grafikon)
{
    QStringList captions;
    for (const TChartTab &t : ChartTabs(grafikon))
        captions << t.Caption;
    return captions;
}

TMainForm::TMainForm(const QStringList &params, QObject *parent)
    : QObject(parent), Vars(new TVars), ColorSchemaList(new TColorSchemaList), Calc(new TArtFormula), Params(params),
      WErrorT(new TMemTable(QStringLiteral("WErrorT"), this)), InfoTimer(new QTimer(this)), Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("MainForm"));
    // The first form built becomes the global one; the destructor clears the pointer only if it
    // still names this form.
    if (!MainForm)
        MainForm = this;
    // The length goes with the left(254) by which WErrorInfo stores and looks up texts; change
    // both together.
    WErrorT->SetFieldDefs({TextField(QStringLiteral("ErrorStr"), 254), DateTimeField(QStringLiteral("Ido"))});
    InfoTimer->setInterval(7000);
    InfoTimer->setSingleShot(true);
    connect(InfoTimer, &QTimer::timeout, this, &TMainForm::InfoTimerTimer);
    // Only configured here; FormActivate starts it once the start-up work is done.
    Timer1->setInterval(20);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    SetErrorInfoReceiver([this](const QString &s) { WErrorInfo(s); });
    CycleCreate();
    SetupAlarmsAndLogging();
}

TMainForm::~TMainForm()
{
    // The pop-ups, the cycle and the alarm part are torn down while Calc, ColorSchemaList and Vars
    // still exist. The error receiver captured this, so it is removed before the rest of the
    // teardown.
    Popups.FreeAll();
    if (MainForm == this) {
        MainForm = nullptr;
        SetErrorInfoReceiver({});
    }
    CycleDestroy();
    TeardownAlarmsAndLogging();
    delete Calc;
    delete ColorSchemaList;
    delete Vars;
}

// Shows each error on the panel for seven seconds but logs a repeated text only once per window of
// 900 seconds. A repeat does not renew the stored time: an error logged at 10:00 is silent at
// 10:10 and logged again at 10:16.
void TMainForm::WErrorInfo(const QString &S)
{
    InfoTimer->stop();
    errorText_ = S;
    errorPanelVisible_ = true;
    InfoTimer->start(7000);
    emit errorInfoChanged(errorText_, errorPanelVisible_);

    if (!WErrorT->Active())
        WErrorT->Open();
    const TDateTime now = TClock::Now();
    const double window = 900.0 / 86400.0;
    // Rows are appended in time order, so the expired ones stand at the front and the loop can end
    // at the first younger row.
    WErrorT->First();
    while (!WErrorT->Eof() && WErrorT->FieldByName(QStringLiteral("Ido"))->AsDateTime() + window < now)
        WErrorT->Delete();
    // Texts that agree in their first 254 characters count as the same error, though the log
    // receives the full text.
    const QString key = S.left(254);
    bool found = false;
    for (WErrorT->First(); !WErrorT->Eof(); WErrorT->Next()) {
        if (WErrorT->FieldByName(QStringLiteral("ErrorStr"))->AsString() == key) {
            found = true;
            break;
        }
    }
    if (!found) {
        WErrorT->Append();
        WErrorT->FieldByName(QStringLiteral("Ido"))->SetAsDateTime(now);
        WErrorT->FieldByName(QStringLiteral("ErrorStr"))->SetAsString(key);
        WErrorT->Post();
        WriteLog(S);
    }
}

void TMainForm::InfoTimerTimer()
{
    InfoTimer->stop();
    errorText_.clear();
    // Outside designer mode the panel stays visible and merely loses its text.
    if (TervezoModStatus)
        errorPanelVisible_ = false;
    emit errorInfoChanged(errorText_, errorPanelVisible_);
}

void TMainForm::FormCreate()
{
    const TDateTime now = TClock::Now();
    TervezoModLastTime = now - 900.0 / 86400.0;
    UnSentMails = -1;
    NewEmail = true;
    NewIs.clear();
    // Run time is measured from the process start (restart checks, watchdog).
    StartUpTime = now;
    QDir().mkpath(ProgramDir() + QStringLiteral("LOG"));
    // The activation offers the speech voices; listing them takes a while.
    PrefetchSpeechVoices();
}

void TMainForm::FormActivate()
{
    // Cleared once acted on: a later activation must not start a second instance.
    if (RestartAfterRepair) {
        RestartAfterRepair = false;
        Restart();
    }
    if (!FirstActivation)
        return;
    // Cleared before the work starts, so an activation that arrives during the start-up returns
    // above instead of running it twice.
    FirstActivation = false;

    Vars->Sort();

    MoveGrafikon = false;
    FCopyAlign = 1;
    OldMin = TClock::NowQ().time().minute();

    SetInf(QStringLiteral("GSM soros port nyitás"), 4);
    StartModemIfEnabled();
    SetInf(QStringLiteral("Beszéd motor létrehozása"), 3);
    // Speech is optional here: a failure to create the engine is swallowed and the start-up goes
    // on.
    try {
        CreateSpeechEngine();
    } catch (...) {
    }
    SetInf(QStringLiteral("PLC felület létrehozása"), 5);
    // The PLC table is opened before CreatePLCList runs; without a data module the list is still
    // created.
    if (Dm)
        OpenCheckedTable(Dm->PlcT);
    CreatePLCList();
    JelzoW = 0;
    TelefonSzabad = 1;

    // Variable names may hold a block dot and accented letters.
    Calc->SetVarNameLiterals(Calc->VarNameLiterals() + ExtendedVarNameLiterals());

    SetInf(QStringLiteral("Térkép elemek betöltése..."), 3);
    try {
        // An error here goes to the error line and does not end the start-up.
        ApplyZoom();
    } catch (const std::exception &e) {
        WErrorInfo(QStringLiteral("Térképen hiba: ") + QString::fromUtf8(e.what()));
    }
    SetInf(QStringLiteral("Térkép beállítása..."), 1);
    SetInf(QStringLiteral("Grafikon betöltése..."), 1);
    BuildChartTabs();

    AdminStartParameter();
    // A mode word on the command line overrides the mode held so far. The signal is sent even when
    // nothing changed, so listeners get the initial mode.
    CommMode = CommModeFromParams(Params, CommMode);
    emit commModeChanged(CommMode);

    CreateTreesAndPages();

    BlockDir = IniFile().ReadString(QStringLiteral("Block"), QStringLiteral("Dir"));
    // An empty setting means the Blocks folder under the program directory. A folder that cannot
    // be created is reported, and BlockDir keeps the path.
    if (BlockDir.isEmpty())
        BlockDir = ProgramDir() + QStringLiteral("Blocks");
    else
        BlockDir = NormalizeStoredPath(BlockDir);
    if (!QDir(BlockDir).exists() && !QDir().mkpath(BlockDir))
        WErrorInfo(QStringLiteral("A block könyvtár nem hozható létre. ") + BlockDir);

    BeallitasokEngedelyezese();
    SetPlcErrors();
    OpenPopupMaps();
    SelectFirstPage();
    LookSaveData();
    SkipSave = 3;
    ApplyScanTimeSetting();
    ShowMonitorWindows();
    // Started after the PLC list, the pages and the scan time are set up, so the first tick finds
    // them in place.
    Timer1->start();
    SelectOptionClick();
    RestartHoursDefaults();
    emit splashDone();
}

namespace {
// The one Settings row, when the data module has it open.
TDataSet *settingsRow()
{
    if (!Dm || !Dm->SettingsT || !Dm->SettingsT->Active() || Dm->SettingsT->IsEmpty())
        return nullptr;
    return Dm->SettingsT;
}
} // namespace

void TMainForm::ApplyZoom()
{
    TDataSet *settings = settingsRow();
    if (!settings)
        return;
    if (settings->FieldByName(QStringLiteral("Zoom"))->IsNull()) {
        settings->Edit();
        settings->FieldByName(QStringLiteral("Zoom"))->SetAsInteger(100);
        settings->Post();
    }
    const qint64 zoom = settings->FieldByName(QStringLiteral("Zoom"))->AsInteger();
    // The setting is a percentage while FZoom is a factor: 125 matches 1.25 and needs no call.
    // Zero or a negative setting is applied as 100.
    if (zoom != Round(FZoom * 100))
        SetZoom(zoom > 0 ? double(zoom) : 100.0);
}

void TMainForm::BuildChartTabs()
{
    if (Dm && Dm->GrafikonT)
        emit chartTabsChanged(ChartTabCaptions(*Dm->GrafikonT));
}

void TMainForm::AdminStartParameter()
{
    // The administrator start word is a setting of the installation; an
    // empty one never matches, and only the dialog's password logs in.
    const QString word = IniFile().ReadString(QStringLiteral("Users"), QStringLiteral("AdminStartWord"));
    if (!Dm)
        return;
    bool admin = false;
    if (!word.isEmpty() && (Params.value(0) == word || Params.value(1) == word) && AdminLoginDialog) {
        if (const int id = TUserForm::FirstAdminID()) {
            // The dialog's outcome is read from the current user's row afterwards: only rights of
            // exactly 100 count as an administrator start. The program start is logged in either
            // case.
            AdminLoginDialog(id);
            admin = Dm->UserNowT->FieldByName(QStringLiteral("Rights"))->AsString() == QLatin1String("100");
        }
    }
    LogUserEvent(admin ? QStringLiteral("Program start 100 ..") : QStringLiteral("Program start.."));
}

void TMainForm::ApplyScanTimeSetting()
{
    if (TDataSet *settings = settingsRow())
        ScanTime = ScanTimeFromSetting(settings->FieldByName(QStringLiteral("ScanTimeSec"))->AsFloat());
}

void TMainForm::RestartHoursDefaults()
{
    TDataSet *settings = settingsRow();
    // An empty RestartHours marks settings without defaults. PlcStatError is then set along with
    // it, whatever it held; once RestartHours has a value, neither is touched.
    if (!settings || !settings->FieldByName(QStringLiteral("RestartHours"))->IsNull())
        return;
    settings->Edit();
    settings->FieldByName(QStringLiteral("RestartHours"))->SetAsInteger(72);
    settings->FieldByName(QStringLiteral("PlcStatError"))->SetAsFloat(90.0);
    settings->Post();
}

namespace {
QString currentUserRights()
{
    // An empty result stands for nobody logged in, which is how LoginNeededForControl reads it.
    if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
        return QString();
    return Dm->UserNowT->FieldByName(QStringLiteral("Rights"))->AsString();
}
} // namespace

bool TMainForm::UserOkForComp(const QString &rights, QObject *control)
{
    TDataSet *settings = settingsRow();
    const bool enterNeed = settings && settings->FieldByName(QStringLiteral("UserEnterNeed"))->AsBoolean();
    if (!LoginNeededForControl(rights, currentUserRights(), enterNeed))
        return true;
    // Without an installed dialog, or when it is not completed, the action is refused.
    if (!LoginDialog || !LoginDialog(control))
        return false;
    // A completed login does not yet mean enough rights, so the new user's number is compared
    // again: required 50 refuses a user with 30. A requirement that is no number converts to 0
    // here.
    const QString now = currentUserRights();
    bool ok = false;
    const int u = now.trimmed().toInt(&ok);
    return ok && !now.trimmed().isEmpty() && u >= rights.trimmed().toInt();
}

} // namespace tv
