#pragma once
// The alarm and event engine: evaluates every event condition once per
// after-scan pass, debounces them by pass counts, logs switch-on and
// switch-off rows into Events and alarm rows into Alarms, keeps the alarm
// register JelzoW and composes the alarm and event lines. The main window
// owns one (TMainForm::HandleAlarms) and gives it its services as hooks.

#include "app/alarms/AlarmLines.h"
#include "app/alarms/EventStore.h"
#include "common/DelphiFmt.h"
#include "expression/BraceText.h"
#include "expression/FormulaBinder.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tv {

class TDataSet;
class TConnection;

// Bits of JelzoW.
enum TJelzoBits : quint16 {
    jbAlarmed = 0x0001,        // an alarm started in this pass / a PLC alarm is shown
    jbRing = 0x0006,           // a new alarm; cleared when ClearRing runs out
    jbNyugtazniKell = 0x0008,  // acknowledgement needed
};

// One evaluation of an expression. Compiled false: the text does not compile
// (syntax, unknown name); Failed: it compiled but failed while running. Both
// count as 0.
struct TEvalResult {
    double Value = 0;
    bool Failed = false;
    bool Compiled = true;
    QString Text;    // the engine's result text (the parts in braces of texts)
    QString Error;
};
// A condition's compiled code, kept by the engine per condition text.
using TConditionCode = TFormulaBinder::THandle;
using TConditionEvaluator =
    std::function<TEvalResult(const QString &context, const QString &expression, TConditionCode &code)>;

// One event condition: its EventExp definition and its run-time state.
struct TEventCond {
    int ID = 0;
    int EventGroupID = 0;
    QString ExpOn, StrOn, ExpOff, StrOff;
    bool AlarmOn = false, AlarmOff = false, AlarmOnPhone = false, AlarmOffPhone = false;
    bool EventOff = false, Inactive = false;
    int AlarmOnScan = 0, AlarmOffScan = 0;
    std::optional<int> ReCanAlarmMin;
    std::optional<int> MapID;

    int EventXOn = 0, EventXOff = 0;
    // The open switch-on: set from the switch-on until the switch-off. The
    // row is the Events row written for it (none on a PC that does not save).
    bool EventOpen = false;
    std::shared_ptr<TEventRowId> EventRow;
    bool AlarmStarted = false;
    TDateTime AlarmTime = 0;
    bool EventStarted = false;
    TDateTime EventTime = 0;
    TDateTime LastAlarm = 0;
    QString LastMsg;
    // Texts that did not compile: reported once, skipped until they change.
    QString BadOn, BadOff;
    // The evaluation's context texts, made once per definition.
    QString ContextOn, ContextOff;
    // The compiled codes of ExpOn and ExpOff (Hooks.Evaluate).
    TConditionCode CodeOn, CodeOff;
};

// The communication alarm state of one PLC window.
struct TPlcAlarmRef {
    QString Name;
    int ALarmOut = 0;
    bool PlcError = false;
    bool *UjRiasztas = nullptr;
    bool *RiasztasTorles = nullptr;
    TDateTime *AlarmTime = nullptr;
};

// Settings the pass reads (Settings row).
struct TAlarmSettings {
    QString AcknoledgeEvent, EventSound, AlarmSound;
    bool EventBeep = false, AlarmNino = false, NotAlarmWindow = false;
    bool AlarmWindowStayOnTop = false, NoMailInAdmin = false;
    int AlarmSoundRepeat = 1;
    // Reads the current row of a Settings dataset; missing fields keep defaults.
    static TAlarmSettings FromDataSet(const TDataSet *settings);
};

// What the engine needs of the main window and the other subsystems.
struct TAlarmHooks {
    TConditionEvaluator Evaluate;                       // CalcValueOf with the kept code
    std::function<QString(const QString &)> Expand;     // ExpandAlarmText
    std::function<bool()> Closing;
    std::function<QList<TPlcAlarmRef>()> PlcAlarms;
    std::function<void(int mapId)> PopupMap;
    std::function<void(int id)> AlarmNotify;            // a non-alarm event started
    std::function<void()> EventsWritten;                // restart EventRefreshTimer
    std::function<void(bool fromCondition)> Acknowledge;   // Nyugtazas
    std::function<void()> EventSoundAndBeep;            // the event-started step
    std::function<bool()> NewAlarmSounds;               // true when bit 3 is needed
    std::function<void()> StopAlarmSound;
    std::function<void(const QList<TAlarmLine> &, bool newAlarm, bool repaint)> ShowAlarmLines;
    std::function<void(const QList<TAlarmLine> &)> ShowEventLines;
    std::function<void()> ShowAlarmWindow;              // without activation, stay on top by setting
    std::function<void()> HideAlarmWindow;
    std::function<bool()> Telefonalhat, SMStKuldhet;
    std::function<void(std::optional<int> telefonId, std::optional<int> telefonGroupId, bool sms,
                       bool clearIfDone, const QString &szam, const QString &alarm, TDateTime idopont)> QueueCall;
    std::function<void()> ClearCallQueue;               // empties HivasT
    // Sends one alarm mail for the current row of the EmailTimeT dataset.
    std::function<void(const QString &extraMsg)> MakeEmail;
    std::function<bool()> MailBlocked;                  // NoMailInAdmin+Admin100, 900 s after designer mode
    std::function<std::optional<int>()> UserId;         // logged-in user, null when none
    std::function<void(const QString &)> Error;         // WErrorInfo
};

// One telephone number of Telefon2 with its group's switches.
struct TPhoneNumber {
    int ID = 0;
    int TelefonGroupID = 0;
    QString Szam;
    bool SMS = false, Hivas = false, SMSAll = false;
    int Kiserlet = 0, Varakozas = 0;
};

class TAlarmEngine {
public:
    TAlarmEngine();
    ~TAlarmEngine();

    TAlarmHooks Hooks;
    quint16 *JelzoW = nullptr;       // the main window's alarm register
    int ClearRing = 0;
    int Timer1Interval = 20;
    bool SavingPC = false;           // SetByPCTSaveData at the pass
    TAlarmSettings Settings;
    TEventStore Store;               // Events and Alarms rows of the saved-data database
    TConnection *StoreConnection = nullptr;

    // Design-database inputs (read when a pass needs them).
    TConnection *Design = nullptr;
    TDataSet *EmailTimeT = nullptr;

    // (Re)loads the definitions from an EventXT-shaped dataset; the run-time
    // state of a condition whose ID stays is kept.
    void LoadConditions(TDataSet &eventXT);
    std::vector<TEventCond> &Conditions() { return conds_; }

    // One pass (TMainForm.HandleAlarms).
    void HandleAlarms();
    bool Busy() const { return busy_; }

    // Active lines of the conditions of a group (0 = all): "HH:NN" + two
    // blanks + the last text, the alarm line before the event line.
    QStringList GetEventText(int eventGroupId) const;

    // The texts of the previous pass.
    QString LastAlarmText, LastEventText;
    QList<TAlarmLine> AlarmLines, EventLines;

    // The telephone numbers in queue order and the (event group, telephone
    // group) links with their Active flag; read from the design database.
    void LoadPhoneBook();
    QList<TPhoneNumber> PhoneNumbers;
    QHash<quint64, bool> TelEventLinks;   // key: eventGroup << 32 | telefonGroup

private:
    struct PassState;
    void PlcAlarmsStep(PassState &p);
    void ConditionStep(TEventCond &c, PassState &p);
    void SwitchOn(TEventCond &c, PassState &p);
    void SwitchOff(TEventCond &c, PassState &p);
    void Lines(const TEventCond &c, PassState &p);
    void AddLine(QList<TAlarmLine> &lines, QString &text, const QString &raw, bool settled, TDateTime time,
                 const PassState &p);
    void AfterRows(PassState &p);
    void PhoneJobs(const PassState &p);
    void AlarmMails(const PassState &p);
    bool EvalCondition(TEventCond &c, bool off, bool &value);
    TEvalResult Evaluate(const QString &context, const QString &expression, TConditionCode &code);
    void Report(const QString &text);
    QString Expand(const QString &text);

    std::vector<TEventCond> conds_;
    bool busy_ = false;
    QString badAck_;
    TConditionCode ackCode_;
};

// "minusz " for every "-" (the alarm text is also spoken).
QString MinusWords(const QString &text);

// The default evaluator over the expression engine alone (no variable
// substitution): compile check first, then the number.
class TArtFormula;
TEvalResult EvaluateWithFormula(TArtFormula &calc, const QString &expression);

} // namespace tv
