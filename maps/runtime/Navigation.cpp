/*
 * Independent helpers for moving between maps and working with their controls: finding a permitted
 * map, locating a variable by name, collecting the names a control refers to, and choosing an
 * overlay colour and the enabled size fields. They share no state and work on the datasets and
 * callbacks passed in. FindRightMap hands over its result through the dataset's cursor, so callers
 * must expect the current row to change.
 */
#include "maps/runtime/Navigation.h"
#include "common/Colors.h"
#include "common/ErrorLine.h"
#include "common/Win1250.h"
#include "database/dataset/DataSet.h"

namespace tv {

bool FindRightMap(TDataSet &maps, const std::function<bool(const QString &, const QString &)> &hasRight)
{
    if (!maps.Active())
        return false;
    // The cursor stays on the first permitted map, which is how the caller learns which one it is.
    // If none is found, it is left at the end.
    for (maps.First(); !maps.Eof(); maps.Next()) {
        if (maps.FieldByName(QStringLiteral("OnlyTreeRoot"))->AsBoolean())
            continue;
        // Without a hasRight callback no map counts as permitted, so the result is false.
        if (hasRight && hasRight(maps.FieldByName(QStringLiteral("Rights"))->AsString(),
                                 maps.FieldByName(QStringLiteral("UserGroup"))->AsString()))
            return true;
    }
    return false;
}

bool LocValuesSetsT(const QString &Name, TDataSet &ValuesSetsT)
{
    try {
        // The name is split at the first dot: "A.B.C" looks for block "A" and value "B.C". Without
        // a dot the value name alone decides, whatever its block.
        const int dot = Name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            return ValuesSetsT.Locate(QStringLiteral("Block;ValueName"),
                                      {Variant(Name.left(dot)), Variant(Name.mid(dot + 1))}, loCaseInsensitive);
        return ValuesSetsT.Locate(QStringLiteral("ValueName"), Variant(Name), loCaseInsensitive);
    } catch (const std::exception &e) {
        // A failed search is reported and then looks to the caller like a name that wasn't found.
        ErrorInfo(QStringLiteral("Hiba változó kereséskor: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void GetVarListFromControl(const TDataSet &row, TDataSet *valuesSets, const TVarListSplitter &split,
                           QStringList &exist, QStringList &system, QStringList &unknown)
{
    const QString type = row.FieldByName(QStringLiteral("ControlType"))->AsString();
    if (type.isEmpty())
        return;
    // Passes the named columns to the splitter, which sorts the names into the three lists.
    // Columns that are absent or null are skipped, so one column list can serve rows that lack
    // some of them.
    auto add = [&](std::initializer_list<const char *> columns) {
        for (const char *c : columns) {
            TField *f = row.FindField(QLatin1String(c));
            if (!f || f->IsNull() || !split)
                continue;
            // Names are matched as the single-byte code page holds them.
            split(FromWin1250(ToWin1250(f->AsString())), exist, system, unknown);
        }
    };
    switch (type.at(0).unicode()) {
    case '8': {
        if (!valuesSets || !valuesSets->Active())
            return;
        // For type 8 Alignment holds a variable's ID, so the name is looked up and goes straight
        // to exist without the splitter.
        const Variant id = row.FieldByName(QStringLiteral("Alignment"))->Value();
        const Variant block = valuesSets->Lookup(QStringLiteral("ID"), {id}, QStringLiteral("Block"));
        const Variant name = valuesSets->Lookup(QStringLiteral("ID"), {id}, QStringLiteral("ValueName"));
        // A null name means the lookup gave no usable variable, and nothing is added.
        if (!name.isNull())
            exist << block.toString() + QLatin1Char('.') + name.toString();
        return;
    }
    case '1':
        // For type 1 CaptionValue is searched only when ControlType2 is 6; the other three columns
        // are searched in either case.
        if (row.FieldByName(QStringLiteral("ControlType2"))->AsInteger() == 6)
            add({"CaptionValue"});
        add({"Visible", "Blink", "ColorValue"});
        return;
    case '2':
        add({"CaptionValue", "Visible", "Blink", "ColorValue", "Rotating", "Sebesseg", "Reverse", "SectorHiHi"});
        return;
    case '3':
        add({"CaptionValue", "Visible", "Blink", "ColorValue"});
        return;
    case '4':
        add({"CaptionValue", "Visible", "Blink", "ColorValue", "CaptionValueMin", "CaptionValueMax", "Minimum",
             "Maximum"});
        return;
    case '5':
    case '7':
        add({"CaptionValue", "Visible", "Blink", "ColorValue", "CaptionValueMin", "CaptionValueMax", "SectorLow",
             "SectorHi", "SectorLoLo", "SectorHiHi"});
        return;
    case '6':
        add({"CaptionValue", "Visible", "Blink", "ColorValue", "Reverse", "Rotating", "Rotation", "Sebesseg"});
        return;
    default:
        return;
    }
}

TColor OverlayColor(TColor pageColor)
{
    TColor c = pageColor;
    Lighting(c, 5, 10);
    // Lightening can leave a colour as it was when it has no room to get lighter. Darkening is
    // tried then, so the overlay can still differ from the page.
    if (c == pageColor) {
        c = pageColor;
        Darking2(c, 5, 10);
    }
    return c;
}

TTreeSpins TreeSpinsEnabled(int kind)
{
    TTreeSpins s;
    // Kind 2 enables all four fields and kind 1 only the width; other kinds enable none.
    s.X = s.Y = s.H = kind == 2;
    s.W = kind == 1 || kind == 2;
    return s;
}

} // namespace tv
