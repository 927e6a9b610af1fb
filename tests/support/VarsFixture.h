#pragma once
// The ValuesSets columns the variable list reads, for tests and benchmarks
// that build a variable table in memory.

#include "database/dataset/FieldDef.h"

namespace tvtest {

inline QList<tv::FieldDef> ValuesSetsDefs()
{
    using namespace tv;
    return {IntField("ID"), IntField("PlcID"), TextField("Block", 20), TextField("ValueName", 50),
            TextField("LongName", 200), IntField("TypeI"), IntField("FCode"), IntField("WordNo"),
            IntField("WrAddr"), IntField("BitNo"), FloatField("Scale"), IntField("SaveFlag"),
            MemoField("Expression"), BoolField("WriteToPlc"), IntField("LifeSign"), IntField("VSize"),
            IntField("SaveLinkId1"), IntField("SaveLinkId2"), IntField("SaveLinkId3"),
            MemoField("Minimum"), MemoField("Maximum"), TextField("Prefix", 20),
            TextField("Suffix", 20), IntField("VarType"), IntField("Decimals"),
            BoolField("ReadOnly"), IntField("Rights")};
}

} // namespace tvtest
