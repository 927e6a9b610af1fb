/*
 * Exercises the INI class against real files in temporary folders that vanish with each test.
 * Values are written through one object, then read through another or as raw bytes, so both the
 * lookup rules and the text on disk are checked. The last test keeps two objects open on one file,
 * where a write must take in what the other has stored.
 */
#include "common/IniFile.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv;

TEST(IniFile, RoundTripKeepsSpacesAccentsAndCase)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/tarvolin.ini";
    {
        TIniFile ini(name);
        EXPECT_TRUE(ini.WriteString("Database", "MsSql adat szerver", "0"));
        EXPECT_TRUE(ini.WriteString("Database", "Maximum size", "512MB"));
        EXPECT_TRUE(ini.WriteString("Szöveg", "Kulcs ÁÉŐŰ", "érték őű"));
        EXPECT_TRUE(ini.WriteInteger("APPLICATION", "Count", -42));
    }
    // A new object has to get everything from disk, as the writer is already gone.
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("DATABASE", "msSQL ADAT szerver"), "0");
    EXPECT_EQ(ini.ReadString("database", "maximum size"), "512MB");
    // Case is ignored for accented letters too, not just ASCII.
    EXPECT_EQ(ini.ReadString("szöveg", "kulcs áéőű"), "érték őű");
    EXPECT_EQ(ini.ReadInteger("application", "count", 0), -42);
    EXPECT_EQ(ini.ReadString("Database", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Database", "Maximum size", 7), 7);   // not a number
    EXPECT_TRUE(ini.ValueExists("database", "MAXIMUM SIZE"));
    // Listing keeps the written order and spelling, although lookup ignores case.
    EXPECT_EQ(ini.ReadSection("Database"), QStringList({"MsSql adat szerver", "Maximum size"}));

    // The keys stand as plain UTF-8 text, not escaped.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("MsSql adat szerver=0"));
    EXPECT_TRUE(text.contains("[Szöveg]\r\nKulcs ÁÉŐŰ=érték őű"));
    // It can hold SaPwd: owner-only.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
}

TEST(IniFile, ReadsHandWrittenFilesAndKeepsComments)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/x.ini";
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Line endings are mixed, and the path has an indent, quotes and a trailing blank.
    f.write("; comment\r\n[Database]\r\n  Path = \"C:\\ADAT\\\" \r\nName=A.accdb\n\n[Block]\nDir=\n");
    f.close();
    TIniFile ini(name);
    // Blanks and quotes around the value go, but backslashes are not escapes, so the last one
    // stays.
    EXPECT_EQ(ini.ReadString("Database", "Path"), "C:\\ADAT\\");
    // A key with an empty value exists, so the default is not used.
    EXPECT_EQ(ini.ReadString("Block", "Dir", "x"), "");
    EXPECT_TRUE(ini.WriteString("Database", "Name", "B.accdb"));
    EXPECT_TRUE(ini.DeleteKey("Database", "Path"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The rewritten Name line ends in CR LF, though it was read with a bare LF.
    EXPECT_TRUE(text.startsWith("; comment\r\n[Database]\r\nName=B.accdb\r\n"));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Database", "Block"}));
}

TEST(IniFile, TwoWritersOfOneFileLoseNothing)
{
    QTemporaryDir dir;
    const QString name = dir.path() + "/shared.ini";
    TIniFile a(name), b(name);
    // Each object has read the file before the other one writes.
    EXPECT_EQ(a.ReadString("S", "x"), "");
    EXPECT_EQ(b.ReadString("S", "y"), "");
    // The writes alternate, so an object saving only its earlier copy would drop the other's keys.
    // Twenty from each side make the 40 counted below.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a.WriteInteger("S", "a" + QString::number(i), i));
        ASSERT_TRUE(b.WriteInteger("S", "b" + QString::number(i), i));
    }
    TIniFile c(name);
    EXPECT_EQ(c.ReadSection("S").size(), 40);
    // b19 was written after the last write through a, so a must notice the change when it reads.
    EXPECT_EQ(a.ReadInteger("S", "b19", -1), 19);
    EXPECT_EQ(b.ReadInteger("S", "a19", -1), 19);
}
