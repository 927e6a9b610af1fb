#pragma once
// Variables of a real project for the picker: rows straight in the design
// file, the data module's variable table reread.

#include "support/ProjectFixture.h"
#include <gtest/gtest.h>

namespace tvtest {

struct PickerFixture : ::testing::Test {
    Project p;
    // type 1 and 11 are bits; saveFlag < 0: not logged.
    int Var(const QString &block, const QString &name, int type = 3, int saveFlag = 0, const QString &longName = {})
    {
        p.dm->Connection->Execute(
            "INSERT INTO ValuesSets (PlcID, Block, ValueName, LongName, TypeI, FCode, WordNo, BitNo, Scale, SaveFlag) "
            "VALUES (?, ?, ?, ?, ?, 3, ?, 0, 1, ?)",
            {p.dm->PlcT->FieldByName("ID")->Value().toQVariant(), block, name,
             longName.isEmpty() ? QVariant() : QVariant(longName), type, ++word, saveFlag});
        return p.Design("SELECT max(ID) FROM ValuesSets").first().first().toInt();
    }
    void Reread() { p.dm->ValuesSetsT->Requery(); }
    QStringList UserEvents() const
    {
        QStringList out;
        for (const QVariantList &r : Project::Rows(p.dm->ConnectData, "SELECT UserEvent FROM UserEvent ORDER BY ID"))
            out << r.first().toString();
        return out;
    }
    int word = 100;
};

} // namespace tvtest
