// Simulator mode: the image files, the pass that fills the images from the
// simulator table, and the writes that change that table instead of a PLC.
#include "plc/PlcSimulator.h"
#include "plc/PlcBlocks.h"
#include "plc/PlcForm.h"
#include "plc/PlcHost.h"
#include "plc/PortForm.h"
#include "plc/PortQueue.h"
#include "plc/SimImage.h"

#include "common/ErrorLine.h"
#include "common/Log.h"
#include "common/ProgramDir.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/vars/WordCodec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

namespace tv {

using namespace PortQueue;

namespace {

const char16_t HexDigits[] = u"0123456789ABCDEF";

// Four digits, high nibble first, and a blank: 255 becomes "00FF ".
void AppendHex(QString &text, quint16 v)
{
    const QChar d[5] = {QChar(HexDigits[(v >> 12) & 15]), QChar(HexDigits[(v >> 8) & 15]),
                        QChar(HexDigits[(v >> 4) & 15]), QChar(HexDigits[v & 15]), QChar(u' ')};
    text.append(d, 5);
}

// The word order is a setting of each PLC, so values of two or more words must be coded and
// decoded with the order of their own PLC.
TWordOrder OrderOf(const TPlcForm &p) { return TWordOrder{p.Settings.DWordOrderLH, p.Settings.SingleOrderLH}; }

// These types take a single bit; the others are measured in words by RegisterWordCount.
bool IsBitType(int typeI) { return typeI == 1 || typeI == 11; }

// The simulator table with every row visible (the page may filter it to one
// PLC); the filter comes back when the scope ends.
class TAllRows {
public:
    // Accepts a null table. Only a filter that was on is switched off, so that the destructor does
    // not switch on one the page had left off.
    explicit TAllRows(TDataSet *t) : t_(t), filtered_(t && t->Filtered())
    {
        if (filtered_)
            t_->SetFiltered(false);
    }
    // Runs on early returns and exceptions too, so the page gets its filter back on each way out.
    ~TAllRows()
    {
        if (filtered_)
            t_->SetFiltered(true);
    }

private:
    // Not owned; the table has to outlive this object.
    TDataSet *t_;
    bool filtered_;
};

// Column numbers looked up once per scan, so that the row loops need no search by name. A missing
// column is -1, and Ok tells whether all six were found.
struct TSimCols {
    int PlcID = -1, FCode = -1, WordNo = -1, BitNo = -1, TypeI = -1, AValue = -1;
    explicit TSimCols(const TDataSet &t)
    {
        auto idx = [&](const char *n) {
            const TField *f = t.FindField(QString::fromLatin1(n));
            return f ? f->Index() : -1;
        };
        PlcID = idx("PlcID");
        FCode = idx("FCode");
        WordNo = idx("WordNo");
        BitNo = idx("BitNo");
        TypeI = idx("TypeI");
        AValue = idx("AValue");
    }
    bool Ok() const { return PlcID >= 0 && FCode >= 0 && WordNo >= 0 && BitNo >= 0 && TypeI >= 0 && AValue >= 0; }
};

// Reads a cell by row number, counted from 0. A value that cannot be converted counts as 0, so one
// bad cell does not end a pass.
int IntAt(const TDataSet &t, int row, int col)
{
    try {
        return int(t.FieldValue(row, col).toInt());
    } catch (const std::exception &) {
        return 0;
    }
}

double FloatAt(const TDataSet &t, int row, int col)
{
    try {
        return t.FieldValue(row, col).toDouble();
    } catch (const std::exception &) {
        return 0;
    }
}

// Where a bit variable lives: the element of a byte image or a word and bit
// of a register image. False when outside the image.
struct TBitPlace {
    // After a successful BitPlace one of Bytes and Words is set and the other is null; callers
    // choose by testing Bytes. Bit has a meaning only with Words, as a byte image has one element
    // per bit.
    quint8 *Bytes = nullptr;
    quint16 *Words = nullptr;
    int Index = 0;
    int Bit = 0;
};

// rf is the address space after ReadAddress. In the byte images word 2 bit 5 is element 2 * 16 + 5
// = 37.
bool BitPlace(TPlcForm &p, int rf, int rw, int bitNo, TBitPlace &out)
{
    if (rf == 1 || rf == 2) {
        // Computed in 64 bits, so that a large word number fails the range check instead of
        // overflowing.
        const long long i = (long long)rw * 16 + bitNo;
        if (i < 0 || i > 65535)
            return false;
        out.Bytes = rf == 1 ? p.PlcBits : p.PlcInputs;
        out.Index = int(i);
        return true;
    }
    if (rf == 3 || rf == 4) {
        int w = rw, b = bitNo;
        // Bits 16 to 31 belong to the next word: word 100 bit 20 is word 101 bit 4. After this
        // step a bit above 31 is still over 15 and is refused below.
        if (b > 15) {
            ++w;
            b -= 16;
        }
        if (w < 0 || w > 65535 || b < 0 || b > 15)
            return false;
        out.Words = rf == 4 ? p.PlcInputRegisters : p.PlcRegisters;
        out.Index = w;
        out.Bit = b;
        return true;
    }
    return false;
}

} // namespace

// Puts one simulator value where a real reply would have put it, so that the decoding of the
// images works alike in both modes. Register values also add their words to text; bits change the
// image only. An address outside the image is skipped without a message.
void SimPutValue(TPlcForm &p, int fcode, int wordNo, int bitNo, int typeI, double value, QString &text)
{
    int rf = 0, rw = 0;
    ReadAddress(fcode, wordNo, p.Settings.MDHalf, rf, rw);
    if (IsBitType(typeI)) {
        TBitPlace at;
        if (!BitPlace(p, rf, rw, bitNo, at))
            return;
        const bool on = value != 0;
        if (at.Bytes)
            at.Bytes[at.Index] = on ? 1 : 0;
        else
            at.Words[at.Index] = on ? quint16(at.Words[at.Index] | (1u << at.Bit))
                                    : quint16(at.Words[at.Index] & ~(1u << at.Bit));
        return;
    }
    const int n = RegisterWordCount(typeI);
    // The last word has to fit as well: a value of two words may start at 65534 but not at 65535.
    if (n == 0 || rw < 0 || rw + n > 65536)
        return;
    quint16 *image = rf == 4 ? p.PlcInputRegisters : p.PlcRegisters;
    TPlcWords words;
    try {
        // When the encoding throws, the word at the address becomes 0 and the text shows 0000 for
        // it, so an older value does not stay on as if it were current.
        words = EncodeRaw(typeI, value, OrderOf(p));
    } catch (const std::exception &) {
        image[rw] = 0;
        AppendHex(text, 0);
        return;
    }
    for (int i = 0; i < words.Count; ++i) {
        image[rw + i] = words.W[i];
        AppendHex(text, words.W[i]);
    }
}

// The reverse of SimPutValue, with the same address mapping and range checks, so a value put in is
// read from the same place. Anything outside the image reads as 0.
double SimGetValue(const TPlcForm &pc, int fcode, int wordNo, int bitNo, int typeI)
{
    // BitPlace hands out writable pointers and so needs a non-const object; nothing is written
    // through them here.
    TPlcForm &p = const_cast<TPlcForm &>(pc);
    int rf = 0, rw = 0;
    ReadAddress(fcode, wordNo, p.Settings.MDHalf, rf, rw);
    if (IsBitType(typeI)) {
        TBitPlace at;
        if (!BitPlace(p, rf, rw, bitNo, at))
            return 0;
        // Any nonzero byte counts as 1, while a bit in a word is shifted down and masked.
        return at.Bytes ? (at.Bytes[at.Index] ? 1 : 0) : ((at.Words[at.Index] >> at.Bit) & 1);
    }
    const int n = RegisterWordCount(typeI);
    if (n == 0 || rw < 0 || rw + n > 65536 || (rf != 3 && rf != 4))
        return 0;
    const quint16 *image = rf == 4 ? p.PlcInputRegisters : p.PlcRegisters;
    return DecodeRaw(typeI, image + rw, OrderOf(p));
}

// --- image files -----------------------------------------------------------------

namespace {

// A missing file is normal for a new PLC: the image is zeroed and a file is created from it
// without a message. A file that exists but cannot be opened or decoded is reported on the error
// line. The memory behind image must hold SimImageBytes(kind) bytes.
void LoadImageFile(const QString &name, TSimImageKind kind, void *image)
{
    QFile f(name);
    if (!f.exists()) {
        std::memset(image, 0, size_t(SimImageBytes(kind)));
        // QSaveFile puts the new content in place only at commit, so a write that breaks off
        // leaves no half-written file under this name.
        QSaveFile out(name);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(EncodeSimImage(kind, image));
            out.commit();
        }
        return;
    }
    QString error;
    if (!f.open(QIODevice::ReadOnly)) {
        std::memset(image, 0, size_t(SimImageBytes(kind)));
        error = f.errorString();
    } else {
        error = DecodeSimImage(f.read(SimImageBytes(kind)), kind, image);
    }
    if (!error.isEmpty())
        ErrorInfo(QStringLiteral("Hibás szimulátor fájl: ") + QDir::toNativeSeparators(name) + QStringLiteral(" ") + error);
}

void SaveImageFile(const QString &name, TSimImageKind kind, const void *image)
{
    // The chain stops at the first step that fails. Without a commit QSaveFile drops what was
    // written, so the file of the last good save stays.
    QSaveFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(EncodeSimImage(kind, image)) != SimImageBytes(kind) || !out.commit())
        WriteLog(QStringLiteral("Szimulátor fájl írása sikertelen: ") + name);
}

} // namespace

// Loads the register and bit images from their files, then carries the saved state into the AValue
// column of the simulator table. The images have to come first, because SimGetValue reads the new
// table values out of them.
void TPlcForm::LoadRegisters()
{
    const int id = PLCID();
    QDir().mkpath(ProgramDir() + QStringLiteral("Simulator"));
    LoadImageFile(SimRegsFile(id), TSimImageKind::Registers, PlcRegisters);
    LoadImageFile(SimBitsFile(id), TSimImageKind::Bits, PlcBits);

    TDataSet *sim = Dm ? Dm->SimulatorT : nullptr;
    if (!sim || !sim->Active())
        return;
    // Each row below is edited and posted; attached views are kept from following every step.
    sim->DisableControls();
    try {
        // The page may show only one PLC, and the rows of this one could then be hidden from the
        // loop.
        TAllRows all(sim);
        const TSimCols c(*sim);
        if (c.Ok()) {
            for (sim->First(); !sim->Eof(); sim->Next()) {
                if (int(sim->Fields(c.PlcID)->AsInteger()) != id)
                    continue;
                const int fcode = int(sim->Fields(c.FCode)->AsInteger());
                double v = 0;
                if (fcode == 1 || fcode == 2 || fcode == 3 || fcode == 4 || fcode == 7 || fcode == 11)
                    v = SimGetValue(*this, fcode, int(sim->Fields(c.WordNo)->AsInteger()),
                                    int(sim->Fields(c.BitNo)->AsInteger()), int(sim->Fields(c.TypeI)->AsInteger()));
                // The table is the source of the next simulator pass; without this step that pass
                // would write the old AValue over the image just loaded.
                sim->Edit();
                sim->Fields(c.AValue)->SetAsFloat(v);
                sim->Post();
            }
        }
    } catch (const std::exception &e) {
        // A failure ends the step; the values keep what was set.
        sim->Cancel();
        ErrorInfo(QStringLiteral("Hiba PlcForm.LoadRegisters: ") + ExceptionText(e));
    }
    // Stands after the catch block, so that the views come back after a failure too.
    sim->EnableControls();
}

// Saves PlcRegisters and PlcBits, the same two images that LoadRegisters reads; PlcInputs and
// PlcInputRegisters are not kept in files. PLCID has to be valid, because it names the files.
void TPlcForm::SaveRegisters()
{
    const int id = PLCID();
    QDir().mkpath(ProgramDir() + QStringLiteral("Simulator"));
    SaveImageFile(SimRegsFile(id), TSimImageKind::Registers, PlcRegisters);
    SaveImageFile(SimBitsFile(id), TSimImageKind::Bits, PlcBits);
}

// --- the pass ------------------------------------------------------------------------

void TPortForm::SimulatorPass()
{
    // One pass serves the PLCs of this channel in turn: their values go into the images, the words
    // as text into the queue and block rows, and the time-out count back to 0. State, the pass
    // counter and the after-scan call follow once all PLCs are done, so whoever handles that call
    // finds finished images.
    State = plc_Scan;
    // The copy of the simulator table is preferred while it is open; otherwise the pass reads
    // SimulatorT itself.
    TDataSet *sim = Dm ? (Dm->SimulatorCopyT && Dm->SimulatorCopyT->Active() ? Dm->SimulatorCopyT : Dm->SimulatorT) : nullptr;
    for (TPlcForm *p : Plcs) {
        const int id = p->PLCID();
        if (FHost) {
            // The panel number is the position in the host's list of all PLCs, not in Plcs, which
            // holds only those of this channel.
            const int panel = int(FHost->PlcForms().indexOf(p));
            if (panel >= 0)
                FHost->SetPlcStatusText(panel, QStringLiteral("Szimulátor"));
        }
        // Each PLC's values once per pass, whatever the number of its blocks.
        QString text;
        if (sim && sim->Active()) {
            TAllRows all(sim);
            const TSimCols c(*sim);
            if (c.Ok())
                for (int r = 0; r < sim->RecordCount(); ++r) {
                    if (IntAt(*sim, r, c.PlcID) != id)
                        continue;
                    // The text grows over the rows in table order. Two register values of one word
                    // each, 10 and 255, give "000A 00FF ".
                    SimPutValue(*p, IntAt(*sim, r, c.FCode), IntAt(*sim, r, c.WordNo), IntAt(*sim, r, c.BitNo),
                                IntAt(*sim, r, c.TypeI), FloatAt(*sim, r, c.AValue), text);
                }
        }
        // This PlcT is the queue of the channel, which can hold rows of several PLCs, so rows are
        // picked by PLC ID. The loop after it fills the PLC's own block table; each row gets the
        // whole text of the PLC, not just the words of its block.
        for (int i = 0; i < PlcT->RecordCount(); ++i)
            if (PlcT->FieldValue(i, qPLCID).toInt() == id) {
                PlcT->SetRecNo(i + 1);
                SetReplyTexts(*PlcT, qValues, text);
            }
        for (int i = 0; i < p->PlcT->RecordCount(); ++i)
            p->SetBlockText(i, text);
        // Counts as an answer from the PLC: the alarm count starts again from 0.
        p->SetTimeOuts(0);
    }
    State = plc_Done;
    ++Passes;
    if (FHost)
        FHost->PostAfterScan(0);
    Timer->stop();
    emit changed();
}

// --- writes off-line --------------------------------------------------------------

namespace {

// Rows of the simulator table of a PLC, address space and word.
std::vector<int> SimRows(TDataSet &sim, const TSimCols &c, int plcId, int fcode, int wordNo)
{
    // The row numbers count from 0. One word can have several rows, for example one for each bit
    // variable in it.
    std::vector<int> rows;
    for (int r = 0; r < sim.RecordCount(); ++r)
        if (IntAt(sim, r, c.PlcID) == plcId && IntAt(sim, r, c.FCode) == fcode && IntAt(sim, r, c.WordNo) == wordNo)
            rows.push_back(r);
    return rows;
}

// Appends the simulator row of the variable at that address from ValuesSets;
// false when no variable is there.
bool AppendFromValuesSets(TDataSet &sim, const TSimCols &c, int plcId, int fcode, int wordNo, double value)
{
    // A variable that is defined but has no simulator row yet gets one on its first write. False
    // covers a closed table and missing columns as well as an address without a variable.
    TDataSet *vs = Dm ? Dm->ValuesSetsT : nullptr;
    if (!vs || !vs->Active())
        return false;
    const TField *fPlc = vs->FindField(QStringLiteral("PlcID"));
    const TField *fCode = vs->FindField(QStringLiteral("FCode"));
    const TField *fWord = vs->FindField(QStringLiteral("WordNo"));
    if (!fPlc || !fCode || !fWord)
        return false;
    for (int r = 0; r < vs->RecordCount(); ++r) {
        if (IntAt(*vs, r, fPlc->Index()) != plcId || IntAt(*vs, r, fCode->Index()) != fcode ||
            IntAt(*vs, r, fWord->Index()) != wordNo)
            continue;
        // CopyRecordFields takes the current record of ValuesSets, so the position is set before
        // the copy.
        vs->SetRecNo(r + 1);
        sim.Append();
        CopyRecordFields(sim, *vs);
        // Set after the copy, so that the value written wins over anything the copy brought along.
        sim.Fields(c.AValue)->SetAsFloat(value);
        sim.Post();
        return true;
    }
    return false;
}

// Turns the row number from 0 into a record number from 1. Callers loop over numbers gathered
// before, which holds as long as posting AValue does not reorder the rows.
void SetAValue(TDataSet &sim, const TSimCols &c, int row, double v)
{
    sim.SetRecNo(row + 1);
    sim.Edit();
    sim.Fields(c.AValue)->SetAsFloat(v);
    sim.Post();
}

} // namespace

// Stands in for a write to the PLC: it changes AValue of the rows at that address, and the next
// pass brings the new value into the image. False means a negative ID, no usable table, an address
// without a variable, or an exception.
bool TPortForm::SimulatorWrite(int PlcID, int FCode, int RegNo, int Value)
{
    if (PlcID < 0)
        return false;
    try {
        TDataSet *sim = Dm ? Dm->SimulatorT : nullptr;
        if (!sim || !sim->Active())
            return false;
        TAllRows all(sim);
        const TSimCols c(*sim);
        if (!c.Ok())
            return false;
        const bool coil = FCode == 1 || FCode == 2;
        // A coil number names word coil div 16, bit coil mod 16.
        const int word = coil ? RegNo / 16 : RegNo;
        std::vector<int> rows = SimRows(*sim, c, PlcID, FCode, word);
        // SimRows matches the word only, so the rows of its other 15 bits are taken out here.
        if (coil)
            std::erase_if(rows, [&](int r) { return IntAt(*sim, r, c.BitNo) != RegNo % 16; });
        if (rows.empty()) {
            if (!AppendFromValuesSets(*sim, c, PlcID, FCode, word, coil ? (Value != 0) : Value)) {
                TPlcForm *p = PlcFormOf(PlcID);
                ErrorInfo(QStringLiteral("Program hiba? Hibás regiszterbe írás. PLC:") + (p ? p->Settings.IP : QString()) +
                          QStringLiteral(" MW:") + QString::number(RegNo));
                return false;
            }
            return true;
        }
        for (int r : rows) {
            const int type = IntAt(*sim, r, c.TypeI);
            const int bit = IntAt(*sim, r, c.BitNo);
            // One written word means something different to each row on it: a bit row takes its
            // own bit, type 2 reads the word as unsigned and type 3 as signed. Writing 65535 thus
            // stores 65535 in a type 2 row and -1 in a type 3 row.
            double v = Value;
            if (coil)
                v = Value != 0 ? 1 : 0;
            else if (IsBitType(type) && bit >= 0 && bit <= 15)
                v = (quint16(Value) >> bit) & 1;
            else if (IsBitType(type))
                continue;   // bits 16..31 lie in the next word
            else if (type == 2)
                v = quint16(Value);
            else if (type == 3)
                v = qint16(quint16(Value));
            SetAValue(*sim, c, r, v);
        }
        // Bits 16..31 of the variable one word below lie in this word.
        if (!coil)
            for (int r : SimRows(*sim, c, PlcID, FCode, word - 1)) {
                // Writing word 100 also reaches a variable stored as word 99 bit 20: it takes bit
                // 20 - 16 = 4 of the value.
                const int bit = IntAt(*sim, r, c.BitNo);
                if (IsBitType(IntAt(*sim, r, c.TypeI)) && bit > 15 && bit <= 31)
                    SetAValue(*sim, c, r, (quint16(Value) >> (bit - 16)) & 1);
            }
        return true;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Szimulátor írás hiba. ") + ExceptionText(e));
        return false;
    }
}

// Spreads a run of words over the rows from RegNo upwards. Unlike SimulatorWrite it returns true
// without an open table; only a negative PLC ID gives false.
bool TPortForm::SimulatorWriteMore(int PlcID, int FCode, int RegNo, std::span<const quint16> Value)
{
    if (PlcID < 0)
        return false;
    TDataSet *sim = Dm ? Dm->SimulatorT : nullptr;
    if (!sim || !sim->Active())
        return true;
    TAllRows all(sim);
    const TSimCols c(*sim);
    if (!c.Ok())
        return true;
    TPlcForm *p = PlcFormOf(PlcID);
    // An ID that is not on this channel falls back to the default word order.
    const TWordOrder order = p ? OrderOf(*p) : TWordOrder{};
    size_t i = 0;
    while (i < Value.size()) {
        // A position takes one word unless a wider value is found on it.
        size_t used = 1;
        try {
            std::vector<int> rows = SimRows(*sim, c, PlcID, FCode, RegNo + int(i));
            // A new row starts with the plain word as its value.
            if (rows.empty())
                AppendFromValuesSets(*sim, c, PlcID, FCode, RegNo + int(i), Value[i]);
            for (int r : rows) {
                const int type = IntAt(*sim, r, c.TypeI);
                const int bit = IntAt(*sim, r, c.BitNo);
                const size_t n = size_t(RegisterWordCount(type));
                if (IsBitType(type)) {
                    if (bit >= 0 && bit <= 15)
                        SetAValue(*sim, c, r, (Value[i] >> bit) & 1);
                } else if (n > 0 && i + n <= Value.size()) {
                    // The value is decoded only if all its words are in the run; one cut off at
                    // the end keeps its old AValue.
                    SetAValue(*sim, c, r, DecodeRaw(type, Value.data() + i, order));
                    // The words of a wide value are used up with it. A value of two words at i = 0
                    // moves the loop to i = 2, so its second word is not looked up as a variable
                    // of its own.
                    used = std::max(used, n);
                }
            }
        } catch (const std::exception &) {
            // One position failing leaves the others.
        }
        i += used;
    }
    return true;
}

// Fills PlcRegisters from the simulator table, word by word. The result is true on each path, also
// when the PLC or the table is absent or an exception was reported.
bool TPortForm::SimulatorRead(int PlcID, int FCode, int RegNo, int Blocks)
{
    Q_UNUSED(FCode);
    try {
        TPlcForm *p = PlcFormOf(PlcID);
        TDataSet *sim = Dm ? Dm->SimulatorT : nullptr;
        if (!p || !sim || !sim->Active())
            return true;
        TAllRows all(sim);
        const TSimCols c(*sim);
        // The range is cut to the image: RegNo -2 with 5 blocks fills words 0 to 2, and nothing is
        // stored past 65535.
        for (int i = std::max(RegNo, 0); i < RegNo + Blocks && i <= 65535; ++i) {
            quint16 v = 0;   // a word no variable uses reads 0
            // The first row found for the word decides; later rows on the same word are not looked
            // at.
            for (int r = 0; r < sim->RecordCount(); ++r)
                if (IntAt(*sim, r, c.PlcID) == PlcID && IntAt(*sim, r, c.WordNo) == i) {
                    v = quint16(qint16(FloatAt(*sim, r, c.AValue)));
                    break;
                }
            p->PlcRegisters[i] = v;
        }
        return true;
    } catch (const std::exception &e) {
        ErrorInfo(QStringLiteral("Szimulátor olvasás hiba. ") + ExceptionText(e));
        return true;
    }
}

} // namespace tv
