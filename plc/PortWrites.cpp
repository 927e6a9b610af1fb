// What a channel sends: read requests, queued writes and the clock and
// alarm-word uploads.
#include "plc/ModbusRTUClient.h"
#include "plc/ModbusRTUxTCPClient.h"
#include "plc/ModbusTCPClient.h"
#include "plc/PlcForm.h"
#include "plc/PlcHost.h"
#include "plc/PortForm.h"
#include "plc/PortQueue.h"

#include "common/Clock.h"
#include "common/ErrorLine.h"
#include "common/HoliDays.h"
#include "database/dataset/DataSet.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace tv {

using namespace PortQueue;

// Turns write orders and due uploads into rows at the head of the queue, and queue rows into calls
// on the channel's protocol client. An on-line write only adds a row with its words as hexadecimal
// text; when that row is in flight, ExecuteWriteRow parses the text and sends it, while off-line
// orders go to the simulator branches instead. Before a send, SendingClient checks the link and
// points the shared client at the right PLC. FReq is the shared state: it names the row in flight,
// and its Sent flag records that the client took the request.
QList<FieldDef> PortQueue::BlockDefs()
{
    // Ten characters just hold "writeclock", the longest operation name used here; a longer name
    // needs a wider column.
    FieldDef op = TextField(QStringLiteral("Operation"), 10);
    op.displayLabel = QStringLiteral("Művelet");
    // The order must follow the enum in PortQueue, because rows are accessed by column number.
    // Each text column holds 50 words of 5 characters, hence 250.
    return {IntField(QStringLiteral("PLCID")), op, IntField(QStringLiteral("FCode")), IntField(QStringLiteral("BaseAddr")),
            IntField(QStringLiteral("WordCount")), TextField(QStringLiteral("Values0_49"), 250),
            TextField(QStringLiteral("Values50_99"), 250), TextField(QStringLiteral("Values100_124"), 250)};
}

QList<FieldDef> PortQueue::QueueDefs()
{
    // The queue's own columns go after the block columns, so the first eight numbers mean the same
    // in both tables; WriteValues1 is then column 8 and Replies column 11.
    QList<FieldDef> d = BlockDefs();
    d << TextField(QStringLiteral("WriteValues1"), 250) << TextField(QStringLiteral("WriteValues2"), 250)
      << TextField(QStringLiteral("WriteValues3"), 250) << IntField(QStringLiteral("Replies"));
    return d;
}

namespace {

// Packs the last four decimal digits into one nibble each: 1231 becomes hexadecimal 1231. Higher
// digits are dropped.
int Bcd(int v) { return ((v / 1000) % 10) << 12 | ((v / 100) % 10) << 8 | ((v / 10) % 10) << 4 | (v % 10); }

// Exactly four capital digits, 10 giving "000A" and -1 wrapping to "FFFF". The fixed width
// matters, as ExecuteWriteRow steps through the text by position.
QString Hex4(int v) { return QStringLiteral("%1").arg(quint16(v), 4, 16, QLatin1Char('0')).toUpper(); }

} // namespace

std::vector<quint16> ClockWords(const QDateTime &now, bool bcd, bool withHolidays, bool holiday)
{
    const QDate d = now.date();
    const QTime t = now.time();
    std::vector<quint16> w;
    const int ms = t.msec();
    if (bcd) {
        // The last word packs seconds and hundredths digit by digit, with the milliseconds cut,
        // not rounded: 37 s and 489 ms give hexadecimal 3748.
        w = {quint16(Bcd(d.year())), quint16(Bcd(d.month() * 100 + d.day())), quint16(Bcd(t.hour() * 100 + t.minute())),
             quint16((t.second() / 10) << 12 | (t.second() % 10) << 8 | (ms / 100) << 4 | (ms % 100) / 10)};
    } else {
        // Hundredths rounded half to even, never into the next second.
        const int hundredths = std::min(99, int(std::nearbyint(ms / 10.0)));
        // Here the pairs are plain decimal numbers: 37 s and 485 ms give 3748, since 48.5 rounds
        // to the even 48. At 996 ms the rounded 100 is held at 99.
        w = {quint16(d.year()), quint16(d.month() * 100 + d.day()), quint16(t.hour() * 100 + t.minute()),
             quint16(t.second() * 100 + hundredths)};
    }
    // This word is not BCD even when the others are. Qt counts Monday as 1, so a Saturday that is
    // a holiday gives 6 * 256 + 1 = 1537.
    if (withHolidays)
        w.push_back(quint16(d.dayOfWeek() * 256 + (holiday ? 1 : 0)));
    return w;
}

// A channel of communication type 0 takes the simulator branches even while the host is on-line.
bool TPortForm::OnLinePath() const { return FHost && FHost->PlcOnLine() && CommTypeI() != 0; }

// Leaves the queue in insert mode with its cursor on the new row, so the caller must post it, and
// must restore the cursor itself if the row in flight is still needed there. Of two rows inserted
// in turn, the later one stands first.
void TPortForm::InsertHead(int plcId, const QString &op, int fcode, int baseAddr)
{
    PlcT->First();
    PlcT->Insert();
    PlcT->Fields(qPLCID)->SetAsInteger(plcId);
    PlcT->Fields(qOperation)->SetAsString(op);
    PlcT->Fields(qFCode)->SetAsInteger(fcode);
    PlcT->Fields(qBaseAddr)->SetAsInteger(baseAddr);
    PlcT->Fields(qWordCount)->SetAsInteger(1);
    PlcT->Fields(qReplies)->SetAsInteger(0);
    // The caller fills and posts the new row.
}

// Reads by row index, so the cursor stays where it is. A finished upload has been renamed to
// "write-ok" and no longer counts as queued.
bool TPortForm::HasQueued(int plcId, const QString &op) const
{
    for (int i = 0; i < PlcT->RecordCount(); ++i)
        if (PlcT->FieldValue(i, qPLCID).toInt() == plcId && PlcT->FieldValue(i, qOperation).toString() == op)
            return true;
    return false;
}

void TPortForm::DeleteWriteOk()
{
    PlcT->First();
    while (!PlcT->Eof()) {
        // After a delete the cursor already stands on the following row; calling Next as well
        // would skip that row unchecked.
        if (PlcT->Fields(qOperation)->AsString() == QLatin1String("write-ok"))
            PlcT->Delete();
        else
            PlcT->Next();
    }
}

namespace {
// Keeps the queue's current row (the row in flight) across an insert.
struct TKeepRow {
    TDataSet &ds;
    // Zero means there is no row to return to; QueueSingleWrite clears it when it deletes the
    // remembered row itself.
    qint64 bm;
    explicit TKeepRow(TDataSet &d) : ds(d), bm(d.GetBookmark()) {}
    ~TKeepRow()
    {
        if (bm)
            ds.GotoBookmark(bm);
    }
};
} // namespace

// Rows count as equal by PLC, FCode and register, whatever their value: writing 5 and then 7 to
// one register before the first is sent leaves only the 7. The search runs from the end, so a
// delete does not shift the rows still to be checked.
bool TPortForm::QueueSingleWrite(int PlcID, int FCode, int RegNo, const QString &value)
{
    TKeepRow keep(*PlcT);
    // An equal pending write is replaced, unless it is already on its way.
    for (int i = PlcT->RecordCount() - 1; i >= 0; --i) {
        if (PlcT->FieldValue(i, qOperation).toString() == QLatin1String("write") &&
            PlcT->FieldValue(i, qPLCID).toInt() == PlcID && PlcT->FieldValue(i, qFCode).toInt() == FCode &&
            PlcT->FieldValue(i, qBaseAddr).toInt() == RegNo) {
            PlcT->SetRecNo(i + 1);
            // The reply handlers find the row in flight by its bookmark, so it has to survive; the
            // new value then goes out as a row of its own.
            if (FReq.Active && PlcT->GetBookmark() == FReq.Row)
                continue;
            // The remembered row is about to vanish, so the destructor must not look for it.
            if (keep.bm == PlcT->GetBookmark())
                keep.bm = 0;
            PlcT->Delete();
        }
    }
    InsertHead(PlcID, QStringLiteral("write"), FCode, RegNo);
    // One word always fits the first column. It needs no trailing blank, as the parser simply runs
    // out of text.
    PlcT->Fields(qWriteValues)->SetAsString(value);
    PlcT->Post();
    emit changed();
    return true;
}

bool TPortForm::WriteCoil(int PlcID, int FCode, int RegNo, int Value)
{
    if (State == plc_Quit)
        return false;
    if (!OnLinePath())
        return SimulatorWrite(PlcID, FCode, RegNo, Value);
    // Unpadded digits are enough for a single word. With FCode 1 or 2 the row later becomes a coil
    // write that takes bit 0 of this word.
    return QueueSingleWrite(PlcID, FCode, RegNo, QString::number(quint16(Value), 16).toUpper());
}

bool TPortForm::WriteRegister(int PlcID, int FCode, int RegNo, int Value)
{
    if (State == plc_Quit)
        return false;
    if (!OnLinePath())
        return SimulatorWrite(PlcID, FCode, RegNo, Value);
    return QueueSingleWrite(PlcID, FCode, RegNo, Hex4(quint16(Value)));
}

// Queues up to 125 words as one row. Unlike the single writes, it leaves pending rows for the same
// register in place.
bool TPortForm::WriteRegisters(int PlcID, int FCode, int RegNo, std::span<const quint16> Value)
{
    if (State == plc_Quit)
        return false;
    if (!OnLinePath())
        return SimulatorWriteMore(PlcID, FCode, RegNo, Value);
    TKeepRow keep(*PlcT);
    QString texts[3];
    // Words 0-49, 50-99 and 100-124 go to separate columns. Every word keeps its trailing blank,
    // because the columns are joined again and read in steps of 5 characters.
    for (size_t i = 0; i < Value.size() && i < 125; ++i)
        texts[i <= 49 ? 0 : i <= 99 ? 1 : 2] += Hex4(Value[i]) + u' ';
    InsertHead(PlcID, QStringLiteral("write"), FCode, RegNo);
    for (int c = 0; c < 3; ++c) {
        // An error reply overwrites the Values columns with its text, so the words to send are
        // kept apart in WriteValues, where a repeated attempt still finds them.
        PlcT->Fields(qValues + c)->SetAsString(texts[c]);
        PlcT->Fields(qWriteValues + c)->SetAsString(texts[c]);
    }
    PlcT->Post();
    emit changed();
    return true;
}

bool TPortForm::SetAddress(TPlcForm *p)
{
    if (!p)
        return false;
    TkvProtocolClient *c = Client();
    if (!c)
        return false;
    // The PLCs behind a channel share one client, so the target has to be set anew for each
    // request. Types 1, 2 and 5 address by slave, 3 and 6 by unit; other types get only the
    // register offset.
    switch (p->Settings.CommTypeI) {
    case 1: case 2: case 5:
        c->SlaveAddress = p->Settings.Address;
        break;
    case 3: case 6:
        c->UnitID = quint8(p->Settings.Address);
        break;
    default:
        break;
    }
    c->BaseRegister = quint16(p->Settings.RegOffs);
    return true;
}

TkvProtocolClient *TPortForm::SendingClient(int PlcID)
{
    // Nothing is sent while the channel is not connected.
    if (!Connected())
        return nullptr;
    TkvProtocolClient *c = Client();
    // Null also covers a PLC that this channel does not serve and a type without a client; callers
    // then send nothing.
    return c && SetAddress(PlcFormOf(PlcID)) ? c : nullptr;
}

int TPortForm::ReadFunctionOf(int FCode)
{
    // Codes 7 and 11 are read as holding registers like 3. Codes 8 and 12, which WritePlcRegisters
    // accepts, have no read function and give 0.
    switch (FCode) {
    case 1: return mbReadCoils;
    case 2: return mbReadInputBits;
    case 3: case 7: case 11: return mbReadHoldingRegisters;
    case 4: return mbReadInputRegisters;
    default: return 0;
    }
}

void TPortForm::ReadAheadNext()
{
    // Modbus TCP reads ahead, and only a read row after a read row; the
    // cursor is on the row in flight.
    if (CommTypeI() != 3 || State != plc_Scan || !FReq.Active || !FReq.Sent ||
        FReq.Operation != QLatin1String("read") || PlcT->GetBookmark() != FReq.Row)
        return;
    const int next = PlcT->RecNo();   // the index of the row after the cursor
    if (next >= PlcT->RecordCount())
        return;
    static const Variant read(QStringLiteral("read"));
    const TDataSet::Row &row = PlcT->VisibleRow(next);
    if (row[qOperation] != read)
        return;
    const int fc = ReadFunctionOf(int(row[qFCode].toInt()));
    TPlcForm *p = PlcFormOf(int(row[qPLCID].toInt()));
    // The call below goes straight to the Modbus TCP client, so the next row's PLC must be of that
    // type too.
    if (!fc || !p || p->Settings.CommTypeI != 3)
        return;
    // The target travels as arguments instead of through SetAddress, which leaves the client's
    // settings for the row in flight untouched.
    TCP_PLC->ReadAhead(quint8(p->Settings.Address), quint16(p->Settings.RegOffs), quint8(fc),
                       quint16(row[qBaseAddr].toInt()), quint16(row[qWordCount].toInt()));
}

// On-line the return value is false even after a successful send; whether the read went out is
// told by FReq.Sent.
bool TPortForm::ReadRegisters(int PlcID, int FCode, int RegNo, int Blocks)
{
    if (State == plc_Quit)
        return false;
    try {
        if (!OnLinePath())
            return SimulatorRead(PlcID, FCode, RegNo, Blocks);
        TkvProtocolClient *c = SendingClient(PlcID);
        if (!c)
            return false;
        const quint16 r = quint16(RegNo), n = quint16(Blocks);
        bool sent = false;
        switch (ReadFunctionOf(FCode)) {
        case mbReadCoils: sent = c->ReadCoils(r, n); break;
        case mbReadInputBits: sent = c->ReadInputBits(r, n); break;
        case mbReadHoldingRegisters: sent = c->ReadHoldingRegisters(r, n); break;
        case mbReadInputRegisters: sent = c->ReadInputRegisters(r, n); break;
        default: break;
        }
        // Only ever raised here, never cleared, so a later failed call cannot hide an earlier
        // send. ReadAheadNext waits for this flag.
        FReq.Sent = FReq.Sent || sent;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba PortForm ReadRegisters: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

bool TPortForm::WritePlcRegister(int PlcID, int FCode, int RegNo, int Value)
{
    TkvProtocolClient *c = SendingClient(PlcID);
    if (!c)
        return false;
    bool sent = false;
    // FCode matters only for PCOM serial, where codes other than 1 and 3 send nothing; the other
    // types write a register whatever the code.
    if (CommTypeI() != 5)
        sent = c->WriteRegister(quint16(RegNo), quint16(Value));
    else if (FCode == 1)   // PCOM serial: a memory bit, or a memory integer
        sent = c->WriteCoil(quint16(RegNo), Value != 0);
    else if (FCode == 3)
        sent = c->WriteRegister(quint16(RegNo), quint16(Value));
    FReq.Sent = FReq.Sent || sent;
    return sent;
}

bool TPortForm::WritePlcRegisters(int PlcID, int FCode, int RegNo, std::span<const quint16> Value)
{
    TkvProtocolClient *c = SendingClient(PlcID);
    if (!c)
        return false;
    if (FCode == 1 && CommTypeI() == 5)
        return false;   // PCOM serial writes no words into memory bits
    // The accepted codes all lead to the same call. ExecuteWriteRow sends its rows with code 1 or
    // 2 through WritePlcCoils instead.
    switch (FCode) {
    case 1: case 3: case 4: case 7: case 8: case 11: case 12: {
        const bool sent = c->WriteRegisters(quint16(RegNo), Value);
        FReq.Sent = FReq.Sent || sent;
        return sent;
    }
    default:
        return false;
    }
}

bool TPortForm::WritePlcCoils(int PlcID, int FCode, int RegNo, int Count, std::span<const quint16> Value)
{
    if (FCode != 1 && FCode != 2)
        return false;
    TkvProtocolClient *c = SendingClient(PlcID);
    if (!c)
        return false;
    if (Count < 1)
        return false;
    // A plain array, because std::vector<bool> packs its bits and cannot be passed as a span of
    // bool.
    std::unique_ptr<bool[]> coils(new bool[size_t(Count)]{});
    // Coil i is bit i mod 16 of word i div 16: word 5 with Count 3 gives on, off, on. Coils beyond
    // the given words are off.
    for (int i = 0; i < Count; ++i)
        coils[size_t(i)] = size_t(i / 16) < Value.size() && ((Value[size_t(i / 16)] >> (i % 16)) & 1);
    // FINS and PCOM over TCP write a single coil as a block of one.
    const bool single = Count == 1 && CommTypeI() != 4 && CommTypeI() != 6;
    const bool sent = single ? c->WriteCoil(quint16(RegNo), coils[0])
                                 : c->WriteCoils(quint16(RegNo), quint16(Count),
                                                 std::span<const bool>(coils.get(), size_t(Count)));
    FReq.Sent = FReq.Sent || sent;
    return sent;
}

bool TPortForm::WritePlcCoil(int PlcID, int FCode, int RegNo, int Value)
{
    Q_UNUSED(FCode);
    TkvProtocolClient *c = SendingClient(PlcID);
    if (!c)
        return false;
    const bool sent = c->WriteCoil(quint16(RegNo), Value != 0);
    FReq.Sent = FReq.Sent || sent;
    return sent;
}

void TPortForm::ExecuteWriteRow()
{
    // The queue's cursor must stand on the row in flight: the texts are read from the current row,
    // everything else from FReq.
    TPlcForm *p = FReq.Plc;
    const QString &op = FReq.Operation;
    if (op == QLatin1String("write")) {
        QString text = PlcT->Fields(qWriteValues)->AsString() + PlcT->Fields(qWriteValues + 1)->AsString() +
                       PlcT->Fields(qWriteValues + 2)->AsString();
        std::vector<quint16> words;
        try {
            while (!text.isEmpty()) {
                bool ok = false;
                const uint v = text.left(4).toUInt(&ok, 16);
                if (!ok || v > 0xFFFF)
                    throw std::runtime_error("'" + text.left(4).toStdString() + "' is not a valid hexadecimal number");
                words.push_back(quint16(v));
                // Drops the four digits and the blank: "000A 00FF " yields 10, then 255. On an
                // error the text still begins with the word that failed, which the message shows.
                text.remove(0, 5);
            }
        } catch (const std::exception &e) {
            ErrorInfo(QStringLiteral("Hiba regiszter írásakor. Plc: ") + (p ? p->Settings.Name : QString()) +
                      QStringLiteral(" Addr: ") + Hex4(FReq.BaseAddr) + QStringLiteral(" Val: ") + text +
                      QStringLiteral(" Hiba: ") + QString::fromUtf8(e.what()));
            return;   // nothing sent: the row ends by its time-out
        }
        // InsertHead gives each write row a WordCount of 1, so such a row sets one coil.
        if (FReq.FCode == 1 || FReq.FCode == 2)
            WritePlcCoils(FReq.PlcID, FReq.FCode, FReq.BaseAddr, FReq.WordCount, words);
        else
            WritePlcRegisters(FReq.PlcID, FReq.FCode, FReq.BaseAddr, words);
    } else if (op == QLatin1String("writeclock")) {
        if (!p)
            return;
        const bool holiday = p->Settings.ClockWithHolidays && IsHoliDayToday();
        // The time is taken when the row is sent, not when it was queued, so waiting in the queue
        // does not make it stale.
        const auto words = ClockWords(TClock::NowQ(), p->Settings.ClockBCD, p->Settings.ClockWithHolidays, holiday);
        WritePlcRegisters(FReq.PlcID, 3, FReq.BaseAddr, words);
    } else if (op == QLatin1String("writebell")) {
        const quint16 jelzo = FHost ? FHost->PlcAlarmWord() : 0;
        WritePlcRegister(FReq.PlcID, FReq.FCode, FReq.BaseAddr, jelzo);
        // QueueUploads compares against this value and queues the next upload only when the alarm
        // word differs from it.
        if (p)
            p->OldJelzoW = jelzo;
    }
}

void TPortForm::SetClockWithHolidays(int PlcID, bool on)
{
    if (!DmPlcT->Active() || !DmPlcT->Locate(QStringLiteral("ID"), Variant(PlcID)))
        return;
    DmPlcT->Edit();
    DmPlcT->FieldByName(QStringLiteral("ClockWithHolidays"))->SetAsBoolean(on);
    DmPlcT->Post();
    // The clock upload reads the flag from the PLC's settings, not from the table, so both copies
    // must change together.
    if (TPlcForm *p = PlcFormOf(PlcID))
        p->Settings.ClockWithHolidays = on;
}

void TPortForm::QueueUploads()
{
    const QTime now = TClock::NowQ().time();
    // Read once, so all PLCs of the channel are compared with the same word in this call.
    const quint16 jelzo = FHost ? FHost->PlcAlarmWord() : 0;
    for (TPlcForm *p : Plcs) {
        const TPlcSettings &s = p->Settings;
        const int id = p->PLCID();
        // A negative register number means this PLC gets no clock upload; BellRegister works the
        // same way.
        if (s.ClockRegister >= 0) {
            const bool due = (now.hour() == 8 && now.minute() == 0 && !p->ClockUploaded) ||
                             (p->NeedClockUploadPerMinutes() && now.minute() != p->LastClockUploadMinute) ||
                             p->NeedClockUpload;
            if (due) {
                p->ClockUploaded = true;
                p->NeedClockUpload = false;
                p->LastClockUploadMinute = now.minute();
                // A row still waiting is enough, since it takes the current time when it is sent.
                if (!HasQueued(id, QStringLiteral("writeclock"))) {
                    InsertHead(id, QStringLiteral("writeclock"), 3, s.ClockRegister);
                    PlcT->Post();
                }
            } else {
                p->ClockUploaded = false;
            }
        }
        if (s.BellRegister >= 0) {
            p->HibaJelzoLabel = QStringLiteral(" Hiba jelző szó: ") + Hex4(jelzo);
            // The old word changes only when the row is executed, so until then the queue check is
            // what prevents a second row.
            if (p->OldJelzoW != jelzo && !HasQueued(id, QStringLiteral("writebell"))) {
                // FCode 3 like a clock row: the alarm word is a holding register.
                InsertHead(id, QStringLiteral("writebell"), 3, s.BellRegister);
                PlcT->Post();
            }
        }
        emit p->changed();
    }
}

} // namespace tv
