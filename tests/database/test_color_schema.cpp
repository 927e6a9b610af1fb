/*
 * Checks how a value is turned into a colour. A helper writes one schema record into a memory
 * table and builds a TColorSchema from it; the tests then ask for colours inside, on and outside
 * the switch points. The last test asks a list without schemas, which must answer clNone.
 */
#include "common/Colors.h"
#include "database/ColorSchema.h"
#include "database/dataset/DataSet.h"
#include <gtest/gtest.h>

using namespace tv;

namespace {
// The low byte is red and the middle one green, so 0x00FFFF is yellow. `below` and `above` are
// arbitrary distinct values.
constexpr TColor red = 0x0000FF, yellow = 0x00FFFF, green = 0x008000, below = 0x111111, above = 0x222222;

// A three-colour schema: switch points 50 and 100, red - yellow - green.
std::unique_ptr<TColorSchema> threeColours()
{
    // The table is destroyed when the function returns, so the schema must not read from it later.
    TMemTable t("ColorSchemaT");
    QList<FieldDef> defs{IntField("ID"), IntField("MaxColors")};
    for (const char *row : {"Back", "BackTwo", "Font", "ForeTwo"})
        for (int s = 0; s < 12; ++s)
            defs << IntField(QString::fromLatin1(row) + QString::number(s));
    for (int i = 1; i <= 8; ++i)
        defs << FloatField("Exchange" + QString::number(i));
    t.SetFieldDefs(defs);
    t.Open();
    t.Append();
    t.FieldByName("ID")->SetAsInteger(7);
    t.FieldByName("MaxColors")->SetAsInteger(3);
    t.FieldByName("Back0")->SetAsInteger(below);
    t.FieldByName("Back1")->SetAsInteger(red);
    t.FieldByName("Back2")->SetAsInteger(yellow);
    t.FieldByName("Back3")->SetAsInteger(green);
    t.FieldByName("Back11")->SetAsInteger(above);
    // Switch points are percentages of the range.
    t.FieldByName("Exchange1")->SetAsFloat(50);
    t.FieldByName("Exchange2")->SetAsFloat(100);
    t.Post();
    return std::make_unique<TColorSchema>(t);
}
} // namespace

TEST(ColorSchema, ColourOfAValue)
{
    const auto s = threeColours();
    struct Case { float value, max, min; TColor back; };
    // Between two points the colours blend: 25 lies halfway from 0 to 50, hence 0.5. In the
    // reversed range (25 - 100) / (0 - 100) gives 0.75.
    const Case cases[] = {
        {25, 100, 0, GradientColor(red, yellow, 0.5f)},
        {50, 100, 0, yellow},
        {75, 100, 0, GradientColor(yellow, green, 0.5f)},
        {100, 100, 0, green},
        {-1, 100, 0, below},
        {101, 100, 0, above},
        {25, 0, 100, GradientColor(yellow, green, 0.5f)},   // reversed range: 75 %
        {5, 5, 5, clNone},                                  // equal limits: no colour, the control keeps its own
    };
    for (const Case &c : cases) {
        EXPECT_EQ(s->GetColorArray(c.value, c.max, c.min)[0], c.back) << c.value << " " << c.max << " " << c.min;
        // GetColor counts from 1 where the array counts from 0.
        EXPECT_EQ(s->GetColor(1, c.value, c.max, c.min), c.back);
    }
    // Two equal neighbouring switch points: the lower stop's colour.
    s->Exchange[1] = 0;
    EXPECT_EQ(s->GetColor(1, 0, 100, 0), red);
}

TEST(ColorSchema, UnknownSchemaGivesNoColour)
{
    TColorSchemaList list;
    const TMyColorArray a = list.GetColorArray(3, 1, 2, 0);
    for (TColor c : a)
        EXPECT_EQ(c, clNone);
    EXPECT_EQ(list.GetColor(3, 1, 1, 2, 0), clNone);
}
