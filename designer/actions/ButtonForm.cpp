/*
 * Holds the fixed rules of the button editor: the operation codes, the page each one opens, the
 * table of edit fields and the handling of picture lists. The operation code ties these together,
 * since PageOf, WritesVariable and KeepsVariable all branch on the numbers that OperationCodes
 * lists. Fields turns the two code lists and the column names into field specs, where several
 * editors may stand for one column. The picture functions work on plain text and share
 * PictureLines as their only parser. The methods keep no state apart from the two code lists,
 * which are built on first use.
 */
#include "designer/actions/ButtonForm.h"

#include "maps/runtime/Navigation.h"
#include <QRegularExpression>

namespace tv {

const QList<TFieldCode> &TButtonForm::OperationCodes()
{
    // The numbers are the values ClickOperation is matched against, so they must not be renumbered
    // for the sake of order. A new code also needs a look at PageOf and at the two variable tests
    // below.
    static const QList<TFieldCode> c = MakeCodes({
        {"Vezérlő gomb, egyesével lépkedő", 0}, {"Vezérlő gomb, belapuló rádiógomb", 5},
        {"Legördülő menüs beállító", 2},      {"Térkép megjelenítő", 3},
        {"Ugrás egy grafikon lapra", 4},      {"URL megnyitása", 6},
        {"Info ablak megjelenítő", 1},        {"Pipa", 7},
        {"Rádió választó", 8},                {"Recept új", 9},
        {"Recept betöltés", 10},              {"Recept módosítás", 11},
        {"Űrlap kitöltés", 12},               {"Riasztás nyugta", 13},
        {"Felugró grafikon", 14},
    });
    return c;
}

TButtonForm::Page TButtonForm::PageOf(const Variant &clickOperation)
{
    // A value outside the list opens the Control page. Testing this first keeps text that merely
    // converts to 0 or to another number from being judged by the switch alone.
    if (CodeIndex(OperationCodes(), clickOperation) < 0)
        return Page::Control;
    switch (clickOperation.toString().trimmed().toInt()) {
    case 5: return Page::Radio;
    case 3: return Page::Map;
    case 4: return Page::Chart;
    case 6: return Page::Url;
    case 1: return Page::Info;
    case 7: return Page::Check;
    case 8: return Page::RadioGroup;
    case 9:
    case 10:
    case 11: return Page::Recipe;
    case 12: return Page::Form;
    case 13: return Page::Alarm;
    case 14: return Page::PopupChart;
    // Codes 0 and 2 arrive here: the stepping button and the drop-down setter share the Control
    // page.
    default: return Page::Control;
    }
}

// These are the codes of the Control, Radio, Check and RadioGroup pages, the same four pages that
// have a ReadOnly editor in Fields.
bool TButtonForm::WritesVariable(int code) { return code == 0 || code == 2 || code == 5 || code == 7 || code == 8; }

// Code 14, the popup chart, needs a variable but does not write it. With it, the accepted codes
// match the pages that have a variable edit in Fields.
bool TButtonForm::KeepsVariable(int code) { return WritesVariable(code) || code == 14; }

const QList<TFieldCode> &TButtonForm::LayoutCodes()
{
    static const QList<TFieldCode> c = MakeCodes({{"Kép balra", 0}, {"Kép jobbra", 1}, {"Kép felül", 2}, {"Kép alul", 3}});
    return c;
}

QList<TFieldSpec> TButtonForm::Fields()
{
    using K = TFieldKind;
    const auto e = FieldRow;
    // Builds a look-up field: the editor and column as usual, plus the table to search and the
    // field or fields to use from it.
    auto look = [&](const char *ed, const char *col, const char *cap, const char *table, const char *fields) {
        TFieldSpec s = e(ed, col, K::LookUp, cap);
        s.LookUpTable = QString::fromLatin1(table);
        s.LookUpFields = QString::fromLatin1(fields);
        return s;
    };
    TFieldSpec op = e("OperationList", "ClickOperation", K::CodeList, "Működés");
    op.Codes = OperationCodes();
    TFieldSpec layout = e("LayoutList", "Alignment", K::CodeList, "Elrendezés");
    layout.Codes = LayoutCodes();
    TFieldSpec rights = e("RightsEdit", "Rights", K::Integer, "Jogok");
    rights.Min = 0;
    rights.Max = 100;
    TFieldSpec header = e("BtnFejlecEdit", "BtnFejlec", K::Text, "Fejléc");
    header.Length = 50;
    QList<TFieldSpec> f;
    f << op;
    // One variable edit per page that needs one, each on CaptionValue.
    for (const char *n : {"ControlVarEdit", "RadioVarEdit", "CheckVarEdit", "GroupVarEdit", "PopupVarEdit"})
        f << e(n, "CaptionValue", K::Expression, "Változó");
    // Caption, Files, Fejlec and ReadOnly each have several editors here, one per page that needs
    // them. They all edit the same column, so a change of the column's meaning on one page affects
    // the others. RadioValueEdit keeps the pressed value in CaptionValueMax.
    f << e("ControlReadOnlyCheck", "ReadOnly", K::Bool, "Csak olvasható")
      << e("RadioReadOnlyCheck", "ReadOnly", K::Bool, "Csak olvasható")
      << e("CheckReadOnlyCheck", "ReadOnly", K::Bool, "Csak olvasható")
      << e("GroupReadOnlyCheck", "ReadOnly", K::Bool, "Csak olvasható")
      << e("ControlToColorCheck", "CaptionToColor", K::Bool, "Szín animációba másolja a változót")
      << e("RadioToColorCheck", "CaptionToColor", K::Bool, "Szín animációba másolja a változót") << layout
      << e("ControlCaptionMemo", "Caption", K::Memo, "Szövegek") << e("ControlFilesMemo", "Files", K::Memo, "Képek")
      << e("RadioFejlecEdit", "Fejlec", K::Text, "Gomb felirat")
      << e("RadioValueEdit", "CaptionValueMax", K::Text, "Benyomott állapothoz tartozó érték")
      << e("RadioFilesMemo", "Files", K::Memo, "Normál kép Benyomott kép")
      << e("FejlecEdit", "Fejlec", K::Text, "Gomb felirat") << e("PictureFilesMemo", "Files", K::Memo, "Kép a gombon fájl")
      << look("MapLookUp", "PopupMap", "Térkép", "MapsT", "MapName")
      << look("ChartLookUp", "GrafikonID", "Grafikon", "GrafikonT", "Grafikon")
      << e("UrlCaptionMemo", "Caption", K::Memo, " URL hivatkozás")
      << e("InfoCaptionMemo", "Caption", K::Memo, "Megjelenő szöveg")
      << e("CheckFejlecEdit", "Fejlec", K::Text, "Felirat") << e("GroupFejlecEdit", "Fejlec", K::Text, "Felirat")
      << e("GroupCaptionMemo", "Caption", K::Memo, "Gombok felsorolása. Az első a 0-hoz tartozó érték. Egyesével növekszik.");
    // Three editors on one column again, all with AtOnce set, as the recipe look-up below has it.
    // The other look-ups keep the default.
    for (const char *n : {"ControlSchemaLookUp", "InfoSchemaLookUp", "GroupSchemaLookUp"}) {
        TFieldSpec s = look(n, "CaptionSchemaID", "Szöveg séma", "CaptionSchemaT", "CaptionName");
        s.AtOnce = true;
        f << s;
    }
    TFieldSpec recipe = look("RecipeLookUp", "ReceptID", "Recept definíció", "ReceptT", "Recept");
    recipe.AtOnce = true;
    f << recipe << look("SavedRecipeLookUp", "SaveReceptID", "Mentett recept", "SaveReceptT", "Nev")
      << look("FormLookUp", "UrlapID", "Űrlap definíció", "UrLapT", "UrlapName")
      // "Színek"
      << e("VisibleEdit", "Visible", K::Expression, "Látható") << e("BlinkEdit", "Blink", K::Expression, "Villog")
      << e("TransparentCheck", "Transparent", K::Bool, "Átlátszó háttér")
      << e("FontNameCombo", "FontName", K::FontName, "Betűtípus") << e("FontSizeEdit", "FontSize", K::Integer, "Méret")
      << e("BoldCheck", "Bold", K::Bool, "Félkövér") << e("ItalicCheck", "Italic", K::Bool, "Dőlt")
      << e("VerticalCheck", "Rotation", K::Flag90, "Függőleges") << e("Color1Combo", "Color1", K::Color, "Háttérszín")
      << e("Color3Combo", "Color3", K::Color, "Háttérszín 2") << e("Color2Combo", "Color2", K::Color, "Betű")
      << e("ColorValueEdit", "ColorValue", K::Expression, "Kifejezés")
      << e("ColorMinEdit", "ColorValueMin", K::Float, "Minimum") << e("ColorMaxEdit", "ColorValueMax", K::Float, "Maximum")
      << e("XEdit", "Xpoz", K::Integer, "X koordináta") << e("YEdit", "YPoz", K::Integer, "Y koordináta")
      << e("WidthEdit", "Width", K::Integer, "Szélesség") << e("HeightEdit", "Height", K::Integer, "Magasság")
      // below the tabs
      << header << e("Font2SizeEdit", "Font2Size", K::Integer, "Betűméret") << rights
      << e("AllPageCheck", "AllPage", K::Bool, "Minden oldalra");
    return f;
}

// Empty text gives no lines, where a plain split would give one empty line. Both line endings are
// accepted, and one closing line break is dropped: "a\r\nb\r\n" gives a and b. Empty lines further
// up are kept, because the position tells which picture a line is.
QStringList TButtonForm::PictureLines(const QString &files)
{
    if (files.isEmpty())
        return {};
    QStringList l = files.split(QRegularExpression(QStringLiteral("\r?\n")));
    if (l.size() > 1 && l.back().isEmpty())
        l.removeLast();
    return l;
}

// The result always uses CRLF and has no closing line break, whatever the input used.
QString TButtonForm::AddPictureLine(const QString &files, const QString &file)
{
    QStringList l = PictureLines(files);
    l << file;
    return l.join(QStringLiteral("\r\n"));
}

QString TButtonForm::SetPictureLine(const QString &files, int line, const QString &file)
{
    QStringList l = PictureLines(files);
    if (line <= 1) {
        if (l.isEmpty())
            l << file;
        else
            l[0] = file;
    } else {
        // An empty first line holds the place, so a second picture set alone gives "\r\nfile" and
        // does not slip into first position.
        if (l.isEmpty())
            l << QString();
        if (l.size() == 1)
            l << file;
        else
            l[1] = file;
    }
    return l.join(QStringLiteral("\r\n"));
}

// Returns the text of a warning, or empty text when there is nothing to say. It changes no value
// and refuses nothing itself.
QString TButtonForm::VariableNotice(TDataSet &valuesSets, const QString &captionValue)
{
    if (!LocValuesSetsT(captionValue.trimmed(), valuesSets))
        return QStringLiteral("Nem található a kiválasztott változó. Így nem fog jól működni a vezérlő gomb.");
    // Read from the row that LocValuesSetsT has just found, so the search has to come first. A
    // missing field, a null or exactly 1 gives no warning; a scale of 0.1 does.
    const TField *scale = valuesSets.FindField(QStringLiteral("Scale"));
    if (scale && !scale->IsNull() && scale->AsFloat() != 1.0)
        return QStringLiteral("A kiválasztott változó skálázva van. A vezérlő gomb akkor fog jól működni ha a skála "
                              "értéke 1.");
    return {};
}

} // namespace tv
