#pragma once
// One communication channel: a serial line or one IP address, shared by the
// PLCs behind it. Once per scan period the main window starts a pass; the
// pass works through the request queue PlcT one request at a time, each
// reply (or its time-out) queueing the next row; the end of the queue calls
// the main window's after-scan pass. Writes and uploads are rows inserted at
// the head of the queue. The window "PortForm" (plc/ui) only shows this.

#include "common/DelphiFmt.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <vector>

class QTimer;

namespace tv {

class TDataSet;
class TMemTable;
class TPlcForm;
class TPlcHost;
class TkvProtocolClient;
class TkvModBusTCPClient;
class TkvModBusRTUClient;
class TkvModBusRTUxTCPClient;
class TkvFinsTCPClient;
class TkvPCom;
class TkvPComTCP;
class TkvSerialProtocolClient;
class TkvTcpProtocolClient;
struct TPlcSettings;

enum TPortState {
    plc_Done,
    plc_Scan,
    plc_ClockUpload,
    plc_BellUpload,
    plc_WriteReg,
    plc_Quit,
    plc_NoConnection,
    plc_Connecting,
    plc_WaitForNode,
};

// True when the text is not a well-formed dotted IPv4 address (also when it
// cannot be converted).
bool IsWrongIP(const QString &ip);

// A reply text cut for its three text columns: characters 1-250,
// 251-500, 501-625 (longer texts are cut). Cut once, the parts are shared
// by the queue row and the block row.
struct TReplyTexts {
    // Where the parts begin, and the end of the last.
    static constexpr int Cut[4] = {0, 250, 500, 625};
    explicit TReplyTexts(const QString &text);
    QString Parts[3];
};

// Writes a reply text into three text columns from `firstField` on.
void SetReplyTexts(TDataSet &ds, int firstField, const TReplyTexts &texts);
inline void SetReplyTexts(TDataSet &ds, int firstField, const QString &text)
{
    SetReplyTexts(ds, firstField, TReplyTexts(text));
}

// The clock-upload words at `now`: year, month-day, hour-minute, second and
// hundredths, in BCD or decimal, plus weekday * 256 + holiday flag when
// `withHolidays`.
std::vector<quint16> ClockWords(const QDateTime &now, bool bcd, bool withHolidays, bool holiday);

class TPortForm : public QObject {
    Q_OBJECT
public:
    explicit TPortForm(TPlcHost *host, QObject *parent = nullptr);
    ~TPortForm() override;

    // --- components -------------------------------------------------------------
    TkvModBusTCPClient *TCP_PLC;
    TkvModBusRTUClient *RTU_PLC;
    TkvModBusRTUxTCPClient *RTUxPLC;
    TkvFinsTCPClient *Fins_TCP;
    TkvPCom *PCOM_PLC;
    TkvPComTCP *PCom_Tcp;
    TMemTable *DmPlcT;     // one settings row per PLC served
    TMemTable *PlcT;       // the request queue
    QTimer *Timer;         // reply time-out
    QStringList Memo1;
    QString Panel1;

    // --- fields -----------------------------------------------------------------
    TDateTime StartTime = 0;
    TDateTime DoneTime = 0;
    TPortState State = plc_Done;
    // Passes completed since creation (on-line or simulated).
    int Passes = 0;

    // The PLCs served, in DmPlcT order.
    QList<TPlcForm *> Plcs;
    // CopyPlcRowsToPort: the PLC's settings row and its block rows.
    void AddPlc(TPlcForm *plc);
    TPlcForm *PlcFormOf(int plcId) const;
    // The channel's communication type: that of its first PLC.
    int CommTypeI() const;
    // The client of the channel's type; none for simulator and unknown types.
    TkvProtocolClient *Client() const;

    // --- the pass -----------------------------------------------------------------
    void StartScan();
    void StartOperation(TPlcForm *P);
    // The request of the current queue row becomes the one in flight (its
    // reply goes to P); StartOperation then sends it.
    void BeginRequest(TPlcForm *P);
    // WM_NEXTBLOCK; LParam must be Handle().
    void wmNextBlock(int WParam, quintptr LParam);
    void TimerTimer();
    bool Connect();
    bool Connected() const;
    quintptr Handle() const { return quintptr(this); }
    // The check box "Munkanap+Hétnapja is" of the channel window.
    void SetClockWithHolidays(int PlcID, bool on);
    // Stops the channel for good (the list is being torn down).
    void Quit();

    // --- writes and reads -------------------------------------------------------
    bool WriteCoil(int PlcID, int FCode, int RegNo, int Value);
    bool WriteRegister(int PlcID, int FCode, int RegNo, int Value);
    bool WriteRegisters(int PlcID, int FCode, int RegNo, std::span<const quint16> Value);
    bool ReadRegisters(int PlcID, int FCode, int RegNo, int Blocks);
    // The Modbus read function of a block's FCode; 0 for none.
    static int ReadFunctionOf(int FCode);
    bool WritePlcRegister(int PlcID, int FCode, int RegNo, int Value);
    bool WritePlcRegisters(int PlcID, int FCode, int RegNo, std::span<const quint16> Value);
    bool WritePlcCoils(int PlcID, int FCode, int RegNo, int Count, std::span<const quint16> Value);
    bool WritePlcCoil(int PlcID, int FCode, int RegNo, int Value);

    // --- client events ------------------------------------------------------------
    void TCP_PLCReadCoils(const quint16 *Buffer, int Count);
    void TCP_PLCReadInputBits(const quint16 *Buffer, int Count);
    void TCP_PLCReadHoldingRegisters(const quint16 *Buffer, int Count);
    void TCP_PLCReadInputRegisters(const quint16 *Buffer, int Count);
    void TCP_PLCWriteResult();
    void TCP_PLCResponseError(quint8 FunctionCode, quint8 ErrorCode, const QByteArray &ResponseBuffer);
    void RTU_PLCResponseError(quint8 FunctionCode, quint8 ErrorCode, const QByteArray &ResponseBuffer);
    void TCP_PLCResponseMismatch(bool transactionMismatch);
    void RTU_PLCResponseMismatch();
    // True when the link just came up for a connecting channel.
    bool SocketStateChanged(int NewState, bool showText);
    void ResumeScanAfterConnect();
    void SocketError(const QString &text);
    void Fins_TCPResponseError(quint16 CommandCode, quint16 ResponseCode, const QByteArray &ResponseBuffer);
    void Fins_TCPGetNode(quint8 ADNA, quint8 ASA1);
    void Fins_TCPChangeState(int NewState);

    // The request in flight: its reply goes to the PLC and block it was sent for.
    struct TRequest {
        bool Active = false;
        bool Sent = false;
        TPlcForm *Plc = nullptr;
        int PlcID = -1;
        int FCode = 0;
        int BaseAddr = 0;
        int WordCount = 0;
        qint64 Row = 0;          // bookmark of the queue row
        QString Operation;
    };
    const TRequest &Request() const { return FReq; }

signals:
    void changed();   // state, memo, panel or queue texts

private:
    void PostNextBlock(int WParam);
    // Tells the client the read of the next queue row, which it may send
    // as soon as the reply in flight arrives.
    void ReadAheadNext();
    // Runs the pending WM_NEXTBLOCK (from the zero timer, or from the
    // client once it has handled the replies that arrived together).
    void NextBlockDue();
    // The reply time-out of the request just sent, ms from now.
    void ArmReplyTimer(int ms);
    void ReplyTimerFired();
    // Moves the queue's cursor to a bookmark; false when the row is gone.
    bool GotoQueueRow(qint64 row);
    void NoConnection();
    void QueueUploads();
    void InsertHead(int plcId, const QString &op, int fcode, int baseAddr);
    bool QueueSingleWrite(int PlcID, int FCode, int RegNo, const QString &value);
    // A bit or word read reply into one of the images.
    void ReadBits(bool inputs, const quint16 *Buffer, int Count);
    void ReadWords(bool inputs, const quint16 *Buffer, int Count);
    bool HasQueued(int plcId, const QString &op) const;
    void DeleteWriteOk();
    // Ends the request in flight; false when none was (a late or foreign reply).
    bool EndRequest();
    // Ends the request in flight as its time-out would when the link is down.
    void EndRequestOnDeadLink();
    // The common frame of the reply handlers.
    void RunReply(const char *label, int wParam, const std::function<void()> &body);
    void EndPlcPass(int plcId);
    // The reply text into the queue row and the PLC's block row.
    void ReplyText(const QString &text);
    void ReplyText(const TReplyTexts &texts);
    // The hex text of a word reply, written only where it is not held yet.
    void ReplyWords(const quint16 *words, int n);
    void CountError(TPlcForm *p);
    bool SetAddress(TPlcForm *p);
    // The client, its target set to the PLC; none while not connected.
    TkvProtocolClient *SendingClient(int PlcID);
    void BindClients();
    void BindFinsPcom();
    // Connecting a serial channel (RTU or PCOM) or a TCP channel (Modbus,
    // RTU over TCP, PCOM); FINS also waits for the socket (FinsWait) and
    // then asks for the node addresses.
    bool ConnectSerial(TkvSerialProtocolClient *c, const TPlcSettings &s);
    bool ConnectTcp(TkvTcpProtocolClient *c, const TPlcSettings &s);
    bool ConnectFins(const TPlcSettings &s);
    void FinsWaitEnded();
    // StartOperation of a "write", "writeclock" or "writebell" row.
    void ExecuteWriteRow();
    // The pass of simulator mode and of the internal pseudo-PLC.
    void SimulatorPass();
    // The off-line branches of the writes and the read.
    bool SimulatorWrite(int PlcID, int FCode, int RegNo, int Value);
    bool SimulatorWriteMore(int PlcID, int FCode, int RegNo, std::span<const quint16> Value);
    bool SimulatorRead(int PlcID, int FCode, int RegNo, int Blocks);
    bool OnLinePath() const;
    int FieldIndex(const char *name) const;

    TPlcHost *FHost;
    QTimer *FinsWait;      // the FINS connect wait (500 ms)
    TRequest FReq;
    QTimer *FNextBlock = nullptr;
    int FNextWParam = 0;
    bool FNextDue = false;          // a WM_NEXTBLOCK is pending
    // The reply timer runs on across requests (no timer registration per
    // request): it is due at FReplyTimerDue, the request in flight at
    // FReplyDeadline (monotonic ms; none while 0).
    qint64 FReplyDeadline = 0;
    qint64 FReplyTimerDue = 0;
};

} // namespace tv
