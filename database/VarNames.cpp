// Free addresses and unique names. The used places and names are read from
// ValuesSets into a memory index that is rebuilt whenever the design file
// changed since (PRAGMA data_version for other connections and processes,
// total_changes() for this one), so rows another process wrote count.
#include "database/VarNames.h"
#include "database/Dm.h"
#include "database/tables/CodeSets.h"
#include "database/tables/RuleSupport.h"
#include "database/vars/Var.h"
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace tv {

struct TValuesSetsIndex {
    qint64 dataVersion = -1;
    qint64 totalChanges = -1;
    TConnection *connection = nullptr;
    // (PlcID, FCode) -> merged occupied word ranges [first, last], sorted.
    QHash<quint64, std::vector<std::pair<qint64, qint64>>> words;
    QHash<quint64, qint64> nextAddress;                 // word after the highest end
    QHash<quint64, QSet<quint64>> bits;                 // (WordNo, BitNo) pairs
    QSet<QString> blocks;                               // folded blocks
    QSet<QString> names;                                // Key(folded block, folded name)
    // Key(folded block, folded stem) -> the numbers after the stem, sorted
    // (only numbers written without leading zeros, as NewValueName writes them)
    QHash<QString, std::vector<qint64>> numbered;
};

namespace {

quint64 SpaceKey(int plcId, int fCode) { return (quint64(quint32(plcId)) << 32) | quint32(fCode); }
quint64 BitKey(qint64 word, qint64 bit) { return (quint64(word) << 8) ^ quint64(bit & 0xFF); }
QString Fold(const QString &s) { return s.toCaseFolded(); }
// One key of a block and a name (both folded): one flat set, not one per block.
QString Key(const QString &foldedBlock, const QString &foldedName)
{
    return foldedBlock + QChar(1) + foldedName;
}

qint64 Scalar(TConnection *c, const char *sql)
{
    return c->ScalarValue(QString::fromLatin1(sql)).toInt();
}

// The index, rebuilt when the file changed since it was read.
TValuesSetsIndex &Index()
{
    TDm *dm = Dm;
    if (!dm)
        throw EDatabaseError(QStringLiteral("Nincs adatmodul."));
    auto &holder = dm->Rules().NameIndex;
    if (!holder)
        holder = std::make_shared<TValuesSetsIndex>();
    TValuesSetsIndex &ix = *holder;
    TConnection *c = dm->Connection;
    const qint64 version = Scalar(c, "PRAGMA data_version");
    const qint64 changes = Scalar(c, "SELECT total_changes()");
    if (ix.connection == c && ix.dataVersion == version && ix.totalChanges == changes)
        return ix;
    QSqlQuery q = c->Prepare(QStringLiteral("SELECT PlcID, FCode, Block, ValueName, WordNo, BitNo, TypeI, VSize FROM ValuesSets"));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    ix.words.clear();
    ix.nextAddress.clear();
    ix.bits.clear();
    ix.blocks.clear();
    ix.names.clear();
    ix.numbered.clear();
    QHash<quint64, std::vector<std::pair<qint64, qint64>>> raw;
    while (q.next()) {
        const quint64 key = SpaceKey(q.value(0).toInt(), q.value(1).toInt());
        const qint64 word = q.value(4).toLongLong();
        const qint64 size = std::max(VarWordCount(q.value(6).toInt(), q.value(7).toInt()), 1);
        raw[key].emplace_back(word, word + size - 1);
        qint64 &next = ix.nextAddress[key];
        next = std::max(next, word + size);
        ix.bits[key].insert(BitKey(word, q.value(5).toLongLong()));
        const QString block = Fold(q.value(2).toString());
        const QString name = q.value(3).toString();
        ix.blocks.insert(block);
        ix.names.insert(Key(block, Fold(name)));
        QString stem;
        const QString digits = TrailingNumber(name, &stem);
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        if (ok && (digits.size() == 1 || digits[0] != QLatin1Char('0')))
            ix.numbered[Key(block, Fold(stem))].push_back(n);
    }
    for (auto &numbers : ix.numbered)
        std::sort(numbers.begin(), numbers.end());
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        auto &v = it.value();
        std::sort(v.begin(), v.end());
        std::vector<std::pair<qint64, qint64>> merged;
        for (const auto &r : v) {
            if (!merged.empty() && r.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, r.second);
            else
                merged.push_back(r);
        }
        ix.words.insert(it.key(), std::move(merged));
    }
    ix.connection = c;
    ix.dataVersion = version;
    ix.totalChanges = changes;
    return ix;
}

bool NameUsed(const TValuesSetsIndex &ix, const QString &block, const QString &name)
{
    return ix.names.contains(Key(Fold(block), Fold(name)));
}

bool InList(const QStringList *list, const QString &name)
{
    return list && list->contains(name, Qt::CaseInsensitive);
}

} // namespace

QString TrailingNumber(const QString &name, QString *stem)
{
    qsizetype i = name.size();
    while (i > 0 && name[i - 1] >= QLatin1Char('0') && name[i - 1] <= QLatin1Char('9'))
        --i;
    if (stem)
        *stem = name.left(i);
    return name.mid(i);
}

int TDm::GetNewAddress(int PlcID, int FCode)
{
    const TValuesSetsIndex &ix = Index();
    const qint64 next = ix.nextAddress.value(SpaceKey(PlcID, FCode), 0);
    return next > 0 ? int(next) : 1;
}

int TDm::GetMinAddress(int PlcID, const QString &Block, int FCode)
{
    const Variant v = Connection->ScalarValue(
        QStringLiteral("SELECT MIN(WordNo) FROM ValuesSets WHERE PlcID = ? AND FCode = ? AND Block = ?"),
        {PlcID, FCode, Block});
    return v.isNull() ? -1 : int(v.toInt());
}

bool TDm::BlockExists(const QString &Block)
{
    try {
        return Index().blocks.contains(Fold(Block));
    } catch (const std::exception &) {
        return true;   // a new name is chosen
    }
}

void FindFreeAddress(int PlcID, int FCode, int &WordNo, int Size, int &BitNo)
{
    const TValuesSetsIndex &ix = Index();
    const quint64 key = SpaceKey(PlcID, FCode);
    if (Size >= 1) {
        static const std::vector<std::pair<qint64, qint64>> none;
        auto wit = ix.words.constFind(key);
        const auto &ranges = wit == ix.words.constEnd() ? none : *wit;
        qint64 cand = qint64(WordNo) + 1;
        for (;;) {
            // The first occupied range that ends at or after the candidate.
            auto it = std::lower_bound(ranges.begin(), ranges.end(), cand,
                                       [](const std::pair<qint64, qint64> &r, qint64 c) { return r.second < c; });
            if (it == ranges.end() || it->first > cand + Size - 1)
                break;
            cand = it->second + 1;
        }
        WordNo = int(cand);
        return;
    }
    static const QSet<quint64> noBits;
    auto bit = ix.bits.constFind(key);
    const QSet<quint64> &used = bit == ix.bits.constEnd() ? noBits : *bit;
    qint64 word = WordNo, b = BitNo;
    do {
        ++b;
        if (Size == FreeAddressBit32 ? b > 31 : b > 15) {
            word += Size == FreeAddressBit32 ? 2 : 1;
            b = 0;
        }
    } while (used.contains(BitKey(word, b)));
    WordNo = int(word);
    BitNo = int(b);
}

int AddressStep(int TypeI, int VSize)
{
    switch (TypeI) {
    case TValueTypeCode::Bit: return FreeAddressBit;
    case TValueTypeCode::Bit32: return FreeAddressBit32;
    default: return std::max(VarWordCount(TypeI, VSize), 1);
    }
}

QString NewBlockName(const QString &Base, int N, const QStringList *List)
{
    const QString base = Base.isEmpty() ? QStringLiteral("Block") : Base;
    const TValuesSetsIndex *ix = nullptr;
    try {
        ix = &Index();
    } catch (const std::exception &) {
    }
    for (;;) {
        const QString candidate = N > 0 ? base + QString::number(N) : base;
        ++N;
        // Without the table every name counts as taken, as BlockExists says.
        if (ix && !ix->blocks.contains(Fold(candidate)) && !InList(List, candidate))
            return candidate;
        if (!ix && N > 1000000)
            throw EDatabaseError(QStringLiteral("Nem olvasható a változók táblája."));
    }
}

QString UniqueBlockName(const QString &Block, const QStringList *List)
{
    if (!Dm->BlockExists(Block))
        return Block;
    if (Block.isEmpty())
        return NewBlockName(QString(), 0, List);
    QString stem;
    bool ok = false;
    const int n = TrailingNumber(Block, &stem).toInt(&ok);
    if (!ok)
        return NewBlockName(Block, 2, List);
    return NewBlockName(stem, n, List);
}

QString NewValueName(const QString &Block, const QString &Base, int N)
{
    const QString base = Base.isEmpty() ? QStringLiteral("Value") : Base;
    const TValuesSetsIndex &ix = Index();
    if (N < 0) {
        if (!NameUsed(ix, Block, base))
            return base;
        N = 0;
    }
    if (!TrailingNumber(base).isEmpty()) {
        // A base ending in digits: its names split elsewhere, try each one.
        while (NameUsed(ix, Block, base + QString::number(N)))
            ++N;
        return base + QString::number(N);
    }
    // The first number from N up that no name of the block carries.
    static const std::vector<qint64> none;
    const std::vector<qint64> *numbers = &none;
    if (auto st = ix.numbered.constFind(Key(Fold(Block), Fold(base))); st != ix.numbered.constEnd())
        numbers = &*st;
    qint64 n = N;
    for (auto it = std::lower_bound(numbers->begin(), numbers->end(), n); it != numbers->end() && *it <= n; ++it)
        if (*it == n)
            ++n;
    return base + QString::number(n);
}

QString UniqueValueName(const QString &Block, const QString &Name, bool Increment)
{
    if (Name.isEmpty())
        return NewValueName(Block, QString(), 0);
    QString stem;
    bool ok = false;
    const int n = TrailingNumber(Name, &stem).toInt(&ok);
    if (!ok)
        return NewValueName(Block, Name, 2);
    return NewValueName(Block, stem, Increment ? n + 1 : n);
}

QString UniqueVarName(const QString &Name, bool Check)
{
    QString block, value;
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        block = Name.left(dot);
        value = Name.mid(dot + 1);
    } else {
        value = Name;
        if (Dm && Dm->Vars)
            if (TVar *v = Dm->Vars->GetVarByName(Name))
                block = v->Block;
    }
    if (Check)
        return block + QLatin1Char('.') + UniqueValueName(block, value, true);
    if (value.isEmpty())
        return Name;
    QString stem;
    bool ok = false;
    const int n = TrailingNumber(value, &stem).toInt(&ok);
    if (!ok)
        return block + QLatin1Char('.') + value + QStringLiteral("_2");
    return block + QLatin1Char('.') + stem + QString::number(n + 1);
}

QString IncNameSuffix(const QString &Name)
{
    if (Name.isEmpty())
        return Name;
    QString stem;
    const QString digits = TrailingNumber(Name, &stem);
    if (digits.isEmpty())
        return Name + QStringLiteral("_2");
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? stem + QString::number(n + 1) : stem;
}

} // namespace tv
