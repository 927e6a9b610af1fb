/*
 * Runs the scan passes of one channel, working through the queued requests of its PLCs one row at
 * a time over one link. StartScan connects and starts the first row. A reply or a time-out ends
 * the row and posts the next step, and wmNextBlock moves on until the queue is finished and the
 * host is told. FReq describes the request in flight and State tells which events still count, so
 * late events are dropped by testing them. The link settings come from the first PLC added, so
 * AddPlc must come before any connect.
 */
#include "plc/PortForm.h"
#include "plc/FinsTCPClient.h"
#include "plc/ModbusRTUClient.h"
#include "plc/ModbusRTUxTCPClient.h"
#include "plc/ModbusTCPClient.h"
#include "plc/PcomClient.h"
#include "plc/PlcForm.h"
#include "plc/PlcHost.h"
#include "plc/ModbusTexts.h"
#include "plc/PortQueue.h"

#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"

#include <QTimer>
#include <chrono>

namespace tv {

using namespace PortQueue;

bool IsWrongIP(const QString &ip)
{
    try {
        int dots[3] = {0, 0, 0};
        int n = 0;
        for (int i = 0; i < ip.size(); ++i) {
            const QChar c = ip[i];
            if (c == u'.') {
                if (n == 3)
                    return true;
                dots[n++] = i + 1;   // 1-based positions
            } else if (c < u'0' || c > u'9') {
                return true;
            }
        }
        if (n != 3 || dots[0] < 2 || ip.endsWith(u'.'))
            return true;
        const int d1 = dots[0], d2 = dots[1], d3 = dots[2];
        if (d1 > 4 || d2 < d1 + 2 || d2 > d1 + 4 || d3 < d2 + 2 || d3 > d2 + 4)
            return true;
        const QString parts[4] = {ip.mid(0, d1 - 1), ip.mid(d1, d2 - d1 - 1), ip.mid(d2, d3 - d2 - 1), ip.mid(d3)};
        for (int i = 0; i < 4; ++i) {
            const QString &p = parts[i];
            if (p.isEmpty() || p.size() > 3)
                return true;
            const int v = p.toInt();
            if (v > 255)
                return true;
            if (p.startsWith(u'0') && (i == 0 || v != 0))
                return true;
        }
        return false;
    } catch (const std::exception &e) {
        // What cannot be converted is no address.
        ErrorInfo(QStringLiteral("Hiba PortForm IsWrongIP: ") + QString::fromUtf8(e.what()));
        return true;
    }
}

// Cuts the text at the fixed positions of Cut into three pieces. A short text leaves the later
// pieces empty, and whatever lies beyond Cut[3] is dropped.
TReplyTexts::TReplyTexts(const QString &text)
    : Parts{text.left(Cut[1]), text.mid(Cut[1], Cut[2] - Cut[1]), text.mid(Cut[2], Cut[3] - Cut[2])}
{
}

// Hands over all three pieces even when some are empty, so that the tail of a longer earlier reply
// is not left in the later fields.
void SetReplyTexts(TDataSet &ds, int firstField, const TReplyTexts &texts)
{
    const Variant values[3] = {Variant(texts.Parts[0]), Variant(texts.Parts[1]), Variant(texts.Parts[2])};
    ds.PostFields(firstField, values);
}

// A client for every link type is created up front; CommTypeI picks the one in use later. PlcT
// opens here with its fixed fields, while DmPlcT stays closed until AddPlc can take its fields
// from the first PLC.
TPortForm::TPortForm(TPlcHost *host, QObject *parent)
    : QObject(parent), TCP_PLC(new TkvModBusTCPClient(this)), RTU_PLC(new TkvModBusRTUClient(this)),
      RTUxPLC(new TkvModBusRTUxTCPClient(this)), Fins_TCP(new TkvFinsTCPClient(this)), PCOM_PLC(new TkvPCom(this)),
      PCom_Tcp(new TkvPComTCP(this)), DmPlcT(new TMemTable(QStringLiteral("DmPlcT"), this)),
      PlcT(new TMemTable(QStringLiteral("PlcT"), this)), Timer(new QTimer(this)), FHost(host),
      FinsWait(new QTimer(this))
{
    setObjectName(QStringLiteral("PortForm"));
    TCP_PLC->Port = QStringLiteral("502");
    RTUxPLC->Port = QStringLiteral("502");
    RTU_PLC->TimeOut = 50;
    // The channel connects by itself at the start of a pass.
    TCP_PLC->AutoConnect = false;
    RTUxPLC->AutoConnect = false;
    RTU_PLC->AutoConnect = false;
    Fins_TCP->AutoConnect = false;
    PCom_Tcp->AutoConnect = false;
    PCOM_PLC->AutoConnect = false;
    PlcT->SetFieldDefs(QueueDefs());
    PlcT->Open();
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TPortForm::ReplyTimerFired);
    // A zero timer starts the next step from the event loop, so a run of rows that end at once
    // does not nest one call inside the other.
    FNextBlock = new QTimer(this);
    FNextBlock->setSingleShot(true);
    FNextBlock->setInterval(0);
    connect(FNextBlock, &QTimer::timeout, this, &TPortForm::NextBlockDue);
    BindClients();
    // Copies the handlers that TCP_PLC and RTU_PLC hold at this moment, so it has to follow
    // BindClients. A handler assigned to those two later would not reach the FINS and PCOM
    // clients.
    BindFinsPcom();
    for (TkvProtocolClient *c : {static_cast<TkvProtocolClient *>(TCP_PLC), static_cast<TkvProtocolClient *>(RTU_PLC),
                                 static_cast<TkvProtocolClient *>(RTUxPLC), static_cast<TkvProtocolClient *>(Fins_TCP),
                                 static_cast<TkvProtocolClient *>(PCOM_PLC), static_cast<TkvProtocolClient *>(PCom_Tcp)})
        c->OnRepliesHandled = [this](QObject *) { NextBlockDue(); };
}

TPortForm::~TPortForm()
{
    // Set first, so that handlers which test State ignore events raised while the child objects
    // are being destroyed.
    State = plc_Quit;
    Timer->stop();
}

// Appends the PLC's record and its whole queue to the channel's tables. The rows of one PLC thus
// stay together, which wmNextBlock relies on: it takes a change of PLCID between neighbouring rows
// as the end of that PLC's pass.
void TPortForm::AddPlc(TPlcForm *plc)
{
    if (!DmPlcT->Active()) {
        DmPlcT->SetFieldDefs(plc->DmPlcT->FieldDefs());
        DmPlcT->Open();
    }
    DmPlcT->Append();
    CopyRecordFields(*DmPlcT, *plc->DmPlcT);
    DmPlcT->Post();
    for (int i = 0; i < plc->PlcT->RecordCount(); ++i) {
        // Values are copied by field position, so both queue tables must keep the same field
        // order.
        PlcT->Append();
        for (int f = 0; f < plc->PlcT->FieldCount(); ++f)
            PlcT->Fields(f)->SetValue(plc->PlcT->FieldValue(i, f));
        PlcT->Post();
    }
    PlcT->First();
    Plcs << plc;
    plc->PortForm = this;
}

TPlcForm *TPortForm::PlcFormOf(int plcId) const
{
    for (TPlcForm *p : Plcs)
        if (p->PLCID() == plcId)
            return p;
    return nullptr;
}

int TPortForm::CommTypeI() const { return Plcs.isEmpty() ? -1 : Plcs.first()->Settings.CommTypeI; }

// Gives nullptr for type 0, for an unknown type and for a channel without PLCs (type -1), so
// callers must test the result.
TkvProtocolClient *TPortForm::Client() const
{
    switch (CommTypeI()) {
    case 1: return RTU_PLC;
    case 2: return RTUxPLC;
    case 3: return TCP_PLC;
    case 4: return Fins_TCP;
    case 5: return PCOM_PLC;
    case 6: return PCom_Tcp;
    default: return nullptr;
    }
}

// Type 0 has no client and counts as connected at all times.
bool TPortForm::Connected() const
{
    if (CommTypeI() == 0)
        return true;
    const TkvProtocolClient *c = Client();
    return c && c->Connected();
}

bool TPortForm::Connect()
{
    TPlcForm *first = Plcs.isEmpty() ? nullptr : Plcs.first();
    if (!first)
        return false;
    const TPlcSettings &s = first->Settings;
    switch (s.CommTypeI) {
    case 0:
        return true;
    case 1:
        return ConnectSerial(RTU_PLC, s);
    case 5:
        PCOM_PLC->Ascii = true;
        return ConnectSerial(PCOM_PLC, s);
    case 2:
        return ConnectTcp(RTUxPLC, s);
    case 3:
        return ConnectTcp(TCP_PLC, s);
    case 6:
        return ConnectTcp(PCom_Tcp, s);
    case 4:
        return ConnectFins(s);
    default:
        return false;
    }
}

// Reopens the port with the PLC's settings. Data bits other than 7 or 8 and parity outside 0 to 2
// leave the client's present value in place; any stop bit setting but 1 becomes 2.
bool TPortForm::ConnectSerial(TkvSerialProtocolClient *c, const TPlcSettings &s)
{
    c->Close();
    c->Port = s.Serial;
    c->BaudRate = s.Baudrate;
    if (s.DataBits == 7 || s.DataBits == 8)
        c->DataBits = s.DataBits;
    if (s.Parity >= 0 && s.Parity <= 2)
        c->Parity = s.Parity;
    c->StopBits = s.Stopbits == 1 ? 1 : 2;
    c->SlaveAddress = s.Address;
    c->BaseRegister = quint16(s.RegOffs);
    c->TimeOut = 100;
    // The PCOM client raises DTR and RTS itself on every open.
    if (c->Connect()) {
        c->SetDTR(true);
        return true;
    }
    return false;
}

bool TPortForm::ConnectTcp(TkvTcpProtocolClient *c, const TPlcSettings &s)
{
    c->Close();
    if (IsWrongIP(s.IP)) {
        Memo1 << QStringLiteral("Hibás IP cím: ") + s.IP;
        emit changed();
        return false;
    }
    c->Addr = s.IP;
    c->Port = s.Port.isEmpty() ? QStringLiteral("502") : s.Port;
    c->BaseRegister = quint16(s.RegOffs);
    // Set before Connect() because StartScan reads it afterwards to tell a connect under way from
    // a failed one. The wrong address above returns without it, so StartScan reports no
    // connection.
    State = plc_Connecting;
    return c->Connect();
}

// Ends the pass as failed: the message goes into the first row of the channel's queue and of each
// PLC's own queue, and the request in flight is given up.
void TPortForm::NoConnection()
{
    const TDateTime now = TClock::Now();
    if (!PlcT->IsEmpty()) {
        PlcT->First();
        SetReplyTexts(*PlcT, qValues, QStringLiteral("nincs kapcsolat!"));
        PlcT->Edit();
        PlcT->Fields(qValues + 1)->SetAsString(QStringLiteral("..."));
        PlcT->Fields(qValues + 2)->SetAsString(QStringLiteral("..."));
        PlcT->Post();
    }
    for (TPlcForm *p : Plcs) {
        if (!p->PlcT->IsEmpty()) {
            p->PlcT->First();
            SetReplyTexts(*p->PlcT, qValues, QStringLiteral("nincs kapcsolat!"));
            p->PlcT->Edit();
            p->PlcT->Fields(qValues + 1)->SetAsString(QStringLiteral("..."));
            p->PlcT->Fields(qValues + 2)->SetAsString(QStringLiteral("..."));
            p->PlcT->Post();
        }
        p->StartTime = now;
        if (FHost)
            FHost->SetPlcStatusText(int(FHost->PlcForms().indexOf(p)),
                                    FHost->PlcSimulator() ? QStringLiteral("Szimulátor")
                                                          : p->Settings.Name + QStringLiteral("  nincs kapcsolat"));
    }
    // With no active request, a reply timer event that still arrives finds nothing to end.
    FReq.Active = false;
    Timer->stop();
    State = plc_NoConnection;
    emit changed();
}

// Starts a pass in one of three ways. On-line with a real link type it runs the queue; off-line
// without the simulator it does nothing; type 0, the simulator while off-line, or a channel
// without a host gets a simulated pass.
void TPortForm::StartScan()
{
    if (State == plc_Quit)
        return;
    try {
        const int type = CommTypeI();
        if (FHost && FHost->PlcOnLine() && type != 0) {
            StartTime = TClock::Now();
            State = plc_Scan;
            if (!Connected()) {
                const bool started = Connect();
                if (!Connected()) {
                    // A TCP connect under way reports by its socket events.
                    if (!(started && State == plc_Connecting))
                        NoConnection();
                    return;
                }
                // Connect() may have left State at plc_Connecting, and wmNextBlock goes on only in
                // plc_Scan.
                State = plc_Scan;
            }
            DeleteWriteOk();
            PlcT->First();
            if (State == plc_WaitForNode)
                return;
            Timer->stop();
            QueueUploads();
            PlcT->First();
            // An empty queue still counts as a finished pass, so the host gets its after-scan
            // message and is not left waiting.
            if (PlcT->IsEmpty()) {
                State = plc_Done;
                DoneTime = TClock::Now();
                ++Passes;
                if (FHost)
                    FHost->PostAfterScan(0);
                return;
            }
            TPlcForm *p = PlcFormOf(int(PlcT->Fields(qPLCID)->AsInteger()));
            if (p)
                p->StartTime = TClock::Now();
            StartOperation(p);
        } else if (FHost && !FHost->PlcSimulator() && type != 0) {
            // Off-line: the channel stays idle, the images keep their values.
        } else {
            SimulatorPass();
        }
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba PortForm StartScan: ") + ExceptionText(e));
        // NoConnection writes to tables and can throw as well; the state must show the failure
        // even then.
        try {
            NoConnection();
        } catch (...) {
            State = plc_NoConnection;
        }
    }
}

// Copies the current queue row into FReq, so that the reply can be matched to it after the cursor
// has moved. The bookmark leads back to the row.
void TPortForm::BeginRequest(TPlcForm *P)
{
    FReq = TRequest{};
    // Zero marks that no time-out is set yet, so a timer still running from an earlier request
    // cannot end this one.
    FReplyDeadline = 0;
    FReq.Active = true;
    FReq.Plc = P;
    FReq.PlcID = int(PlcT->Fields(qPLCID)->AsInteger());
    FReq.FCode = int(PlcT->Fields(qFCode)->AsInteger());
    FReq.BaseAddr = int(PlcT->Fields(qBaseAddr)->AsInteger());
    FReq.WordCount = int(PlcT->Fields(qWordCount)->AsInteger());
    FReq.Row = PlcT->GetBookmark();
    FReq.Operation = PlcT->Fields(qOperation)->AsString();
}

// Sends the request of the current row and sets its time-out. If sending throws, or the operation
// is unknown, the request stays active while the link is up, and the time-out then moves the queue
// on.
void TPortForm::StartOperation(TPlcForm *P)
{
    BeginRequest(P);
    const QString &op = FReq.Operation;
    try {
        if (op == QLatin1String("read"))
            ReadRegisters(FReq.PlcID, FReq.FCode, FReq.BaseAddr, FReq.WordCount);
        else if (op == QLatin1String("write") || op == QLatin1String("writeclock") || op == QLatin1String("writebell"))
            ExecuteWriteRow();
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba PortForm StartOperation: ") + ExceptionText(e));
    }
    // The row may already have been ended during the call; setting a time-out now would be for
    // nothing.
    if (!FReq.Active)
        return;
    if (!FReq.Sent && !Connected()) {
        // The link is down: the row ends at once as a time-out would end it.
        TimerTimer();
        return;
    }
    const int timeOut = P ? P->Settings.TimeOut : 500;
    ArmReplyTimer(timeOut);
    ReadAheadNext();
}

namespace {
// A steady clock, so that setting the system time neither stretches nor cuts a time-out.
qint64 MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Avoids restarting the timer for each request. With the timer due at 1000, a request at 600 with
// a time-out of 500 only moves the deadline to 1100; ReplyTimerFired finds 100 ms left at 1000 and
// waits again. A deadline earlier than the due time does restart the timer.
void TPortForm::ArmReplyTimer(int ms)
{
    const qint64 now = MonotonicMs();
    FReplyDeadline = now + ms;
    // A timer due no later stays: when it fires it is set again for the rest.
    if (Timer->isActive() && FReplyTimerDue <= FReplyDeadline)
        return;
    FReplyTimerDue = FReplyDeadline;
    Timer->start(ms);
}

void TPortForm::ReplyTimerFired()
{
    if (!FReq.Active || FReplyDeadline == 0)
        return;   // the reply came, or no time-out was set for this request
    if (FReplyTimerDue < FReplyDeadline) {
        // Set for an earlier request: wait the rest of this one's time-out.
        FReplyTimerDue = FReplyDeadline;
        // At least 1 ms, since the deadline may have passed already and the interval must not be
        // negative.
        Timer->start(int(std::max<qint64>(1, FReplyDeadline - MonotonicMs())));
        return;
    }
    TimerTimer();
}

void TPortForm::PostNextBlock(int WParam)
{
    // WM_NEXTBLOCK: runs once this handler has returned (one request is in
    // flight, so one message is pending at most). Inside the client's reply
    // handling the client calls NextBlockDue when it is done; otherwise a
    // zero timer brings it from the event loop.
    FNextWParam = WParam;
    FNextDue = true;
    if (const TkvProtocolClient *c = Client(); c && c->HandlingReplies())
        return;
    FNextBlock->start();
}

void TPortForm::NextBlockDue()
{
    if (!FNextDue)
        return;
    // Cleared before the call, because wmNextBlock can end a row at once and post the following
    // step; clearing it afterwards would lose that step. The flag also lets only one of the two
    // callers, timer or client, run a posted step.
    FNextDue = false;
    FNextBlock->stop();
    wmNextBlock(FNextWParam, Handle());
}

// Claims the request in flight: the first caller gets true, and later ones get false until
// BeginRequest starts another.
bool TPortForm::EndRequest()
{
    // The reply timer is left running: it finds no request when it fires.
    if (State == plc_Quit || !FReq.Active)
        return false;
    FReq.Active = false;
    return true;
}

bool TPortForm::GotoQueueRow(qint64 row)
{
    // Mostly the cursor is still on the row in flight.
    if (row && PlcT->GetBookmark() == row && !PlcT->Eof())
        return true;
    return PlcT->GotoBookmark(row);
}

// Steps from the finished row to the next one and starts it, or closes the pass at the end of the
// queue.
void TPortForm::wmNextBlock(int WParam, quintptr LParam)
{
    Q_UNUSED(WParam);
    if (LParam != Handle()) {
        Memo1 << QStringLiteral("Hibás handle");
        emit changed();
        return;
    }
    if (State == plc_Quit || State != plc_Scan)
        return;
    try {
        FReq.Active = false;
        // FReq keeps its fields after Active is cleared, so the finished row's PLC is still known
        // here.
        const int prevId = FReq.PlcID;
        bool atEnd = true;
        // If the row can no longer be found, atEnd stays true and the pass ends instead of going
        // on from an unknown place.
        if (GotoQueueRow(FReq.Row)) {
            PlcT->Next();
            atEnd = PlcT->Eof();
        }
        const int nextId = atEnd ? -1 : int(PlcT->Fields(qPLCID)->AsInteger());
        if (atEnd || nextId != prevId)
            EndPlcPass(prevId);
        if (atEnd) {
            State = plc_Done;
            DoneTime = TClock::Now();
            ++Passes;
            emit changed();
            if (FHost)
                FHost->PostAfterScan(0);
            return;
        }
        TPlcForm *p = PlcFormOf(nextId);
        if (p && nextId != prevId)
            p->StartTime = TClock::Now();
        StartOperation(p);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba PortForm wmNextBlock: ") + ExceptionText(e));
    }
}

// Sets the PLC's status text after its last row: the first block holding a message instead of
// data, or else the time its pass took.
void TPortForm::EndPlcPass(int plcId)
{
    TPlcForm *p = PlcFormOf(plcId);
    if (!p)
        return;
    p->DoneTime = TClock::Now();
    QString failed;
    bool found = false;
    for (int i = 0; i < p->PlcT->RecordCount(); ++i) {
        const QString t = p->BlockText(i);
        const QChar c = t.isEmpty() ? QChar() : t[0];
        // Data blocks are hexadecimal text, so the first character tells data from a message.
        // Messages must therefore not begin with a digit or a capital A to F.
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
        if (t.isEmpty() || !hex) {
            failed = t;
            found = true;
            break;
        }
    }
    QString status;
    if (found && !failed.isEmpty()) {
        status = p->Settings.Name + QStringLiteral("  ") + failed;
    } else {
        // TDateTime counts days, and a day has 86400000 ms: a difference of 0.000001 gives 86.4,
        // shown as 86 ms.
        const qint64 ms = qRound64((p->DoneTime - p->StartTime) * 86400000.0);
        status = p->Settings.Name + QStringLiteral("  ") + QString::number(ms) + QStringLiteral(" ms");
        p->SetTimeOuts(0);
    }
    if (FHost) {
        const int panel = int(FHost->PlcForms().indexOf(p));
        if (panel >= 0)
            FHost->SetPlcStatusText(panel, status);
    }
}

// Ends the active request as timed out and posts the next step. StartOperation also calls it
// directly when the link is down and nothing was sent.
void TPortForm::TimerTimer()
{
    Timer->stop();
    if (State == plc_Quit)
        return;
    try {
        if (FReq.Active) {
            FReq.Active = false;
            if (FReq.Sent)
                if (TkvProtocolClient *c = Client())
                    c->AbandonRequest();   // its late reply must not land in a later row
            // A plain write only logs its time-out. Reads, writeclock and writebell also get the
            // time-out text in their row and count as an error.
            if (FReq.Operation != QLatin1String("write")) {
                ReplyText(kvTimeOutText);
                CountError(FReq.Plc);
            } else {
                ErrorInfo(FReq.Plc ? FReq.Plc->Settings.Name + QStringLiteral(" timeout") : QStringLiteral("timeout"));
            }
        }
        if (State == plc_Scan)
            PostNextBlock(1);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba PortForm Timer: ") + ExceptionText(e));
        // Posted here too, as otherwise an error while recording the time-out would stop the queue
        // in the middle of the pass.
        if (State == plc_Scan)
            PostNextBlock(1);
    }
}

void TPortForm::ReplyText(const QString &text)
{
    ReplyText(TReplyTexts(text));
}

// Writes the reply to both places that show it: the channel's queue row and the PLC's own block,
// found by function code and base address. If the queue row is gone, the PLC's block is still
// updated.
void TPortForm::ReplyText(const TReplyTexts &texts)
{
    if (GotoQueueRow(FReq.Row))
        SetReplyTexts(*PlcT, qValues, texts);
    if (FReq.Plc)
        FReq.Plc->SetBlockText(FReq.Plc->BlockIndex(FReq.FCode, FReq.BaseAddr), texts);
}

// Counts only from a value above 0, so a counter at 0 stays at 0 here.
void TPortForm::CountError(TPlcForm *p)
{
    if (p && p->Stat_Lekeres > 0)
        p->Stat_Lekeres += 1;
}

// Shuts the channel down. State is set before the clients are closed, so that the events of
// closing start nothing new; a step already posted is dropped by wmNextBlock, and StartScan
// refuses to run in this state.
void TPortForm::Quit()
{
    State = plc_Quit;
    Timer->stop();
    FReq.Active = false;
    FinsWait->stop();
    TCP_PLC->Close();
    RTUxPLC->Close();
    RTU_PLC->Close();
    Fins_TCP->Close();
    PCOM_PLC->Close();
    PCom_Tcp->Close();
    Timer->stop();
}

} // namespace tv
