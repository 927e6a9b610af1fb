/*
 * Describes the text dialog as data: a stored ControlType2 code goes through PageOf to a page, and
 * PageFields gives that page's editors, while CommonFields holds the ones that do not depend on
 * the mode. Small helpers build the rows that recur on several pages under different editor names.
 * The tab list travels separately, as two parallel texts that ReadTabs joins into rows by line
 * number and TabCaptions and TabFiles split again.
 */
#include "designer/runtime/LabelForm.h"
#include "designer/runtime/DialogFields.h"
#include "maps/runtime/MapRuntime.h"
#include <QHash>

namespace tv {

namespace {
using K = TFieldKind;

const QList<TFieldCode> &shapes()
{
    static const QList<TFieldCode> codes{{"Téglalap", 0}, {"Ellipszis", 1}, {"Lekerekített téglalap", 2}};
    return codes;
}

// The editor name is a parameter because several pages edit the same column, and a lookup by name
// has to tell their rows apart.
TFieldSpec shape(const QString &editor)
{
    return {.Editor = editor, .Column = "DisplayContent", .Kind = K::CodeList, .Caption = "Alak", .Codes = shapes()};
}

TFieldSpec captionSchema(const QString &editor)
{
    return {.Editor = editor, .Column = "CaptionSchemaID", .Kind = K::LookUp, .Caption = "Szöveg séma",
            .AtOnce = true, .LookUpTable = "CaptionSchemaT", .LookUpFields = "CaptionName"};
}

// Used for both the variable text and the video page, so the two edit the same CaptionValue and
// are checked while typing, unlike the expressions in CommonFields.
TFieldSpec variable(const QString &editor, const QString &caption)
{
    return {.Editor = editor, .Column = "CaptionValue", .Kind = K::Expression, .Caption = caption, .Live = true,
            .AtOnce = true};
}
} // namespace

// The codes are the stored values and do not follow the list order: the second item is stored as
// 6, not 1. Reordering the items is harmless to stored data, renumbering them is not.
const QList<TFieldCode> &TLabelForm::Modes()
{
    static const QList<TFieldCode> codes{
        {"Egyszerű szöveg", 0},
        {"Változótól függő szöveg", 6},
        {"Web oldal Internet Explorer", 3},
        {"Web oldal Chrome", 7},
        {"Riasztás szöveg", 1},
        {"Lapozható térkép felület", 2},
        {"Recept információs ablak", 4},
        {"Pdf dokumentum megjelenítő", 5},
        {"Dátum + Óra", 8},
        {"Naptár az ünnep/munkanapoknak", 9},
        {"VideoLan video lejátszó", 10},
    };
    return codes;
}

// The codes and the TPage values are numbered independently, so a code must be mapped here and
// never cast: code 1 is Events, whereas TPage value 1 is VariableText.
TLabelForm::TPage TLabelForm::PageOf(const Variant &controlType2)
{
    // Null is caught before the conversion, since a null read as 0 would select the SimpleText
    // page.
    if (controlType2.isNull())
        return TPage::Nothing;
    switch (controlType2.toInt()) {
    case 0: return TPage::SimpleText;
    case 6: return TPage::VariableText;
    // Both web modes share one page, so switching between 3 and 7 keeps the same URL editor.
    case 3:
    case 7: return TPage::Url;
    case 1: return TPage::Events;
    case 2: return TPage::TabList;
    case 4: return TPage::Recipe;
    case 5: return TPage::Pdf;
    case 8: return TPage::Clock;
    case 10: return TPage::Video;
    // Mode 9 is in Modes() but has no settings of its own, so it ends here along with unknown
    // codes.
    default: return TPage::Nothing;
    }
}

// Code / 2 gives the side (top, bottom, left, right) and an odd code means rotated text: 5 is
// left, rotated.
const QList<TFieldCode> &TLabelForm::TabLayouts()
{
    static const QList<TFieldCode> codes{
        {"Gombok fent", 0},   {"Gombok fent, szöveg elforgatva", 1},   {"Gombok lent", 2},
        {"Gombok lent, szöveg elforgatva", 3},   {"Gombok balra", 4},   {"Gombok balra, szöveg elforgatva", 5},
        {"Gombok jobbra", 6}, {"Gombok jobbra, szöveg elforgatva", 7},
    };
    return codes;
}

const QList<TFieldSpec> &TLabelForm::PageFields(TPage page)
{
    // Keyed by the enum's integer value. Pages without editors still need an entry, as Clock and
    // Nothing have with an empty list.
    static const QHash<int, QList<TFieldSpec>> pages{
        {int(TPage::SimpleText),
         {{.Editor = "SimpleCaptionMemo", .Column = "Caption", .Kind = K::Memo, .Caption = "Megjelenítendő szöveg"},
          captionSchema("SimpleSchemaCombo"), shape("SimpleShapeList")}},
        {int(TPage::VariableText),
         {variable("VariableEdit", "Változó"),
          CaptionCopyFields()[0], CaptionCopyFields()[1],
          {.Editor = "VariableCaptionMemo", .Column = "Caption", .Kind = K::Memo,
           .Caption = "Megjelenítendő szöveg sorok"},
          captionSchema("VariableSchemaCombo"), shape("VariableShapeList")}},
        {int(TPage::Url),
         {{.Editor = "UrlMemo2", .Column = "Caption", .Kind = K::Memo, .Caption = "Megjelenítendő URL (http://...)"}}},
        {int(TPage::Events),
         {{.Editor = "EventGroupCombo", .Column = "EventViewID", .Kind = K::LookUp, .Caption = "Esemény csoport",
           .AtOnce = true, .LookUpTable = "EventGroupT", .LookUpFields = "EventGroup"},
          shape("EventShapeList")}},
        {int(TPage::TabList),
         {{.Editor = "TabLayoutList", .Column = "Alignment", .Kind = K::CodeList, .Caption = "Elrendezés",
           .Codes = TabLayouts()}}},
        {int(TPage::Recipe),
         {{.Editor = "RecipeCombo", .Column = "ReceptID", .Kind = K::LookUp, .Caption = "Recept definíció",
           .LookUpTable = "ReceptT", .LookUpFields = "Recept"}}},
        {int(TPage::Pdf),
         {{.Editor = "PdfMemo", .Column = "Caption", .Kind = K::Memo,
           .Caption = "Megjelenítendő Pdf elérési útja és neve"}}},
        {int(TPage::Clock), {}},
        {int(TPage::Nothing), {}},
        {int(TPage::Video),
         {variable("VideoVariableEdit", "Változó"),
          {.Editor = "VideoMemo", .Column = "Caption", .Kind = K::Memo,
           .Caption = "Megjelenítendő video URL vagy fájlnév"}}},
    };
    // Dereferenced without a check, which holds because each TPage value has an entry above; a new
    // page must be added there too, or this reads past the end of the hash.
    return *pages.find(int(page));
}

const QList<TFieldSpec> &TLabelForm::CommonFields()
{
    static const QList<TFieldSpec> fields = [] {
        QList<TFieldSpec> f{
            {.Editor = "ModeList", .Column = "ControlType2", .Kind = K::CodeList, .Caption = "Működés",
             .Codes = Modes()},
            {.Editor = "AllPageBox", .Column = "AllPage", .Kind = K::Bool, .Caption = "Minden oldalra"},
            {.Editor = "Color1Combo", .Column = "Color1", .Kind = K::Color, .Caption = "Háttérszín"},
            {.Editor = "Color3Combo", .Column = "Color3", .Kind = K::Color, .Caption = "Háttérszín 2"},
            {.Editor = "Color2Combo", .Column = "Color2", .Kind = K::Color, .Caption = "Betű"},
            {.Editor = "TransparentBox", .Column = "Transparent", .Kind = K::Bool, .Caption = "Átlátszó háttér"},
            {.Editor = "NoFrameBox", .Column = "NoFrame", .Kind = K::Bool, .Caption = "Keret nélkül"},
            {.Editor = "RotationBox", .Column = "Rotation", .Kind = K::Flag90, .Caption = "Függőleges"},
        };
        // These expressions are built with live checking off.
        f << ColorAnimationFields(false) << VisibilityFields(false) << FontFields() << PositionFields();
        return f;
    }();
    return fields;
}

QList<TTabRow> TLabelForm::ReadTabs(const QString &caption, const QString &files)
{
    const QStringList captions = CaptionLines(caption), pictures = CaptionLines(files);
    QList<TTabRow> rows;
    // Runs to the longer text, and value(i) gives an empty string past the end of the shorter:
    // three captions and one picture make three rows, the last two without a picture.
    for (int i = 0; i < std::max(captions.size(), pictures.size()); ++i)
        rows << TTabRow{captions.value(i), pictures.value(i), i};
    return rows;
}

namespace {
// Every row writes its line even when the member is empty, which keeps both texts aligned by line
// number. Rows (A, a.bmp) and (B, empty) give "A", "B" in one text and "a.bmp" and a blank line in
// the other. Index is not stored; ReadTabs numbers the rows afresh from 0.
QString joined(const QList<TTabRow> &rows, QString TTabRow::*member)
{
    QString text;
    for (const TTabRow &r : rows)
        text += r.*member + QLatin1String("\r\n");
    return text;
}
} // namespace

QString TLabelForm::TabCaptions(const QList<TTabRow> &rows) { return joined(rows, &TTabRow::Caption); }
QString TLabelForm::TabFiles(const QList<TTabRow> &rows) { return joined(rows, &TTabRow::Bitmap); }

// Only returns the row; appending it is up to the caller. The new Index follows the last row's and
// not the row count, so after rows indexed 0, 1 and 4 it is 5.
TTabRow TLabelForm::NewTab(const QList<TTabRow> &rows)
{
    TTabRow r = rows.isEmpty() ? TTabRow{} : rows.last();
    r.Index = (rows.isEmpty() ? 0 : rows.last().Index) + 1;
    return r;
}

} // namespace tv
