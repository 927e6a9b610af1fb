#include "designer/runtime/ValueForm.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"

namespace tv {

namespace {

TFieldSpec spec(const char *editor, const char *column, TFieldKind kind, const char *caption)
{
    TFieldSpec s;
    s.Editor = QString::fromUtf8(editor);
    s.Column = QString::fromUtf8(column);
    s.Kind = kind;
    s.Caption = QString::fromUtf8(caption);
    // Every expression edit of this dialog is checked on each change.
    s.Live = kind == TFieldKind::Expression;
    return s;
}

TFieldSpec variable(TFieldSpec s)
{
    s.Row = 1;
    return s;
}

TFieldSpec ranged(TFieldSpec s, double min, double max)
{
    s.Min = min;
    s.Max = max;
    return s;
}

TFieldSpec sized(TFieldSpec s, int length)
{
    s.Length = length;
    return s;
}

TFieldSpec coded(TFieldSpec s, const QList<TFieldCode> &codes)
{
    s.Codes = codes;
    return s;
}

TFieldSpec atOnce(TFieldSpec s)
{
    s.AtOnce = true;
    return s;
}

// The pairs the page choice compares and OK copies: control, variable.
constexpr std::pair<const char *, const char *> Pairs[] = {
    {"Minimum", "Minimum"}, {"Maximum", "Maximum"}, {"ValueFormat", "VarType"}, {"EloTag", "Prefix"},
    {"UtoTag", "Suffix"},   {"ReadOnly", "ReadOnly"}, {"Rights", "Rights"}};

} // namespace

const QList<TFieldCode> &TValueForm::ShapeCodes()
{
    static const QList<TFieldCode> codes{{QStringLiteral("Téglalap"), 0},
                                         {QStringLiteral("Ellipszis"), 1},
                                         {QStringLiteral("Lekerekített téglalap"), 2}};
    return codes;
}

const QList<TFieldCode> &TValueForm::GradientCodes()
{
    static const QList<TFieldCode> codes{
        {QStringLiteral("Vízszintes"), 0},           {QStringLiteral("Függőleges"), 1},
        {QStringLiteral("Átlós Előre"), 2},          {QStringLiteral("Átlós vissza"), 3},
        {QStringLiteral("Vízszintes tükrözve"), 4},  {QStringLiteral("Függőleges tükrözve"), 5},
        {QStringLiteral("Átlós Előre tükrözve"), 6}, {QStringLiteral("Átlós vissza tükrözve"), 7},
        {QStringLiteral("Interpolált"), 8}};
    return codes;
}

const QList<TFieldCode> &TValueForm::FormatCodes()
{
    static const QList<TFieldCode> codes = [] {
        QList<TFieldCode> l;
        if (const TLookupTable *t = FindLookupTable(QStringLiteral("TableFormatT")))
            for (const TLookupRow &r : t->rows)
                l.push_back({r.text, int(r.code.toInt())});
        return l;
    }();
    return codes;
}

const QStringList &TValueForm::GradientColumns()
{
    static const QStringList columns{QStringLiteral("Gradient0"),   QStringLiteral("Gradient45"),
                                     QStringLiteral("Gradient90"),  QStringLiteral("Gradient135"),
                                     QStringLiteral("Gradient180"), QStringLiteral("Gradient225"),
                                     QStringLiteral("Gradient270"), QStringLiteral("Gradient315")};
    return columns;
}

const QList<TFieldSpec> &TValueForm::Fields()
{
    using K = TFieldKind;
    static const QList<TFieldSpec> fields = [] {
        QList<TFieldSpec> l{
            // "Működés"
            atOnce(spec("CaptionValueEdit", "CaptionValue", K::Expression, "Kijelzendő érték")),
            spec("CaptionToColorBox", "CaptionToColor", K::Bool, "Szín animációba másolja a változót"),
            spec("CaptionToPopupBox", "CaptionToPopup", K::Bool, "Felugró grafikonba másolja a változót"),
            variable(spec("VarMinimumEdit", "Minimum", K::Expression, "Minimum érték")),
            variable(spec("VarMaximumEdit", "Maximum", K::Expression, "Maximum érték")),
            variable(coded(spec("VarFormatList", "VarType", K::CodeList, "Kijelzés formátum"), FormatCodes())),
            variable(sized(spec("VarPrefixEdit", "Prefix", K::Text, "Előtag"), 20)),
            variable(sized(spec("VarSuffixEdit", "Suffix", K::Text, "Utótag"), 20)),
            variable(spec("VarReadOnlyBox", "ReadOnly", K::Bool, "Csak olvasható")),
            variable(ranged(spec("VarRightsEdit", "Rights", K::Integer, "Jogok"), 0, 100)),
            spec("MinimumEdit", "Minimum", K::Expression, "Minimum érték"),
            spec("MaximumEdit", "Maximum", K::Expression, "Maximum érték"),
            coded(spec("ValueFormatList", "ValueFormat", K::CodeList, "Kijelzés formátum"), FormatCodes()),
            sized(spec("EloTagEdit", "EloTag", K::Text, "Előtag"), 20),
            sized(spec("UtoTagEdit", "UtoTag", K::Text, "Utótag"), 20),
            spec("ReadOnlyBox", "ReadOnly", K::Bool, "Csak olvasható"),
            ranged(spec("RightsEdit", "Rights", K::Integer, "Jogok"), 0, 100),
            sized(spec("FejlecEdit", "Fejlec", K::Text, "Fejléc"), 50),
            ranged(spec("Font2SizeEdit", "Font2Size", K::Integer, "Betűméret"), 1, 200),
            coded(spec("ShapeList", "DisplayContent", K::CodeList, "Alak"), ShapeCodes()),
            coded(spec("GradientList", "Alignment", K::CodeList, "Gradiens"), GradientCodes()),
            spec("AllPageBox", "AllPage", K::Bool, "Minden oldalra"),
            // "Színek"
            spec("VisibleEdit", "Visible", K::Expression, "Látható"),
            spec("BlinkEdit", "Blink", K::Expression, "Villog"),
            spec("TransparentBox", "Transparent", K::Bool, "Átlátszó háttér"),
            spec("NoFrameBox", "NoFrame", K::Bool, "Keret nélkül"),
            spec("FontNameList", "FontName", K::FontName, "Betűtípus"),
            ranged(spec("FontSizeEdit", "FontSize", K::Integer, "Méret"), 1, 200),
            spec("BoldBox", "Bold", K::Bool, "Félkövér"),
            spec("ItalicBox", "Italic", K::Bool, "Dőlt"),
            spec("RotationBox", "Rotation", K::Flag90, "Függőleges"),
            spec("Color1Combo", "Color1", K::Color, "Háttérszín"),
            spec("Color3Combo", "Color3", K::Color, "Háttérszín 2."),
            spec("Color2Combo", "Color2", K::Color, "Szövegek színe"),
            spec("ColorValueEdit", "ColorValue", K::Expression, "Kifejezés"),
            spec("ColorValueMinEdit", "ColorValueMin", K::Float, "Minimum"),
            spec("ColorValueMaxEdit", "ColorValueMax", K::Float, "Maximum"),
            spec("XpozEdit", "Xpoz", K::Integer, "X koordináta"),
            spec("YPozEdit", "YPoz", K::Integer, "Y koordináta"),
            ranged(spec("WidthEdit", "Width", K::Integer, "Szélesség"), 0, 100000),
            ranged(spec("HeightEdit", "Height", K::Integer, "Magasság"), 0, 100000),
        };
        // "Interpoláció": the variables' look-ups at the eight compass points.
        for (const QString &c : GradientColumns()) {
            TFieldSpec s;
            s.Editor = c + QStringLiteral("List");
            s.Column = c;
            s.Kind = K::LookUp;
            s.Caption = c.mid(8);
            s.LookUpTable = QStringLiteral("ValuesSetsT");
            s.LookUpFields = QStringLiteral("LongName");
            l << s;
        }
        return l;
    }();
    return fields;
}

const TFieldSpec &TValueForm::Field(const QString &editor)
{
    for (const TFieldSpec &s : Fields())
        if (s.Editor == editor)
            return s;
    static const TFieldSpec none;
    return none;
}

const QStringList &TValueForm::UjValueEditors()
{
    static const QStringList names{QStringLiteral("CaptionValueEdit"), QStringLiteral("MinimumEdit"),
                                   QStringLiteral("MaximumEdit"),      QStringLiteral("VarMinimumEdit"),
                                   QStringLiteral("VarMaximumEdit"),   QStringLiteral("VisibleEdit"),
                                   QStringLiteral("BlinkEdit"),        QStringLiteral("ColorValueEdit")};
    return names;
}

int TValueForm::DecimalsOfFormat(const Variant &format)
{
    if (format.isNull())
        return 0;
    return std::max(TTableFormat::DecimalsOf(int(format.toInt())), 0);
}

bool TValueForm::SameAsVariable(const TDataSet &controls, const TDataSet &variable)
{
    for (const auto &[c, v] : Pairs)
        if (controls.FieldByName(QString::fromLatin1(c))->AsString()
            != variable.FieldByName(QString::fromLatin1(v))->AsString())
            return false;
    return true;
}

void TValueForm::CopyVariableSettings(TDataSet &controls, const TDataSet &variable)
{
    for (const auto &[c, v] : Pairs)
        controls.FieldByName(QString::fromLatin1(c))->SetValue(variable.FieldByName(QString::fromLatin1(v))->Value());
    controls.FieldByName(QStringLiteral("Decimals"))
        ->SetAsInteger(DecimalsOfFormat(variable.FieldByName(QStringLiteral("VarType"))->Value()));
}

Variant TValueForm::VariableOf(const QString &expression)
{
    if (!Dm || !Dm->Vars || expression.trimmed().isEmpty())
        return {};
    const TVar *v = Dm->Vars->GetVarByExp(expression);
    return v ? Variant(qint64(v->ID)) : Variant();
}

} // namespace tv
