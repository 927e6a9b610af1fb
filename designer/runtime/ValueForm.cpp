/*
 * Describes the value display dialog as data and moves display settings from a variable to a
 * control. Fields builds one cached list of editor bindings out of the code lists and
 * GradientColumns, and Field looks up an entry by editor name. VariableOf finds the variable
 * behind an expression, SameAsVariable tells whether the control's settings match that variable's
 * own, and CopyVariableSettings writes the variable's settings into the control's row. The last
 * two walk the same Pairs table, so an entry added there is both compared and copied.
 */
#include "designer/runtime/ValueForm.h"
#include "database/Dm.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"
#include "designer/runtime/FieldSpecBuild.h"
#include "designer/runtime/ShapeForm.h"

namespace tv {

namespace {

using namespace fieldspec;

// The pairs the page choice compares and OK copies: control, variable.
constexpr std::pair<const char *, const char *> Pairs[] = {
    {"Minimum", "Minimum"}, {"Maximum", "Maximum"}, {"ValueFormat", "VarType"}, {"EloTag", "Prefix"},
    {"UtoTag", "Suffix"},   {"ReadOnly", "ReadOnly"}, {"Rights", "Rights"}};

} // namespace

// These codes go into DisplayContent like the shape dialog's, and 0 to 2 mean the same shapes
// there.
const QList<TFieldCode> &TValueForm::ShapeCodes()
{
    static const QList<TFieldCode> codes = MakeCodes({{"Téglalap", 0}, {"Ellipszis", 1}, {"Lekerekített téglalap", 2}});
    return codes;
}

// The appended code follows directly after the shape dialog's 0..7. A new direction there must not
// take the value 8, or two entries would share it.
const QList<TFieldCode> &TValueForm::GradientCodes()
{
    // The shape dialog's directions and the interpolated one.
    static const QList<TFieldCode> codes = TShapeForm::GradientCodes() + MakeCodes({{"Interpolált", Interpolated}});
    return codes;
}

// The list is filled on the first call and kept for the rest of the run. The lookup table must
// therefore be loaded before anything asks for the formats or for Fields; without it the list
// stays empty.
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

// Fields derives editor names and captions from these column names, so each must keep the
// "Gradient" prefix followed by the angle.
const QStringList &TValueForm::GradientColumns()
{
    static const QStringList columns{QStringLiteral("Gradient0"),   QStringLiteral("Gradient45"),
                                     QStringLiteral("Gradient90"),  QStringLiteral("Gradient135"),
                                     QStringLiteral("Gradient180"), QStringLiteral("Gradient225"),
                                     QStringLiteral("Gradient270"), QStringLiteral("Gradient315")};
    return columns;
}

// Minimum, Maximum, ReadOnly and Rights are bound twice under the same column name: the editors
// starting with Var, wrapped in OnVariable, work on the variable's row, the others on the
// control's row. Dropping the wrapper would make both editors write the same column of one row.
// The list is static, so references into it stay valid.
const QList<TFieldSpec> &TValueForm::Fields()
{
    using K = TFieldKind;
    static const QList<TFieldSpec> fields = [] {
        using namespace fieldspec;
        QList<TFieldSpec> l{
            // "Működés"
            AtOnce(FieldRow("CaptionValueEdit", "CaptionValue", K::Expression, "Kijelzendő érték")),
            FieldRow("CaptionToColorBox", "CaptionToColor", K::Bool, "Szín animációba másolja a változót"),
            FieldRow("CaptionToPopupBox", "CaptionToPopup", K::Bool, "Felugró grafikonba másolja a változót"),
            OnVariable(FieldRow("VarMinimumEdit", "Minimum", K::Expression, "Minimum érték")),
            OnVariable(FieldRow("VarMaximumEdit", "Maximum", K::Expression, "Maximum érték")),
            OnVariable(Coded(FieldRow("VarFormatList", "VarType", K::CodeList, "Kijelzés formátum"), FormatCodes())),
            OnVariable(Sized(FieldRow("VarPrefixEdit", "Prefix", K::Text, "Előtag"), 20)),
            OnVariable(Sized(FieldRow("VarSuffixEdit", "Suffix", K::Text, "Utótag"), 20)),
            OnVariable(FieldRow("VarReadOnlyBox", "ReadOnly", K::Bool, "Csak olvasható")),
            OnVariable(Ranged(FieldRow("VarRightsEdit", "Rights", K::Integer, "Jogok"), 0, 100)),
            FieldRow("MinimumEdit", "Minimum", K::Expression, "Minimum érték"),
            FieldRow("MaximumEdit", "Maximum", K::Expression, "Maximum érték"),
            Coded(FieldRow("ValueFormatList", "ValueFormat", K::CodeList, "Kijelzés formátum"), FormatCodes()),
            Sized(FieldRow("EloTagEdit", "EloTag", K::Text, "Előtag"), 20),
            Sized(FieldRow("UtoTagEdit", "UtoTag", K::Text, "Utótag"), 20),
            FieldRow("ReadOnlyBox", "ReadOnly", K::Bool, "Csak olvasható"),
            Ranged(FieldRow("RightsEdit", "Rights", K::Integer, "Jogok"), 0, 100),
            Sized(FieldRow("FejlecEdit", "Fejlec", K::Text, "Fejléc"), 50),
            Ranged(FieldRow("Font2SizeEdit", "Font2Size", K::Integer, "Betűméret"), 1, 200),
            Coded(FieldRow("ShapeList", "DisplayContent", K::CodeList, "Alak"), ShapeCodes()),
            Coded(FieldRow("GradientList", "Alignment", K::CodeList, "Gradiens"), GradientCodes()),
            FieldRow("AllPageBox", "AllPage", K::Bool, "Minden oldalra"),
            // "Színek"
            FieldRow("VisibleEdit", "Visible", K::Expression, "Látható"),
            FieldRow("BlinkEdit", "Blink", K::Expression, "Villog"),
            FieldRow("TransparentBox", "Transparent", K::Bool, "Átlátszó háttér"),
            FieldRow("NoFrameBox", "NoFrame", K::Bool, "Keret nélkül"),
            FieldRow("FontNameList", "FontName", K::FontName, "Betűtípus"),
            Ranged(FieldRow("FontSizeEdit", "FontSize", K::Integer, "Méret"), 1, 200),
            FieldRow("BoldBox", "Bold", K::Bool, "Félkövér"),
            FieldRow("ItalicBox", "Italic", K::Bool, "Dőlt"),
            FieldRow("RotationBox", "Rotation", K::Flag90, "Függőleges"),
            FieldRow("Color1Combo", "Color1", K::Color, "Háttérszín"),
            FieldRow("Color3Combo", "Color3", K::Color, "Háttérszín 2."),
            FieldRow("Color2Combo", "Color2", K::Color, "Szövegek színe"),
            FieldRow("ColorValueEdit", "ColorValue", K::Expression, "Kifejezés"),
            FieldRow("ColorValueMinEdit", "ColorValueMin", K::Float, "Minimum"),
            FieldRow("ColorValueMaxEdit", "ColorValueMax", K::Float, "Maximum"),
            FieldRow("XpozEdit", "Xpoz", K::Integer, "X koordináta"),
            FieldRow("YPozEdit", "YPoz", K::Integer, "Y koordináta"),
            Ranged(FieldRow("WidthEdit", "Width", K::Integer, "Szélesség"), 0, 100000),
            Ranged(FieldRow("HeightEdit", "Height", K::Integer, "Magasság"), 0, 100000),
        };
        // "Interpoláció": the variables' look-ups at the eight compass points.
        for (const QString &c : GradientColumns()) {
            TFieldSpec s;
            // Gradient45 gets the editor name Gradient45List, while the shape dialog calls its
            // counterpart Gradient45Combo.
            s.Editor = c + QStringLiteral("List");
            s.Column = c;
            s.Kind = K::LookUp;
            // Skips the eight letters of "Gradient", leaving the angle as caption: "Gradient45"
            // gives "45".
            s.Caption = c.mid(8);
            s.LookUpTable = QStringLiteral("ValuesSetsT");
            s.LookUpFields = QStringLiteral("LongName");
            l << s;
        }
        return l;
    }();
    return fields;
}

// Returns a reference into the static list, so callers may keep it.
const TFieldSpec &TValueForm::Field(const QString &editor) { return fieldspec::Find(Fields(), editor); }

// Unlike the shape dialog's list this one is fixed, with no dependence on a page. It holds the
// limits of both the control and the variable, and the names must match the Editor names in
// Fields.
const QStringList &TValueForm::UjValueEditors()
{
    static const QStringList names{QStringLiteral("CaptionValueEdit"), QStringLiteral("MinimumEdit"),
                                   QStringLiteral("MaximumEdit"),      QStringLiteral("VarMinimumEdit"),
                                   QStringLiteral("VarMaximumEdit"),   QStringLiteral("VisibleEdit"),
                                   QStringLiteral("BlinkEdit"),        QStringLiteral("ColorValueEdit")};
    return names;
}

// A null format counts as no decimals. The lower limit of 0 turns a negative answer from
// DecimalsOf into 0, so the result can go straight into the Decimals column.
int TValueForm::DecimalsOfFormat(const Variant &format)
{
    if (format.isNull())
        return 0;
    return std::max(TTableFormat::DecimalsOf(int(format.toInt())), 0);
}

// Stops at the first pair that differs. Texts are compared because the paired columns belong to
// different tables and needn't have the same type. Decimals isn't part of the comparison, as it
// follows from the format.
bool TValueForm::SameAsVariable(const TDataSet &controls, const TDataSet &variable)
{
    for (const auto &[c, v] : Pairs)
        if (controls.FieldByName(QString::fromLatin1(c))->AsString()
            != variable.FieldByName(QString::fromLatin1(v))->AsString())
            return false;
    return true;
}

// Sets fields of the control's current row and doesn't post them itself. The variable's row is
// just read.
void TValueForm::CopyVariableSettings(TDataSet &controls, const TDataSet &variable)
{
    // The value itself is passed on rather than its text, unlike in the comparison above.
    for (const auto &[c, v] : Pairs)
        controls.FieldByName(QString::fromLatin1(c))->SetValue(variable.FieldByName(QString::fromLatin1(v))->Value());
    // Decimals has no counterpart in Pairs, so it is derived from the format just copied. It must
    // follow VarType, otherwise the control would keep the decimals of its former format: VarType
    // -3 gives 2.
    controls.FieldByName(QStringLiteral("Decimals"))
        ->SetAsInteger(DecimalsOfFormat(variable.FieldByName(QStringLiteral("VarType"))->Value()));
}

// Gives a null Variant, not 0, when there is nothing to find, so callers can tell a missing
// variable from an ID.
Variant TValueForm::VariableOf(const QString &expression)
{
    // The variable list hangs on the global data module, so both pointers are checked before use.
    // A blank expression ends here without a search.
    if (!Dm || !Dm->Vars || expression.trimmed().isEmpty())
        return {};
    const TVar *v = Dm->Vars->GetVarByExp(expression);
    return v ? Variant(qint64(v->ID)) : Variant();
}

} // namespace tv
