#pragma once
// The GSM modem: its serial port and the reset switch's port, the start-up
// dialogue, calls that speak an alarm, SMS in text mode, answering known
// callers and the SMS command, and the once-a-second watchdog. Every
// dialogue is a state machine driven by parsed replies and timers; one runs
// at a time, and the phone-line counter TelefonSzabad is 0 while it runs and
// 1 on every way out. Every command written, the watchdog's probe included,
// owes one final answer; no other command is written while one is owed (a
// wait's repeats of its own command aside), so each answer is matched with
// its own command.

#include "app/notify/GsmMemo.h"
#include "app/notify/ModemReply.h"
#include "app/notify/NotifySettings.h"
#include "app/notify/NotifyText.h"
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QSerialPort;

namespace tv {

class TSpVoice;

// A dialogue's outcome: true when the call was answered / the SMS accepted.
using TDoneFn = std::function<void(bool)>;

class TGsmModem : public QObject {
    Q_OBJECT
public:
    TGsmModem(TNotifyEnv env, int *telefonSzabad, QObject *parent = nullptr);
    ~TGsmModem() override;

    QSerialPort *GSM;
    QSerialPort *GsmReset;
    TGsmMemo *GsmMemo;
    TSpVoice *SpVoice = nullptr;   // not owned; no voice: readings end at once

    int GSMAT = 0;
    int RingCount = 0;
    QString LastSmsSender;
    bool Beszel = false;
    int TelefonSzabad() const { return *szabad_; }
    bool DialogueRunning() const { return running_; }
    // A command written has not had its final answer yet (nor timed out).
    bool AnswerOwed();

    // Port settings from the ini (sections "GSM" and "GsmReset"), the defaults
    // where a value is missing or unreadable.
    void LoadPortSettings();
    static void SavePortSettings(QSerialPort &port, const QString &section);
    // The SMS command word (ini [GSM] SmsCommand, default "772").
    static QString SmsCommand();

    void StartModem();
    // A voice call speaking `alarm`; `done(answered)`.
    void Hivas(const QString &alarm, const QString &telszam, TDoneFn done);
    // One SMS through the modem in text mode; `done(accepted)`.
    void SendSMS(const QString &alarm, const QString &telszam, TDoneFn done);
    // Once a second: the AT probe and the power cycle through the reset switch.
    void GsmWatchdog();
    void Close();

    // Dialogues that are not the modem's own (the SMS gateway) hold the line too.
    void BeginLine();
    void EndLine();

    // Called (queued) after four rings of a known caller / the SMS command.
    void WMAnswerCall();
    void WMReplySms(const QString &sender);
    // Queues the reply of the SMS command (set by the owner of the queue).
    std::function<void(const QString &number, const QString &text)> QueueSmsReply;

    static constexpr int SmsConfirmSeconds = 60;
    static constexpr int SpeechLimitMs = 100000;   // about 10000 steps of 10 ms

signals:
    void portOpenChanged(bool open);

private:
    enum class TAnswer { Ok, Prompt, SmsDone };
    struct TWait {
        bool active = false;
        QByteArray command;
        bool repeat = false;
        TAnswer answer = TAnswer::Ok;
        bool callType = false;
        bool held = false;   // not written yet: an earlier command owes its answer
        int mine = 0;        // answers owed to this wait's copies (the last ones owed)
        int result = -1;     // decided, waiting for the other copies
        int step = 0;
        std::function<void(int)> then;
    };

    void GSMRxChar();
    void HandleEvent(const TModemEvent &e);
    void PortError();
    bool OpenGsm(QString *error);
    // The common start of a call and an SMS: the line taken, the number
    // checked, the port open; false (and `done` called) when it cannot go on.
    bool OpenLine(const QString &telszam, TDoneFn &done, bool reportOpenError);
    bool OpenReset(QString *error);
    void WriteReset(const QString &templ);
    // Writes one command line; its final answer is owed for up to answerMs.
    void Command(const QByteArray &command, int answerMs);
    // Runs `f` once nothing is owed (at once, or on the owed answer or its time-out).
    void WhenNothingOwed(std::function<void()> f);
    void ReleaseHeld();
    // Answers owed and not come in time are no longer waited for, only expected late.
    void GiveUpOwed();
    void StartWait(int len);
    // Writes `command` once nothing is owed (repeated every 100 ms when `repeat`) and
    // waits up to len seconds; then(0 none, 1 answer, 2 BUSY, 3 NO CARRIER).
    void WaitForGSMOK(const QByteArray &command, TAnswer answer, int len, bool repeat, std::function<void(int)> then);
    void FinishWait(int result);
    void Tick();
    void Begin();
    void End(const TDoneFn &done, bool ok);
    QString PortName() const;
    TSpeechParams Params() const;

    // Readings of a connected call.
    void Reading();
    void SpVoiceEndStream();
    void HangUp();

    TNotifyEnv env_;
    int *szabad_;
    TModemReplyParser parser_;
    TWait wait_;
    int owed_ = 0, late_ = 0;
    qint64 owedUntil_ = 0, lateUntil_ = 0;   // on clock_
    QElapsedTimer clock_;
    std::function<void()> held_;
    QTimer tick_, deadline_, pause_, speechLimit_, owedTimer_;
    bool running_ = false;
    bool pendingRing_ = false;
    QString lastUnknown_;
    qint64 lastUnknownMs_ = 0;

    // The running call or answered call.
    enum class TSpeechMode { None, Call, Answer };
    TSpeechMode speechMode_ = TSpeechMode::None;
    QString callText_;
    int count_ = 0;
    bool busySeen_ = false;
    TDoneFn done_;
};

} // namespace tv
