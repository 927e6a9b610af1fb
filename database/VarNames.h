#pragma once
// Free PLC addresses and unique names for new variables, answered from the
// ValuesSets table of the design database (TDm::GetNewAddress,
// TDm::GetMinAddress and TDm::BlockExists are the data module's entries).
// The functions use the data module `Dm`; they never write.

#include <QString>
#include <QStringList>

namespace tv {

// Modes of FindFreeAddress's size argument.
inline constexpr int FreeAddressBit = 0;      // 16 bits a word
inline constexpr int FreeAddressBit32 = -1;   // 32 bits a double word

// The first free place after (WordNo, BitNo), written back into them. Size
// >= 1: words of a word variable, none of which another variable occupies.
void FindFreeAddress(int PlcID, int FCode, int &WordNo, int Size, int &BitNo);
// The step from one variable of this type to the next free one, as
// FindFreeAddress takes it: FreeAddressBit, FreeAddressBit32 or words.
int AddressStep(int TypeI, int VSize);

QString NewBlockName(const QString &Base, int N, const QStringList *List = nullptr);
QString UniqueBlockName(const QString &Block, const QStringList *List = nullptr);
QString NewValueName(const QString &Block, const QString &Base, int N);
QString UniqueValueName(const QString &Block, const QString &Name, bool Increment);
QString UniqueVarName(const QString &Name, bool Check);
QString IncNameSuffix(const QString &Name);

// Splits the trailing run of digits off a name: the digits, or empty.
QString TrailingNumber(const QString &name, QString *stem = nullptr);

} // namespace tv
