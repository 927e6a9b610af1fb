// The simulator table's copy follows its posts, also after either table's
// fields were set anew.
#include "database/SimulatorRules.h"
#include "database/dataset/DataSet.h"
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace tv;

namespace {

QStringList CopyRows(TMemTable &copy)
{
    QStringList out;
    for (int r = 0; r < copy.RecordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < copy.FieldCount(); ++f)
            cells << copy.Fields(f)->FieldName() + "=" + copy.FieldValue(r, f).toString();
        out << cells.join(' ');
    }
    return out;
}

TEST(SimulatorRules, CopyFollowsPostsAcrossNewFields)
{
    TMemTable sim("SimulatorT"), copy("SimulatorCopyT");
    sim.SetFieldDefs({IntField("ID"), IntField("WordNo"), FloatField("AValue")});
    copy.SetFieldDefs({IntField("ID"), IntField("WordNo"), FloatField("AValue")});
    AttachSimulatorRules(&sim, &copy, nullptr);
    sim.Open();
    sim.AppendRecord({{"ID", 1}, {"WordNo", 10}, {"AValue", 1.5}});
    sim.AppendRecord({{"ID", 2}, {"WordNo", 20}, {"AValue", 2.5}});
    sim.First();
    sim.Edit();
    sim.FieldByName("AValue")->SetAsFloat(4.0);
    sim.Post();
    EXPECT_EQ(CopyRows(copy), (QStringList{"ID=1 WordNo=10 AValue=4", "ID=2 WordNo=20 AValue=2.5"}));

    // The copy's fields in another order, one gone: the pairs of before
    // would write WordNo into ID.
    sim.Close();
    copy.Close();
    copy.SetFieldDefs({FloatField("AValue"), IntField("ID")});
    sim.Open();
    sim.AppendRecord({{"ID", 3}, {"WordNo", 30}, {"AValue", 3.5}});
    EXPECT_EQ(CopyRows(copy), (QStringList{"AValue=3.5 ID=3"}));

    // The simulator's own fields set anew as well.
    sim.Close();
    sim.SetFieldDefs({IntField("WordNo"), IntField("ID"), FloatField("AValue")});
    sim.Open();
    sim.AppendRecord({{"ID", 4}, {"WordNo", 40}, {"AValue", 4.5}});
    EXPECT_EQ(CopyRows(copy).last(), "AValue=4.5 ID=4");
}

} // namespace
