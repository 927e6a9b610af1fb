// The saved-data tables the rules create, as SQL Server text (no SQL Server
// runs here; the SQLite side runs in the rule tests).
#include "database/SqlDialect.h"
#include "database/schema/Sync.h"
#include "database/schema/TableCatalog.h"
#include "database/tables/ObjectTables.h"
#include <gtest/gtest.h>

using namespace tv;

// Compares the statements as whole texts, so every blank counts. A column type brings a blank at
// both ends and "not null" another, hence the two blanks after DATETIME.
TEST(RuleSql, SqlServerLogAndStackTables)
{
    TSavedTableNeed need;
    need.varId = 42;
    need.saveFlag = 1;
    // Index 1 comes out as column LinkValue2, one higher than the index; the slots left alone give
    // no column, and the 3 itself is not in the text.
    need.saveLinkId[1] = 3;
    const QString saved = CreateTableSql(SavedTableName(42), SavedTableFields(need), SqlDialect::sqlServer());
    // The stack fields come from the catalogue entry, while the table's name comes from
    // StackTableName(7).
    const TableDef *stack = FindTableDef(TableHome::SavedData, QStringLiteral("StackValuesT"));
    ASSERT_NE(stack, nullptr);
    const QString stackSql = CreateTableSql(StackTableName(7), stack->fields, SqlDialect::sqlServer());
    EXPECT_EQ(saved, "CREATE TABLE Saved42 (Id Integer IDENTITY , Idopont DATETIME  not null , AValue FLOAT , "
                     "LinkValue2 FLOAT , Primary key( Id) )");
    EXPECT_EQ(stackSql, "CREATE TABLE stackt7 (id Integer IDENTITY , Idopont DATETIME , KeyValue FLOAT , Value0 FLOAT , "
                        "Value1 FLOAT , Value2 FLOAT , Value3 FLOAT , Value4 FLOAT , Value5 FLOAT , Value6 FLOAT , "
                        "Value7 FLOAT , Value8 FLOAT , Value9 FLOAT , Primary key( id) )");
}
