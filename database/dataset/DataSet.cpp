#include "database/dataset/DataSet.h"
#include "database/dataset/DataSetImpl.h"
#include "database/dataset/FilterParser.h"
#include <algorithm>
#include <numeric>

namespace tv {

void Abort() { throw EAbort(); }

QString ExceptionText(const std::exception &e)
{
    if (auto *db = dynamic_cast<const EDatabaseError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

namespace {
// Equal for the key index: same kind and value.
bool SameKey(const Variant &a, const Variant &b) { return a.kind() == b.kind() && a == b; }
} // namespace

// ---------------------------------------------------------------------------
// TDataSet internals


namespace {

inline quint32 foldHash(QStringView s)
{
    quint32 h = 2166136261u;
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u < 128) {
            if (u >= 'A' && u <= 'Z')
                u = char16_t(u + 32);
        } else {
            u = c.toCaseFolded().unicode();
        }
        h = (h ^ u) * 16777619u;
    }
    return h;
}

QStringList splitFields(const QString &s)
{
    // "A;B" as Delphi writes key lists, "A, B" as ADO's Sort does.
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ';' || s[i] == ',') {
            const QString t = s.mid(start, i - start).trimmed();
            if (!t.isEmpty())
                out << t;
            start = i + 1;
        }
    }
    return out;
}

bool sameValues(const QList<Variant> &a, const QList<Variant> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Field reads of the dataset see `row` for the scope's life.
class ReadScope {
public:
    ReadScope(const TDataSet::Row *row, const TDataSet::Row **slot) : slot_(slot), saved_(*slot) { *slot = row; }
    ~ReadScope() { *slot_ = saved_; }
private:
    const TDataSet::Row **slot_;
    const TDataSet::Row *saved_;
};

} // namespace

TDataSet::TDataSet(const QString &name, QObject *parent) : QObject(parent), d_(std::make_unique<Impl>())
{
    setObjectName(name);
}

TDataSet::~TDataSet()
{
    if (master_) {
        auto &v = master_->d_->details;
        v.erase(std::remove(v.begin(), v.end(), QPointer<TDataSet>(this)), v.end());
    }
}

void TDataSet::SetFieldDefs(const QList<FieldDef> &defs)
{
    if (Active())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot perform this operation on an open dataset"));
    defs_ = defs;
    fields_.clear();
    hasCalculated_ = false;
    for (int i = 0; i < defs.size(); ++i) {
        fields_.push_back(std::make_unique<TField>(this, i, defs[i]));
        hasCalculated_ |= defs[i].kind != FieldKind::Data;
    }
    quint32 size = 8;
    while (size < quint32(defs.size()) * 2 + 2)
        size <<= 1;
    d_->mask = size - 1;
    d_->fieldSlots.assign(size, -1);
    for (int i = 0; i < defs.size(); ++i) {
        quint32 h = foldHash(defs[i].name) & d_->mask;
        while (d_->fieldSlots[h] >= 0)
            h = (h + 1) & d_->mask;
        d_->fieldSlots[h] = i;
    }
    filterFn_ = {};
    d_->sortKeys.clear();
    d_->detailIdx.clear();
    DropKeyIndex();
}

TField *TDataSet::FindField(const QString &name) const
{
    if (fields_.empty())
        return nullptr;
    quint32 h = foldHash(name) & d_->mask;
    for (int i; (i = d_->fieldSlots[h]) >= 0; h = (h + 1) & d_->mask) {
        const QString &n = fields_[size_t(i)]->Def().name;
        if (n.size() == name.size() && (n == name || n.compare(name, Qt::CaseInsensitive) == 0))
            return fields_[size_t(i)].get();
    }
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    throw EDatabaseError(Name() + QStringLiteral(": Field '") + name + QStringLiteral("' not found"));
}

const Variant &TDataSet::CurrentRef(int field) const
{
    static const Variant null;
    if (d_->readRow)
        return (*d_->readRow)[size_t(field)];
    switch (state_) {
    case DataSetState::Edit:
    case DataSetState::Insert:
        return editBuf_[size_t(field)];
    case DataSetState::Browse:
        if (cur_ >= 0 && cur_ < int(view_.size()))
            return rows_[size_t(view_[size_t(cur_)])][size_t(field)];
        return null;
    default:
        return null;
    }
}

void TDataSet::SetCurrentValue(int field, const Variant &v)
{
    const FieldDef &def = defs_[field];
    if (d_->calcRow) {
        if (def.kind == FieldKind::Data)
            throw EDatabaseError(Name() + QStringLiteral(": Field '") + def.name + QStringLiteral("' cannot be modified"));
        (*d_->calcRow)[size_t(field)] = CoerceToField(v, def.type, def.size);
        return;
    }
    if (!IsEditing())
        throw EDatabaseError(Name() + QStringLiteral(": Dataset not in edit or insert mode"));
    editBuf_[size_t(field)] = CoerceToField(v, def.type, def.size);
    modified_ = true;
    if (hasCalculated_ && def.kind == FieldKind::Data)
        ComputeCalculated(editBuf_);
    if (state_ == DataSetState::Edit)
        NotifyRow(cur_);
}

void TDataSet::Fire(const DataSetEvent &e)
{
    if (e)
        e(*this);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot modify a read-only dataset"));
}

// Delphi's CheckBrowseMode: a pending change is posted, an untouched one cancelled.
void TDataSet::CheckBrowse()
{
    if (IsEditing()) {
        if (modified_)
            Post();
        else
            Cancel();
    }
}

QString TDataSet::RowKeyField() const
{
    return FindField(QStringLiteral("ID")) ? QStringLiteral("ID") : QString();
}

// --- signals ---------------------------------------------------------------

void TDataSet::NotifyLayout()
{
    if (disableCount_ > 0)
        pendingLayout_ = true;
    else
        emit layoutChanged();
}

void TDataSet::NotifyRow(int visibleRow)
{
    if (disableCount_ > 0)
        pendingLayout_ = true;
    else if (visibleRow >= 0)
        emit rowChanged(visibleRow);
}

void TDataSet::EmitState()
{
    if (disableCount_ > 0)
        d_->pendingState = true;
    else
        emit stateChanged();
}

void TDataSet::EmitCurrent()
{
    if (disableCount_ > 0)
        d_->pendingCurrent = true;
    else
        emit currentChanged(cur_);
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls()
{
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    const bool layout = pendingLayout_, state = d_->pendingState, current = d_->pendingCurrent;
    pendingLayout_ = d_->pendingState = d_->pendingCurrent = false;
    if (layout)
        emit layoutChanged();
    if (state)
        emit stateChanged();
    if (current || layout)
        emit currentChanged(cur_);
}

// --- calculated and lookup fields ------------------------------------------

void TDataSet::ComputeCalculated(Row &row) const
{
    if (!hasCalculated_)
        return;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef &def = fields_[i]->Def();
        if (def.kind == FieldKind::Data)
            continue;
        row[i] = Variant();
        if (def.kind != FieldKind::Lookup || def.lookupDataSet.isEmpty())
            continue;
        // The lookup dataset is a sibling in the owning data module.
        TDataSet *src = parent() ? parent()->findChild<TDataSet *>(def.lookupDataSet) : nullptr;
        if (!src || !src->Active())
            continue;
        QList<Variant> keys;
        for (const QString &k : splitFields(def.keyFields)) {
            TField *f = FindField(k);
            keys << (f ? row[size_t(f->Index())] : Variant());
        }
        row[i] = CoerceToField(src->Lookup(def.lookupKeyFields, keys, def.lookupResultField), def.type, def.size);
    }
    if (!OnCalcFields)
        return;
    Row *savedCalc = d_->calcRow;
    ReadScope scope(&row, &d_->readRow);
    d_->calcRow = &row;
    try {
        OnCalcFields(const_cast<TDataSet &>(*this));
    } catch (...) {
        d_->calcRow = savedCalc;
        throw;
    }
    d_->calcRow = savedCalc;
}

void TDataSet::RefreshCurrentCalc()
{
    if (hasCalculated_ && state_ == DataSetState::Browse && cur_ >= 0 && cur_ < int(view_.size()))
        ComputeCalculated(rows_[size_t(view_[size_t(cur_)])]);
}

// --- view: master range, filter, sort --------------------------------------

bool TDataSet::RangeActive() const
{
    return master_ && d_->masterApplied && !d_->detailIdx.empty();
}

bool TDataSet::RowVisible(const Row &row) const
{
    if (RangeActive()) {
        for (size_t k = 0; k < d_->detailIdx.size(); ++k) {
            const Variant &m = d_->appliedMaster[qsizetype(k)];
            if (m.isNull() || Variant::compare(row[size_t(d_->detailIdx[k])], m, false) != 0)
                return false;
        }
    }
    if (filtered_) {
        if (filterFn_ && !filterFn_(row))
            return false;
        if (OnFilterRecord) {
            ReadScope scope(&row, &d_->readRow);
            if (!OnFilterRecord(const_cast<TDataSet &>(*this)))
                return false;
        }
    }
    return true;
}

int TDataSet::CompareKeys(const Row &a, const Row &b) const
{
    for (const auto &[f, desc] : d_->sortKeys) {
        const int c = Variant::compare(a[size_t(f)], b[size_t(f)]);
        if (c)
            return desc ? -c : c;
    }
    return 0;
}

// Position in the sorted view for the row at `physical` (ties keep the
// physical order, as the stable sort does).
int TDataSet::SortedPosition(int physical) const
{
    const Row &r = rows_[size_t(physical)];
    auto it = std::lower_bound(view_.begin(), view_.end(), physical, [&](int a, int) {
        const int c = CompareKeys(rows_[size_t(a)], r);
        return c < 0 || (c == 0 && a < physical);
    });
    return int(it - view_.begin());
}

void TDataSet::RebuildView(bool keepCurrent)
{
    const Bookmark keep = keepCurrent ? GetBookmark() : 0;
    const int old = cur_;
    const bool sorted = !d_->sortKeys.empty();
    if (hasCalculated_ && (filtered_ || sorted))
        for (Row &r : rows_)
            ComputeCalculated(r);
    view_.clear();
    if (!RangeActive() && !(filtered_ && (filterFn_ || OnFilterRecord))) {
        view_.resize(rows_.size());
        std::iota(view_.begin(), view_.end(), 0);
    } else {
        view_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i)
            if (RowVisible(rows_[i]))
                view_.push_back(int(i));
    }
    if (sorted) {
        // Rows mostly come in the view's order already (the statement's ORDER
        // BY, a few added at the end): only the unordered tail is sorted and
        // then merged, which gives the order of a stable sort of the whole.
        const auto less = [this](int a, int b) { return CompareKeys(rows_[size_t(a)], rows_[size_t(b)]) < 0; };
        const auto tail = std::is_sorted_until(view_.begin(), view_.end(), less);
        if (tail != view_.end()) {
            std::stable_sort(tail, view_.end(), less);
            std::inplace_merge(view_.begin(), tail, view_.end(), less);
        }
    }
    PlaceCurrent(keep, keepCurrent ? old : 0);
}

void TDataSet::PlaceCurrent(Bookmark keep, int old)
{
    const int n = int(view_.size());
    if (n == 0) {
        cur_ = -1;
        return;
    }
    if (keep) {
        for (int p = 0; p < n; ++p)
            if (rowIds_[size_t(view_[size_t(p)])] == keep) {
                cur_ = p;
                return;
            }
    }
    cur_ = std::clamp(old, 0, n - 1);
}

void TDataSet::CompileFilterAndSort()
{
    filterFn_ = CompileFilter(filterText_, *this);
    d_->sortKeys.clear();
    for (const QString &part : splitFields(sort_)) {
        QStringList words = part.split(' ', Qt::SkipEmptyParts);
        bool desc = false;
        if (words.size() > 1) {
            const QString dir = words.last().toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("ASC")) {
                desc = dir == QLatin1String("DESC");
                words.removeLast();
            }
        }
        d_->sortKeys.emplace_back(FieldByName(words.join(' '))->Index(), desc);
    }
}

void TDataSet::ResolveLinks()
{
    d_->detailIdx.clear();
    if (!master_)
        return;
    if (masterFields_.size() != detailFields_.size())
        throw EDatabaseError(Name() + QStringLiteral(": Master and detail field lists differ in length"));
    for (const QString &f : detailFields_)
        d_->detailIdx.push_back(FieldByName(f)->Index());
}

void TDataSet::AdoptRows(std::vector<Row> &&rows)
{
    rows_ = std::move(rows);
    DropKeyIndex();
    const size_t n = fields_.size();
    rowIds_.resize(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].size() != n)
            rows_[i].resize(n);
        rowIds_[i] = nextRowId_++;
    }
}

void TDataSet::SetCurrent(int visibleRow)
{
    cur_ = visibleRow;
    RefreshCurrentCalc();
}

void TDataSet::FireScroll(bool moved)
{
    NotifyDetails();
    if (moved)
        EmitCurrent();
    Fire(AfterScroll);
}

// --- open / close ----------------------------------------------------------

void TDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen);
    const QList<Variant> mv = MasterValues();
    if (HoldsOwnRows()) {
        DropKeyIndex();
        const size_t n = fields_.size();
        rowIds_.resize(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].size() != n)
                rows_[i].resize(n);
            if (!rowIds_[i])
                rowIds_[i] = nextRowId_++;
        }
    } else {
        std::vector<Row> rows;
        LoadRows(rows, mv);
        AdoptRows(std::move(rows));
    }
    if (fields_.empty())
        throw EDatabaseError(Name() + QStringLiteral(": Missing data provider or data packet"));
    try {
        CompileFilterAndSort();
        ResolveLinks();
    } catch (...) {
        if (!HoldsOwnRows()) {
            rows_.clear();
            rowIds_.clear();
            DropKeyIndex();
        }
        throw;
    }
    d_->appliedMaster = mv;
    d_->masterApplied = master_ != nullptr;
    state_ = DataSetState::Browse;
    modified_ = false;
    RebuildAtFirst();
    EmitState();
    NotifyDetails();
    Fire(AfterOpen);
    if (!view_.empty()) {
        EmitCurrent();
        Fire(AfterScroll);
    }
}

void TDataSet::Close()
{
    if (!Active())
        return;
    Fire(BeforeClose);
    state_ = DataSetState::Inactive;
    editBuf_.clear();
    editRow_ = -1;
    modified_ = false;
    if (!HoldsOwnRows() || !KeepsRowsOnClose()) {
        rows_.clear();
        rowIds_.clear();
    }
    DropKeyIndex();
    view_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    d_->masterApplied = false;
    NotifyLayout();
    EmitState();
    NotifyDetails();
    Fire(AfterClose);
}

void TDataSet::Requery()
{
    CheckActive();
    CheckBrowse();
    Fire(BeforeScroll);
    const QString keyName = RowKeyField();
    const TField *keyField = keyName.isEmpty() ? nullptr : FindField(keyName);
    Variant key;
    const int old = cur_;
    if (keyField && cur_ >= 0)
        key = rows_[size_t(view_[size_t(cur_)])][size_t(keyField->Index())];
    if (HoldsOwnRows()) {
        RebuildView(true);
    } else {
        std::vector<Row> rows;
        LoadRows(rows, d_->masterApplied ? d_->appliedMaster : MasterValues());
        AdoptRows(std::move(rows));
        RebuildView(false);
        int pos = -1;
        if (!key.isNull()) {
            const size_t k = size_t(keyField->Index());
            for (size_t p = 0; p < view_.size(); ++p)
                if (rows_[size_t(view_[p])][k] == key) {
                    pos = int(p);
                    break;
                }
        }
        if (pos < 0 && !view_.empty())
            pos = std::clamp(old, 0, int(view_.size()) - 1);
        cur_ = view_.empty() ? -1 : pos;
    }
    eof_ = bof_ = view_.empty();
    RefreshCurrentCalc();
    NotifyLayout();
    FireScroll(true);
}

// --- navigation ------------------------------------------------------------

void TDataSet::First()
{
    CheckActive();
    CheckBrowse();
    Fire(BeforeScroll);
    const int old = cur_;
    SetCurrent(view_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = view_.empty();
    FireScroll(old != cur_);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowse();
    Fire(BeforeScroll);
    const int old = cur_;
    SetCurrent(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
    FireScroll(old != cur_);
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowse();
    Fire(BeforeScroll);
    const int old = cur_;
    const int n = int(view_.size());
    if (distance > 0 && !eof_) {
        bof_ = false;
        int target = cur_ + distance;
        if (target >= n) {
            target = n - 1;
            eof_ = true;
        }
        SetCurrent(target);
    } else if (distance < 0 && !bof_) {
        eof_ = false;
        int target = cur_ + distance;
        if (target < 0) {
            target = 0;
            bof_ = true;
        }
        SetCurrent(target);
    }
    FireScroll(old != cur_);
    return cur_ - old;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowse();
    if (recNo < 1 || recNo > int(view_.size()) || recNo == cur_ + 1)
        return;
    Fire(BeforeScroll);
    SetCurrent(recNo - 1);
    eof_ = bof_ = false;
    FireScroll(true);
}

int TDataSet::FindVisible(const QString &keyFields, const QList<Variant> &values, int options) const
{
    const QStringList names = splitFields(keyFields);
    if (names.size() != values.size())
        throw EDatabaseError(Name() + QStringLiteral(": Locate needs one value per key field"));
    struct Key {
        int field;
        bool text;
        Variant value;
        QString str;
    };
    std::vector<Key> keys;
    bool needCalc = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TField *f = FieldByName(names[i]);
        Key k{f->Index(), IsTextType(f->DataType()) || f->DataType() == FieldType::Unknown, values[i], {}};
        needCalc |= !f->Def().stored();
        if (!k.value.isNull()) {
            if (k.text || (options & loPartialKey)) {
                k.text = true;
                k.str = k.value.toString();
            } else {
                try {
                    k.value = CoerceToField(k.value, f->DataType());
                } catch (const EDatabaseError &) {
                    return -1;   // a value that the field cannot hold matches no row
                }
            }
        }
        keys.push_back(std::move(k));
    }
    // One integer key: the key index answers (the same row the scan finds).
    if (keys.size() == 1 && !needCalc && !keys[0].text && keys[0].value.kind() == Variant::Kind::Int &&
        IsIntegerType(fields_[size_t(keys[0].field)]->DataType())) {
        const int p = IndexedRow(keys[0].field, keys[0].value.toInt());
        if (p != -2)
            return p < 0 ? -1 : ViewPosOf(p);
    }
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & loPartialKey;
    for (size_t p = 0; p < view_.size(); ++p) {
        const Row &row = rows_[size_t(view_[p])];
        if (needCalc)
            ComputeCalculated(const_cast<Row &>(row));
        bool match = true;
        for (const Key &k : keys) {
            const Variant &c = row[size_t(k.field)];
            if (k.value.isNull()) {
                match = c.isNull();
            } else if (c.isNull()) {
                match = false;
            } else if (k.text || c.kind() == Variant::Kind::Text) {
                const QString s = c.toString();
                const QString &key = k.text ? k.str : k.value.toString();
                match = partial ? s.startsWith(key, cs) : s.compare(key, cs) == 0;
            } else {
                match = Variant::compare(c, k.value, false) == 0;
            }
            if (!match)
                break;
        }
        if (match)
            return int(p);
    }
    return -1;
}

int TDataSet::IndexedRow(int field, qint64 key) const
{
    Impl::KeyIndex &ix = d_->keyIndex;
    if (ix.field != field) {
        // A single search after a change scans; the index pays from the second.
        if (++d_->keyIndexMisses < 2)
            return -2;
        d_->keyIndexMisses = 0;
        ix.field = field;
        ix.usable = true;
        ix.rows.clear();
        ix.rows.reserve(qsizetype(rows_.size()));
        for (size_t i = 0; i < rows_.size() && ix.usable; ++i) {
            const Variant &v = rows_[i][size_t(field)];
            if (v.isNull())
                continue;
            if (v.kind() != Variant::Kind::Int || ix.rows.contains(v.toInt()))
                ix.usable = false;
            else
                ix.rows.insert(v.toInt(), int(i));
        }
        if (!ix.usable)
            ix.rows.clear();
    }
    if (!ix.usable)
        return -2;
    return ix.rows.value(key, -1);
}

int TDataSet::ViewPosOf(int physical) const
{
    if (view_.size() == rows_.size() && d_->sortKeys.empty())
        return view_[size_t(physical)] == physical ? physical : -1;
    if (!d_->sortKeys.empty()) {
        const int vp = SortedPosition(physical);
        if (vp < int(view_.size()) && view_[size_t(vp)] == physical)
            return vp;
    }
    const auto it = std::find(view_.begin(), view_.end(), physical);
    return it == view_.end() ? -1 : int(it - view_.begin());
}

void TDataSet::DropKeyIndex()
{
    d_->keyIndex.field = -1;
    d_->keyIndex.usable = false;
    d_->keyIndex.rows.clear();
    d_->keyIndexMisses = 0;
}

void TDataSet::KeyIndexAppended(int p)
{
    Impl::KeyIndex &ix = d_->keyIndex;
    if (ix.field < 0 || !ix.usable)
        return;
    const Variant &v = rows_[size_t(p)][size_t(ix.field)];
    if (v.isNull())
        return;
    if (v.kind() != Variant::Kind::Int || ix.rows.contains(v.toInt()))
        DropKeyIndex();
    else
        ix.rows.insert(v.toInt(), p);
}

void TDataSet::ViewFollowRow(int p)
{
    // Calculated fields and a record filter event may depend on more than
    // the row: those views are rebuilt whole.
    if (hasCalculated_ || (filtered_ && OnFilterRecord)) {
        RebuildView(true);
        return;
    }
    const Bookmark keep = GetBookmark();
    const int old = cur_;
    const bool sorted = !d_->sortKeys.empty();
    const auto it = std::find(view_.begin(), view_.end(), p);
    if (it != view_.end())
        view_.erase(it);
    if (RowVisible(rows_[size_t(p)])) {
        // Unsorted views keep the physical order, sorted ones the stable sort's.
        const auto at = sorted ? view_.begin() + SortedPosition(p) : std::lower_bound(view_.begin(), view_.end(), p);
        view_.insert(at, p);
    }
    PlaceCurrent(keep, old);
}

bool TDataSet::ScrollToFound(int pos)
{
    if (pos < 0)
        return false;
    const int old = cur_;
    SetCurrent(pos);
    eof_ = bof_ = false;
    FireScroll(old != cur_);
    return true;
}

bool TDataSet::Locate(const QString &keyFields, const QList<Variant> &values, int options)
{
    CheckActive();
    CheckBrowse();
    int pos = FindVisible(keyFields, values, options);
    if (pos < 0 && CanFetchMore()) {
        FetchAll();
        pos = FindVisible(keyFields, values, options);
    }
    Fire(BeforeScroll);
    return ScrollToFound(pos);
}

Variant TDataSet::Lookup(const QString &keyFields, const QList<Variant> &values, const QString &resultField) const
{
    if (!Active())
        return Variant();
    const int pos = FindVisible(keyFields, values, 0);
    const TField *r = FieldByName(resultField);
    if (pos < 0)
        return Variant();
    Row &row = const_cast<Row &>(rows_[size_t(view_[size_t(pos)])]);
    if (!r->Def().stored())
        ComputeCalculated(row);
    return row[size_t(r->Index())];
}

TDataSet::Bookmark TDataSet::GetBookmark() const
{
    if (cur_ < 0 || cur_ >= int(view_.size()))
        return 0;
    return rowIds_[size_t(view_[size_t(cur_)])];
}

bool TDataSet::GotoBookmark(Bookmark b)
{
    CheckActive();
    if (!b)
        return false;
    CheckBrowse();
    auto find = [&] {
        for (size_t p = 0; p < view_.size(); ++p)
            if (rowIds_[size_t(view_[p])] == b)
                return int(p);
        return -1;
    };
    if (find() < 0)
        return false;
    Fire(BeforeScroll);
    const int pos = find();   // BeforeScroll may have changed the rows
    return ScrollToFound(pos);
}

// --- editing ---------------------------------------------------------------

void TDataSet::Edit()
{
    CheckActive();
    if (IsEditing())
        return;
    if (view_.empty()) {
        Insert();
        return;
    }
    CheckCanModify();
    Fire(BeforeEdit);
    if (IsEditing() || view_.empty())
        return;
    editRow_ = view_[size_t(cur_)];
    editBuf_ = rows_[size_t(editRow_)];
    state_ = DataSetState::Edit;
    modified_ = false;
    if (hasCalculated_)
        ComputeCalculated(editBuf_);
    EmitState();
    Fire(AfterEdit);
}

void TDataSet::Append() { BeginInsert(true); }

void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::BeginInsert(bool append)
{
    CheckActive();
    CheckBrowse();
    CheckCanModify();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    d_->savedCur = cur_;
    d_->savedEof = eof_;
    d_->savedBof = bof_;
    insertPos_ = append || cur_ < 0 ? int(view_.size()) : cur_;
    Row buf(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef &def = fields_[i]->Def();
        if (!def.defaultValue.isNull()) {
            try {
                buf[i] = CoerceToField(def.defaultValue, def.type, def.size);
            } catch (const EDatabaseError &) {
                buf[i] = def.defaultValue;
            }
        }
    }
    // A new detail row belongs to the master's current row.
    if (RangeActive())
        for (size_t k = 0; k < d_->detailIdx.size(); ++k) {
            const Variant &m = d_->appliedMaster[qsizetype(k)];
            const FieldDef &def = defs_[d_->detailIdx[k]];
            if (!m.isNull())
                buf[size_t(d_->detailIdx[k])] = CoerceToField(m, def.type, def.size);
        }
    editBuf_ = std::move(buf);
    editRow_ = -1;
    state_ = DataSetState::Insert;
    eof_ = bof_ = false;
    try {
        Fire(OnNewRecord);
    } catch (...) {
        state_ = DataSetState::Browse;
        editBuf_.clear();
        cur_ = d_->savedCur;
        eof_ = d_->savedEof;
        bof_ = d_->savedBof;
        throw;
    }
    modified_ = false;
    if (hasCalculated_)
        ComputeCalculated(editBuf_);
    EmitState();
    NotifyDetails();
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::CheckRequired() const
{
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef &def = fields_[i]->Def();
        if (def.required && !def.readOnly && def.stored() && !def.isAutoInc() && editBuf_[i].isNull())
            throw EDatabaseError(QStringLiteral("Field '") + def.label() + QStringLiteral("' must have a value"));
    }
}

void TDataSet::WriteBuffer()
{
    CheckRequired();
    if (state_ == DataSetState::Insert)
        InsertRow(editBuf_);
    else
        UpdateRow(rows_[size_t(editRow_)], editBuf_);
}

bool TDataSet::FireBeforeEditEnds(const DataSetEvent &e)
{
    CheckActive();
    if (!IsEditing())
        return false;
    Fire(e);
    return IsEditing();
}

void TDataSet::DropEdit()
{
    state_ = DataSetState::Browse;
    editBuf_.clear();
    editRow_ = -1;
    modified_ = false;
}

void TDataSet::Post()
{
    if (!FireBeforeEditEnds(BeforePost))
        return;
    for (;;) {
        try {
            WriteBuffer();
            break;
        } catch (const EDatabaseError &e) {
            DataAction action = DataAction::Fail;
            if (OnPostError)
                OnPostError(*this, e, action);
            if (action == DataAction::Fail)
                throw;
            if (action == DataAction::Abort)
                throw EAbort();
            if (!IsEditing())
                return;
        }
    }
    const bool sorted = !d_->sortKeys.empty();
    const bool narrowed = RangeActive() || (filtered_ && (filterFn_ || OnFilterRecord));
    bool layout = false;
    if (state_ == DataSetState::Insert) {
        const int n = int(view_.size());
        const int ip = std::clamp(insertPos_, 0, n);
        const int p = ip < n ? view_[size_t(ip)] : int(rows_.size());
        rows_.insert(rows_.begin() + p, std::move(editBuf_));
        rowIds_.insert(rowIds_.begin() + p, nextRowId_++);
        if (p == int(rows_.size()) - 1)
            KeyIndexAppended(p);
        else
            DropKeyIndex();
        if (p < int(rows_.size()) - 1)
            for (int &v : view_)
                if (v >= p)
                    ++v;
        if (!narrowed || RowVisible(rows_[size_t(p)])) {
            const int vp = sorted ? SortedPosition(p) : ip;
            view_.insert(view_.begin() + vp, p);
            cur_ = vp;
        } else {
            cur_ = view_.empty() ? -1 : std::clamp(ip, 0, int(view_.size()) - 1);
        }
        layout = true;
    } else {
        const int kf = d_->keyIndex.field;
        if (kf >= 0 && SameKey(rows_[size_t(editRow_)][size_t(kf)], editBuf_[size_t(kf)]) == false)
            DropKeyIndex();
        rows_[size_t(editRow_)] = std::move(editBuf_);
        if (sorted || narrowed) {
            const bool visible = !narrowed || RowVisible(rows_[size_t(editRow_)]);
            view_.erase(view_.begin() + cur_);
            if (visible) {
                const int vp = sorted ? SortedPosition(editRow_) : cur_;
                view_.insert(view_.begin() + vp, editRow_);
                layout = vp != cur_;
                cur_ = vp;
            } else {
                layout = true;
                cur_ = view_.empty() ? -1 : std::clamp(cur_, 0, int(view_.size()) - 1);
            }
        }
    }
    DropEdit();
    eof_ = bof_ = view_.empty();
    RefreshCurrentCalc();
    if (layout)
        NotifyLayout();
    else
        NotifyRow(cur_);
    EmitState();
    if (layout)
        EmitCurrent();
    NotifyDetails();
    Fire(AfterPost);
}

void TDataSet::PostField(int field, const Variant &v)
{
    PostFields(field, std::span<const Variant>(&v, 1));
}

void TDataSet::PostFields(int firstField, std::span<const Variant> values)
{
    const int n = int(values.size());
    bool inPlace = HoldsOwnRows() && state_ == DataSetState::Browse && cur_ >= 0 && cur_ < int(view_.size()) &&
                   CanModify() && !BeforeEdit && !AfterEdit && !BeforePost && !AfterPost && !hasCalculated_ &&
                   d_->sortKeys.empty() && !RangeActive() && !(filtered_ && (filterFn_ || OnFilterRecord)) &&
                   d_->details.empty();
    for (int i = 0; i < n && inPlace; ++i)
        inPlace = !fields_[size_t(firstField + i)]->OnChange;
    Row *row = inPlace ? &rows_[size_t(view_[size_t(cur_)])] : nullptr;
    if (row) {
        Variant few[4];
        std::vector<Variant> many(n > 4 ? size_t(n) : 0);
        Variant *coerced = n > 4 ? many.data() : few;
        for (int i = 0; i < n; ++i) {
            const FieldDef &def = defs_[firstField + i];
            coerced[i] = CoerceToField(values[size_t(i)], def.type, def.size);
        }
        // a required field left empty fails as Post fails it
        for (size_t i = 0; i < fields_.size() && row; ++i) {
            const FieldDef &d = fields_[i]->Def();
            const int k = int(i) - firstField;
            if (d.required && !d.readOnly && d.stored() && !d.isAutoInc() &&
                (k >= 0 && k < n ? coerced[k] : (*row)[i]).isNull())
                row = nullptr;
        }
        if (row) {
            if (d_->keyIndex.field >= firstField && d_->keyIndex.field < firstField + n)
                DropKeyIndex();
            for (int i = 0; i < n; ++i)
                (*row)[size_t(firstField + i)] = std::move(coerced[i]);
            // what Edit, SetValue and Post tell
            EmitState();
            for (int i = 0; i <= n; ++i)
                NotifyRow(cur_);
            EmitState();
            return;
        }
    }
    Edit();
    for (int i = 0; i < n; ++i)
        fields_[size_t(firstField + i)]->SetValue(values[size_t(i)]);
    Post();
}

void TDataSet::Cancel()
{
    if (!FireBeforeEditEnds(BeforeCancel))
        return;
    const bool wasInsert = state_ == DataSetState::Insert;
    DropEdit();
    if (wasInsert) {
        const int n = int(view_.size());
        cur_ = n == 0 ? -1 : std::clamp(d_->savedCur, 0, n - 1);
        eof_ = d_->savedEof || n == 0;
        bof_ = d_->savedBof || n == 0;
    } else {
        NotifyRow(cur_);
    }
    RefreshCurrentCalc();
    EmitState();
    NotifyDetails();
    Fire(AfterCancel);
}

void TDataSet::Delete()
{
    CheckActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (view_.empty())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot perform this operation on an empty dataset"));
    CheckCanModify();
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    if (view_.empty())
        return;
    const int p = view_[size_t(cur_)];
    DeleteRow(rows_[size_t(p)]);
    const bool wasEditing = IsEditing();
    rows_.erase(rows_.begin() + p);
    rowIds_.erase(rowIds_.begin() + p);
    DropKeyIndex();
    view_.erase(view_.begin() + cur_);
    for (int &v : view_)
        if (v > p)
            --v;
    DropEdit();
    const int n = int(view_.size());
    cur_ = n == 0 ? -1 : std::min(cur_, n - 1);
    eof_ = bof_ = n == 0;
    RefreshCurrentCalc();
    NotifyLayout();
    if (wasEditing)
        EmitState();
    NotifyDetails();
    EmitCurrent();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

bool TDataSet::LoadRowByKey(const QString &, const Variant &, Row &)
{
    throw EDatabaseError(Name() + QStringLiteral(": Cannot refresh single rows"));
}

bool TDataSet::RefreshRow(const Variant &key)
{
    if (!Active() || IsEditing() || key.isNull() || HoldsOwnRows())
        return false;
    const QString keyName = RowKeyField();
    const TField *kf = FindField(keyName);
    if (!kf)
        return false;
    const int k = kf->Index();
    Row fresh(fields_.size());
    const bool exists = LoadRowByKey(kf->FieldName(), key, fresh);
    if (exists && RangeActive()) {
        // A detail holds only its master's rows.
        for (size_t i = 0; i < d_->detailIdx.size(); ++i)
            if (Variant::compare(fresh[size_t(d_->detailIdx[i])], d_->appliedMaster[qsizetype(i)], false) != 0)
                return RefreshRowDrop(k, key);
    }
    if (!exists)
        return RefreshRowDrop(k, key);
    int found = -2;
    if (key.kind() == Variant::Kind::Int && IsIntegerType(kf->DataType()))
        found = IndexedRow(k, key.toInt());
    if (found == -2) {
        found = -1;
        for (size_t p = 0; p < rows_.size(); ++p)
            if (Variant::compare(rows_[p][size_t(k)], key, false) == 0) {
                found = int(p);
                break;
            }
    }
    if (found >= 0) {
        if (hasCalculated_)
            ComputeCalculated(fresh);
        const int kf2 = d_->keyIndex.field;
        if (kf2 >= 0 && !SameKey(rows_[size_t(found)][size_t(kf2)], fresh[size_t(kf2)]))
            DropKeyIndex();
        rows_[size_t(found)] = std::move(fresh);
        ViewFollowRow(found);
        NotifyLayout();
        return true;
    }
    if (hasCalculated_)
        ComputeCalculated(fresh);
    rows_.push_back(std::move(fresh));
    rowIds_.push_back(nextRowId_++);
    KeyIndexAppended(int(rows_.size()) - 1);
    ViewFollowRow(int(rows_.size()) - 1);
    eof_ = bof_ = view_.empty();
    NotifyLayout();
    return true;
}

bool TDataSet::RefreshRowDrop(int keyIndex, const Variant &key)
{
    for (size_t p = 0; p < rows_.size(); ++p)
        if (Variant::compare(rows_[p][size_t(keyIndex)], key, false) == 0) {
            rows_.erase(rows_.begin() + qsizetype(p));
            rowIds_.erase(rowIds_.begin() + qsizetype(p));
            DropKeyIndex();
            RebuildView(true);
            eof_ = bof_ = view_.empty();
            NotifyLayout();
            EmitCurrent();
            break;
        }
    return true;
}

void TDataSet::AppendRecord(const QList<QPair<QString, Variant>> &values)
{
    Append();
    try {
        for (const auto &[name, value] : values)
            FieldByName(name)->SetValue(value);
        Post();
    } catch (...) {
        // Leave no half-made row behind for the next operation to post.
        if (state_ == DataSetState::Insert) {
            try {
                Cancel();
            } catch (...) {
            }
        }
        throw;
    }
}

void TDataSet::EmptyTable()
{
    const bool wasEditing = IsEditing();
    if (wasEditing)
        DropEdit();
    rows_.clear();
    rowIds_.clear();
    DropKeyIndex();
    view_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    if (!Active())
        return;
    NotifyLayout();
    if (wasEditing)
        EmitState();
    EmitCurrent();
    NotifyDetails();
}

// --- filter and sort -------------------------------------------------------

void TDataSet::RebuildAtFirst()
{
    RebuildView(false);
    bof_ = true;
    eof_ = view_.empty();
    RefreshCurrentCalc();
    NotifyLayout();
}

void TDataSet::Refilter()
{
    CheckBrowse();
    BeforeViewChange();
    Fire(BeforeScroll);
    RebuildAtFirst();
    FireScroll(true);
}

void TDataSet::SetFilter(const QString &filter)
{
    RowPredicate fn;
    if (!fields_.empty())
        fn = CompileFilter(filter, *this);
    filterText_ = filter;
    filterFn_ = std::move(fn);
    if (Active() && filtered_)
        Refilter();
}

void TDataSet::SetFiltered(bool on)
{
    if (on == filtered_)
        return;
    filtered_ = on;
    if (Active())
        Refilter();
}

void TDataSet::SetSort(const QString &fields)
{
    const QString old = sort_;
    sort_ = fields;
    if (fields_.empty())
        return;
    try {
        CompileFilterAndSort();
    } catch (...) {
        sort_ = old;
        CompileFilterAndSort();
        throw;
    }
    if (Active()) {
        CheckBrowse();
        BeforeViewChange();
        RebuildView(true);
        NotifyLayout();
        EmitCurrent();
    }
}

// --- master-detail ---------------------------------------------------------

void TDataSet::SetMaster(TDataSet *master, const QString &masterFields, const QString &detailFields)
{
    if (master == this)
        throw EDatabaseError(Name() + QStringLiteral(": Circular datalinks are not allowed"));
    const QStringList mf = splitFields(masterFields), df = splitFields(detailFields);
    if (master && (mf.isEmpty() || mf.size() != df.size()))
        throw EDatabaseError(Name() + QStringLiteral(": Master and detail field lists differ in length"));
    if (master_) {
        auto &v = master_->d_->details;
        v.erase(std::remove(v.begin(), v.end(), QPointer<TDataSet>(this)), v.end());
    }
    master_ = master;
    masterFields_ = master ? mf : QStringList();
    detailFields_ = master ? df : QStringList();
    if (master)
        master->d_->details.push_back(this);
    d_->detailIdx.clear();
    if (!fields_.empty() && master)
        ResolveLinks();
    if (Active()) {
        d_->masterApplied = false;
        MasterScrolled();
    }
}

QList<Variant> TDataSet::MasterValues() const
{
    QList<Variant> out;
    if (!master_)
        return out;
    for (const QString &name : masterFields_) {
        const TField *f = master_->FindField(name);
        out << (f ? f->Value() : Variant());
    }
    return out;
}

void TDataSet::NotifyDetails()
{
    if (d_->details.empty())
        return;
    const auto details = d_->details;   // a handler may relink
    for (const QPointer<TDataSet> &d : details)
        if (d)
            d->MasterScrolled();
    auto &v = d_->details;
    v.erase(std::remove(v.begin(), v.end(), QPointer<TDataSet>()), v.end());
}

void TDataSet::MasterScrolled()
{
    if (!Active())
        return;
    const QList<Variant> vals = MasterValues();
    const bool linked = master_ != nullptr;
    if (linked && d_->masterApplied && sameValues(vals, d_->appliedMaster))
        return;
    if (!linked && !d_->masterApplied && d_->appliedMaster.isEmpty())
        return;
    CheckBrowse();
    Fire(BeforeScroll);
    if (ReloadOnMasterChange() && !HoldsOwnRows()) {
        std::vector<Row> rows;
        LoadRows(rows, vals);
        AdoptRows(std::move(rows));
    }
    if (linked)
        ResolveLinks();
    d_->appliedMaster = vals;
    d_->masterApplied = linked;
    RebuildAtFirst();
    FireScroll(true);
}

// --- raw access ------------------------------------------------------------

const TDataSet::Row &TDataSet::VisibleRow(int i) const
{
    Row &row = const_cast<Row &>(rows_[size_t(view_[size_t(i)])]);
    if (hasCalculated_)
        ComputeCalculated(row);
    return row;
}

Variant TDataSet::FieldValue(int visibleRow, int field) const
{
    const int p = view_[size_t(visibleRow)];
    if (state_ == DataSetState::Edit && p == editRow_)
        return editBuf_[size_t(field)];
    Row &row = const_cast<Row &>(rows_[size_t(p)]);
    if (hasCalculated_ && fields_[size_t(field)]->Def().kind != FieldKind::Data)
        ComputeCalculated(row);
    return row[size_t(field)];
}

QString TDataSet::DisplayTextAt(int visibleRow, int field) const
{
    const int p = view_[size_t(visibleRow)];
    const Row *row = &rows_[size_t(p)];
    if (state_ == DataSetState::Edit && p == editRow_)
        row = &editBuf_;
    else if (hasCalculated_ && fields_[size_t(field)]->Def().kind != FieldKind::Data)
        ComputeCalculated(const_cast<Row &>(*row));
    ReadScope scope(row, &d_->readRow);
    return fields_[size_t(field)]->DisplayText();
}

// ---------------------------------------------------------------------------
// TMemTable

void TMemTable::LoadRows(std::vector<Row> &rows, const QList<Variant> &masterValues)
{
    // Memory tables hold their rows themselves (HoldsOwnRows).
    Q_UNUSED(rows);
    Q_UNUSED(masterValues);
}

} // namespace tv
