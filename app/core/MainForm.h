#pragma once
// The main window's runtime state and logic, without widgets. The window
// (TMainFormView) shows it; every subsystem reaches it as `MainForm`.

#include "app/cycle/CalcEvaluator.h"
#include "app/cycle/TimedJobs.h"
#include "app/cycle/ValueUpdate.h"
#include "common/DelphiFmt.h"
#include "database/MainWindowLink.h"
#include "database/vars/Var.h"
#include "plc/PlcHost.h"
#include "maps/runtime/MapControls.h"
#include "maps/runtime/Navigation.h"
#include "maps/runtime/PopupMaps.h"
#include "app/core/pages/Rights.h"
#include "app/core/pages/PageBindings.h"
#include "app/core/ControlActions.h"
#include "app/core/DesignerLink.h"
#include "settings/runtime/AdminHost.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tv {

class TDm;
class TMemTable;
struct TParGrafTable;
class TVars;
class TArtFormula;
class TColorSchemaList;
class TPlcForm;
class TPortForm;
class TAlarmEngine;
class TDataLogger;
struct TPlcAlarmRef;
class TNotifications;
class TSameForm;
class TMapScreens;
class TEventLists;
class TEventSettings;
class TGrafikonPage;
class TGrafikonDefs;
class TChartScreens;
class TFormWindows;
class TSettingsPages;
class TReportFiles;
class TProjectDbFiles;
class TWeather;
class TImageDownload;

// Communication mode chosen by the buttons OffLineBtn / OnLineBtn / SimulatorBtn.
enum class TCommMode { OffLine, OnLine, Simulator };

// The mode the command line selects: the checks run OFFLINE, ONLINE,
// SIMULATOR on the first two parameters, case-insensitively; a later match wins.
TCommMode CommModeFromParams(const QStringList &params, TCommMode current = TCommMode::OnLine);
// The scan period from the setting ScanTimeSec (seconds): rounded ms, at least 100.
int ScanTimeFromSetting(double scanTimeSec);

// A control's operation needs a login first: required rights R (text of
// Controls.Rights) above 0 and the user's rights U empty or below R; or
// Settings.UserEnterNeed on and nobody logged in.
bool LoginNeededForControl(const QString &requiredRights, const QString &userRights, bool userEnterNeed);

class TDataSet;
// Captions of the chart tabs from the Grafikon rows in table order: the first
// row always names tab 0; later rows marked OnlyTreeRoot get no tab; an empty
// name shows "ID:" + its ID.
QStringList ChartTabCaptions(TDataSet &grafikon);

class TMainForm : public QObject, public TPlcHost, public TPlcWriter, public TDmMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const QStringList &params = {}, QObject *parent = nullptr);
    ~TMainForm() override;

    // --- runtime state shared by the subsystems ------------------------------
    TVars *Vars = nullptr;                        // owned; created with the window
    TColorSchemaList *ColorSchemaList = nullptr;  // owned; filled by the data module
    TArtFormula *Calc = nullptr;                  // owned; the program's expression engine
    QList<TPlcForm *> PlcList;
    QList<TPortForm *> PortList;
    bool PlcListBad = false;
    quint16 JelzoW = 0;
    int TelefonSzabad = 1;
    int SkipSave = 3;
    int OldMin = 0;
    TDateTime StartUpTime = 0;
    TDateTime TervezoModLastTime = 0;
    bool TervezoModStatus = false;
    double FZoom = 0;
    int FCopyAlign = 1;
    int UndoLevel = 0;
    int UndoValuesLevel = 0;
    bool FInFormClose = false;
    int UnSentMails = -1;
    bool NewEmail = true;
    QString NewIs;
    bool Admin100 = false;
    bool Admin90 = false;
    QString BlockDir;
    bool MoveGrafikon = false;
    int ScanTime = 1000;
    bool FirstActivation = true;
    TCommMode CommMode = TCommMode::OnLine;
    QStringList Params;   // command-line parameters, without the program

    // --- what the data module's rules call (MainFormRules.cpp) ----------------
    bool GetPlcListBad() const override { return PlcListBad; }
    void SetPlcListBad(bool bad) override { PlcListBad = bad; }
    bool SetVarControlsInfo(int varId, const QString &varInfo) override;
    void SetControlInfo(int controlId, const QString &info) override;
    void RepaintResizer() override;
    double GetZoom() const override { return FZoom; }
    void RenameMapTab(const QString &oldCaption, const QString &newCaption, TColor color) override;
    void SetChartTabCaptions(const QStringList &captions) override { emit chartTabsChanged(captions); }
    void PostGrafikonRendezes() override;
    void WMGrafikonRendezes();
    void ChangeCaptionSchema(const QString &captionSchemaOldText) override;
    void MakeEmail(const QString &extraText) override;

    // --- error line ----------------------------------------------------------
    TMemTable *WErrorT;   // texts logged in the last 900 s, oldest first
    QTimer *InfoTimer;    // 7 s after the last report the text is cleared
    QString ErrorInfoText() const { return errorText_; }
    bool ErrorPanelVisible() const { return errorPanelVisible_; }
    void WErrorInfo(const QString &S);
    void InfoTimerTimer();

    // --- start-up --------------------------------------------------------------
    void FormCreate();
    void FormActivate();
    // Starts a new instance with "restart" and ends the event loop.
    void Restart() override;

    // True when the logged-in user may operate a control with these required
    // rights, after a login when needed. The login dialog is installed by the
    // window layer (LoginDialog: shows it next to the control, returns true on
    // OK); without one a needed login is refused.
    bool UserOkForComp(const QString &rights, QObject *control);
    std::function<bool(QObject *control)> LoginDialog;
    // The login dialog with that user preselected (the administrator start word).
    std::function<bool(int userID)> AdminLoginDialog;

    // The cycle timer (20 ms); enabled at the end of the first activation.
    QTimer *Timer1;

    // --- evaluation, main cycle, shut-down (MainFormCycle.cpp, MainFormClose.cpp)
    TProgramNames *Names;          // SysVars, the function names and the variables
    TCalcEvaluator *Evaluator;
    // The one evaluator: 0 on every failure; failures and look-up notes are
    // appended to Unknown. `failed`: no value (Null and CalcError for a
    // variable); `compiled` false: the engine rejects the text itself.
    // held: the caller's compiled code of s (an alarm condition's).
    double CalcValueOf(const QString &OName, const QString &VName, QString &Unknown, const QString &s,
                       bool *failed = nullptr, bool *compiled = nullptr, TFormulaBinder::THandle *held = nullptr);
    QString strCalcResult() const { return Evaluator->strCalcResult(); }
    void GetVarListFromExp(const QString &VName, QStringList &ExistLst, QStringList &SystemLst,
                           QStringList &UnknownLst);
    QString ExpandAlarmText(const QString &text);
    // True when the text shows red: the evaluation failed or reported anything.
    bool CalcValueChange(const QString &text);
    const QStringList &SysVars() const { return Names->SysVars(); }
    void SetPlcErrors();

    TCycleState Cycle;
    QString ActivePageName;        // the page of Pages shown (the view keeps it)
    bool PageShown(const char *name) const { return ActivePageName == QLatin1String(name); }
    QTimer *HandleEventTimer;      // the alarm-pass watchdog
    QString MemLabel, Stat_All_Label, PcRebootHourLabel, StatusInfoText;
    bool OffLine() const { return CommMode == TCommMode::OffLine; }
    void Timer1Timer();
    void SetValuesNowT();
    void AfterScanPass();          // steps 2-6 of WMAfterScan
    void HandleEventTimerTimer();
    // Arms the watchdog (the alarm engine's pass end does it).
    void ArmHandleEventTimer();
    // Per-second, per-minute and log-out steps of an acting tick.
    void TimerSecondJobs();
    void TimerMinuteJobs();
    void AutoLogout();
    void WriteScheduledForms();
    void SendScheduledEmails();
    // Hooks of the window layer: the mouse nudge, the countdown window.
    std::function<void(int dx)> MoveCursorBy;
    std::function<void()> ShowRebootWindow;
    int RebootWindowsOpened = 0;
    bool UserFormShowing = false;  // the login dialog is open (no automatic log-out)

    // Whether the window may close; the answer may come after a question.
    void FormCloseQuery(std::function<void(bool canClose)> answer);
    // The close handler: steps up to the 1 s wait, then a timer step runs the
    // rest and ends the event loop (done is called at the very end).
    void FormClose(std::function<void()> done = {});
    void FormDestroy();
    void RestartProgram();
    void ApplicationEvents1Exception(const QString &message, bool outOfMemory = false);
    void DbNameLabelClick(bool newDb);
    // The database label's other commands (settings/runtime/ProjectDb.h).
    void SaveAsDbClick();
    void blzatimport1Click();
    // The main window's open and save choosers of a project database (folder,
    // proposed name); false when cancelled.
    std::function<bool(const QString &dir, const QString &preset, bool mustExist, QString &chosen)> OpenDb;
    std::function<bool(const QString &dir, const QString &preset, QString &chosen)> SaveDb;
    void RebootBtnClick();
    bool NewVersionAvailable();
    void UpdateBtnClick();
    std::function<void()> Minimize;              // the window goes to the task bar
    // TCloseForm, opened without waiting: 6 Yes, 7 No, 5 Ignore (Tálcára)
    std::function<void(std::function<void(int choice)> chosen)> ShowCloseForm;
    bool RestartRequested() const { return Cycle.RestartRequested; }
    // --- alarms, sounds and data logging (MainFormAlarms.cpp, MainFormLogging.cpp)
    TAlarmEngine *Alarms = nullptr;   // owned; its lines are AlarmsMemo / EventsMemo
    TDataLogger *Logger = nullptr;    // owned
    QTimer *BeepTimer = nullptr;          // 800 ms: the two-tone siren
    QTimer *EventBeepTimer = nullptr;     // 200 ms: end of the event beep
    QTimer *EventRefreshTimer = nullptr;  // 200 ms one shot: the event list reloads
    bool Beep1000 = false;
    int BeepFrequency = 0;            // the tone asked for; 0 while silent
    int AlarmRepeat = 1;
    int AlarmRepeatCount = 0;
    bool Telefonalhat = true;         // "Telefon hívás engedélyezve"
    bool SMStKuldhet = true;          // "SMS küldés engedélyezve"
    void HandleAlarms();
    void Nyugtazas(bool FromCondition);
    QStringList GetEventText(int EventGroupID) const;
    void AdatMentes();
    void SaveStack();
    // Writes the logging rows held during a compaction (before a restart).
    void FlushHeldLogRows();
    void StopAlarmTimers();
    void BeepOn(int Frequency);
    void BeepOff();
    void BeepTimerTimer();
    void EventBeepTimerTimer();
    void EventRefreshTimerTimer();
    // The chooser of the saving PC (TSaveDataPCForm), installed by the window
    // layer; without it LookSaveData logs and leaves SetByPC as it is.
    std::function<void(std::function<void()> closed)> ShowSaveDataPCForm;
    // --- events page and event settings (MainFormEvents.cpp) ------------------
    TEventLists *EventLists();         // created on first use
    TEventSettings *EventSettings();   // created on first use
    // OnShow of the event list sub-page; also the page change's step.
    void EventTabsShow();
    // The events page became the active page (true) or was left: grids
    // bound and, with the event list sub-page showing, EventTabsShow; or
    // grids unbound and EventQ closed.
    void AlarmTabChange(bool active);
    bool EventListsSubPageShown = false;   // the view keeps it
    // --- notifications (MainFormNotify.cpp) ------------------------------------
    TNotifications *Notifications();   // created on first use
    void QueueCall(std::optional<int> TelefonID, std::optional<int> TelefonGroupID, bool SMS, bool ClearIfDone,
                   const QString &Szam, const QString &Alarm, TDateTime Idopont);
    void HandlePhone();
    void GsmWatchdog();
    void StartModem();
    void QueryUnsentMails();
    void SendEmail();
    void CloseGsmPorts();
    // Mails not yet in the queue table: written now, or logged.
    void CloseMailQueue();
    // The two enabling boxes of the telephone page: false when the user cancelled.
    bool TelefonalhatClick(bool checked);
    bool SMStKuldhetClick(bool checked);
    // The voice combo: stores the choice, refreshes the voice and speaks the test.
    void ComboBox1Click(const QString &voice);
    void SpeechTestBtnClick();
    // Telephone, Gsm and e-mail page handlers (MainFormNotifyPages.cpp).
    void UpSzamBtnClick();
    void DownSzamBtnClick();
    void ModemTestBtnClick(const QString &szam);
    void ModemCallTestBtnClick(const QString &szam);
    void ModemSMSTestBtnClick(const QString &szam);
    bool TelefonTabVisible();
    void SeeMeSmsCheckClick();
    void SendMailBtnClick(qint64 emailId);
    void SpeedButton3Click();
    void BitBtn6Click();
    void ResendMailBtnClick(qint64 sentId);
    void OpenSentList(TDateTime from);
    void CallPagesChange(bool archiveShown);
    // The play buttons beside "Riasztás hang" and "Esemény hang".
    void SpeedButton1Click();
    void SpeedButton2Click();
    // --- PLC and port lists (MainFormPlc.cpp) ------------------------------------
    void CreatePLCList() override;
    void ClearPortPlcList();
    TPlcForm *GetPLCForm(int PlcID) const;
    TPortForm *GetPortForm(int PlcID) const;
    bool WritePLC(int PlcID, int FCode, int WordNo, int BitNo, int Value) override;
    bool WritePLCMore(int PlcID, quint16 FCode, quint16 WordNo, std::span<const quint16> Values) override;
    bool GetPlcWordOrder(int plcId, TWordOrder &order) override;
    QList<PlcWindowState> PlcWindows() override;
    // The cycle: WM_READREGS and WM_AFTERSCAN.
    void ReadRegs();
    void WMAfterScan(int WParam);
    bool AfterScanForced = false;
    TDateTime LastTick = 0;
    // The status bar: one panel per PLC plus the last one for messages.
    struct TStatusPanel {
        QString Text;
        int Width = 0;
    };
    QList<TStatusPanel> StatusPanels;
    int StatusInfoHeight = 0;     // 0: the bar's own height
    int ScreenWidth = 1920;       // set by the window layer
    void StatusInfoSizeing();
    // Fill colour of a panel (QRgb); false when it gets no fill.
    bool StatusInfoDrawPanel(int index, unsigned &rgb) const;
    // The panel under x (panel widths added from the left); -1 right of the last.
    int StatusPanelAt(int x) const;
    void StatusInfoDblClick(int x);
    void PlcOpenBtnClick();
    void PlcViewCellDblClick() { PlcOpenBtnClick(); }
    // The cxInvisible style of a PLC grid cell: the column does not apply to
    // the row's communication type (IP/Port, serial, FINS header columns).
    static bool PlcCellInvisible(const QString &column, const Variant &commTypeI);
    // TPlcHost
    bool PlcOnLine() const override { return CommMode == TCommMode::OnLine; }
    bool PlcSimulator() const override { return CommMode == TCommMode::Simulator; }
    bool PlcDesignerMode() const override { return TervezoModStatus; }
    quint16 PlcAlarmWord() const override { return JelzoW; }
    const QList<TPlcForm *> &PlcForms() const override { return PlcList; }
    const QList<TPortForm *> &PortForms() const override { return PortList; }
    void SetPlcStatusText(int panel, const QString &text) override;
    void RepaintPlcStatus() override { emit statusInfoChanged(); }
    void PostAfterScan(int wParam) override;
    void PlcModBtnClick() override;
    // --- map pages (MainFormMaps.cpp) -----------------------------------------
    TMapControls MapControls;
    TClockControls ClockControls;
    TMapScreens *MapScreens = nullptr;   // installed by the window layer; not owned
    // Sets the zoom and rebuilds every map page; 0 or below is refused.
    void SetZoom(double Percent) override;
    void TerkepFrissites();
    void cxMapPagesChange();
    // The one place the map screens evaluate an expression.
    double MapCalcValueOf(const QString &OName, const QString &VName, QString &ErrorText, const QString &Expression);
    bool FindRightMap();

    // --- operator actions on map controls (MainFormActions.cpp) ----------------
    // The controls bind these; each forwards to the installed action logic.
    TControlActions *ControlActions = nullptr;   // installed by the map screens; not owned
    void BitBtnClickClick(const TControlHit &hit);
    void BitBtnReadOnlyClick(const TControlHit &hit);
    int JumpClick(const TControlHit &hit);
    void ValueClick(const TControlHit &hit);
    void CheckBox1Click(const TControlHit &hit);
    void RadioGroup1Click(const TControlHit &hit);
    void BarGraphChange(const TControlHit &hit);
    void PCChange(const TControlHit &hit);
    void ChartDblClick(const TControlHit &hit);
    void StringGridClick(const TControlHit &hit);
    void StringGridDblClick(const TControlHit &hit);
    void CalendarEnter(const TControlHit &hit);
    void ValueDblClickDblClick(const TControlHit &hit);
    void ModVarItem(int varID, const TControlHit &hit);
    void ModVarItem2(int varID, int fmt, const TControlHit &hit, std::optional<double> min, std::optional<double> max);
    // Hand-overs of the recipes, the user forms and the parameter curve editor.
    void ReceptMentesBtnClick();
    void ReceptReloadBtnClick();
    void ReceptEditBtnClick();
    void SelectRecept(std::function<void()> chosen);
    void ChangeSaveReceptID();
    // The settings page changed, entered or left: pending edits posted, the
    // shown page's grids bound, the users filtered by rights.
    void SetPagesChange();
    // The scan time, RestartHours, PlcStatError and SmtpTimeOut editors left:
    // the settings row posted, the scan period follows ScanTimeSec.
    void ScanTimeSpinExit();
    // The "Font" buttons (AlarmFontBtnClick, MapsTreeFontBtnClick,
    // MapsPagesFontBtnClick, GrafikonTreeFontBtnClick, GrafikonPagesFontBtnClick):
    // the font dialog through the prompt, the choice stored in the settings row.
    enum class TFontButton { Alarm, MapsTree, MapsPages, GrafikonTree, GrafikonPages };
    void FontBtnClick(TFontButton which);
    // DisplaySizeBtnClick's answer: the row chosen in "Felbontások".
    void DisplaySizeChosen(int felbontasID);
    void WMShowUrlap(int WParam, int LParam);
    // Opens the parameter curve editor of a chart (MainFormParGraf.cpp); done
    // writes what "Mentés a PLC-be" hands back and answers whether it closes.
    void EditParameterCurves(const TControlHit &hit, std::function<bool(const TParGrafTable &, QPoint)> done);
    // Opens the report designer on a template (the window layer's).
    void DesignReport(const QString &ReportName);
    friend class TMapActions;
    friend class TDesignerActions;
    // --- page navigation, pop-up maps, page management (MainFormNavigation.cpp)
    TPopupMaps Popups{MapControls, ClockControls};   // PopupMapList and its rules
    int LastMouseX = 0, LastMouseY = 0;
    TColor ResizerColor = 0, ResizerWorkColor = 0;   // the designer overlay's colours
    int HintPause = 500, HintHidePause = 2500, HintShortPause = 50;   // tool-tip timing (ms)
    std::function<bool()> PagesEnabled;              // Pages takes input; none: true
    // The login dialog without waiting: done(true) after OK. The view installs it.
    std::function<void(std::function<void(bool ok)> done)> AsyncLoginDialog;
    bool LoginDialogOpen() const { return loginOpen_; }
    // One login dialog at a time; a request while one is open is refused.
    void RequestLogin(std::function<void(bool ok)> done);
    // False refuses the change to that page (its caption and tag).
    bool cxMapPagesPageChanging(const QString &caption, int newTag);
    void cxMapPagesMouseUp(int X, int Y);
    // A node chosen in a tree: chart side (GrafTree, dkGrafTree) or map side,
    // from a drop-down box or a fixed tree.
    void TreeNodeChosen(bool chartSideTree, bool fromBox, bool isRoot, const QString &rootText,
                        const QString &nodeText);
    TTreeSpins MapsTreeVClick(int item) const { return TreeSpinsEnabled(item); }
    TTreeSpins GrafTreeVClick(int item) const { return TreeSpinsEnabled(item); }
    // Copies the map tree settings while editing; true: the chart tree's own controls are enabled.
    bool GrafTreeEqualMapPropertiesChange();
    // --- map charts (MainFormMapCharts.cpp) ---------------------------------
    // The rounded value of a chart row's line count expression (0 when it
    // fails), evaluated under `caption` with the chart's name.
    int MapChartLineCount(const QString &expression, const QString &chartName,
                          const QString &caption = QStringLiteral("Grafikonszám"));
    // The variables a Controls chart row's lines show (Alignment,
    // CaptionValueMax, VarsInBlock): one list for history, push, cursor and links.
    QList<class TVar *> MapChartVars(const TDataSet &row);
    QList<class TVar *> MapChartVars(const Variant &alignment, const QString &lineCount, const QString &chartName,
                                     bool inBlock);
    // The variables' links to the lines of the charts of logged values
    // (MainFormChartPoints.cpp); `Reset` drops the old ones, pop-up charts' stay.
    void FindGrafikonIDs(bool Reset);
    // The trend widgets' and the mouse's handlers of map and pop-up charts
    // (MainFormMapChartHandlers.cpp); senders are the widgets, charts are
    // reached as TMapChartHandle. Mouse positions come as axis values.
    void TrendButtonClick(QObject *Sender);
    void GrafikonIntervallChanged(QObject *Sender);
    void ChartMouseDown(QObject *Sender, double X, double Y);
    void ChartMouseMove(QObject *Sender, double X);
    void ChartMouseUp(QObject *Sender, double X);
    void ChartMouseLeave(QObject *Sender);
    // The value of line k of a chart at XValue; 0 without that line.
    double InterpolateLineSeries(const class TMapChartHandle *chart, int k, double XValue);
    int MoveGrafikonCount = 0;
    // The cursor being dragged and its chart; both go null when the chart is freed.
    QPointer<QObject> MoveSerie, MoveChart;
    void ReDrawBtnClick();
    void ReZorder();
    void InsertActiveMapControls();
    void VarFormBtnClick();
    void VarFormBtnClick(const QList<int> &tags);   // the selected controls' tags
    void VarFindFormShow(const QStringList &exist); // TVarFindForm (variable picker)
    bool LocValuesSetsT(const QString &Name);
    bool LocValuesSetsT(const QString &Name, TDataSet &ValuesSetsT);
    void GetVarListFromControl(const TDataSet &row, QStringList &exist, QStringList &system, QStringList &unknown);
    // The page dialog TMapForm on the Maps row in insert or edit state,
    // opened without waiting; `done(true)` when it posted. The view installs it.
    std::function<void(TDataSet &maps, std::function<void(bool posted)> done)> ShowMapForm;
    void NewPageBtnClick();
    void ModPageBtnClick();
    void DelPageBtnClick();
    void UpPageBtnClick();
    void DownPageBtnClick();
    void MapsViewFocusedRecordChanged();
    // --- map designer (MainFormDesigner.cpp): each entry forwards to the
    // installed designer logic; without one they change nothing.
    TDesignerLink *Designer = nullptr;   // installed at start-up; not owned
    // The menu item's click: toggles the mode. With `on`: the mode follows it.
    void TervezoModClick();
    void TervezoModClick(bool on);
    void EnterDesign();
    void DesignStartBtnClick();
    void DesignStopBtnClick();
    void MakeUndo(const QString &Operation);
    void UndoBtnClick();
    void RedoBtnClick();
    void SavePositions();
    bool GetLastSizeValues(const QString &ControlType, const QString &DisplayContent = QString());
    // Pastes the rows of a clipboard table (nullptr: the program's clipboard).
    void Paste(TDataSet *Clipboard = nullptr);
    // Map block files (Ctrl+S, Ctrl+L of the page's menu; designer mode only).
    void BlockSaveMenuClick();
    void BlockLoadMenuClick();
    void SetMaxDim();
    // The page containers' scroll and scroll-end handlers.
    void KvScrollBox1HScrollEnd();
    void KvScrollBox1VScrollEnd();
    void InsertChildControls();
    void InspectorOnBtnClick();
    void SelectInspectorItem(bool First);
    // "Elérési út módosítása": moves the pictures' folders (administrators).
    void ChangePathBtnClick();

    // --- pages and rights (MainFormPages.cpp) ---------------------------------
    TRightsState RightsState;         // what the last rights application decided
    QString ActiveSetPageName;        // the page of SetPages shown (the view keeps it)
    std::function<int()> ActiveMapID; // the map of the active map page; 0 none
    // Applies the logged-in user's rights; the view follows rightsApplied.
    void BeallitasokEngedelyezese();

    // --- variable definitions (MainFormVariables.cpp) ---------------------------
    // "Új változó", "Duplikál", "Új táblázat"; administrators only. A text (the
    // builder's or an expression edit's) names the new variable's block and name.
    // `done(ok)` runs once, when the variable dialog closes (ok: it stored
    // the variable) or at once when the command stops before it.
    void UjValueBtnClick(const std::optional<QString> &Text = std::nullopt, std::function<void(bool ok)> done = {});
    void CopyValueBtnClick(std::function<void(bool ok)> done = {});
    // `done` hears the generator's end: OK with the first new variable's ID
    // (at once with false when nothing opened).
    void UjValueTableBtnClick(std::function<void(bool ok, int FirstVarId)> done = {});
    // Windows of the settings the window layer installs: the variable dialog
    // over NewValuesT (true: a new variable), opened without waiting and
    // calling `closed` once when it closes; and the variable table generator.
    // Unset: the command prepares and stops.
    std::function<void(bool UjAdat, std::function<void(bool ok)> closed)> NewValueForm;
    std::function<void(std::function<void(bool ok, int FirstVarId)> done)> NewValsForm;
    void RunNewValueForm(bool UjAdat, std::function<void(bool ok)> done = {});
    void MakeUndoValues(const QString &Text);   // the designer's variable snapshot
    // --- variable files and the same-address search (MainFormVarFiles.cpp) ----
    void ToolButton7Click();            // "Export": the variables to a workbook
    void ToolButton14Click();           // "Import": variables from a workbook sheet
    void HVACImportBtnClick();          // "Importál": a PLC and its registers from an HVAC text
    void SearchSameAddressBtnClick();   // "Egyező cím": the next pair on one address
    void ShowSameAddress();             // the window of the current variable's address
    QPointer<TSameForm> SameForm;       // "Egyező címek": at most one, freed when closed
    // --- PLC and variable administration (MainFormAdmin.cpp): each forwards to
    // the settings' logic with the host AdminHost builds.
    TAdminHost AdminHost();
    void PlcNewBtnClick();
    void PlcDelBtnClick();
    void PlcUndoBtnClick();
    void PlcRedoBtnClick();
    void PlcClockUploadBtnClick();
    // "Módosít" of the variables: the dialog on a copy of the current row.
    void ModValueBtnClick(std::function<void(bool ok)> done = {});
    // "Töröl": the grid's selected rows, IDs in the order selected.
    void DelValueBtnClick(const QList<int> &SelectedIDs);
    void DelVarTableBtnClick();
    void MoveValuesBtnClick();
    void CopyVarTableBtnClick();
    void WMEnterDesign();                       // designer mode on when it is off
    void PostEnterDesign();                     // WMEnterDesign as a posted message
    // --- help and runtime windows (MainFormHelp.cpp) ---------------------------
    // The help handler of every window: clears CallHelp (no platform help);
    // a keyword request (HelpCommandKeyword) opens that keyword's topic.
    bool HH(int Command, const QString &Data, bool &CallHelp);
    // Help for a keyword, or for a window class or page name the keyword table maps.
    void HH(const QString &keywordOrName);
    // The topic file of a keyword: Help/tarvolin/<keyword>.html.
    static QString HelpTopicFile(const QString &keyword);
    // Fetches the user manual when it is missing or its size differs from the
    // server's (ini Help/ManualFolder; empty: no request). Asynchronous: `done`
    // runs when the check ends, also after a failure (the old file stays).
    void DownloadHelpFile(std::function<void()> done = {});
    // The help page: the manual fetched, then opened as a document.
    void OpenUserManual();
    static QString UserManualFile();   // Help/Felhasználói leírás.pdf of the program folder
    int HelpTransferTimeoutMs = 30000;
    static constexpr qint64 HelpManualLimit = 256ll << 20;
    // Opens a document with its associated program (window layer); never runs it.
    std::function<bool(const QString &fileName)> OpenDocument;
    // The error line's click: the error list window (window layer).
    void ErrorPanelClick();
    std::function<void()> ShowLogForm;
    // The information window of a map button's Controls row (window layer).
    std::function<void(int controlId)> ShowInfoForm;
    // --- chart tab (MainFormCharts.cpp): the logic is TGrafikonPage ------------
    TChartScreens *ChartScreens = nullptr;   // installed by the window layer; not owned
    // Form windows, the report designer and the viewers (charts/runtime/FormWindows.h).
    TFormWindows *FormWindows = nullptr;     // installed by the window layer; not owned
    // Recipes and the other settings pages' commands (app/core/SettingsPages.h).
    TSettingsPages *SettingsPages = nullptr; // installed by the window layer; not owned
    TGrafikonPage *ChartPage();               // created on first use
    // --- data monitor: the export is charts/reports' ----------------------------
    TReportFiles *ReportFiles = nullptr;      // installed by the window layer; not owned
    // Writes the monitor's file; its full name, or empty with `error` set.
    QString SaveMonitorCSV(int monitorId, QString &error);
    TGrafikonDefs *ChartDefs();               // definition editing; created on first use
    void StartGrafikonBtnClick();
    void RemoveGrafikons();
    void GrafikonPagesChange();
    void GrafikonLastBtnClick(bool rebuild = true);
    void WMGrafikonRefresh();
    void CreateTree();
    // --- page change, menus, simulator page, user label (MainFormPageChange.cpp)
    // Asked before Pages shows newPage; false refuses the change (no
    // PagesChange follows). noSender: the first activation's call.
    bool PagesPageChanging(const QString &newPage, bool noSender = false);
    // After every change of Pages (ActivePageName is the new page).
    void PagesChange();
    void ClearGridViews();
    QHash<QString, QString> BoundGrids;   // grid -> dataset bound to it now
    int AlarmSubPage = 0;                 // sub-page of the events page shown (its view keeps it); 1: event lists
    TTabPlacement MapTabs, GrafTabs;      // placements the last check applied
    int SimulatorLastID = 0;              // the simulator row when its page was left
    QString PreviousPageName;             // the page shown before the last change
    // The three mode buttons: leaving On Line needs an administrator; false
    // when refused (the buttons go back to the mode in force).
    bool CommModeBtnClick(TCommMode mode);
    bool SimulatorBtnClick() { return CommModeBtnClick(TCommMode::Simulator); }
    // The user name label: the login dialog (Cancel there logs out).
    void UserNameLabelClick();
    QString UserNameText() const;
    // Messages of other programs (the local message socket).
    void WMHideForm() { emit hideRequested(); }
    void WMWeather();
    // The weather page (settings/runtime/Weather.h): "Beolvas" and "Képek
    // letöltése"; the window layer decodes the icons into Windows bitmaps.
    TWeather &Weather();
    void WeatherReadBtnClick() { DownLoadWeatherData(); }
    void IdoKepDownBtnClick();
    std::function<QByteArray(const QByteArray &icon, QString *error)> WeatherIconToBitmap;
    // The pictures page's library download (MainFormPictures.cpp; the work is
    // settings/runtime/ImageDownload.h): [Download] ImageLibraryUrl into a
    // folder the save dialog hook chooses (none: the program's "Képek/").
    void KepDownBtnClick();
    QString KepDownBtnCaption() const;   // "Kép letöltés (" + host + ")"
    TImageDownload &ImageDownload();
    QString MainUrl;                     // the library's address of the last run
    QString savepath;                    // its local folder, ending with "/"
    std::function<void(const QString &line)> KepDownProgress;   // the page's memo
    // Whether downloaded bytes decode as a picture (window layer: the picture cache's decoder).
    std::function<bool(const QByteArray &bytes, QString *reason)> PictureDecodes;
    // The save dialog proposing `file`; `chosen` runs with the file (empty: cancelled).
    std::function<void(const QString &file, std::function<void(const QString &chosen)> chosen)> KepDownChooseFile;
    // Moves the focus off and back so that the focused editor writes its text.
    std::function<void()> CommitFocusedEdit;

    // Set by the splash box receiver of the window layer.
    void SetInf(const QString &info, int pos) { emit splashInfo(info, pos); }

signals:
    void errorInfoChanged(const QString &text, bool panelVisible);
    void splashInfo(const QString &info, int pos);
    void splashDone();
    void commModeChanged(TCommMode mode);
    void activePageRequested(const QString &pageName);
    void chartTabsChanged(const QStringList &captions);
    void alarmLinesChanged(bool repaint);
    void eventLinesChanged();
    void speechVoicesChanged(const QStringList &voices, int selected);
    void mapTabRenamed(const QString &oldCaption, const QString &newCaption, TColor color);
    void cycleLabelsChanged();
    void valuesNowUpdated();
    void statusInfoChanged();
    void plcFormRequested(TPlcForm *plc);
    void rightsApplied();
    void gridBindingChanged(const QString &grid, TDataSet *dataSet);   // nullptr: unbind
    void statusInfoShown(bool shown);
    void tabPlacementsChanged();
    void subPageRequested(const QString &pageControl, int index);
    void hideRequested();
    // Trees and chart tabs follow a navigation (their owners connect).
    void mapTreeSelectRequested(const QString &mapName);
    void chartTreeSelectRequested(const QString &grafikon);
    // Every chart tab of that caption, in turn; load: its definition is read anew.
    void chartTabRequested(const QString &grafikon, bool load = false);

private:
    // The database label's save-as and import, made at their first use.
    TProjectDbFiles &ProjectDbFiles();
    std::shared_ptr<TProjectDbFiles> projectDb_;
    TWeather *weather_ = nullptr;   // child of this
    TImageDownload *imageDownload_ = nullptr;   // child of this
    // Steps of the first activation that later subsystems provide; each is
    // its one hand-over point.
    void StartModemIfEnabled();
    void CreateSpeechEngine();
    void ApplyZoom();
    void BuildChartTabs();
    void AdminStartParameter();
    void CreateTreesAndPages();
    void OpenPopupMaps();
    void SelectFirstPage();
    void LookSaveData();
    void ApplyScanTimeSetting();
    void ShowMonitorWindows();
    void SelectOptionClick();
    // Page change steps of later subsystems, one named place each.
    void ChartPageShown(bool shown);    // GrafikonPagesChange / RemoveGrafikons
    void EventListsShown();             // EventTabsShow
    void HelpTabSelected();             // DownloadHelpFile, then the manual opens
    void DownLoadWeatherData();
    void RestartHoursDefaults();
    // Meeting points of the cycle and the close that other subsystems fill.
    void StopOwnersTimers();
    void CloseGsmPort();
    void DetachFormReports();
    bool PlcImageOf(int plcId, TPlcImageRef &out);
    QList<double> PlcStatPercents(bool reset);
    QStringList PlcNames() const;
    bool PlcErrorAt(int index) const;
    bool AllPortsDone() const;
    void CloseStep2(std::function<void()> done);
    TValueUpdate valueUpdate_;
    void CycleCreate();
    void CycleDestroy();

    // Alarms and logging: set-up, the evaluator, and their hand-overs.
    void SetupAlarmsAndLogging();
    void TeardownAlarmsAndLogging();
    double AlarmEvaluate(const QString &context, const QString &expression, bool &failed, bool &compiled,
                         TFormulaBinder::THandle *held = nullptr);
    QString AlarmExpand(const QString &text);
    QList<TPlcAlarmRef> PlcCommAlarms();
    void PopupMap(bool Grafikon, int MapID);
    void AlarmPassDone();
    void AddGrafikonPoint(class TVar &v, bool periodic);
    void RefreshChartPage();
    void SlideTrendWindows();
    bool alarmPlayerEnabled_ = false;
    const QObject *eventXTWatched_ = nullptr;
    bool conditionsDirty_ = true;
    bool loginOpen_ = false;
    void movePage(bool up);

    QString errorText_;
    bool errorPanelVisible_ = true;
    TNotifications *notify_ = nullptr;
    TEventLists *eventLists_ = nullptr;
    TEventSettings *eventSettings_ = nullptr;
    // Steps of the e-mail composition other subsystems provide.
    QStringList MailFormExport(int urlapId, const QString &base, QString &error);
    QString MailMonitorFile(int monitorId, QString &error);
    QString MailExpandText(const QString &text);
    // The program's sound-file player.
    void PlaySoundFile(const QString &fileName);
    // The user manual's check and download.
    QNetworkAccessManager *helpNet_ = nullptr;
    bool helpBusy_ = false;
    QList<std::function<void()>> helpWaiters_;
    void OpenDocumentFile(const QString &fileName);
};

extern TMainForm *MainForm;

// Queues one SMS or voice call of the telephone queue (HivasT).
void QueueCall(std::optional<int> TelefonID, std::optional<int> TelefonGroupID, bool SMS, bool ClearIfDone,
               const QString &Szam, const QString &Alarm, TDateTime Idopont);

} // namespace tv
