/*
 * Drives a GSM modem over a serial port with AT commands: it calls a number and reads a text
 * aloud, sends text messages, answers known callers and resets a modem that stays silent. A
 * dialogue is a chain of WaitForGSMOK calls, each step started in the callback of the one before.
 * Received bytes go from GSMRxChar through the parser to HandleEvent, which ends the wait. Begin
 * and End bracket a dialogue through running_ and the counter behind szabad_. Answers do not name
 * their command, so owed_, late_ and wait_.mine count whose turn it is.
 */
#include "app/notify/GsmModem.h"
#include "app/notify/NotifyText.h"
#include "app/notify/Speech.h"
#include "common/ErrorLine.h"
#include "common/IniFile.h"
#include "common/Log.h"
#include "plc/PlcConnection.h"
#include <QDateTime>
#include <QSerialPort>

namespace tv {

namespace {
// Used where the ini value is missing or not usable.
struct TPortDefaults {
    int baud;
    QSerialPort::Parity parity;
};

QString ParityText(QSerialPort::Parity p)
{
    switch (p) {
    case QSerialPort::EvenParity: return QStringLiteral("Even");
    case QSerialPort::OddParity: return QStringLiteral("Odd");
    case QSerialPort::MarkParity: return QStringLiteral("Mark");
    case QSerialPort::SpaceParity: return QStringLiteral("Space");
    default: return QStringLiteral("None");
    }
}

// Every setting falls back on its own, so one bad entry does not spoil the others: a BaudRate of
// "abc" gives def.baud, DataBits of 9 gives 8, and an unknown Parity keeps def.parity.
void LoadPort(QSerialPort &port, const QString &section, const TPortDefaults &def)
{
    TIniFile &ini = IniFile();
    QString name = ini.ReadString(section, QStringLiteral("Port"), QStringLiteral("COM1")).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("COM1");
    port.setPortName(SerialPortDevice(name));
    // The port itself gets the device name; the name as configured is kept here for PortName and
    // SavePortSettings.
    port.setProperty("tvPortName", name);
    bool ok = false;
    const int baud = ini.ReadString(section, QStringLiteral("BaudRate")).trimmed().toInt(&ok);
    port.setBaudRate(ok && baud > 0 ? baud : def.baud);
    const int bits = ini.ReadString(section, QStringLiteral("DataBits")).trimmed().toInt(&ok);
    port.setDataBits(ok && bits >= 5 && bits <= 8 ? QSerialPort::DataBits(bits) : QSerialPort::Data8);
    const QString stop = ini.ReadString(section, QStringLiteral("StopBits")).trimmed();
    port.setStopBits(stop == QLatin1String("2")     ? QSerialPort::TwoStop
                     : stop == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                    : QSerialPort::OneStop);
    const QString parity = ini.ReadString(section, QStringLiteral("Parity")).trimmed().toLower();
    QSerialPort::Parity p = def.parity;
    for (auto candidate : {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
                           QSerialPort::MarkParity, QSerialPort::SpaceParity})
        if (parity == ParityText(candidate).toLower())
            p = candidate;
    port.setParity(p);
    const QString flow = ini.ReadString(section, QStringLiteral("FlowControl")).trimmed().toLower();
    port.setFlowControl(flow == QLatin1String("hardware")   ? QSerialPort::HardwareControl
                        : flow == QLatin1String("software") ? QSerialPort::SoftwareControl
                                                            : QSerialPort::NoFlowControl);
}

const TPortDefaults GsmDefaults{115200, QSerialPort::NoParity};
const TPortDefaults ResetDefaults{19200, QSerialPort::EvenParity};
// How long the answer of a command written outside a wait (the probe, ATA, ATH) is owed.
constexpr int AnswerMs = 1000;
// How long answers given up on may still arrive late (and are then nobody's).
constexpr int LateMs = 5000;
} // namespace

// The counter behind telefonSzabad is not owned and is written without a null check, so it must be
// valid and outlive this object. The two ports and the memo are children of this object and go
// with it.
TGsmModem::TGsmModem(TNotifyEnv env, int *telefonSzabad, QObject *parent)
    : QObject(parent), GSM(new QSerialPort(this)), GsmReset(new QSerialPort(this)), GsmMemo(new TGsmMemo(this)),
      env_(std::move(env)), szabad_(telefonSzabad)
{
    LoadPort(*GSM, QStringLiteral("GSM"), GsmDefaults);
    LoadPort(*GsmReset, QStringLiteral("GsmReset"), ResetDefaults);
    connect(GSM, &QSerialPort::readyRead, this, &TGsmModem::GSMRxChar);
    connect(GSM, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Other errors, such as an unsupported control line, leave the port open.
        if (e == QSerialPort::ResourceError || e == QSerialPort::WriteError || e == QSerialPort::ReadError)
            PortError();
    });
    tick_.setInterval(100);
    connect(&tick_, &QTimer::timeout, this, &TGsmModem::Tick);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (!wait_.active)
            return;
        // The answers still missing move to late_ before the callback runs, so the next command
        // does not take them for its own. A repeated command that got one good answer counts as
        // done even when its other copies stay unanswered.
        GiveUpOwed();
        FinishWait(wait_.result > 0 ? wait_.result : 0);
    });
    // owedUntil_ and lateUntil_ are milliseconds of this clock, which does not follow changes of
    // the system time.
    clock_.start();
    owedTimer_.setSingleShot(true);
    connect(&owedTimer_, &QTimer::timeout, this, [this] {
        GiveUpOwed();
        ReleaseHeld();
    });
    pause_.setSingleShot(true);
    speechLimit_.setSingleShot(true);
    connect(&speechLimit_, &QTimer::timeout, this, [this] {
        if (speechMode_ == TSpeechMode::None)
            return;
        GsmMemo->Add(QStringLiteral("Hívás idő túlfutás hiba."));
        GsmMemo->Add(QStringLiteral("Speech engine törölve."));
        if (SpVoice)
            SpVoice->Skip();
        GsmMemo->Add(QStringLiteral("Speech engine frissítve."));
        // The reading counts as ended: a call goes on to its next reading or hangs up, an answered
        // call hangs up.
        SpVoiceEndStream();
    });
}

TGsmModem::~TGsmModem() = default;

QString TGsmModem::SmsCommand()
{
    const QString c = IniFile().ReadString(QStringLiteral("GSM"), QStringLiteral("SmsCommand"), QStringLiteral("772"));
    // The default above covers a missing key, this one a key with an empty value, which would
    // otherwise match every blank message in HandleEvent.
    return c.isEmpty() ? QStringLiteral("772") : c;
}

void TGsmModem::LoadPortSettings()
{
    LoadPort(*GSM, QStringLiteral("GSM"), GsmDefaults);
    LoadPort(*GsmReset, QStringLiteral("GsmReset"), ResetDefaults);
}

// Writes the keys and spellings LoadPort reads back; the two must be changed together.
void TGsmModem::SavePortSettings(QSerialPort &port, const QString &section)
{
    TIniFile &ini = IniFile();
    const QString name = port.property("tvPortName").toString();
    ini.WriteString(section, QStringLiteral("Port"), name.isEmpty() ? port.portName() : name);
    ini.WriteString(section, QStringLiteral("BaudRate"), QString::number(port.baudRate()));
    ini.WriteString(section, QStringLiteral("DataBits"), QString::number(int(port.dataBits())));
    ini.WriteString(section, QStringLiteral("StopBits"),
                    port.stopBits() == QSerialPort::TwoStop          ? QStringLiteral("2")
                    : port.stopBits() == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                     : QStringLiteral("1"));
    ini.WriteString(section, QStringLiteral("Parity"), ParityText(port.parity()));
    ini.WriteString(section, QStringLiteral("FlowControl"),
                    port.flowControl() == QSerialPort::HardwareControl   ? QStringLiteral("Hardware")
                    : port.flowControl() == QSerialPort::SoftwareControl ? QStringLiteral("Software")
                                                                         : QStringLiteral("None"));
}

QString TGsmModem::PortName() const
{
    const QString n = GSM->property("tvPortName").toString();
    return n.isEmpty() ? GSM->portName() : n;
}

TSpeechParams TGsmModem::Params() const
{
    const TNotifySettings s = env_.Settings();
    return SpeechParams(s.SpeechVolume, s.SpeechPitch, s.SpeechSpeed);
}

bool TGsmModem::OpenGsm(QString *error)
{
    if (GSM->isOpen())
        return true;
    // A half-received line or an unpaid answer from before the port was closed has no meaning on
    // the new connection.
    parser_.Reset();
    owed_ = late_ = 0;
    if (!GSM->open(QIODevice::ReadWrite)) {
        if (error)
            *error = GSM->errorString();
        return false;
    }
    // A line without modem-control lines (a pty) refuses these; that is fine.
    GSM->setDataTerminalReady(false);
    GSM->clearError();
    emit portOpenChanged(true);
    return true;
}

bool TGsmModem::OpenReset(QString *error)
{
    if (GsmReset->isOpen())
        return true;
    if (!GsmReset->open(QIODevice::ReadWrite)) {
        if (error)
            *error = GsmReset->errorString();
        return false;
    }
    GsmReset->setDataTerminalReady(false);
    GsmReset->setRequestToSend(false);
    GsmReset->clearError();
    return true;
}

void TGsmModem::WriteReset(const QString &templ)
{
    bool bad = false;
    const QByteArray bytes = ParseGsmCommand(templ, &bad);
    if (bad)
        ErrorInfo(QStringLiteral("Hibás Gsm Reset parancs: ") + templ);
    if (!bytes.isEmpty() && GsmReset->isOpen())
        GsmReset->write(bytes);
}

void TGsmModem::Close()
{
    const bool was = GSM->isOpen();
    GSM->close();
    GsmReset->close();
    // The counts are cleared before ReleaseHeld, so the held step runs at once, finds the port
    // closed and fails instead of waiting for an answer.
    owed_ = late_ = 0;
    ReleaseHeld();
    if (wait_.active)
        FinishWait(0);
    if (was)
        emit portOpenChanged(false);
}

// An error during a reading ends it as a hang-up does: count_ at its limit lets SpVoiceEndStream
// go to HangUp instead of another reading.
void TGsmModem::PortError()
{
    if (!GSM->isOpen())
        return;
    GsmMemo->Add(QStringLiteral("GSM port hiba: ") + GSM->errorString());
    GSM->clearError();
    GSM->close();
    emit portOpenChanged(false);
    owed_ = late_ = 0;
    ReleaseHeld();
    // The dialogue fails at once.
    if (wait_.active)
        FinishWait(0);
    else if (speechMode_ != TSpeechMode::None) {
        if (SpVoice)
            SpVoice->Skip();
        count_ = 3;
        SpVoiceEndStream();
    }
}

// Each command written owes one final answer. The common time limit only moves forward: with a
// limit at 42000 ms, a probe written at 3000 ms with 1000 ms to answer leaves it at 42000.
void TGsmModem::Command(const QByteArray &command, int answerMs)
{
    if (!GSM->isOpen())
        return;
    GSM->write(command + "\r\n");
    ++owed_;
    owedUntil_ = std::max(owedUntil_, clock_.elapsed() + answerMs);
}

// Not a plain query: once the time limit has passed, the owed answers are given up here and the
// result is false.
bool TGsmModem::AnswerOwed()
{
    if (owed_ > 0 && clock_.elapsed() >= owedUntil_)
        GiveUpOwed();
    return owed_ > 0;
}

void TGsmModem::GiveUpOwed()
{
    // Nothing waits for them any more; a slow modem's answers, should they
    // still come, must not be taken for the next command's.
    if (owed_ > 0) {
        late_ += owed_;
        lateUntil_ = clock_.elapsed() + LateMs;
    }
    owed_ = 0;
}

// Runs f at once, or when the last owed answer has come or its time is up. There is one place for
// a held step, so a second one would replace the first.
void TGsmModem::WhenNothingOwed(std::function<void()> f)
{
    if (!AnswerOwed())
        return f();
    held_ = std::move(f);
    owedTimer_.start(int(std::max<qint64>(0, owedUntil_ - clock_.elapsed())));
}

void TGsmModem::ReleaseHeld()
{
    owedTimer_.stop();
    // held_ is emptied before the call, because the step may hold another one.
    if (auto f = std::exchange(held_, {}))
        f();
}

void TGsmModem::Begin()
{
    running_ = true;
    *szabad_ = 0;
}

void TGsmModem::End(const TDoneFn &done, bool ok)
{
    // The state is reset before the callback, so that done can start the next dialogue; with
    // running_ still set, OpenLine would refuse it. The counter restarts at 1, below the 2
    // WMAnswerCall needs and the 6 GsmWatchdog needs, so neither acts right after a run.
    running_ = false;
    speechMode_ = TSpeechMode::None;
    Beszel = false;
    *szabad_ = 1;
    if (done)
        done(ok);
}

void TGsmModem::BeginLine() { Begin(); }
void TGsmModem::EndLine() { End({}, true); }

// --- the wait ------------------------------------------------------------------

void TGsmModem::WaitForGSMOK(const QByteArray &command, TAnswer answer, int len, bool repeat, std::function<void(int)> then)
{
    // Sends a command and calls `then` once with the outcome: 1 for the expected answer, 2 for
    // busy, 3 for no carrier, 0 for an error, a timeout, a closed port or program end. An empty
    // command sends nothing and waits for answers already owed. len is the limit in seconds; from
    // 2 up the wait also reacts to busy and no carrier. A wait still active would be overwritten
    // without its callback, so start the next one only after it has finished.
    wait_ = TWait{};
    wait_.active = true;
    wait_.command = command;
    wait_.repeat = repeat;
    wait_.answer = answer;
    wait_.callType = len >= 2;
    wait_.then = std::move(then);
    *szabad_ = 0;
    GsmMemo->Add(QStringLiteral("0"));
    tick_.start();
    if (command.isEmpty())
        return StartWait(len);   // the answer owed to what the caller wrote is this wait's
    wait_.held = true;
    // An answer to an earlier command, such as a watchdog probe, must be in or given up before
    // this command goes out. The time limit of len seconds starts only then.
    WhenNothingOwed([this, len] { StartWait(len); });
}

void TGsmModem::StartWait(int len)
{
    wait_.held = false;
    if (!GSM->isOpen()) {
        // The failure goes through the event loop, so the callback does not run inside the call
        // that asked for the wait.
        QMetaObject::invokeMethod(this, [this] { if (wait_.active) FinishWait(0); }, Qt::QueuedConnection);
        return;
    }
    if (wait_.command.isEmpty()) {
        // In SendSMS the prompt leaves the answer to AT+CMGS owed, so owed_ is 1 here and the OK
        // after the text belongs to this wait.
        wait_.mine = owed_;
        owedUntil_ = std::max(owedUntil_, clock_.elapsed() + len * 1000);
    } else {
        Command(wait_.command, len * 1000);
        wait_.mine = 1;
    }
    deadline_.start(len * 1000);
}

void TGsmModem::Tick()
{
    if (!wait_.active)
        return;
    wait_.step += 100;
    GsmMemo->Counter(wait_.step);
    // A repeated command is written again every 100 ms until the first good answer. If that comes
    // at 250 ms, copies went out at 0, 100 and 200 ms and mine was 3; it falls to 2, and the wait
    // lasts until the other two are answered or the deadline comes.
    if (wait_.repeat && !wait_.held && wait_.result < 0 && !wait_.command.isEmpty() && GSM->isOpen()) {
        Command(wait_.command, deadline_.remainingTime());
        ++wait_.mine;
    }
    if (env_.Closing())
        FinishWait(0);
}

void TGsmModem::FinishWait(int result)
{
    tick_.stop();
    deadline_.stop();
    if (!wait_.active)
        return;
    // The command was not sent yet; without this its held start would still run later, on a wait
    // that no longer exists.
    if (wait_.held) {
        owedTimer_.stop();
        held_ = {};
    }
    // The callback usually starts the next wait in wait_, so it is moved out and wait_ cleared
    // before it is called.
    auto then = std::move(wait_.then);
    wait_ = TWait{};
    if (then)
        then(result);
}

void TGsmModem::GSMRxChar()
{
    const QByteArray data = GSM->readAll();
    if (data.isEmpty())
        return;
    // Only the log entry is cut to MaxLine; the parser gets all bytes.
    GsmMemo->Add(QString::fromLatin1(data.left(TModemReplyParser::MaxLine)));
    std::vector<TModemEvent> events;
    parser_.Feed(data, events);
    for (const TModemEvent &e : events)
        HandleEvent(e);
}

void TGsmModem::HandleEvent(const TModemEvent &e)
{
    using K = TModemEventKind;
    switch (e.Kind) {
    case K::Ok:
        // Any OK shows that the modem is alive and restarts the watchdog's count.
        GSMAT = 0;
        break;
    case K::Overlong:
        WriteLog(QStringLiteral("GSM modem: 4 KiB-nál hosszabb sor, eldobva."));
        return;
    case K::Ring:
        pendingRing_ = true;
        return;
    case K::Clip: {
        // A caller number counts only once per RING, so RingCount counts rings.
        if (!pendingRing_)
            return;
        pendingRing_ = false;
        if (!NumberInList(e.Text, env_.KnownNumbers())) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // The time is renewed at every ring, so one long call is logged once. Rings at 0, 5
            // and 10 s give one line; the same number at 75 s, 65 s after its last ring, gives
            // another.
            if (e.Text != lastUnknown_ || now - lastUnknownMs_ > 60000)
                WriteLog(QStringLiteral("Ismeretlen hívó: ") + e.Text);
            lastUnknown_ = e.Text;
            lastUnknownMs_ = now;
            return;
        }
        ++RingCount;
        // The fourth ring of known callers is answered. While the line is not free long enough the
        // count is kept, and the next ring tries again.
        if (RingCount > 3 && *szabad_ >= 2) {
            RingCount = 0;
            QMetaObject::invokeMethod(this, &TGsmModem::WMAnswerCall, Qt::QueuedConnection);
        }
        return;
    }
    case K::Cmt:
        LastSmsSender = e.Text;
        // The whole message, apart from surrounding blanks, must be the command; a longer text
        // containing it gets no reply.
        if (e.Body.trimmed() == SmsCommand()) {
            // The reply goes to this sender, whatever arrives before it is queued.
            const QString sender = e.Text;
            if (NumberInList(sender, env_.KnownNumbers()))
                QMetaObject::invokeMethod(this, [this, sender] { WMReplySms(sender); }, Qt::QueuedConnection);
            else
                WriteLog(QStringLiteral("Ismeretlen hívó: ") + sender);
        }
        return;
    default:
        break;
    }

    // A final answer pays the oldest answer expected: first those given up
    // on, then those owed, of which the wait's own copies are the last.
    bool own = false;
    if (e.IsFinal()) {
        const bool owed = AnswerOwed();   // gives up the overdue ones first
        // Overdue debts expire after LateMs; otherwise an answer that never came would swallow a
        // valid one later. With late_ 1 and owed_ 1 the first OK only clears late_, and the second
        // one reaches the wait.
        if (late_ > 0 && clock_.elapsed() >= lateUntil_)
            late_ = 0;
        if (late_ > 0) {
            --late_;
        } else if (owed) {
            // Answers come in the order of the commands. With owed_ 3 and mine 2 the next answer
            // belongs to an earlier command; after it owed_ is 2 and the following ones are the
            // wait's.
            own = wait_.active && !wait_.held && owed_ <= wait_.mine;
            --owed_;
            if (own)
                --wait_.mine;
            // Released through the event loop, after the remaining events of this block of data;
            // the count is checked again because a new command may have been written by then.
            if (owed_ == 0 && held_)
                QMetaObject::invokeMethod(this, [this] { if (!AnswerOwed()) ReleaseHeld(); }, Qt::QueuedConnection);
        }
    }

    // A hang-up or busy line during the readings of a call.
    if (speechMode_ != TSpeechMode::None && !wait_.active) {
        // Busy does not cut the reading short; Reading sees the flag before the next one and hangs
        // up.
        if (e.Kind == K::Busy)
            busySeen_ = true;
        if (e.Kind == K::NoCarrier && (Beszel || pause_.isActive())) {
            if (speechMode_ == TSpeechMode::Call)
                GsmMemo->Add(QStringLiteral("A telefont letették."));
            // The limit makes SpVoiceEndStream lead to HangUp. Beszel is set during the pause too,
            // so this also works before the speech has begun.
            count_ = 3;
            pause_.stop();
            if (SpVoice)
                SpVoice->Skip();
            GsmMemo->Add(QStringLiteral("Speech engine törölve."));
            GsmMemo->Add(QStringLiteral("Speech engine frissítve."));
            SpVoiceEndStream();
        }
        // The OK of ATA ends here: it was counted above and no wait is active for it.
        return;
    }

    if (!wait_.active || wait_.held)
        return;
    if (e.IsFinal() && !own)
        return;   // the late answer of an earlier command, or nothing owed
    // The outcome is already known, so a later answer can no longer change it.
    if (wait_.result >= 0) {
        // Answered already; the other copies' answers are consumed first.
        if (wait_.mine == 0)
            FinishWait(wait_.result);
        return;
    }
    int result = -1;
    switch (e.Kind) {
    case K::Ok:
        if (wait_.answer == TAnswer::Ok || wait_.answer == TAnswer::SmsDone)
            result = 1;
        break;
    case K::Prompt:
        // A prompt counts only while this wait's own command is still unanswered.
        if (wait_.answer == TAnswer::Prompt && wait_.mine > 0)
            result = 1;
        break;
    case K::Cmgs:
        if (wait_.answer == TAnswer::SmsDone)
            result = 1;
        break;
    case K::Busy:
        // BUSY and NO CARRIER matter to the long waits, dialling and the SMS confirmation; the
        // one-second waits ignore them.
        if (wait_.callType)
            result = 2;
        break;
    case K::NoCarrier:
        if (wait_.callType)
            result = 3;
        break;
    case K::Error:
        FinishWait(0);   // the other copies' answers stay owed
        return;
    default:
        break;
    }
    if (result < 0)
        return;
    wait_.result = result;
    // The prompt is no final answer: the +CMGS command's answer follows the text.
    if (e.Kind == K::Prompt || wait_.mine == 0)
        FinishWait(result);
    // Otherwise the other copies of a repeated command (or the OK after +CMGS:) are answered first.
}

// --- dialogues ----------------------------------------------------------------------

void TGsmModem::StartModem()
{
    GSMAT = 0;
    const TNotifySettings s = env_.Settings();
    if (!s.GsmModem || running_)
        return;
    GSM->close();
    LoadPortSettings();
    QString err;
    // The result is looked at only after the reset commands, which go out even when this port does
    // not open.
    const bool opened = OpenGsm(&err);
    if (s.GsmModemReset) {
        GsmReset->clear();
        GsmReset->close();
        QString rerr;
        if (!OpenReset(&rerr))
            ErrorInfo(QStringLiteral("A gsm modemet újra indító kapcsolót nem lehet megnyitni. ") + rerr);
        if (GsmReset->isOpen()) {
            if (!s.GsmResetInit.isEmpty()) {
                WriteReset(s.GsmResetInit);
                const QString on = s.GsmOn;
                // The switch-on command follows 10 ms after the initialisation, without blocking
                // the event loop.
                QTimer::singleShot(10, this, [this, on] { WriteReset(on); });
            } else {
                WriteReset(s.GsmOn);
            }
        }
    }
    if (!opened) {
        ErrorInfo(QStringLiteral("A GSM modem soros portját nem lehet megnyitni. (") + PortName() + QStringLiteral(")\r") +
                  err);
        return;
    }
    GSM->setRequestToSend(true);
    GSM->clearError();
    GsmMemo->Clear();
    GsmMemo->Add(QStringLiteral("Write> AT"));
    Begin();
    const int ch = s.GsmModemAudCh;
    // Whatever step fails, the dialogue stops there and the line is freed; nobody is told of the
    // outcome.
    auto done = [this](int) { End({}, true); };
    // The steps build on each other: AT until the modem answers, caller numbers on (the Clip
    // events need them), the audio channel if set, text mode for messages, and last the direct
    // delivery of messages that gives the Cmt events.
    WaitForGSMOK("AT", TAnswer::Ok, 1, true, [this, ch, done](int r) {
        if (r != 1) {
            ErrorInfo(QStringLiteral("A GSM Modem nem válaszol!"));
            return done(0);
        }
        WaitForGSMOK("AT+CLIP=1", TAnswer::Ok, 1, true, [this, ch, done](int r) {
            if (r != 1)
                return done(0);
            // Takes a result so that it can serve as callback of the channel command or be called
            // with 1 when no channel is set.
            auto rest = [this, done](int r) {
                if (r != 1)
                    return done(0);
                WaitForGSMOK("AT+CMGF=1", TAnswer::Ok, 1, true, [this, done](int r) {
                    if (r != 1)
                        return done(0);
                    WaitForGSMOK("AT+CNMI=2,2,0,0,1", TAnswer::Ok, 1, true, done);
                });
            };
            if (ch != -1)
                WaitForGSMOK("AT+QAUDCH=" + QByteArray::number(ch), TAnswer::Ok, 1, true, rest);
            else
                rest(1);
        });
    });
}

// Common start of a call and a message. On false, done has been called and the line freed; a run
// already going on is not touched. On true, done has moved to done_ and the caller must reach End
// on every path.
bool TGsmModem::OpenLine(const QString &telszam, TDoneFn &done, bool reportOpenError)
{
    if (running_) {
        if (done)
            done(false);
        return false;
    }
    Begin();
    if (!IsDialableNumber(telszam)) {
        ErrorInfo(QStringLiteral("Hibás telefonszám: ") + telszam);
        End(done, false);
        return false;
    }
    QString err;
    if (!GSM->isOpen()) {
        LoadPortSettings();
        if (!OpenGsm(&err) && reportOpenError)
            ErrorInfo(QStringLiteral("GS.Open error ") + PortName() + QStringLiteral(" ") + err);
    }
    if (!GSM->isOpen()) {
        ErrorInfo(QStringLiteral("Nincs kapcsolat a GSM modemmel a ") + PortName() + QStringLiteral(" porton."));
        End(done, false);
        return false;
    }
    GSM->setRequestToSend(true);
    GSM->clearError();
    GsmMemo->Clear();
    GsmMemo->Add(QStringLiteral("Write> AT"));
    done_ = std::move(done);
    return true;
}

void TGsmModem::Hivas(const QString &alarm, const QString &telszam, TDoneFn done)
{
    if (!OpenLine(telszam, done, true))
        return;
    callText_ = alarm;
    const int ch = env_.Settings().GsmModemAudCh;
    auto fail = [this](const QString &memo) {
        GsmMemo->Add(memo);
        // Taking done_ out leaves it empty, so the callback runs once and cannot leak into the
        // next run.
        End(std::exchange(done_, {}), false);
    };
    WaitForGSMOK("AT", TAnswer::Ok, 1, true, [=, this](int r) {
        if (r != 1)
            return fail(QStringLiteral("A GSM modem nem válaszol."));
        auto colp = [=, this](int r) {
            if (r != 1)
                return fail(QStringLiteral("A GSM modem Audio csatorna nem beállítható +QAUDCH=1."));
            GsmMemo->Add(QStringLiteral("Write> AT+COLP=1"));
            WaitForGSMOK("AT+COLP=1", TAnswer::Ok, 1, false, [=, this](int r) {
                if (r != 1)
                    return fail(QStringLiteral("A GSM modem nem beállítható +COLP."));
                GsmMemo->Add(QStringLiteral("Write> ATD") + telszam + QStringLiteral(";"));
                // The semicolon asks for a voice call. OK is taken as the call being picked up and
                // starts the readings; busy is reported as such, and any other outcome within the
                // 40 s is hung up.
                WaitForGSMOK("ATD" + telszam.toLatin1() + ";", TAnswer::Ok, 40, false, [=, this](int r) {
                    if (r == 1) {
                        GsmMemo->Add(QStringLiteral("Start speech..."));
                        count_ = 0;
                        busySeen_ = false;
                        speechMode_ = TSpeechMode::Call;
                        return Reading();
                    }
                    if (r == 2)
                        return fail(QStringLiteral("A telefon foglalt."));
                    GsmMemo->Add(QStringLiteral("A telefont nem vették fel."));
                    GsmMemo->Add(QStringLiteral("Write> ATH"));
                    // Not waited for; its answer stays owed, and the next dialogue's first command
                    // is held until it is in or a second has passed.
                    Command("ATH", AnswerMs);
                    End(std::exchange(done_, {}), false);
                });
            });
        };
        if (ch >= 0) {
            GsmMemo->Add(QStringLiteral("Write> AT+QAUDCH=1"));
            WaitForGSMOK("AT+QAUDCH=" + QByteArray::number(ch), TAnswer::Ok, 1, false, colp);
        } else {
            colp(1);
        }
    });
}

void TGsmModem::Reading()
{
    // Every reading passes here, so the limit, a busy line, program end and a lost port are all
    // handled in one place.
    if (count_ >= 3 || busySeen_ || env_.Closing() || !GSM->isOpen())
        return HangUp();
    // Set before the pause, because SpVoiceEndStream ignores an end while it is false.
    Beszel = true;
    // Each reading connects its own handler; without this the second reading would be spoken
    // twice.
    pause_.disconnect();
    connect(&pause_, &QTimer::timeout, this, [this] {
        const QString text = QStringLiteral("Helló. ") + callText_;
        // Started before the speech, so a voice that never reports its end is stopped too.
        speechLimit_.start(SpeechLimitMs);
        if (SpVoice) {
            disconnect(SpVoice, &TSpVoice::EndStream, this, nullptr);
            connect(SpVoice, &TSpVoice::EndStream, this, &TGsmModem::SpVoiceEndStream, Qt::UniqueConnection);
            SpVoice->Speak(text, Params());
            if (speechMode_ == TSpeechMode::Call)
                GsmMemo->Add(QStringLiteral(" Speech started..."));
        } else {
            // Without a voice each reading ends at once, and the call still runs through its three
            // rounds.
            QMetaObject::invokeMethod(this, &TGsmModem::SpVoiceEndStream, Qt::QueuedConnection);
        }
    });
    pause_.start(speechMode_ == TSpeechMode::Call ? 500 : 1000);
}

void TGsmModem::SpVoiceEndStream()
{
    if (speechMode_ == TSpeechMode::None || !Beszel)
        return;
    speechLimit_.stop();
    Beszel = false;
    if (speechMode_ == TSpeechMode::Answer) {
        count_ = 3;
        return HangUp();
    }
    // A call starts with count_ 0 and reads at 0, 1 and 2; the third end makes it 3 and Reading
    // hangs up. An answered call is read to once.
    ++count_;
    Reading();
}

void TGsmModem::HangUp()
{
    speechLimit_.stop();
    pause_.stop();
    if (speechMode_ == TSpeechMode::Answer) {
        GsmMemo->Add(QStringLiteral("Write> ATH"));
        Command("ATH", AnswerMs);
        return End({}, true);
    }
    // With the mode cleared, a late end-of-speech signal is ignored and cannot start a second
    // hang-up.
    speechMode_ = TSpeechMode::None;
    GsmMemo->Add(QStringLiteral("Write> ATH"));
    // An answered call counts as done whatever the hang-up brings.
    WaitForGSMOK("ATH", TAnswer::Ok, 1, false, [this](int) { End(std::exchange(done_, {}), true); });
}

void TGsmModem::WMAnswerCall()
{
    // Checked again, because this runs from the event queue and a dialogue may have begun since
    // the ring.
    if (running_ || *szabad_ < 2 || !GSM->isOpen())
        return;
    Begin();
    callText_ = env_.LastAlarm(QStringLiteral("Még nem volt riasztás."));
    count_ = 0;
    busySeen_ = false;
    speechMode_ = TSpeechMode::Answer;
    // Begin has already reserved the line while this is held. If the port closes meanwhile the
    // step still runs: Command writes nothing, and Reading hangs up and ends the run.
    WhenNothingOwed([this] {
        GsmMemo->Add(QStringLiteral("Write> ATA"));
        Command("ATA", AnswerMs);
        Reading();
    });
}

void TGsmModem::WMReplySms(const QString &sender)
{
    // The modem is not used here; the text is handed to the QueueSmsReply hook, and without one no
    // reply is made.
    const QString text = env_.LastAlarm(QStringLiteral("Még nem volt riasztás."));
    if (QueueSmsReply)
        QueueSmsReply(sender, text);
}

void TGsmModem::SendSMS(const QString &alarm, const QString &telszam, TDoneFn done)
{
    if (!OpenLine(telszam, done, false))
        return;
    auto fail = [this](const QString &memo) {
        GsmMemo->Add(memo);
        End(std::exchange(done_, {}), false);
    };
    const QByteArray text = GsmSmsText(alarm);
    WaitForGSMOK("AT", TAnswer::Ok, 1, true, [=, this](int r) {
        if (r != 1)
            return fail(QStringLiteral("A GSM modem nem válaszol."));
        GsmMemo->Add(QStringLiteral("Write> AT+CMGF=1"));
        WaitForGSMOK("AT+CMGF=1", TAnswer::Ok, 1, false, [=, this](int r) {
            if (r != 1)
                return fail(QStringLiteral("A GSM modem Audio csatorna nem beállítható +CMGF=1."));
            GsmMemo->Add(QStringLiteral("Write> AT+CSCS=\"GSM\""));
            WaitForGSMOK("AT+CSCS=\"GSM\"", TAnswer::Ok, 1, false, [=, this](int r) {
                if (r != 1)
                    return fail(QStringLiteral("A GSM modem nem beállítható +CSCS=\"GSM\"."));
                GsmMemo->Add(QStringLiteral("Write> AT+CMGS=\"") + telszam + QStringLiteral("\""));
                // The prompt ends this wait, but the final answer to AT+CMGS stays owed until the
                // text is sent.
                WaitForGSMOK("AT+CMGS=\"" + telszam.toLatin1() + "\"", TAnswer::Prompt, 1, false, [=, this](int r) {
                    if (r != 1)
                        return fail(QStringLiteral("A GSM modem prompt nem jelenik meg AT+CMGS...-re"));
                    GsmMemo->Add(QString::fromLatin1(text));
                    // The text ends with Ctrl-Z, not with a line end.
                    GSM->write(text + char(26));
                    // The answer still owed to AT+CMGS is the confirmation.
                    WaitForGSMOK({}, TAnswer::SmsDone, SmsConfirmSeconds, false, [=, this](int r) {
                        if (r == 1)
                            return End(std::exchange(done_, {}), true);
                        if (r == 2)
                            return fail(QStringLiteral("A telefon foglalt."));
                        fail(QStringLiteral("A telefont nem vették fel."));
                    });
                });
            });
        });
    });
}

// Each run on an idle line adds 1 to GSMAT, and any OK sets it back to 0. At 10 the modem is
// reported as silent and probes stop. With the reset line in use the steps follow by count: off at
// 10, on at 13, StartModem at 16, which starts the count again.
void TGsmModem::GsmWatchdog()
{
    const TNotifySettings s = env_.Settings();
    if (!GSM->isOpen()) {
        // A port lost during a run is opened again, with its start dialogue.
        if (s.GsmModem && !running_ && *szabad_ != 0 && env_.PhoneEnabled())
            StartModem();
        return;
    }
    if (*szabad_ < 6 || running_)
        return;
    if (GSMAT < 10) {
        ++GSMAT;
        // A probe still unanswered is not repeated: two OKs would be taken for one.
        if (!AnswerOwed())
            Command("AT", AnswerMs);
    }
    if (GSMAT >= 10)
        ErrorInfo(QStringLiteral("A GSM modem nem válaszol az AT parancsra."));
    if (GSMAT >= 10 && s.GsmModemReset) {
        if (!GsmReset->isOpen()) {
            QString err;
            if (OpenReset(&err)) {
                WriteReset(s.GsmResetInit);
            } else {
                ErrorInfo(QStringLiteral("A gsm modemet újra indító kapcsolót nem lehet megnyitni. ") + err);
                // Leaves before GSMAT moves on, so the same step is tried again in the next run
                // instead of being skipped.
                return;
            }
        }
        if (GSMAT == 10)
            WriteReset(s.GsmOff);
        else if (GSMAT == 13)
            WriteReset(s.GsmOn);
        else if (GSMAT == 16)
            StartModem();
        ++GSMAT;
    }
}

} // namespace tv
