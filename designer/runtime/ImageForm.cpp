/*
 * Supplies the image dialog's tables (field map, jump codes, checked editors) and converts its
 * picture list between stored text and rows. ReadPictureList and PictureListText form a pair: the
 * first also accepts a line without a semicolon, which the second never writes. The tables are
 * built on first use and then shared by reference.
 */
#include "designer/runtime/ImageForm.h"
#include "designer/runtime/DialogFields.h"
#include "maps/runtime/MapRuntime.h"

namespace tv {

namespace {
// Surrounding blanks are dropped and the rest must be a base 10 integer: " 255 " gives 255, while
// an empty text or "12.5" gives no value instead of 0.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
} // namespace

const QList<TFieldSpec> &TImageForm::Fields()
{
    using K = TFieldKind;
    static const QList<TFieldSpec> fields = [] {
        QList<TFieldSpec> f{
            {.Editor = "PictureNoEdit", .Column = "CaptionValue", .Kind = K::Expression, .Caption = "Képváltás",
             .Live = true},
            {.Editor = "MozaikBox", .Column = "Mozaik", .Kind = K::Bool, .Caption = "Mozaik"},
            {.Editor = "AutoSizeBox", .Column = "AutoSize", .Kind = K::Bool, .Caption = "Eredeti méret"},
            {.Editor = "RotatingEdit", .Column = "Rotating", .Kind = K::Expression, .Caption = "Forog", .Live = true},
            {.Editor = "RotationEdit", .Column = "Rotation", .Kind = K::Expression, .Caption = "Forgatás °",
             .Live = true},
            {.Editor = "FlowList", .Column = "Flow", .Kind = K::CodeList, .Caption = "Úsztatás",
             .Codes = {{"Nincs", 0}, {"Balra", 1}, {"Jobbra", 2}, {"Fel", 3}, {"Le", 4}}},
            {.Editor = "ReverseEdit", .Column = "Reverse", .Kind = K::Expression, .Caption = "Tükrözés", .Live = true},
            {.Editor = "SpeedEdit", .Column = "Sebesseg", .Kind = K::Expression, .Caption = "Sebesség", .Live = true},
            {.Editor = "AllPageBox", .Column = "AllPage", .Kind = K::Bool, .Caption = "Minden oldalra"},
        };
        f << VisibilityFields(true) << PositionFields();
        return f;
    }();
    return fields;
}

const QList<TFieldCode> &TImageForm::JumpCodes()
{
    static const QList<TFieldCode> codes = [] {
        // Works on a copy, so the added entry stays out of the list that JumpTargetCodes()
        // supplies.
        QList<TFieldCode> c = JumpTargetCodes();
        c << TFieldCode{QStringLiteral("Képváltás"), 5};
        return c;
    }();
    return codes;
}

QList<TImageRow> TImageForm::ReadPictureList(const QString &caption, const QString &colorValue)
{
    const QStringList lines = CaptionLines(caption);
    QList<TImageRow> rows;
    for (const QString &line : lines) {
        TImageRow r;
        // The first semicolon splits the line: "a.png;255" gives a.png with colour 255, and
        // "a.png;" gives a.png without a colour.
        const qsizetype semi = line.indexOf(QLatin1Char(';'));
        if (semi >= 0) {
            r.Image = line.left(semi);
            r.TransparentColor = wholeNumber(line.mid(semi + 1));
        } else {
            r.Image = line;
            // ColorValue counts only for a list of exactly one line; with two or more, a line
            // without a semicolon has no colour.
            if (lines.size() == 1 && !colorValue.isEmpty())
                r.TransparentColor = wholeNumber(colorValue);
        }
        rows << r;
    }
    return rows;
}

QString TImageForm::PictureListText(const QList<TImageRow> &rows)
{
    QString text;
    for (const TImageRow &r : rows) {
        // The semicolon is written even without a colour; otherwise a single picture would take
        // ColorValue as its colour when read back.
        text += r.Image + QLatin1Char(';');
        // Tests for presence, not for zero, so colour 0 is stored as "0" and stays distinct from
        // none.
        if (r.TransparentColor)
            text += QString::number(*r.TransparentColor);
        text += QLatin1String("\r\n");
    }
    return text;
}

// These must match Editor names in Fields(); VisibleEdit and BlinkEdit come in there through
// VisibilityFields.
const QStringList &TImageForm::UjValueEditors()
{
    static const QStringList names{"RotatingEdit", "ReverseEdit", "RotationEdit", "SpeedEdit",
                                   "VisibleEdit",  "PictureNoEdit", "BlinkEdit"};
    return names;
}

QString TImageForm::PictureFilter()
{
    return QStringLiteral("Képek (*.tee *.svg *.jpg *.jpeg *.gif *.tif *.tiff *.png *.bmp *.ico *.emf *.wmf)");
}

} // namespace tv
