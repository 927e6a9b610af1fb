#pragma once
// One PLC at run time: a copy of its Plc row, its read blocks, its process
// image, the communication alarm and the request statistics. The channel
// object (TPortForm) that serves it fills the image; the variable update
// decodes it. The window "PLC adatok" (plc/ui) only shows this object.

#include "common/DelphiFmt.h"
#include "plc/PlcBlocks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <vector>

class QTimer;

namespace tv {

class TMemTable;
class TDataSet;
class TPortForm;
class TPlcHost;
struct TReplyTexts;

// The settings of the Plc row as the channel uses them; read once when the
// PLC is built. Unreadable or null numbers take their defaults.
struct TPlcSettings {
    int ID = -1;
    QString Name;
    int CommTypeI = -1;       // -1: null or unreadable, a channel without connection
    QString IP;
    QString Port;
    QString Serial;
    int Baudrate = 9600;
    int Stopbits = 1;
    int DataBits = 8;
    int Parity = 0;
    int Address = 0;
    int RegOffs = 0;
    int TimeOut = 500;        // null or <= 0: 500 ms
    int ClockRegister = -1;   // -1: null
    bool ClockBCD = false;
    bool ClockAllMinutes = false;
    bool ClockWithHolidays = false;
    int BellRegister = -1;    // -1: null
    bool Master = false;
    int ALarmOut = 10;
    bool DWordOrderLH = true;
    bool MDHalf = false;
    int SingleOrderLH = 1;
    // FINS header addresses (null: 0).
    int GCT = 0, DNA = 0, DA1 = 0, DA2 = 0, SNA = 0, SA1 = 0, SA2 = 0;

    void Read(const TDataSet &row);
};

class TPlcForm : public QObject {
    Q_OBJECT
public:
    explicit TPlcForm(TPlcHost *host, QObject *parent = nullptr);
    ~TPlcForm() override;   // FormDestroy: saves the simulator image

    TPlcHost *Host() const { return FHost; }

    // --- components -------------------------------------------------------------
    TMemTable *DmPlcT;       // one row: the copy of the Plc row
    TMemTable *PlcT;         // read blocks, scan order
    QTimer *AlarmTimer;      // 100 ms

    // --- fields -----------------------------------------------------------------
    int LastClockUploadMinute = 0;
    bool ClockUploaded = false;
private:
    // Each image is an allocation of its own, exactly 65 536 elements long:
    // a read past one lands in no neighbour, and AddressSanitizer reports it.
    template <class T>
    using TImage = T[65536];
    std::unique_ptr<TImage<quint16>[]> FRegisters{new TImage<quint16>[1]()};
    std::unique_ptr<TImage<quint8>[]> FBits{new TImage<quint8>[1]()};
    std::unique_ptr<TImage<quint8>[]> FInputs{new TImage<quint8>[1]()};
    std::unique_ptr<TImage<quint16>[]> FInputRegisters{new TImage<quint16>[1]()};

public:
    TImage<quint16> &PlcRegisters = FRegisters[0];
    TImage<quint8> &PlcBits = FBits[0];
    TImage<quint8> &PlcInputs = FInputs[0];
    TImage<quint16> &PlcInputRegisters = FInputRegisters[0];
    bool PlcError = false;
    TDateTime StartTime = 0;
    TDateTime DoneTime = 0;
    bool UjRiasztas = false;
    bool RiasztasTorles = false;
    TDateTime AlarmTime = 0;
    quint16 OldJelzoW = 0;
    TPortForm *PortForm = nullptr;
    double Stat_Lekeres = 0;
    double Stat_Ok = 0;
    double Stat_Percent = 0;

    TPlcSettings Settings;
    // The blocks of PlcT, row by row.
    std::vector<TReadBlock> Blocks;
    // The words of a block's last word reply and the text parts made of
    // them: the same words again need no new text, and a row that still
    // shares those strings holds that text already (see TPortForm::ReplyWords).
    struct TKeptWords {
        std::vector<quint16> Words;
        QString Parts[3];
    };
    // Block index -> kept reply; one per block of Blocks.
    std::vector<TKeptWords> KeptWords;

    // --- what the window shows ---------------------------------------------------
    bool NeedClockUpload = false;          // the button "Óra feltöltés" is down
    bool NeedClockUploadVisible = false;
    bool HibaJelzoLabelVisible = false;
    bool PingBtnVisible = false;
    bool SerialFieldsVisible = false;      // else IP and Port
    QString HibaJelzoLabel = QStringLiteral(" Hiba jelző szó: ");
    QString TimeOutText = QStringLiteral(" TimeOuts: ");
    bool TimeOutTextRed = false;
    QString Stat_Label = QStringLiteral(" Statisztika: ");
    QStringList Memo1;
    void AddMemoLine(const QString &line);

    // --- properties -------------------------------------------------------------
    int PLCID() const;
    void SetPlcID(int id);
    int TimeOuts() const { return FTimeOuts; }
    void SetTimeOuts(int v);
    bool NeedClockUploadPerMinutes() const { return Settings.ClockAllMinutes; }

    // The settings row by name (DmPlcTName, DmPlcTDWordOrderLH, ...).
    QString DmPlcTName() const { return Settings.Name; }
    bool DmPlcTDWordOrderLH() const { return Settings.DWordOrderLH; }
    int DmPlcTSingleOrderLH() const { return Settings.SingleOrderLH; }
    int DmPlcTCommTypeI() const { return Settings.CommTypeI; }

    // --- operations -------------------------------------------------------------
    bool WritePlc(int FCode, int WordNo, int BitNo, int Value);
    bool WritePlcMore(quint16 FCode, quint16 WordNo, std::span<const quint16> Values);
    bool WriteRegisters(quint16 FCode, quint16 RegNo, std::span<const quint16> Value);
    bool WriteRegister(quint16 FCode, quint16 RegNo, quint16 Value);
    bool WriteCoil(quint16 FCode, quint16 RegNo, quint16 Value);
    bool ReadRegisters(quint16 FCode, quint16 RegNo, quint16 Blocks);
    bool Connected() const;
    QString CommString(bool DisplayText) const;
    QString PlcString() const;
    bool TCP() const;
    bool RTU() const;
    void LoadRegisters();
    void SaveRegisters();

    // The block row of a request; -1 when none.
    int BlockIndex(int fcode, int baseAddr) const;
    // Writes a reply text into a block row (characters 1-250, 251-500, 501-625).
    void SetBlockText(int index, const QString &text);
    void SetBlockText(int index, const TReplyTexts &texts);
    QString BlockText(int index) const;   // Values0_49 of the row

    // --- handlers ---------------------------------------------------------------
    void TimerTimer();
    // Display texts of the settings grid (IP and Port; the serial fields).
    QString DmPlcTIPGetText(const QString &value) const;
    QString DmPlcTSerialGetText(const QString &value) const;
    // Ping: the program and arguments for an acceptable IP; otherwise empty,
    // and the error line names the address.
    QStringList PingCommand() const;
    // Rights 100 of the logged-in user: the PLC edit dialog on this PLC's row.
    bool DmPlcGridDblClick();

    // Simulator image files of a PLC ID.
    static QString SimRegsFile(int id);
    static QString SimBitsFile(int id);

signals:
    void changed();        // labels, flags, statistics
    void memoChanged();

private:
    void BuildBlocks(int id);
    TPlcHost *FHost;
    int FTimeOuts = -30;
};

} // namespace tv
