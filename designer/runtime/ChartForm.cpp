/*
 * Holds the logic of the chart and table property dialog without widgets. Column and row
 * definitions travel from stored tab-separated text through ParseChartDefs into a list, from there
 * into a memory table for editing, and back through ChartDefTableRows and ChartDefsText. The chart
 * kind, stored in DisplayContent, decides which axis values ApplyChartKind presets and which
 * editors ChartKindEditors enables. The code lists and TChartForm::Fields describe the choices and
 * the columns they are stored in.
 */
#include "designer/runtime/ChartForm.h"
#include "common/SysUtils.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/tables/TableDefBuild.h"
#include "designer/runtime/FieldSpecBuild.h"



namespace tv {

namespace {

using tabledef::Label;

// Text that is no whole 64-bit number becomes null and not 0: " 12 " gives 12, while "" and "1.5"
// give null. This keeps "not set" apart from a real zero.
Variant wholeOrNull(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? Variant(n) : Variant();
}

// The way back from wholeOrNull: null is written as an empty field, so it is null again after the
// next parse.
QString textOf(const Variant &v) { return v.isNull() ? QString() : QString::number(v.toInt()); }

TField *fld(TDataSet &ds, const char *name) { return ds.FieldByName(QString::fromUtf8(name)); }

bool isEmpty(TDataSet &ds, const char *name)
{
    TField *f = fld(ds, name);
    return f->IsNull() || f->AsString().isEmpty();
}

// Fills a gap without overriding the user. A stored 0 counts as filled, since its text is "0" and
// not empty.
void setWhenEmpty(TDataSet &ds, const char *name, const Variant &v)
{
    if (isEmpty(ds, name))
        fld(ds, name)->SetValue(v);
}

} // namespace

// These codes are stored in DisplayContent and are the `kind` that ApplyChartKind and
// ChartKindEditors switch on, so a new kind needs a case in both.
const QList<TFieldCode> &ChartKindCodes()
{
    static const QList<TFieldCode> codes{{QStringLiteral("Paraméter beállítás 1 nap függvényében"), 0},
                                         {QStringLiteral("Paraméter beállítás egyéb"), 1},
                                         {QStringLiteral("Változó kijelzés pillanatnyi értékekkel"), 2},
                                         {QStringLiteral("Változó kijelzés mentett értékek szerint"), 3},
                                         {QStringLiteral("Táblázat"), 4}};
    return codes;
}

// As the keys are days, 24 hours is 1.0 and 48 hours is 2.0. Parts of a day should come from the
// TIntervall constants, because a rounded literal might not compare equal in ItemIndex.
const QList<TCodeItem> &ChartIntervalItems()
{
    // The map chart reads Intervall as an IntervallT key (days).
    static const QList<TCodeItem> items{
        {TIntervall::Hour1, QStringLiteral("1 óra")},   {TIntervall::Hours2, QStringLiteral("2 óra")},
        {TIntervall::Hours3, QStringLiteral("3 óra")},  {TIntervall::Hours6, QStringLiteral("6 óra")},
        {TIntervall::Hours12, QStringLiteral("12 óra")}, {1.0, QStringLiteral("24 óra")},
        {2.0, QStringLiteral("48 óra")}};
    return items;
}

const QList<TFieldCode> &ChartCellFormatCodes()
{
    static const QList<TFieldCode> codes = [] {
        QList<TFieldCode> l;
        // If the lookup table is not found, the list holds just the shapes added below, still
        // under their usual codes. Rows with a code above HexDWordUpper are left out, as the
        // shapes take the codes that follow it.
        if (const TLookupTable *t = FindLookupTable(QStringLiteral("TableFormatT")))
            for (const TLookupRow &r : t->rows)
                if (r.code.toInt() <= TTableFormat::HexDWordUpper)
                    l.push_back({r.text, int(r.code.toInt())});
        const char *more[] = {"LED kerek",          "LED négyszög",     "LED lekerektett négyszög",
                              "LED háromszög fel",  "LED háromszög jobbra", "LED háromszög le",
                              "LED háromszög balra", "pipa",             "változó szöveg"};
        // Codes are given by position: the nine texts get HexDWordUpper + 1 to HexDWordUpper + 9.
        // Add new ones at the end only, since inserting or reordering changes what an already
        // stored code means.
        int code = TTableFormat::HexDWordUpper + 1;
        for (const char *t : more)
            l.push_back({QString::fromUtf8(t), code++});
        return l;
    }();
    return codes;
}

// The codes are single characters because the Relacio column made in DefineChartDefTable is one
// character wide.
const QList<TCodeItem> &ChartRelationItems()
{
    static const QList<TCodeItem> items{
        {"-", QStringLiteral("- A változóhoz tartozó értékek")},
        {"<", QStringLiteral("< A táblázat oszlopa/ sora növekvő sorrendben van.")},
        {">", QStringLiteral("> A táblázat oszlopa/ sora csökkenő sorrendben van.")}};
    return items;
}

// The codes are the argument of ChartGridColumns, which decides from them where format and help
// are edited.
const QList<TFieldCode> &ChartRowSettingCodes()
{
    static const QList<TFieldCode> codes{{QStringLiteral("A változókhoz tartozó beállításokkal."), 0},
                                         {QStringLiteral("Az oszlopokhoz tartozó beállításokkal."), 1},
                                         {QStringLiteral("A sorokhoz tartozó beállításokkal."), 2}};
    return codes;
}

// Returns -1 both for null and for a code not in the list, so a caller cannot tell the two apart.
// With duplicate codes the first one wins.
int ItemIndex(const QList<TCodeItem> &items, const Variant &code)
{
    if (code.isNull())
        return -1;
    for (int i = 0; i < items.size(); ++i)
        if (Variant::compare(items[i].Code, code, false) == 0)
            return i;
    return -1;
}

// Line n describes column or row n, so a blank line in the middle is kept as an empty definition
// and does not shift those after it. Empty text gives an empty list.
QList<TChartDef> ParseChartDefs(const QString &text)
{
    QList<TChartDef> defs;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // ChartDefsText ends every line with a break, so one is removed here; otherwise "A\r\nB\r\n"
    // would split into three definitions, the last one blank.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return defs;
    // `rest` is a copy of the line, which CutTabField can shorten field by field.
    for (QString rest : t.split(QLatin1Char('\n'))) {
        QString f[8];
        for (QString &x : f)
            CutTabField(rest, x);
        TChartDef d;
        d.Fejlec = f[0];
        d.Dimenzio = f[1];
        d.VarType = wholeOrNull(f[2]);
        d.Sgszveg = f[3];
        d.Relacio = f[4];
        d.CaptionSchemaID = wholeOrNull(f[5]);
        d.Size = wholeOrNull(f[6]);
        // Anything but "True", in either case, means editable, an empty field included.
        d.ReadOnly = f[7].trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        defs << d;
    }
    return defs;
}

// The field order must match the indexes f[0] to f[7] in ParseChartDefs. Nothing is escaped, so
// the texts must hold no tab or line break. An all-default definition still writes seven tabs and
// "False", and so survives the round trip as a line of its own.
QString ChartDefsText(const QList<TChartDef> &defs)
{
    QString text;
    const QChar tab(u'\t');
    for (const TChartDef &d : defs)
        text += d.Fejlec + tab + d.Dimenzio + tab + textOf(d.VarType) + tab + d.Sgszveg + tab + d.Relacio + tab
                + textOf(d.CaptionSchemaID) + tab + textOf(d.Size) + tab
                + (d.ReadOnly ? QLatin1String("True") : QLatin1String("False")) + QLatin1String("\r\n");
    return text;
}

// Works at the end of the list only: going from 5 to 3 drops the last two, going back to 5 adds
// two blank ones, and the first three stay as they were. A negative count is taken as 0.
void ResizeChartDefs(QList<TChartDef> &defs, int count)
{
    count = std::max(count, 0);
    while (defs.size() > count)
        defs.removeLast();
    while (defs.size() < count)
        defs << TChartDef();
}

// One layout serves both grids: columns carry a "Width", rows another size field that is labelled
// as height. The size must remain the second field, because loading, reading back and resizing all
// reach it as Fields(1) whatever its name is.
void DefineChartDefTable(TMemTable &t, const QString &sizeField)
{
    FieldDef varType = Label(IntField(QStringLiteral("VarType")), QStringLiteral("Formátum"));
    FieldDef relacio = Label(TextField(QStringLiteral("Relacio"), 1), QStringLiteral("Reláció"));
    t.SetFieldDefs({Label(TextField(QStringLiteral("Fejlec"), 100), QStringLiteral("Fejléc")),
                    Label(IntField(sizeField), sizeField == QLatin1String("Width") ? QStringLiteral("Szélesség")
                                                                                    : QStringLiteral("Magasság")),
                    Label(TextField(QStringLiteral("Dimenzio"), 20), QStringLiteral("Dimenzió")), varType, relacio,
                    Label(TextField(QStringLiteral("Sgszveg"), 254), QStringLiteral("Súgószöveg")),
                    Label(IntField(QStringLiteral("CaptionSchemaID")), QStringLiteral("Szöveg séma")),
                    Label(BoolField(QStringLiteral("ReadOnly")), QStringLiteral("Csak olvasható"))});
}

void LoadChartDefTable(TMemTable &t, const QList<TChartDef> &defs)
{
    if (t.Active())
        t.Close();
    t.Open();
    // The name of the size field is taken from the table itself, so the same code fills the column
    // grid and the row grid.
    const QString size = t.Fields(1)->FieldName();
    for (const TChartDef &d : defs)
        t.AppendRecord({{QStringLiteral("Fejlec"), d.Fejlec},
                        {size, d.Size},
                        {QStringLiteral("Dimenzio"), d.Dimenzio},
                        {QStringLiteral("VarType"), d.VarType},
                        {QStringLiteral("Relacio"), d.Relacio},
                        {QStringLiteral("Sgszveg"), d.Sgszveg},
                        {QStringLiteral("CaptionSchemaID"), d.CaptionSchemaID},
                        {QStringLiteral("ReadOnly"), d.ReadOnly}});
    t.First();
}

QList<TChartDef> ChartDefTableRows(TMemTable &t)
{
    QList<TChartDef> defs;
    if (!t.Active())
        return defs;
    // A row still being edited is posted first, so that what the user has just typed is part of
    // the result.
    if (t.State() != DataSetState::Browse)
        t.Post();
    // The loop uses the table's own cursor, which is left at the end and not on the row the user
    // was on.
    for (t.First(); !t.Eof(); t.Next()) {
        TChartDef d;
        d.Fejlec = fld(t, "Fejlec")->AsString();
        d.Size = t.Fields(1)->Value();
        d.Dimenzio = fld(t, "Dimenzio")->AsString();
        d.VarType = fld(t, "VarType")->Value();
        d.Relacio = fld(t, "Relacio")->AsString();
        d.Sgszveg = fld(t, "Sgszveg")->AsString();
        d.CaptionSchemaID = fld(t, "CaptionSchemaID")->Value();
        d.ReadOnly = fld(t, "ReadOnly")->AsBoolean();
        defs << d;
    }
    return defs;
}

// The counterpart of ResizeChartDefs for the open grid. A pending edit is posted before counting,
// and surplus rows go from the end, so the remaining definitions keep their positions.
void ResizeChartDefTable(TMemTable &t, int count)
{
    if (!t.Active())
        t.Open();
    if (t.State() != DataSetState::Browse)
        t.Post();
    count = std::max(count, 0);
    while (t.RecordCount() > count) {
        t.Last();
        t.Delete();
    }
    // Supplies the blank values of added rows. Dimenzio, Sgszveg and CaptionSchemaID are not
    // passed on, so they stay unset there.
    const TChartDef d;
    while (t.RecordCount() < count)
        t.AppendRecord({{QStringLiteral("Fejlec"), d.Fejlec},
                        {t.Fields(1)->FieldName(), d.Size},
                        {QStringLiteral("VarType"), d.VarType},
                        {QStringLiteral("Relacio"), d.Relacio},
                        {QStringLiteral("ReadOnly"), d.ReadOnly}});
}

// Presets the row for a newly chosen kind; the caller must have it in edit state and post it.
// Direct assignments are what the kind requires, while setWhenEmpty keeps what the user entered.
// Changing from kind 0 to 1 therefore keeps the X maximum of 1.0, while changing from kind 2,
// which cleared it, fills in 100.
void ApplyChartKind(TDataSet &c, int kind)
{
    const QString hourMinute = QStringLiteral("óra:perc");
    switch (kind) {
    case 0:
        fld(c, "XDateTime")->SetAsBoolean(true);
        // The X axis is one day long, from 0 to 1.0, so 1/288 is a step of 24 * 60 / 288 = 5
        // minutes.
        fld(c, "XIncrement")->SetAsFloat(1.0 / 288.0);
        fld(c, "XMinimum")->SetAsFloat(0);
        fld(c, "XMaximum")->SetAsFloat(1.0);
        fld(c, "XCanSame")->SetAsBoolean(false);
        setWhenEmpty(c, "YIncrement", 0.1);
        fld(c, "YDateTime")->SetAsBoolean(false);
        // These two are the numbers of break points and charts. A new chart arrives with "6" and
        // "5" from ToolDefaults, and those are kept.
        setWhenEmpty(c, "CaptionValueMin", "5");
        setWhenEmpty(c, "CaptionValueMax", "5");
        fld(c, "HorizontalDim")->SetAsString(hourMinute);
        break;
    case 1:
        setWhenEmpty(c, "XIncrement", 1.0);
        setWhenEmpty(c, "XMinimum", 0.0);
        setWhenEmpty(c, "XMaximum", 100.0);
        fld(c, "XCanSame")->SetAsBoolean(true);
        setWhenEmpty(c, "YIncrement", 0.1);
        setWhenEmpty(c, "YMinimum", "0");
        setWhenEmpty(c, "YMaximum", "100");
        setWhenEmpty(c, "CaptionValueMin", "1");
        setWhenEmpty(c, "CaptionValueMax", "5");
        fld(c, "XDateTime")->SetAsBoolean(false);
        break;
    case 2:
    case 3:
        fld(c, "YDateTime")->SetAsBoolean(false);
        // Kind 3 shares everything else with kind 2 but leaves an empty YIncrement empty.
        if (kind == 2)
            setWhenEmpty(c, "YIncrement", 0.1);
        fld(c, "HorizontalDim")->SetAsString(hourMinute);
        fld(c, "XDateTime")->SetAsBoolean(true);
        // Cleared even when filled, so the fixed day axis and break point count of kind 0 do not
        // linger after the change.
        for (const char *name : {"XMinimum", "XMaximum", "XIncrement", "CaptionValueMin"})
            fld(c, name)->Clear();
        break;
    default:
        break;
    }
}

// The flags are given by position, so they depend on the member order of TChartKindEditors. Kinds
// 2 and 3 share one answer; the table, kind 4, and unknown kinds get all four off.
TChartKindEditors ChartKindEditors(int kind)
{
    switch (kind) {
    case 0:
        return {true, false, true, false};
    case 1:
        return {true, true, true, false};
    case 2:
    case 3:
        return {true, false, false, true};
    default:
        return {false, false, false, false};
    }
}

// Setting 0 leaves only the help text with the columns, 1 adds the format to it, and 2 moves the
// format to the rows and shows their page. Any other value turns all four off.
TChartGridColumns ChartGridColumns(int rowSettings)
{
    TChartGridColumns g;
    g.ColumnFormat = rowSettings == 1;
    g.ColumnHelp = rowSettings == 0 || rowSettings == 1;
    g.RowFormat = rowSettings == 2;
    g.RowsPage = rowSettings == 2;
    return g;
}

// Gives "Block.ValueName", or the name alone when the block is empty: B1 and Temp become
// "B1.Temp". A null ID, a missing connection and an ID not in ValuesSets all give an empty text.
QString FirstVariableText(const Variant &id)
{
    if (id.isNull() || !Dm || !Dm->Connection)
        return QString();
    TSqlQuery q(QStringLiteral("FirstVarQ"), Dm->Connection);
    q.SetSQL(QStringLiteral("SELECT Block, ValueName FROM ValuesSets WHERE ID = :id"));
    q.SetParam(QStringLiteral("id"), id);
    q.Open();
    if (q.IsEmpty())
        return QString();
    const QString block = q.Fields(0)->AsString();
    const QString name = q.Fields(1)->AsString();
    return block.isEmpty() ? name : block + QLatin1Char('.') + name;
}

namespace {

// Both ends are included and the label is the number itself, so countCodes(2, 12) offers eleven
// choices.
QList<TFieldCode> countCodes(int from, int to)
{
    QList<TFieldCode> l;
    for (int n = from; n <= to; ++n)
        l.push_back({QString::number(n), n});
    return l;
}

} // namespace

const QList<TFieldSpec> &TChartForm::Fields()
{
    using K = TFieldKind;
    using namespace fieldspec;
    // CaptionValueMax and CaptionValueMin each appear twice: as chart count and break point count
    // on the chart page, and as column count and row count on the table page, with different
    // ranges. Both editors of a pair write the same stored value, so only those of the page that
    // fits the kind may be saved.
    static const QList<TFieldSpec> fields{
        // "Működés"
        Coded(FieldRow("KindList", "DisplayContent", K::CodeList, "Grafikon típusa"), ChartKindCodes()),
        FieldRow("VarsInBlockBox", "VarsInBlock", K::Bool, "Csak azonos blokkban levőket vesz figyelembe"),
        Sized(FieldRow("FejlecEdit", "Fejlec", K::Text, "Fejléc"), 50),
        Ranged(FieldRow("RightsEdit", "Rights", K::Integer, "Jogosultság"), 0, 100),
        FieldRow("AllPageBox", "AllPage", K::Bool, "Minden oldalra"),
        // the chart page
        Coded(FieldRow("ChartCountList", "CaptionValueMax", K::CodeList, "Grafikonok száma"), countCodes(1, 12)),
        FieldRow("CaptionMemo", "Caption", K::Memo, "Grafikonok neve"),
        FieldRow("ReadOnlyBox", "ReadOnly", K::Bool, "Csak olvasható"),
        Coded(FieldRow("BreakCountList", "CaptionValueMin", K::CodeList, "Töréspontok száma"), countCodes(2, 12)),
        Sized(FieldRow("FixToresPontEdit", "FixToresPont", K::Text, "Fixek"), 20),
        FieldRow("XCanSameBox", "XCanSame", K::Bool, "X érték lehet azonos (függőleges a grafikonon)"),
        Sized(FieldRow("VerticalDimEdit", "VerticalDim", K::Text, "Y tengely dimenzió"), 100),
        FieldRow("YMinimumEdit", "YMinimum", K::Expression, "Y tengely minimum"),
        FieldRow("YMaximumEdit", "YMaximum", K::Expression, "Y tengely maximum"),
        FieldRow("YIncrementEdit", "YIncrement", K::Float, "Y tengely increment"),
        FieldRow("YDateTimeBox", "YDateTime", K::Bool, "Dátum, Idő"),
        Sized(FieldRow("HorizontalDimEdit", "HorizontalDim", K::Text, "X tengely dimenzió"), 100),
        FieldRow("XMinimumEdit", "XMinimum", K::Float, "X tengely minimum"),
        FieldRow("XMaximumEdit", "XMaximum", K::Float, "X tengely maximum"),
        FieldRow("XIncrementEdit", "XIncrement", K::Float, "X tengely increment"),
        FieldRow("XDateTimeBox", "XDateTime", K::Bool, "Dátum, Idő"),
        // the table page
        AtOnce(FieldRow("RowByRowBox", "RowByRow", K::Bool, "Változók beolvasása sorról sorra")),
        Coded(FieldRow("RowSettingsList", "RowSettings", K::CodeList, "Változók megjelentésének formátuma"),
              ChartRowSettingCodes()),
        Coded(FieldRow("ColCountList", "CaptionValueMax", K::CodeList, "Oszlopok száma"), countCodes(1, 32)),
        Coded(FieldRow("RowCountList", "CaptionValueMin", K::CodeList, "Sorok száma"), countCodes(1, 32)),
        // "Látvány"
        FieldRow("Color1Combo", "Color1", K::Color, "Fix sor/oszlop szín"),
        FieldRow("Color2Combo", "Color2", K::Color, "Táblázat háttérszín"),
        FieldRow("Color3Combo", "Color3", K::Color, "Karakter és keret szín"),
        FieldRow("Color4Combo", "Color4", K::Color, "Kiválasztás szín"),
        AtOnce(FieldRow("NoFrameBox", "NoFrame", K::Bool, "Keret nélkül")),
        FieldRow("FontNameList", "FontName", K::FontName, "Betűtípus"),
        Ranged(FieldRow("FontSizeEdit", "FontSize", K::Integer, "Méret"), 1, 200),
        FieldRow("BoldBox", "Bold", K::Bool, "Félkövér"),
        FieldRow("ItalicBox", "Italic", K::Bool, "Dőlt"),
    };
    return fields;
}

// Looks up by editor name because a column name would be ambiguous: CaptionValueMax belongs to
// both ChartCountList and ColCountList.
const TFieldSpec &TChartForm::Field(const QString &editor) { return fieldspec::Find(Fields(), editor); }

const QStringList &TChartForm::UjValueEditors()
{
    // FirstVarEdit has no entry in Fields(), unlike the two axis limits, so its value cannot be
    // reached through a field specification.
    static const QStringList names{QStringLiteral("YMinimumEdit"), QStringLiteral("YMaximumEdit"),
                                   QStringLiteral("FirstVarEdit")};
    return names;
}

} // namespace tv
