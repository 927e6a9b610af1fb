// The FINS and PCOM clients of a channel: their event bindings, the FINS
// connect wait and node-address exchange, and the FINS error replies.
#include "plc/FinsTCPClient.h"
#include "plc/FinsTexts.h"
#include "plc/ModbusRTUClient.h"
#include "plc/ModbusTCPClient.h"
#include "plc/PcomClient.h"
#include "plc/PlcForm.h"
#include "plc/PortForm.h"

#include "database/dataset/DataSet.h"

#include <QTimer>

namespace tv {

namespace {
constexpr int kFinsConnectWait = 500;   // ms
}

void TPortForm::BindFinsPcom()
{
    // The data and write events go to the handlers every client shares.
    for (TkvProtocolClient *c : {static_cast<TkvProtocolClient *>(Fins_TCP), static_cast<TkvProtocolClient *>(PCOM_PLC),
                                 static_cast<TkvProtocolClient *>(PCom_Tcp)}) {
        c->OnReadCoils = TCP_PLC->OnReadCoils;
        c->OnReadInputBits = TCP_PLC->OnReadInputBits;
        c->OnReadHoldingRegisters = TCP_PLC->OnReadHoldingRegisters;
        c->OnReadInputRegisters = TCP_PLC->OnReadInputRegisters;
        c->OnWriteResult = TCP_PLC->OnWriteResult;
    }
    // PCOM over TCP answers like Modbus TCP, PCOM on a serial line like RTU.
    PCom_Tcp->OnResponseError = TCP_PLC->OnResponseError;
    PCom_Tcp->OnResponseMismatch = TCP_PLC->OnResponseMismatch;
    PCom_Tcp->OnChangeState = TCP_PLC->OnChangeState;
    PCom_Tcp->OnError = TCP_PLC->OnError;
    PCOM_PLC->OnResponseError = RTU_PLC->OnResponseError;
    PCOM_PLC->OnResponseMismatch = RTU_PLC->OnResponseMismatch;
    PCOM_PLC->OnError = RTU_PLC->OnError;

    Fins_TCP->OnResponseError = [this](uint16_t cmd, uint16_t code, const QByteArray &r) {
        Fins_TCPResponseError(cmd, code, r);
    };
    // A reply to another command is no end code: it is told like a Modbus TCP
    // reply to another function.
    Fins_TCP->OnResponseMismatch = [this](uint16_t, uint16_t, const QByteArray &) { TCP_PLCResponseMismatch(false); };
    Fins_TCP->OnGetNode = [this](QObject *, uint8_t dna, uint8_t sa1) { Fins_TCPGetNode(dna, sa1); };
    Fins_TCP->OnChangeState = [this](QObject *, TSocketState, TSocketState s) { Fins_TCPChangeState(s); };
    Fins_TCP->OnError = TCP_PLC->OnError;

    FinsWait->setSingleShot(true);
    connect(FinsWait, &QTimer::timeout, this, &TPortForm::FinsWaitEnded);
}

bool TPortForm::ConnectFins(const TPlcSettings &s)
{
    FinsWait->stop();
    Fins_TCP->Close();
    if (IsWrongIP(s.IP)) {
        Memo1 = QStringList{QStringLiteral("Nincs kapcsolat")};
        emit changed();
        return false;
    }
    Fins_TCP->Addr = s.IP;
    Fins_TCP->Port = s.Port.isEmpty() ? QStringLiteral("9600") : s.Port;
    Fins_TCP->BaseRegister = quint16(s.RegOffs);
    Fins_TCP->GCT = quint8(s.GCT);
    Fins_TCP->DNA = quint8(s.DNA);
    Fins_TCP->DA1 = quint8(s.DA1);
    Fins_TCP->DA2 = quint8(s.DA2);
    Fins_TCP->SNA = quint8(s.SNA);
    Fins_TCP->SA1 = quint8(s.SA1);
    Fins_TCP->SA2 = quint8(s.SA2);
    // The socket reports "connected" within the wait (Fins_TCPChangeState
    // then asks for the node addresses) or the wait ends the attempt.
    State = plc_Connecting;
    if (!Fins_TCP->Connect()) {
        Memo1 = QStringList{QStringLiteral("Nincs kapcsolat")};
        emit changed();
        return false;
    }
    FinsWait->start(kFinsConnectWait);
    return true;
}

void TPortForm::FinsWaitEnded()
{
    if (State != plc_Connecting || Fins_TCP->Connected())
        return;
    // Not connected in time: given up until the next scan period.
    Fins_TCP->Close();
    Memo1 = QStringList{QStringLiteral("Nincs kapcsolat")};
    NoConnection();
}

void TPortForm::Fins_TCPChangeState(int NewState)
{
    if (State == plc_Quit)
        return;
    SocketStateChanged(NewState, false);
    if (NewState != wsConnected || !FinsWait->isActive())
        return;
    FinsWait->stop();
    // The node numbers come with OnGetNode; until then the channel waits.
    if (Fins_TCP->SendNode())
        State = plc_WaitForNode;
    emit changed();
}

void TPortForm::Fins_TCPGetNode(quint8 ADNA, quint8 ASA1)
{
    Fins_TCP->DA1 = ADNA;
    Fins_TCP->SA1 = ASA1;
    // A pass started meanwhile (the next scan period does not wait for the
    // node numbers) runs on; only the waiting channel becomes idle.
    if (State != plc_WaitForNode)
        return;
    State = plc_Done;
    emit changed();
}

void TPortForm::Fins_TCPResponseError(quint16, quint16 ResponseCode, const QByteArray &ResponseBuffer)
{
    RunReply("Hiba PortForm Fins_TCPResponseError: ", 1, [&] {
        ReplyText(FinsResponseErrorText(ResponseCode, ResponseBuffer));
        CountError(FReq.Plc);
    });
}

} // namespace tv
