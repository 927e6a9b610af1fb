/*
 * Keeps one PLC running: SetPlcID copies its Plc row into DmPlcT, reads Settings from that copy,
 * plans the read blocks, loads the simulator images and then starts the alarm timer. Requests are
 * handed to the channel object in PortForm, which has to be set before they can succeed. Every 100
 * ms the timer raises the time-out count, and setting the count back to a low value ends the
 * alarm. The rows of PlcT, Blocks and KeptWords run in step, so one block index serves all three.
 * The destructor writes the images back to their files.
 */
#include "plc/PlcForm.h"
#include "plc/PlcHost.h"
#include "plc/PortForm.h"
#include "plc/PortQueue.h"
#include "plc/PlcList.h"

#include "common/Clock.h"
#include "common/DelphiFmt.h"
#include "common/ErrorLine.h"
#include "common/ProgramDir.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"

#include <QTimer>
#include <algorithm>

namespace tv {

namespace {

// An absent column, a null and a conversion that throws all give def, so one bad column does not
// stop the reading of the rest.
int IntOr(const TDataSet &row, const char *name, int def, bool *isNull = nullptr)
{
    TField *f = row.FindField(QString::fromLatin1(name));
    if (isNull)
        *isNull = !f || f->IsNull();
    if (!f || f->IsNull())
        return def;
    try {
        return int(f->AsInteger());
    } catch (const std::exception &) {
        return def;
    }
}

// Falls back to def in the same three cases as IntOr.
bool BoolOf(const TDataSet &row, const char *name, bool def = false)
{
    TField *f = row.FindField(QString::fromLatin1(name));
    if (!f || f->IsNull())
        return def;
    try {
        return f->AsBoolean();
    } catch (const std::exception &) {
        return def;
    }
}

// An absent column reads as empty text.
QString TextOf(const TDataSet &row, const char *name)
{
    TField *f = row.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

} // namespace

// Each column falls back by itself, so a half-filled row still gives a complete set of settings. A
// null register number becomes -1, which SetPlcID takes as "not shown", while a null FINS address
// becomes 0.
void TPlcSettings::Read(const TDataSet &row)
{
    ID = IntOr(row, "ID", -1);
    Name = TextOf(row, "Name");
    CommTypeI = IntOr(row, "CommTypeI", -1);
    // Trimmed because IP, Port and Serial are compared exactly when PLCs are put on channels; a
    // trailing blank would make one serial port look like two.
    IP = TextOf(row, "IP").trimmed();
    Port = TextOf(row, "Port").trimmed();
    Serial = TextOf(row, "Serial").trimmed();
    Baudrate = IntOr(row, "Baudrate", 9600);
    Stopbits = IntOr(row, "Stopbits", 1);
    DataBits = IntOr(row, "DataBits", 8);
    Parity = IntOr(row, "Parity", 0);
    Address = IntOr(row, "Address", 0);
    RegOffs = IntOr(row, "RegOffs", 0);
    TimeOut = IntOr(row, "TimeOut", 500);
    // A zero or negative time-out would leave no time for a reply.
    if (TimeOut <= 0)
        TimeOut = 500;
    ClockRegister = IntOr(row, "ClockRegister", -1);
    ClockBCD = BoolOf(row, "ClockBCD");
    ClockAllMinutes = BoolOf(row, "ClockAllMinutes");
    ClockWithHolidays = BoolOf(row, "ClockWithHolidays");
    BellRegister = IntOr(row, "BellRegister", -1);
    Master = BoolOf(row, "Master");
    ALarmOut = IntOr(row, "ALarmOut", 10);
    DWordOrderLH = BoolOf(row, "DWordOrderLH", false);
    MDHalf = BoolOf(row, "MDHalf");
    SingleOrderLH = IntOr(row, "SingleOrderLH", 0);
    GCT = IntOr(row, "GCT", 0);
    DNA = IntOr(row, "DNA", 0);
    DA1 = IntOr(row, "DA1", 0);
    DA2 = IntOr(row, "DA2", 0);
    SNA = IntOr(row, "SNA", 0);
    SA1 = IntOr(row, "SA1", 0);
    SA2 = IntOr(row, "SA2", 0);
}

TPlcForm::TPlcForm(TPlcHost *host, QObject *parent)
    : QObject(parent), DmPlcT(new TMemTable(QStringLiteral("DmPlcT"), this)),
      PlcT(new TMemTable(QStringLiteral("PlcT"), this)), AlarmTimer(new QTimer(this)), FHost(host)
{
    // PlcT has the columns of the port queue, because SetBlockText and BlockText find the reply
    // text through PortQueue::qValues.
    PlcT->SetFieldDefs(PortQueue::BlockDefs());
    // One tick is a tenth of a second, the unit FTimeOuts counts in. SetPlcID starts the timer,
    // not the constructor.
    AlarmTimer->setInterval(100);
    connect(AlarmTimer, &QTimer::timeout, this, &TPlcForm::TimerTimer);
}

TPlcForm::~TPlcForm()
{
    // Without a settings row there is no ID to name the image files with, so nothing is saved.
    if (PLCID() >= 0)
        SaveRegisters();
    AlarmTimer->stop();
}

int TPlcForm::PLCID() const
{
    // Settings.ID counts only while DmPlcT holds a row; before the first successful SetPlcID the
    // answer is -1.
    if (!DmPlcT->Active() || DmPlcT->IsEmpty())
        return -1;
    return Settings.ID;
}

void TPlcForm::AddMemoLine(const QString &line)
{
    Memo1 << line;
    emit memoChanged();
}

// The order of the steps matters: Settings comes from the posted copy, BuildBlocks needs both
// Settings and that copy, and LoadRegisters needs the ID. An unknown ID or a closed Plc table
// returns early and leaves the object as it was. The columns are defined on the first call and
// kept for later ones.
void TPlcForm::SetPlcID(int id)
{
    try {
        TDataSet *plc = Dm ? Dm->PlcT : nullptr;
        if (!plc || !plc->Active() || !plc->Locate(QStringLiteral("ID"), Variant(id)))
            return;
        // The settings row: the Plc columns at their full width.
        if (!DmPlcT->Active()) {
            QList<FieldDef> defs;
            for (const FieldDef &d : plc->FieldDefs())
                if (d.stored()) {
                    FieldDef c = d;
                    // The copy has to carry the ID of the Plc row, so the column becomes a plain
                    // integer instead of one that numbers itself.
                    if (c.isAutoInc())
                        c.type = FieldType::Integer;
                    // A null in a column that Plc requires must not stop the Post of the copy.
                    c.required = false;
                    defs << c;
                }
            // CommTypeStr is added to the copy to hold the text of the communication type, which
            // the lookup below fills in.
            FieldDef commText = TextField(QStringLiteral("CommTypeStr"), 30);
            defs.insert(2, commText);
            DmPlcT->SetFieldDefs(defs);
            DmPlcT->Open();
            // Fields that do not apply to the communication type show empty.
            for (const char *f : {"IP", "Port"})
                if (TField *field = DmPlcT->FindField(QString::fromLatin1(f)))
                    field->OnGetText = [this](const TField &x) { return DmPlcTIPGetText(x.Value().toString()); };
            // These handlers look at Settings when a text is asked for, so a later change of the
            // type needs no new handlers.
            for (const char *f : {"Serial", "Baudrate", "Stopbits", "DataBits", "Parity"})
                if (TField *field = DmPlcT->FindField(QString::fromLatin1(f)))
                    field->OnGetText = [this](const TField &x) { return DmPlcTSerialGetText(x.Value().toString()); };
        }
        // Emptied first, so that the copy stays a single row however often a PLC is loaded.
        DmPlcT->EmptyTable();
        DmPlcT->Append();
        CopyRecordFields(*DmPlcT, *plc);
        // With the type table closed the text is left out and loading goes on.
        if (Dm->CommTypeT && Dm->CommTypeT->Active()) {
            const Variant text = Dm->CommTypeT->Lookup(QStringLiteral("CommTypeI"),
                                                       {DmPlcT->FieldByName(QStringLiteral("CommTypeI"))->Value()},
                                                       QStringLiteral("CommTypeStr"));
            DmPlcT->FieldByName(QStringLiteral("CommTypeStr"))->SetValue(text);
        }
        DmPlcT->Post();
        Settings.Read(*DmPlcT);
        SerialFieldsVisible = Settings.CommTypeI == 1 || Settings.CommTypeI == 5;

        if (!PlcT->Active())
            PlcT->Open();
        PlcT->EmptyTable();
        Blocks.clear();
        // Cleared here because the resize in BuildBlocks keeps elements that already exist, and
        // the words of an old block would be taken for those of a new one.
        KeptWords.clear();

        // Read has already put 10 into Settings for a null; the row gets it too, so that both show
        // the value in force.
        if (DmPlcT->FieldByName(QStringLiteral("ALarmOut"))->IsNull()) {
            DmPlcT->Edit();
            DmPlcT->FieldByName(QStringLiteral("ALarmOut"))->SetAsInteger(10);
            DmPlcT->Post();
            Settings.ALarmOut = 10;
        }
        NeedClockUploadVisible = Settings.ClockRegister >= 0;
        HibaJelzoLabelVisible = Settings.BellRegister >= 0;

        BuildBlocks(id);

        LoadRegisters();
        AlarmTimer->start();
        PingBtnVisible = TCP();
        emit changed();
    } catch (const std::exception &e) {
        // The steps after a failing one are skipped; a throw in BuildBlocks, for example, leaves
        // the images unloaded.
        ErrorInfo(QStringLiteral("Hiba PlcForm.SetPlcID : ") + ExceptionText(e));
    }
}

// Turns the PLC's variables from ValuesSets into read requests: BuildReadBlocks groups them, and
// each block becomes a row of PlcT and an element of Blocks at the same position. The caller has
// to empty both before, since this method only appends.
void TPlcForm::BuildBlocks(int id)
{
    TSqlQuery q(QStringLiteral("BlockQ"), Dm->Connection);
    q.SetSQL(QStringLiteral("select ID, FCode, WordNo, BitNo, TypeI, VSize from ValuesSets where PlcID = :id"));
    q.SetParam(QStringLiteral("id"), Variant(id));
    q.Open();
    std::vector<TBlockVar> vars;
    vars.reserve(size_t(q.RecordCount()));
    for (int i = 0; i < q.RecordCount(); ++i) {
        auto num = [&](int col) {
            const Variant v = q.FieldValue(i, col);
            // An unreadable number counts as 0, so that one bad row does not stop the loading of
            // the PLC.
            try {
                return int(v.toInt());
            } catch (const std::exception &) {
                return 0;
            }
        };
        vars.push_back(TBlockVar{num(0), num(1), num(2), num(3), num(4), num(5)});
    }
    q.Close();

    const TField *maxReg = DmPlcT->FieldByName(QStringLiteral("MaxRegNo"));
    // Null, unreadable and a real number are separate cases for BlockLimit, so they are passed on
    // apart and not merged into one 0.
    bool readable = true;
    long long maxRegNo = 0;
    try {
        maxRegNo = maxReg->IsNull() ? 0 : maxReg->AsInteger();
    } catch (const std::exception &) {
        readable = false;
    }
    const TBlockPlan plan = BuildReadBlocks(std::move(vars), Settings.MDHalf, BlockLimit(maxReg->IsNull(), readable, maxRegNo));
    // Variables left out of the plan are named by ID on the error line; the blocks planned for the
    // others are still used.
    if (!plan.OutOfRange.empty()) {
        QStringList ids;
        for (const TBlockVar &v : plan.OutOfRange)
            ids << QString::number(v.ID);
        ErrorInfo(QStringLiteral("Címtartományon kívüli változók, nem olvashatók. Plc: ") + Settings.Name +
                  QStringLiteral(" ID: ") + ids.join(QStringLiteral(", ")));
    }
    // Attached views are held back until all rows are in.
    PlcT->DisableControls();
    for (const TReadBlock &b : plan.Blocks) {
        PlcT->Append();
        PlcT->Fields(0)->SetAsInteger(id);
        PlcT->Fields(1)->SetAsString(QStringLiteral("read"));
        PlcT->Fields(2)->SetAsInteger(b.FCode);
        PlcT->Fields(3)->SetAsInteger(b.BaseAddr);
        PlcT->Fields(4)->SetAsInteger(b.WordCount);
        PlcT->Post();
        Blocks.push_back(b);
    }
    // One empty entry per block, so that a block index is valid here too.
    KeptWords.resize(Blocks.size());
    PlcT->First();
    PlcT->EnableControls();
}

// Sets the count in tenths of a second and derives the alarm from it. The limit is ALarmOut * 10:
// with ALarmOut 10 the error starts at count 100, which is 10 s. FTimeOuts begins at -30, so a new
// PLC gets 3 s more. The alarm flags are set only when PlcError changes, so a lasting error raises
// one alarm and not one per tick.
void TPlcForm::SetTimeOuts(int v)
{
    if (v == FTimeOuts)
        return;
    FTimeOuts = v;
    TimeOutText = QStringLiteral(" Eltelt idő (mp.): ") + FormatFloat(QStringLiteral("#0.0"), v / 10.0);
    if (FTimeOuts < Settings.ALarmOut * 10) {
        if (PlcError) {
            PlcError = false;
            TimeOutTextRed = false;
            // With ALarmOut at 0 or less only the error flag and the red text change; no alarm is
            // raised or cancelled.
            if (Settings.ALarmOut > 0)
                RiasztasTorles = true;
            if (FHost)
                FHost->RepaintPlcStatus();
        }
    } else if (!PlcError) {
        if (Settings.ALarmOut > 0)
            UjRiasztas = true;
        PlcError = true;
        TimeOutTextRed = true;
        if (FHost)
            FHost->RepaintPlcStatus();
    }
    // The test avoids a division by zero before the first request. Stat_Ok 199 with Stat_Lekeres
    // 200 gives 99.5.
    if (Stat_Lekeres > 0) {
        Stat_Percent = Stat_Ok * 100 / Stat_Lekeres;
        Stat_Label = QStringLiteral(" Statisztika: ") + FormatFloat(QStringLiteral("#0.00"), Stat_Percent) +
                     QStringLiteral("% - ") + FloatToStr(Stat_Ok) + u'/' + FloatToStr(Stat_Lekeres);
    } else {
        Stat_Percent = 100;
        Stat_Label = QStringLiteral(" Statisztika: -");
    }
    emit changed();
}

void TPlcForm::TimerTimer()
{
    try {
        // In designer mode the timer leaves the count alone, so it cannot run into an alarm there.
        if (!FHost || !FHost->PlcDesignerMode())
            SetTimeOuts(FTimeOuts + 1);
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Hiba PortForm PlcForm.TimerTimer: ") + ExceptionText(e));
    }
}

// Writes a coil, a whole word or, with BitNo from 0 up, one bit of a word. A register write
// carries all 16 bits, so the other 15 are taken from the image: PlcRegisters for FCode 3, 7 and
// 11, PlcInputRegisters for 4, 8 and 12.
bool TPlcForm::WritePlc(int FCode, int WordNo, int BitNo, int Value)
{
    const bool regSpace = FCode == 3 || FCode == 7 || FCode == 11;
    const bool inSpace = FCode == 4 || FCode == 8 || FCode == 12;
    const bool coil = FCode == 1 || FCode == 2;
    // Nothing is written beyond the 65 536 registers or coils (a number
    // kept to 16 bits would land on another address).
    const long long last = coil ? (long long)WordNo * 16 + std::max(BitNo, 0) : WordNo;
    // For coils the limit applies to the coil number: word 4095 bit 15 is coil 65535 and passes,
    // word 4096 bit 0 is coil 65536 and is refused.
    if (WordNo < 0 || last > 65535) {
        ErrorInfo(QStringLiteral("Címtartományon kívüli írás. Plc: ") + Settings.Name + QStringLiteral(" Cím: ") +
                  QString::number(WordNo));
        return false;
    }
    const quint16 addr = quint16(WordNo);
    quint16 word = quint16(Value);
    if (BitNo >= 0 && (regSpace || inSpace)) {
        word = regSpace ? PlcRegisters[addr] : PlcInputRegisters[addr];
        // Bit 3 gives the mask 0008 hex: the word 0010 becomes 0018 when the bit is set, and 0010
        // again when it is cleared.
        const quint16 mask = quint16(1u << (BitNo & 15));
        word = Value != 0 ? quint16(word | mask) : quint16(word & ~mask);
    }
    if (coil)
        return WriteCoil(quint16(FCode), quint16(WordNo * 16 + BitNo), word);
    // The image takes the new word right after the request, so that a second bit write to the same
    // word before the next scan builds on this one and does not undo it.
    const bool r = WriteRegister(quint16(FCode), addr, word);
    if (regSpace)
        PlcRegisters[addr] = word;
    else if (inSpace)
        PlcInputRegisters[addr] = word;
    return r;
}

bool TPlcForm::WritePlcMore(quint16 FCode, quint16 WordNo, std::span<const quint16> Values)
{
    // The words are copied first, so a span over data that changes during the call, such as an
    // image, keeps the values it had at the start.
    const std::vector<quint16> copy(Values.begin(), Values.end());
    return WriteRegisters(FCode, WordNo, copy);
}

// Fails, like the three request methods after it, while the PLC has no channel. The PLC ID goes
// along because several PLCs can share one channel.
bool TPlcForm::WriteRegisters(quint16 FCode, quint16 RegNo, std::span<const quint16> Value)
{
    return PortForm && PortForm->WriteRegisters(PLCID(), FCode, RegNo, Value);
}

bool TPlcForm::WriteRegister(quint16 FCode, quint16 RegNo, quint16 Value)
{
    return PortForm && PortForm->WriteRegister(PLCID(), FCode, RegNo, Value);
}

bool TPlcForm::WriteCoil(quint16 FCode, quint16 RegNo, quint16 Value)
{
    return PortForm && PortForm->WriteCoil(PLCID(), FCode, RegNo, Value);
}

bool TPlcForm::ReadRegisters(quint16 FCode, quint16 RegNo, quint16 Blocks)
{
    return PortForm && PortForm->ReadRegisters(PLCID(), FCode, RegNo, Blocks);
}

bool TPlcForm::Connected() const { return PortForm && PortForm->Connected(); }

// Without DisplayText the result is the bare channel name that ChannelIdentity also gives; with it
// the line settings are added, for example "COM1 9600,0,8,1;".
QString TPlcForm::CommString(bool DisplayText) const
{
    const TPlcSettings &s = Settings;
    switch (s.CommTypeI) {
    case 0:
        return QStringLiteral("Simulator");
    case 1:
    case 5: {
        if (!DisplayText)
            return ChannelIdentity(s);
        const TField *baud = DmPlcT->FindField(QStringLiteral("Baudrate"));
        const TField *parity = DmPlcT->FindField(QStringLiteral("Parity"));
        const TField *bits = DmPlcT->FindField(QStringLiteral("DataBits"));
        const TField *stop = DmPlcT->FindField(QStringLiteral("Stopbits"));
        auto txt = [](const TField *f) { return f ? f->AsString() : QString(); };
        return s.Serial + u' ' + txt(baud) + u',' + txt(parity) + u',' + txt(bits) + u',' + txt(stop) + u';';
    }
    case 2:
        if (!DisplayText)
            return s.IP;
        // The address is part of this text because units behind one gateway differ only by it;
        // Master decides whose address the text calls it.
        return s.IP + u':' + s.Port +
               (s.Master ? QStringLiteral("; master plc, pc slaveaddress: ") : QStringLiteral("; slave plc, plc slaveaddress: ")) +
               QString::number(s.Address);
    case 3:
    case 4:
    case 6:
        if (!DisplayText)
            return s.IP;
        return s.IP + u':' + s.Port + (s.Master ? QStringLiteral("; master plc") : QStringLiteral("; slave plc"));
    default:
        return QStringLiteral("Unknown PLC type");
    }
}

QString TPlcForm::PlcString() const { return Settings.Name + u' ' + CommString(true); }

// Type 2 counts as true both here and in RTU, since it carries RTU frames over a TCP connection.
bool TPlcForm::TCP() const
{
    const int t = Settings.CommTypeI;
    return t == 2 || t == 3 || t == 4 || t == 6;
}

bool TPlcForm::RTU() const { return Settings.CommTypeI == 1 || Settings.CommTypeI == 2; }

// Both values have to match, because two function codes can have blocks at the same base address.
int TPlcForm::BlockIndex(int fcode, int baseAddr) const
{
    for (size_t i = 0; i < Blocks.size(); ++i)
        if (Blocks[i].FCode == fcode && Blocks[i].BaseAddr == baseAddr)
            return int(i);
    return -1;
}

void TPlcForm::SetBlockText(int index, const QString &text)
{
    SetBlockText(index, TReplyTexts(text));
}

void TPlcForm::SetBlockText(int index, const TReplyTexts &texts)
{
    if (index < 0 || index >= PlcT->RecordCount())
        return;
    // Block indexes count from 0 and record numbers from 1. The row becomes the current one of
    // PlcT.
    PlcT->SetRecNo(index + 1);
    SetReplyTexts(*PlcT, PortQueue::qValues, texts);
}

QString TPlcForm::BlockText(int index) const
{
    if (index < 0 || index >= PlcT->RecordCount())
        return QString();
    return PlcT->FieldValue(index, PortQueue::qValues).toString();
}

// Blank for the simulator and the serial types. An unknown type is blanked neither here nor in the
// serial handler, so all fields stay readable.
QString TPlcForm::DmPlcTIPGetText(const QString &value) const
{
    const int t = Settings.CommTypeI;
    return (t == 0 || t == 1 || t == 5) ? QString() : value;
}

QString TPlcForm::DmPlcTSerialGetText(const QString &value) const
{
    return TCP() ? QString() : value;
}

QStringList TPlcForm::PingCommand() const
{
    if (IsWrongIP(Settings.IP)) {
        ErrorInfo(QStringLiteral("Hibás IP cím, a ping nem indul: ") + Settings.IP);
        return {};
    }
    // The count of 8 makes the command end by itself; under Linux ping otherwise runs until it is
    // stopped.
    return {QStringLiteral("ping"), QStringLiteral("-c"), QStringLiteral("8"), Settings.IP};
}

// Rights has to be exactly 100; text that is no number converts to 0 and is refused. True means
// that the checks passed, also when there is no host to open the dialog.
bool TPlcForm::DmPlcGridDblClick()
{
    if (!Dm || !Dm->UserNowT || !Dm->UserNowT->Active() || Dm->UserNowT->IsEmpty())
        return false;
    const TField *rights = Dm->UserNowT->FindField(QStringLiteral("Rights"));
    bool ok = false;
    if (!rights || rights->AsString().trimmed().toInt(&ok) != 100 || !ok)
        return false;
    // Locate makes this PLC's row the current one, and the dialog opens on the current row.
    if (!Dm->PlcT || !Dm->PlcT->Locate(QStringLiteral("ID"), Variant(PLCID())))
        return false;
    if (FHost)
        FHost->PlcModBtnClick();
    return true;
}

// The ID keeps the files of the PLCs apart. No separator is added after ProgramDir, so that path
// has to end with one.
QString TPlcForm::SimRegsFile(int id)
{
    return ProgramDir() + QStringLiteral("Simulator/PlcSimRegs") + QString::number(id) + QStringLiteral(".bin");
}

QString TPlcForm::SimBitsFile(int id)
{
    return ProgramDir() + QStringLiteral("Simulator/PlcSimBits") + QString::number(id) + QStringLiteral(".bin");
}

} // namespace tv
