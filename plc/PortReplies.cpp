// Replies, errors and socket events of a channel's clients.
#include "plc/ModbusRTUClient.h"
#include "plc/ModbusRTUxTCPClient.h"
#include "plc/ModbusTCPClient.h"
#include "plc/ModbusTexts.h"
#include "plc/PlcForm.h"
#include "plc/PlcHost.h"
#include "plc/PortForm.h"
#include "plc/PortQueue.h"

#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "database/dataset/DataSet.h"

#include <algorithm>

#include <cstring>

namespace tv {

using namespace PortQueue;

namespace {

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

// The two hexadecimal digits of each byte value.
struct THexPairs {
    char16_t Pair[256][2];
    constexpr THexPairs() : Pair{}
    {
        for (int b = 0; b < 256; ++b) {
            Pair[b][0] = HexDigits[b >> 4];
            Pair[b][1] = HexDigits[b & 15];
        }
    }
};
constexpr THexPairs HexPairs;

// Each word as 4 hexadecimal digits and a blank.
QString WordsText(const quint16 *w, int n)
{
    QString s(n * 5, Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(s.data());
    for (int i = 0; i < n; ++i, d += 5) {
        const quint16 v = w[i];
        std::memcpy(d, HexPairs.Pair[v >> 8], 2 * sizeof(char16_t));
        std::memcpy(d + 2, HexPairs.Pair[v & 0xFF], 2 * sizeof(char16_t));
        d[4] = u' ';
    }
    return s;
}

// WordsText cut where TReplyTexts cuts: 5 characters a word, so each part
// is whole words, each written once (nothing past the end, as mid() gives).
constexpr int kWordChars = 5;
static_assert(TReplyTexts::Cut[1] % kWordChars == 0 && TReplyTexts::Cut[2] % kWordChars == 0 &&
              TReplyTexts::Cut[3] % kWordChars == 0);

void WordsTexts(const quint16 *w, int n, QString (&parts)[3])
{
    for (int i = 0; i < 3; ++i) {
        const int first = TReplyTexts::Cut[i] / kWordChars, last = std::min(n, TReplyTexts::Cut[i + 1] / kWordChars);
        parts[i] = i == 0 || last > first ? WordsText(w + first, std::max(0, last - first)) : QString();
    }
}

// True when the current row holds these very strings (shared, so equal)
// as texts: posting them again would change nothing.
bool HoldsTexts(const TDataSet &ds, int firstField, const TReplyTexts &t)
{
    if (ds.State() != DataSetState::Browse || ds.RecNo() < 1)
        return false;
    const auto &row = ds.VisibleRow(ds.RecNo() - 1);
    for (int i = 0; i < 3; ++i) {
        const Variant &v = row[size_t(firstField + i)];
        if (v.kind() != Variant::Kind::Text)
            return false;
        const QString s = v.toString();
        if (s.constData() != t.Parts[i].constData() || s.size() != t.Parts[i].size())
            return false;
    }
    return true;
}

// Each reply byte of a bit read as 2 hexadecimal digits and a blank; bit i
// of the reply is bit i mod 16 of word i div 16.
QString BitBytesText(const quint16 *w, int count)
{
    const int bytes = (count + 7) / 8;
    QString s(bytes * 3, Qt::Uninitialized);
    QChar *d = s.data();
    for (int j = 0; j < bytes; ++j) {
        const quint8 b = quint8(j % 2 ? w[j / 2] >> 8 : w[j / 2] & 0xFF);
        *d++ = QChar(HexDigits[b >> 4]);
        *d++ = QChar(HexDigits[b & 15]);
        *d++ = u' ';
    }
    return s;
}

} // namespace

void TPortForm::BindClients()
{
    for (TkvProtocolClient *c : {static_cast<TkvProtocolClient *>(TCP_PLC), static_cast<TkvProtocolClient *>(RTU_PLC),
                                 static_cast<TkvProtocolClient *>(RTUxPLC)}) {
        c->OnReadCoils = [this](QObject *, const uint16_t *b, int n) { TCP_PLCReadCoils(b, n); };
        c->OnReadInputBits = [this](QObject *, const uint16_t *b, int n) { TCP_PLCReadInputBits(b, n); };
        c->OnReadHoldingRegisters = [this](QObject *, const uint16_t *b, int n) { TCP_PLCReadHoldingRegisters(b, n); };
        c->OnReadInputRegisters = [this](QObject *, const uint16_t *b, int n) { TCP_PLCReadInputRegisters(b, n); };
        c->OnWriteResult = [this](QObject *, const uint16_t *, int) { TCP_PLCWriteResult(); };
    }
    TCP_PLC->OnResponseError = [this](uint8_t f, uint8_t e, const QByteArray &r) { TCP_PLCResponseError(f, e, r); };
    RTU_PLC->OnResponseError = [this](uint8_t f, uint8_t e, const QByteArray &r) { RTU_PLCResponseError(f, e, r); };
    RTUxPLC->OnResponseError = RTU_PLC->OnResponseError;
    TCP_PLC->OnResponseMismatch = [this](uint8_t, uint8_t, const QByteArray &, TMismatchKind k) {
        TCP_PLCResponseMismatch(k == TMismatchKind::TransactionID);
    };
    RTU_PLC->OnResponseMismatch = [this](uint8_t, uint8_t, const QByteArray &, TMismatchKind) { RTU_PLCResponseMismatch(); };
    RTUxPLC->OnResponseMismatch = RTU_PLC->OnResponseMismatch;
    // Modbus (and PCOM over TCP, which shares this) reads at once when its
    // link comes up; FINS first asks for its node numbers.
    TCP_PLC->OnChangeState = [this](QObject *, TSocketState, TSocketState s) {
        if (SocketStateChanged(s, true))
            ResumeScanAfterConnect();
    };
    RTUxPLC->OnChangeState = [this](QObject *, TSocketState, TSocketState s) {
        if (SocketStateChanged(s, false))
            ResumeScanAfterConnect();
    };
    TCP_PLC->OnError = [this](QObject *, const QString &t) { SocketError(t); };
    RTUxPLC->OnError = TCP_PLC->OnError;
    RTU_PLC->OnError = [this](QObject *, const QString &t) {
        Memo1 << t;
        emit changed();
    };
    RTU_PLC->OnAfterOpen = [this](QObject *) {
        Panel1 = QStringLiteral("Connected");
        emit changed();
    };
    RTU_PLC->OnAfterClose = [this](QObject *) {
        Panel1 = QStringLiteral("Closed");
        emit changed();
    };
}

void TPortForm::RunReply(const char *label, int wParam, const std::function<void()> &body)
{
    if (!EndRequest())
        return;   // late, foreign or after the channel was closed
    try {
        body();
    } catch (const std::exception &e) {
        ErrorInfo(QString::fromUtf8(label) + ExceptionText(e));
        wParam = 1;
    }
    // Whatever the body did, the pass moves on.
    if (State == plc_Scan)
        PostNextBlock(wParam);
}

namespace {
quint8 *BitImage(TPlcForm &p, bool inputs) { return inputs ? p.PlcInputs : p.PlcBits; }
quint16 *WordImage(TPlcForm &p, bool inputs) { return inputs ? p.PlcInputRegisters : p.PlcRegisters; }
} // namespace

void TPortForm::ReadBits(bool inputs, const quint16 *Buffer, int Count)
{
    // Coil images hold 16 bits per word of the block's base.
    if (TPlcForm *p = FReq.Plc) {
        quint8 *image = BitImage(*p, inputs);
        const int base = FReq.BaseAddr * 16;
        const int n = std::min(Count, 65536 - base);
        for (int i = 0; i < n; ++i)
            image[base + i] = quint8((Buffer[i / 16] >> (i % 16)) & 1);
        p->Stat_Lekeres += 1;
        p->Stat_Ok += 1;
    }
    ReplyText(BitBytesText(Buffer, Count));
}

void TPortForm::ReadWords(bool inputs, const quint16 *Buffer, int Count)
{
    // The copy follows the request's word count; nothing beyond the image.
    const int n = std::max(0, std::min({FReq.WordCount, Count, 65536 - FReq.BaseAddr}));
    if (TPlcForm *p = FReq.Plc) {
        std::copy(Buffer, Buffer + n, WordImage(*p, inputs) + FReq.BaseAddr);
        p->Stat_Lekeres += 1;
        p->Stat_Ok += 1;
    }
    ReplyWords(Buffer, n);
}

void TPortForm::ReplyWords(const quint16 *w, int n)
{
    TPlcForm *p = FReq.Plc;
    const int block = p ? p->BlockIndex(FReq.FCode, FReq.BaseAddr) : -1;
    TReplyTexts texts{QString()};
    TPlcForm::TKeptWords *kept = block >= 0 ? &p->KeptWords[size_t(block)] : nullptr;
    const bool same = kept && kept->Words.size() == size_t(n) && std::equal(w, w + n, kept->Words.begin());
    if (same) {
        for (int i = 0; i < 3; ++i)
            texts.Parts[i] = kept->Parts[i];
    } else {
        WordsTexts(w, n, texts.Parts);
        if (kept) {
            kept->Words.assign(w, w + n);
            for (int i = 0; i < 3; ++i)
                kept->Parts[i] = texts.Parts[i];
        }
    }
    // As ReplyText, each row posted only when it does not hold the text yet
    // (new strings are in no row).
    if (GotoQueueRow(FReq.Row) && !(same && HoldsTexts(*PlcT, qValues, texts)))
        SetReplyTexts(*PlcT, qValues, texts);
    if (p && block >= 0 && block < p->PlcT->RecordCount()) {
        p->PlcT->SetRecNo(block + 1);
        if (!(same && HoldsTexts(*p->PlcT, qValues, texts)))
            SetReplyTexts(*p->PlcT, qValues, texts);
    }
}

void TPortForm::TCP_PLCReadCoils(const quint16 *Buffer, int Count)
{
    RunReply("Hiba PortForm Timer: ", 0, [&] { ReadBits(false, Buffer, Count); });
}

void TPortForm::TCP_PLCReadInputBits(const quint16 *Buffer, int Count)
{
    RunReply("Hiba PortForm TCP_PLC.ReadInputBits: ", 0, [&] { ReadBits(true, Buffer, Count); });
}

void TPortForm::TCP_PLCReadHoldingRegisters(const quint16 *Buffer, int Count)
{
    RunReply("Hiba PortForm TCP_PLC.ReadHoldingRegs: ", 0, [&] { ReadWords(false, Buffer, Count); });
}

void TPortForm::TCP_PLCReadInputRegisters(const quint16 *Buffer, int Count)
{
    RunReply("Hiba PortForm TCP_PLC.ReadInputRegs: ", 0, [&] { ReadWords(true, Buffer, Count); });
}

void TPortForm::TCP_PLCWriteResult()
{
    RunReply("Hiba PortForm WriteResult: ", 0, [&] {
        const QString &op = FReq.Operation;
        if ((op == QLatin1String("write") || op == QLatin1String("writeclock") || op == QLatin1String("writebell")) &&
            GotoQueueRow(FReq.Row)) {
            PlcT->Edit();
            PlcT->Fields(qOperation)->SetAsString(QStringLiteral("write-ok"));
            PlcT->Post();
        }
        if (TPlcForm *p = FReq.Plc) {
            p->Stat_Lekeres += 1;
            p->Stat_Ok += 1;
        }
    });
}

void TPortForm::TCP_PLCResponseError(quint8, quint8 ErrorCode, const QByteArray &ResponseBuffer)
{
    RunReply("Hiba PortForm TCP_PLCResponseError: ", 1, [&] {
        ReplyText(TcpResponseErrorText(ErrorCode, ResponseBuffer));
        CountError(FReq.Plc);
    });
}

void TPortForm::RTU_PLCResponseError(quint8, quint8 ErrorCode, const QByteArray &)
{
    RunReply("Hiba PortForm RTU_PLCResponseError: ", 1, [&] {
        const QString text = RtuResponseErrorText(ErrorCode).left(250);
        ReplyText(text);
        if (FReq.Operation == QLatin1String("write") && GotoQueueRow(FReq.Row)) {
            const int replies = int(PlcT->Fields(qReplies)->AsInteger()) + 1;
            PlcT->Edit();
            PlcT->Fields(qReplies)->SetAsInteger(replies);
            if (replies > 20)
                PlcT->Fields(qOperation)->SetAsString(QStringLiteral("write-ok"));
            PlcT->Post();
            if (replies > 20)
                ErrorInfo(QStringLiteral("Írás feladva 21 hibás válasz után. Plc: ") +
                          (FReq.Plc ? FReq.Plc->Settings.Name : QString::number(FReq.PlcID)) +
                          QStringLiteral(" Addr: ") + QString::number(FReq.BaseAddr) + QStringLiteral(" ") + text);
        }
        CountError(FReq.Plc);
    });
}

void TPortForm::TCP_PLCResponseMismatch(bool transactionMismatch)
{
    RunReply("Hiba PortForm TCP_PLCResponseMismatch: ", 1, [&] {
        const QString text = TcpMismatchText(transactionMismatch);
        ReplyText(text);
        if (FReq.Plc)
            FReq.Plc->AddMemoLine(text);
        CountError(FReq.Plc);
    });
}

void TPortForm::RTU_PLCResponseMismatch()
{
    RunReply("Hiba PortForm RTU_PLCResponseMismatch: ", 1, [&] {
        ReplyText(RtuMismatchText());
        CountError(FReq.Plc);
    });
}

bool TPortForm::SocketStateChanged(int NewState, bool showText)
{
    if (State == plc_Quit)
        return false;
    const bool linkUp = NewState == wsConnected && State == plc_Connecting;
    if (NewState == wsConnected)
        State = plc_Done;
    if (showText)
        Panel1 = SocketStateText(NewState);
    // A socket reports its error while it still counts as connected: the
    // request in flight ends when the link is down.
    EndRequestOnDeadLink();
    emit changed();
    return linkUp;
}

void TPortForm::ResumeScanAfterConnect()
{
    // The pass that opened the link reads now, as after a connect that
    // waited, not a scan period later.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (State == plc_Done && FHost && FHost->PlcOnLine() && Connected())
                StartScan();
        },
        Qt::QueuedConnection);
}

void TPortForm::EndRequestOnDeadLink()
{
    if (State == plc_Scan && FReq.Active && !Connected())
        TimerTimer();   // the reply cannot come any more
}

void TPortForm::SocketError(const QString &text)
{
    if (State == plc_Quit)
        return;
    const QString line = TClock::NowQ().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  Error? ") + text;
    Memo1 << text;
    if (TPlcForm *p = FReq.Plc ? FReq.Plc : (Plcs.isEmpty() ? nullptr : Plcs.first()))
        p->AddMemoLine(line);
    if (State == plc_Connecting) {
        // A refused or timed-out connect: tried again at the next scan period.
        NoConnection();
        return;
    }
    EndRequestOnDeadLink();
    emit changed();
}

} // namespace tv
