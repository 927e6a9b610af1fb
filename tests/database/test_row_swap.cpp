// The ordering swap of two rows: both rows or neither, identifiers only from
// the catalogue.
#include "database/Connection.h"
#include "database/RowSwap.h"
#include "database/dataset/DataSet.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;

namespace {
// A fresh file with three rows whose GIndex is ten times the ID: 10, 20, 30. The folder is
// declared before the connection, so it is removed after the connection object is destroyed.
struct SwapFile {
    QTemporaryDir dir;
    TConnection c{QStringLiteral("Swap")};
    SwapFile()
    {
        const QString cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.path() + "/s.mdb";
        TConnection::CreateDatabaseFile(cs);
        c.SetConnectionString(cs);
        c.Open();
        c.Execute("CREATE TABLE Grafikon (ID INTEGER PRIMARY KEY AUTOINCREMENT, Grafikon TEXT, GIndex INTEGER)");
        for (int i = 1; i <= 3; ++i)
            c.Execute("INSERT INTO Grafikon (Grafikon, GIndex) VALUES (?, ?)", {QString("g%1").arg(i), i * 10});
    }
    // Reads the value from the database again, so the checks see what the swap left there.
    int index(int id) { return int(c.ScalarValue("select GIndex from Grafikon where ID=?", {id}).toInt()); }
};
} // namespace

TEST(RowSwap, SwapsBothRowsOrNeither)
{
    SwapFile f;
    // The names are in lower case here while the table was created as Grafikon and GIndex, so the
    // catalogue lookup must ignore case.
    SwapRowValues(f.c, TableHome::SavedData, "grafikon", "gindex", 1, 3);
    EXPECT_EQ(f.index(1), 30);
    EXPECT_EQ(f.index(3), 10);
    EXPECT_EQ(f.index(2), 20);

    // The second write fails: the first is rolled back.
    f.c.Execute("CREATE TRIGGER no3 BEFORE UPDATE ON Grafikon WHEN old.ID=3 BEGIN SELECT RAISE(ABORT, 'zárolva'); END");
    EXPECT_THROW(SwapRowValues(f.c, TableHome::SavedData, "Grafikon", "GIndex", 2, 3), EDatabaseError);
    EXPECT_EQ(f.index(2), 20);
    EXPECT_EQ(f.index(3), 10);

    // A missing row changes nothing either.
    EXPECT_THROW(SwapRowValues(f.c, TableHome::SavedData, "Grafikon", "GIndex", 1, 99), EDatabaseError);
    EXPECT_EQ(f.index(1), 30);
    // The connection is usable (no transaction left open).
    f.c.Execute("UPDATE Grafikon SET GIndex=5 WHERE ID=2");
    EXPECT_EQ(f.index(2), 5);
}

TEST(RowSwap, RefusesNamesOutsideTheCatalogue)
{
    SwapFile f;
    // The name is refused before it can become part of a statement. The closing check of row 1
    // needs the table to exist with its first value.
    EXPECT_THROW(SwapRowValues(f.c, TableHome::SavedData, "Grafikon; drop table Grafikon", "GIndex", 1, 2), EDatabaseError);
    EXPECT_THROW(SwapRowValues(f.c, TableHome::SavedData, "Grafikon", "Nincs", 1, 2), EDatabaseError);
    // The table is in the open file, but the lookup goes by the given home, so the same names fail
    // under Design.
    EXPECT_THROW(SwapRowValues(f.c, TableHome::Design, "Grafikon", "GIndex", 1, 2), EDatabaseError);
    EXPECT_EQ(f.index(1), 10);
}
