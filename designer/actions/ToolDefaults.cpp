/*
 * Supplies the starting column values of a newly drawn control and the descriptions of the tool
 * buttons. A button's tag is the kind that selects one value column of the defaults table;
 * FillToolDefaults walks the table's rows, writes that kind's values into the dataset's current
 * row and finishes with the ControlType text. Both tables are built on first use and stay
 * unchanged afterwards, so the references handed out remain valid while the program runs.
 */
#include "designer/actions/ToolDefaults.h"

#include "database/dataset/DataSet.h"

namespace tv {

namespace {

// Widening to a signed 64-bit integer keeps a colour with its top bit set positive: 0xFF00000F is
// held as 4278190095, where a signed 32-bit integer would turn it negative.
Variant C(quint32 colour) { return Variant(qint64(colour)); }
// A default Variant is null, and FillToolDefaults skips nulls, so the column keeps whatever the
// new row already has. That differs from 0 or false, which are real defaults and are written.
// ToolDefaults() copies this constant and the sector colours on its first call, so that call must
// not come from a static initialiser in another source file, which could run before these
// constants are set.
const Variant _;   // not set for that kind

// Sector colours and limits shared by the bar graph and the gauge.
const Variant LoLo = C(0x00008000), Low = C(0x0000FF00), Med = C(0x0000FFFF), Hi = C(0x000000FF),
              HiHi = C(0x00000080);

} // namespace

// Read a line across: value n - 1 belongs to kind n, so Width and Height give 80 x 40 to kind 4
// alone. A line with fewer than eight values still compiles, its missing last kinds becoming null.
// The type of a value matters as well: the bar graph dialog edits the scale limits and sector
// switch points as expressions, and they stand here as text such as "70". For kind 8
// CaptionValueMin and CaptionValueMax are no limits but counts, six break points and five charts,
// so the minimum may exceed the maximum.
const QList<TToolDefault> &ToolDefaults()
{
    // clang-format off
    static const QList<TToolDefault> l = {
        //  column               1 text         2 shape         3 button        4 value         5 bar graph     6 image  7 gauge          8 chart
        {"DisplayContent",     {0,             101,            0,              0,              0,              0,       0,               0}},
        {"ControlType2",       {0,             _,              _,              _,              _,              _,       _,               _}},
        {"ClickOperation",     {0,             _,              0,              _,              _,              _,       _,               _}},
        {"Alignment",          {4,             _,              0,              4,              _,              _,       _,               _}},
        {"FontName",           {"Arial",       "Arial",        "Arial",        "Arial",        "Arial",        _,       _,               "Arial"}},
        {"FontSize",           {14,            8,              14,             14,             7,              _,       _,               7}},
        {"Font2Size",          {_,             _,              9,              9,              _,              _,       _,               _}},
        {"Bold",               {true,          _,              true,           true,           false,          _,       _,               false}},
        {"Italic",             {false,         _,              false,          false,          false,          _,       _,               false}},
        {"Transparent",        {false,         false,          false,          false,          false,          false,   false,           false}},
        {"CaptionValueMin",    {"0",           _,              "0",            _,              "0",            "0",     "0",             "6"}},
        {"CaptionValueMax",    {"100",         _,              "10",           _,              "100",          "100",   "100",           "5"}},
        {"ColorValueMin",      {0.0,           0.0,            0.0,            0.0,            0.0,            0.0,     0.0,             0.0}},
        {"ColorValueMax",      {100.0,         100.0,          100.0,          100.0,          100.0,          100.0,   100.0,           0.0}},
        {"Sebesseg",           {"30",          "12",           _,              "30",           _,              _,       _,               _}},
        {"Color1",             {C(0x00FF0000), C(0x00008000),  C(0x0000FFFF),  C(0x00FF0000),  C(0xFF00000F),  _,       C(0x00C0DCC0),   C(0x00C0C0C0)}},
        {"Color2",             {C(0x00FFFFFF), C(0),           C(0xFF000008),  C(0x00FFFFFF),  C(0),           _,       C(0x00FF0000),   C(0x00C0DCC0)}},
        {"Color3",             {C(0x00800000), C(0x0000FFFF),  C(0x000080FF),  C(0x00800000),  C(0x00808080),  _,       C(0x00800000),   C(0)}},
        {"Color4",             {_,             C(0xFF000005),  _,              _,              C(0x00008000),  _,       C(0x00008000),   C(0x00F0CAA6)}},
        {"Reverse",            {_,             "",             _,              _,              "F",            "",      "F",             _}},
        {"Caption",            {_,             "",             _,              _,              _,              _,       _,               _}},
        {"CaptionValue",       {_,             "",             _,              _,              _,              _,       _,               _}},
        {"Rotation",           {_,             "0",            _,              _,              _,              _,       _,               _}},
        {"XIncrement",         {_,             1.0,            _,              _,              20.0,           _,       10.0,            _}},
        {"YIncrement",         {_,             _,              _,              _,              1.0,            _,       _,               0.1}},
        {"CaptionToColor",     {_,             _,              true,           true,           _,              _,       _,               _}},
        {"CaptionToPopup",     {_,             _,              true,           true,           _,              _,       _,               _}},
        {"Fejlec",             {_,             _,              "",             "",             _,              _,       _,               _}},
        {"BtnFejlec",          {_,             _,              "",             _,              _,              _,       _,               _}},
        {"Width",              {_,             _,              _,              80,             _,              _,       _,               _}},
        {"Height",             {_,             _,              _,              40,             _,              _,       _,               _}},
        {"Decimals",           {_,             _,              _,              1,              _,              _,       _,               _}},
        {"Minimum",            {_,             _,              _,              "0",            _,              _,       _,               _}},
        {"Maximum",            {_,             _,              _,              "100",          _,              _,       _,               _}},
        {"ReadOnly",           {_,             _,              _,              false,          true,           _,       true,            false}},
        {"XDateTime",          {_,             _,              _,              false,          _,              _,       _,               _}},
        {"ValueFormat",        {_,             _,              _,              1,              _,              _,       _,               _}},
        {"Sectors",            {_,             _,              _,              _,              true,           _,       true,            _}},
        {"SectorColorLoLo",    {_,             _,              _,              _,              LoLo,           _,       LoLo,            _}},
        {"SectorColorLow",     {_,             _,              _,              _,              Low,            _,       Low,             _}},
        {"SectorColorMed",     {_,             _,              _,              _,              Med,            _,       Med,             _}},
        {"SectorColorHi",      {_,             _,              _,              _,              Hi,             _,       Hi,              _}},
        {"SectorColorHiHi",    {_,             _,              _,              _,              HiHi,           _,       HiHi,            _}},
        {"SectorLoLo",         {_,             _,              _,              _,              "0",            _,       "0",             _}},
        {"SectorLow",          {_,             _,              _,              _,              "70",           _,       "70",            _}},
        {"SectorHi",           {_,             _,              _,              _,              "90",           _,       "90",            _}},
        {"SectorHiHi",         {_,             _,              _,              _,              "100",          _,       "100",           _}},
        {"MinorTicks",         {_,             _,              _,              _,              5,              _,       5,               _}},
        {"MajorTicks",         {_,             _,              _,              _,              10,             _,       10,              _}},
        {"NoFrame",            {_,             _,              _,              _,              true,           _,       _,               _}},
        {"AutoSize",           {_,             _,              _,              _,              _,              true,    _,               _}},
        {"Rotating",           {_,             _,              _,              _,              _,              "",      _,               _}},
        {"StartAngle",         {_,             _,              _,              _,              _,              _,       120.0,           _}},
        {"EndAngle",           {_,             _,              _,              _,              _,              _,       420.0,           _}},
        {"Karima",             {_,             _,              _,              _,              _,              _,       true,            _}},
        {"CenterVisible",      {_,             _,              _,              _,              _,              _,       false,           _}},
        {"ScaleTicks",         {_,             _,              _,              _,              _,              _,       true,            _}},
        {"PointerLength",      {_,             _,              _,              _,              _,              _,       1,               _}},
        {"PointerType",        {_,             _,              _,              _,              _,              _,       0,               _}},
        {"YMinimum",           {_,             _,              _,              _,              _,              _,       _,               "-1"}},
        {"YMaximum",           {_,             _,              _,              _,              _,              _,       _,               "31"}},
    };
    // clang-format on
    return l;
}

// The position in the array equals the tag, so a kind can be used directly as an index:
// ToolButtons()[6] is the image tool. Keep the order when adding a button, because an entry out of
// place would make the index and the tag name different kinds.
const std::array<TToolButton, kToolKinds + 1> &ToolButtons()
{
    // There are kToolKinds + 1 = 9 entries, the extra one being the selection tool. If kToolKinds
    // grows without a new entry here, the code still compiles, and the last button gets tag 0 with
    // null name and hint pointers. The defaults table needs a ninth value in its lines at the same
    // time.
    static const std::array<TToolButton, kToolKinds + 1> b = {{
        {0, "toolSelectBtn", "Elem kiválasztása"},
        {1, "toolTextBtn", "Szöveg objektum"},
        {2, "toolShapeBtn", "Alakzat objektum"},
        {3, "toolButtonBtn", "Gomb objektum"},
        {4, "toolEditBtn", "Változó objektum"},
        {5, "toolBarGraphBtn", "Bárgráf objektum"},
        {6, "toolImageBtn", "Kép objektum"},
        {7, "toolGaugeBtn", "Mutatós műszer kijelző"},
        {8, "cySpeedButton1", "Grafikon objektum"},
    }};
    return b;
}

// The caller must have put the dataset into insert or edit state and must post the row itself;
// nothing is stored here. Columns without a default for the kind are not touched. An image, kind
// 6, for example gets AutoSize true and a ColorValueMax of 100, but neither a font nor Color1.
// Calling it on an existing row would overwrite the user's values in the columns that do have a
// default.
bool FillToolDefaults(TDataSet &controls, int kind)
{
    // The refusal comes before the first write, so a false result leaves the row as it was. It
    // also guards the index below: kind 0, the selection tool, would give -1, which wraps to a
    // huge size_t.
    if (kind < 1 || kind > kToolKinds)
        return false;
    for (const TToolDefault &d : ToolDefaults()) {
        // Kinds count from 1 and the array from 0, so kind 1 reads value[0] and kind 8 reads
        // value[7].
        const Variant &v = d.value[size_t(kind - 1)];
        // Column names are looked up in the dataset only for values that get written, so a name in
        // the table has to be a field of the Controls rows as soon as one kind uses it.
        if (!v.isNull())
            controls.FieldByName(QLatin1String(d.column))->SetValue(v);
    }
    // The kind is stored as text, "1" to "8". SavePositions compares this text with "6" to
    // recognise an image row, so a different spelling such as "06" would switch off its AutoSize
    // and mosaic handling.
    controls.FieldByName(QStringLiteral("ControlType"))->SetAsString(QString::number(kind));
    return true;
}

} // namespace tv
