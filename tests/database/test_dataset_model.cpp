/*
 * Drives TDataSetModel over an in-memory table, from display through editing to change
 * notification. The fixture opens the table and loads two records before the model attaches, so
 * each test starts from the same rows. Reads go through the model by row and visible column, while
 * stored results are checked on the table by field index. The two numberings differ because one
 * field is hidden.
 */
#include "database/dataset/DataSetModel.h"
#include <gtest/gtest.h>

using namespace tv;

namespace {

// The table is declared before the model, so the model, which holds a pointer to it, is destroyed
// first.
struct Model : ::testing::Test {
    TMemTable t{"GridT"};
    std::unique_ptr<TDataSetModel> model;
    int resets = 0, changes = 0;

    void SetUp() override
    {
        FieldDef hidden = IntField("Hidden");
        hidden.visible = false;
        FieldDef value = FloatField("Value");
        value.displayFormat = "#0.0";
        value.displayLabel = "Érték";
        FieldDef ro = TextField("Fixed", 10);
        ro.readOnly = true;
        // The order here sets both numberings: Name, Value, On and Fixed are fields 2 to 5 but
        // columns 1 to 4, since Hidden takes index 1.
        t.SetFieldDefs({AutoIncField(), hidden, TextField("Name", 10), value, BoolField("On"), ro});
        t.Open();
        t.AppendRecord({{"ID", 1}, {"Name", "a"}, {"Value", 1.25}, {"On", true}});
        t.AppendRecord({{"ID", 2}, {"Name", "b"}});
        model = std::make_unique<TDataSetModel>(&t);
        // Connected after the two appends, so the counters start at zero for the test body.
        QObject::connect(model.get(), &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(model.get(), &QAbstractItemModel::dataChanged, [this] { ++changes; });
    }
    QVariant at(int r, int c, int role = Qt::DisplayRole) { return model->data(model->index(r, c), role); }
};

} // namespace

TEST_F(Model, ShowsVisibleFieldsWithDisplayText)
{
    EXPECT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 5);
    EXPECT_EQ(model->FieldIndex(1), 2);   // the hidden field has no column
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole), QVariant("Érték"));
    EXPECT_EQ(model->headerData(1, Qt::Vertical, Qt::DisplayRole), QVariant(2));
    EXPECT_EQ(at(0, 1), QVariant("a"));
    // "#0.0" keeps one decimal, and the tie at 1.25 rounds up to 1.3; the edit role still returns
    // the full 1.25.
    EXPECT_EQ(at(0, 2), QVariant("1.3"));
    EXPECT_EQ(at(0, 2, Qt::EditRole), QVariant(1.25));
    EXPECT_EQ(at(1, 2), QVariant(""));                   // null shows empty, not 0
    EXPECT_FALSE(at(1, 2, Qt::EditRole).isValid());
    EXPECT_EQ(at(0, 3, Qt::CheckStateRole), QVariant(Qt::Checked));
    EXPECT_EQ(at(1, 3, Qt::CheckStateRole), QVariant(Qt::Unchecked));
    t.FieldByName("Name")->OnGetText = [](const TField &f) { return f.AsString().toUpper(); };
    EXPECT_EQ(at(1, 1), QVariant("B"));                  // OnGetText sees the row asked for

    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);   // auto-increment
    EXPECT_FALSE(model->flags(model->index(0, 4)) & Qt::ItemIsEditable);   // read-only
    EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsUserCheckable);
}

TEST_F(Model, EditsGoThroughEditAndPostWithTheTableRules)
{
    QStringList events;
    t.BeforePost = [&](TDataSet &ds) {
        events << "BeforePost";
        if (ds.FieldByName("Name")->AsString() == "bad")
            throw EDatabaseError("Name is not allowed");
    };
    t.AfterPost = [&](TDataSet &) { events << "AfterPost"; };
    EXPECT_TRUE(model->setData(model->index(1, 1), "new", Qt::EditRole));
    EXPECT_EQ(events, (QStringList{"BeforePost", "AfterPost"}));
    // RecNo counts from 1, so editing model row 1 leaves the table on record 2.
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(at(1, 1), QVariant("new"));
    EXPECT_GE(changes, 1);

    EXPECT_TRUE(model->setData(model->index(0, 2), "2,5", Qt::EditRole));   // typed text converts
    // Column 2 of the model is field 3 of the table.
    EXPECT_EQ(t.FieldValue(0, 3), Variant(2.5));
    EXPECT_TRUE(model->setData(model->index(1, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(t.FieldValue(1, 4), Variant(true));

    QString failure;
    QObject::connect(model.get(), &TDataSetModel::editFailed, [&](const QString &m) { failure = m; });
    // The exception from BeforePost stops the post: setData returns false, the message arrives
    // through editFailed, and the table is back in Browse with the old "a".
    EXPECT_FALSE(model->setData(model->index(0, 1), "bad", Qt::EditRole));
    EXPECT_EQ(failure, "Name is not allowed");
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(at(0, 1), QVariant("a"));
    failure.clear();
    // "x" does not convert to a number, so this edit fails too; only the presence of a message is
    // checked, not its wording.
    EXPECT_FALSE(model->setData(model->index(0, 2), "x", Qt::EditRole));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(model->setData(model->index(0, 4), "ro", Qt::EditRole));
}

TEST_F(Model, FollowsTheDatasetsRowsAndControls)
{
    t.AppendRecord({{"ID", 3}, {"Name", "c"}});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model->rowCount(), 3);
    t.SetFiltered(true);
    t.SetFilter("Name <> 'b'");
    EXPECT_EQ(model->rowCount(), 2);
    // With "b" filtered out, row 1 is now the third record.
    EXPECT_EQ(at(1, 1), QVariant("c"));

    // Clears resets counted so far, so the check below sees just those from the batch.
    resets = 0;
    t.DisableControls();
    for (int i = 4; i < 10; ++i)
        t.AppendRecord({{"ID", i}, {"Name", "n"}});
    EXPECT_EQ(model->rowCount(), 2);   // the views learn of it once, when controls come back
    t.EnableControls();
    EXPECT_EQ(resets, 1);
    // Two rows passed the filter before, and the six appended ones (4 to 9) pass it too.
    EXPECT_EQ(model->rowCount(), 8);

    t.Close();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(at(0, 1).isValid());
}
