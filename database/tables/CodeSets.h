#pragma once
// The small integer codes stored in the project tables, and the lookup tables
// that give each code its text. The lookup tables are memory tables of the
// data module, filled once at start-up in a fixed order that every list shows.

#include "database/dataset/FieldDef.h"
#include <QChar>
#include <QList>
#include <QString>
#include <functional>

namespace tv {

class TDataSet;
struct TMemoryDataSets;

// ValuesSets.TypeI: the variable's value type.
namespace TValueTypeCode {
constexpr int Bit = 1;        // one bit
constexpr int Word = 2;       // unsigned 16-bit
constexpr int Int16 = 3;      // signed 16-bit
constexpr int DWord = 4;      // unsigned 32-bit
constexpr int Int32 = 5;      // signed 32-bit
constexpr int QWord = 6;      // unsigned 64-bit
constexpr int Int64 = 7;      // signed 64-bit
constexpr int Single = 8;     // 32-bit float
constexpr int Double = 9;     // 64-bit float
constexpr int String = 10;    // text of VSize bytes (no lookup row)
constexpr int Bit32 = 11;     // one bit of a 32-bit word
// PLC words a value occupies (String: the row's VSize, not known here: 1).
int WordsPerValue(int typeI);
} // namespace TValueTypeCode

// ValuesSets.FCode: the address space.
namespace TFCode {
constexpr int Coils = 1;           // "%M"
constexpr int Inputs = 2;          // "%I"
constexpr int HoldingRegs = 3;     // "%MW"
constexpr int InputRegs = 4;       // "%IW"
constexpr int MD = 7;              // 32-bit values in holding registers
constexpr int MF = 11;             // floats in holding registers
// The address space a request reads (7 and 11 live in holding registers).
int ReadSpace(int fcode);
// True for the spaces whose word address is doubled when the PLC's MDHalf is set.
inline bool IsMdSpace(int fcode) { return fcode == MD || fcode == MF; }
} // namespace TFCode

// Plc.CommTypeI: how a PLC is reached.
namespace TCommType {
constexpr int Internal = 0;        // internal variables, no PLC
constexpr int ModbusRtuCom = 1;    // Modbus RTU on a serial port
constexpr int ModbusRtuTcp = 2;    // Modbus RTU through a TCP converter
constexpr int ModbusTcp = 3;
constexpr int FinsTcp = 4;
constexpr int PcomSerial = 5;
constexpr int PcomTcp = 6;
} // namespace TCommType

// ValuesSets.SaveFlag: the logging period.
namespace TSaveFlag {
constexpr int NotSaved = -1;
constexpr int EveryChange = 0;
constexpr int Minute1 = 1;
constexpr int Minutes2 = 2;
constexpr int Minutes5 = 3;
constexpr int Minutes10 = 4;
constexpr int Minutes15 = 5;
constexpr int Minutes30 = 6;
constexpr int Hour1 = 7;
constexpr int Hours2 = 8;
constexpr int Hours3 = 9;
constexpr int Hours6 = 10;
constexpr int Hours12 = 11;
constexpr int DailyAt6 = 12;
constexpr int DailyAt8 = 13;
constexpr int DailyAt12 = 14;
constexpr int DailyAtMidnight = 15;
} // namespace TSaveFlag

// First character of Controls.ControlType.
namespace TControlTypeCode {
constexpr QChar Label = u'1';       // label or text
constexpr QChar Shape = u'2';
constexpr QChar Button = u'3';
constexpr QChar Value = u'4';       // value display
constexpr QChar BarGraph = u'5';
constexpr QChar Image = u'6';
constexpr QChar Gauge = u'7';
constexpr QChar Chart = u'8';       // chart or table
} // namespace TControlTypeCode

// Controls.ControlType2 of a label object (other kinds belong to the map screens).
namespace TControlType2 {
constexpr int PlainText = 0;
constexpr int WebPage = 3;
} // namespace TControlType2

// Controls.DisplayContent; the meaning depends on the control type.
namespace TDisplayContent {
constexpr int ValueOnly = 0;       // value displays
constexpr int WithUnit = 1;
constexpr int WithHeader = 2;
constexpr int PlainImage = 0;      // images
constexpr int ImageByValue = 1;
constexpr int ChartOfVariables = 3; // chart objects that draw variables
} // namespace TDisplayContent

// Controls.ClickOperation of objects other than buttons.
namespace TClickOperation {
constexpr int None = 0;
constexpr int ShowMap = 1;
constexpr int GotoChartPage = 2;
constexpr int OpenUrl = 3;
constexpr int PopupChart = 4;
} // namespace TClickOperation

// Controls.ClickOperation of buttons (the designer adds further codes).
namespace TBtnClickOperation {
constexpr int StepButton = 0;
constexpr int InfoWindow = 1;
constexpr int DropDownSetter = 2;
constexpr int ShowMap = 3;
constexpr int GotoChartPage = 4;
constexpr int RadioButton = 5;
constexpr int OpenUrl = 6;
} // namespace TBtnClickOperation

// ValuesSets.VarType and Controls.ValueFormat.
namespace TTableFormat {
constexpr int Decimal0 = -1;        // -1..-5: decimal number with 0..4 decimals
constexpr int Decimal1 = -2;
constexpr int Decimal2 = -3;
constexpr int Decimal3 = -4;
constexpr int Decimal4 = -5;
constexpr int HourMin60 = 0;        // hour*60+minute
constexpr int HourMin100 = 1;       // hour*100+minute
constexpr int HourMinBcd = 2;
constexpr int MonthDay60 = 3;
constexpr int MonthDay100 = 4;
constexpr int MonthDayBcd = 5;
constexpr int DayMonth60 = 6;
constexpr int DayMonth100 = 7;
constexpr int DayMonthBcd = 8;
constexpr int HexByteLower = 9;
constexpr int HexByteUpper = 10;
constexpr int HexWordLower = 11;
constexpr int HexWordUpper = 12;
constexpr int HexDWordLower = 13;
constexpr int HexDWordUpper = 14;
// The decimals of a decimal-number code (-1 -> 0 ... -5 -> 4); -1 for other codes.
inline int DecimalsOf(int code) { return code <= -1 && code >= -5 ? -code - 1 : -1; }
} // namespace TTableFormat

// UrlapList.FieldType: the type of a form item.
namespace TUrlapFieldType {
constexpr int Bit = 1;
constexpr int Integer = 2;
constexpr int Float = 3;
constexpr int DateTime = 4;
constexpr int String = 5;
} // namespace TUrlapFieldType

// UrlapList.Filter: the filter kind of a form item.
namespace TUrlapFilter {
constexpr int None = 0;
constexpr int OneValue = 1;
constexpr int Range = 2;
} // namespace TUrlapFilter

// GrafikonLines.Average.
namespace TAverage {
constexpr int None = 0;
constexpr int Hour = 1;
constexpr int Day = 2;
constexpr int Week = 3;
} // namespace TAverage

// Chart time windows (Grafikon.Intervallum, Controls.Intervall), in days.
// Stored chart rows hold these exact numbers: they are keys, not durations
// to be recomputed ("2 óra" is 0.0824, not 2/24).
namespace TIntervall {
constexpr double Minutes10 = 10.0 / 1440.0;
constexpr double Minutes15 = 15.0 / 1440.0;
constexpr double Minutes30 = 30.0 / 1440.0;
constexpr double Hour1 = 0.0417;
constexpr double Hours2 = 0.0824;
constexpr double Hours3 = 3.0 / 24.0;
constexpr double Hours6 = 6.0 / 24.0;
constexpr double Hours12 = 12.0 / 24.0;
} // namespace TIntervall

// --- lookup tables -----------------------------------------------------------

struct TLookupRow {
    Variant code;   // null for the one row keyed by null; unused when the table has no code column
    QString text;
};

// One lookup table: a code column and a text column (ManufacturerT has only
// the text column: codeField is empty).
struct TLookupTable {
    QString name;          // memory dataset name, e.g. "ValueTypeT"
    QString codeField;
    FieldType codeType = FieldType::Integer;
    int codeSize = 0;      // text codes only
    QString textField;
    int textSize = 30;
    QList<TLookupRow> rows;   // in fill (= display) order
    bool stayOnFirstRow = false;   // the table is left on its first row after filling
};

// Every lookup table, in fill order.
const QList<TLookupTable> &LookupTables();
const TLookupTable *FindLookupTable(const QString &name);
// The declaration of a lookup table's memory dataset.
TableDef LookupTableDef(const TLookupTable &t);
// Text of a code in a lookup table; empty when the code has no row.
QString LookupText(const QString &table, const Variant &code);

// Fills the lookup tables of `m` in order: each is opened and its rows are
// appended in one go. `afterDisplayContentT` runs between DisplayContentT and
// AudChT (the start-up inserts the default screen resolutions there). A
// failure throws and leaves the later tables empty.
void FillLookupTables(TMemoryDataSets &m, const std::function<void()> &afterDisplayContentT = {});

} // namespace tv
