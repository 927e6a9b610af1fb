/*
 * Builds a table model over the variables data set and turns the user's choice into a result.
 * load() copies the records into all_, and refilter() derives shown_, the visible rows, as indexes
 * into it. Selection and current row are also indexes into all_, so they survive filtering but not
 * a reload, which clears them. Public methods take visible rows and translate them through shown_.
 * FormCreate() has to run first, because the constructor stores the options without reading any
 * data.
 */
#include "settings/runtime/VarFindForm.h"
#include "common/DelphiFmt.h"
#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/PlcNames.h"
#include "database/UserEvents.h"
#include "database/dataset/DataSet.h"
#include "database/tables/CodeSets.h"
#include "database/vars/Var.h"

namespace tv {

namespace {
// Both arrays are indexed by the Column enum, so their order has to follow it exactly. A new
// column needs an entry in each at the same position.
const char *const Fields[TVarFindForm::ColCount] = {"PlcID", "Block",  "ValueName", "TypeI",    "FCode", "WordNo",
                                                   "BitNo", "Scale", "SaveFlag",  "LongName", "ID"};
const char *const Captions[TVarFindForm::ColCount] = {"PLC", "Blokk", "Változónév", "Típus",     "Címtér", "Cím",
                                                     "Bit", "Skála", "Mentés",     "Hosszú név", "ID"};
// Red, blue, green, yellow, maroon, orange, purple, grey, cyan, navy as
// Windows colours (0x00BBGGRR).
constexpr TColor Palette[10] = {0x0000FF, 0xFF0000, 0x008000, 0x00FFFF, 0x000080,
                                0x00A5FF, 0x800080, 0x808080, 0xFFFF00, 0x800000};

bool isBit(int type) { return type == 1 || type == 11; }

// The plain list's names compare as the variable list finds a name: a block
// before the first ".", ASCII letters without case.
bool sameName(const QString &entry, const QString &block, const QString &name)
{
    // Splits at the first point: "A.B.C" means block "A" and name "B.C". An entry without a point
    // is compared with the name alone and so matches that name in every block.
    const qsizetype p = entry.indexOf(QLatin1Char('.'));
    if (p < 0)
        return CompareTextAscii(entry, name) == 0;
    return CompareTextAscii(entry.left(p), block) == 0 && CompareTextAscii(entry.mid(p + 1), name) == 0;
}
} // namespace

TVarFindForm::TVarFindForm(const TVarFindOptions &options, TVarFindHost host, QObject *parent)
    : QAbstractTableModel(parent), options_(options), host_(std::move(host))
{
}

QString TVarFindForm::ColumnField(int column)
{
    return column >= 0 && column < ColCount ? QLatin1String(Fields[column]) : QString();
}

// The second modulo keeps negative numbers in range: -1 gives -1 + 10 = 9, the last colour.
TColor TVarFindForm::PaletteColor(int n) { return Palette[((n % 10) + 10) % 10]; }

TVarFindLine TVarFindForm::DefaultLine(int count, bool smooth)
{
    TVarFindLine l;
    l.Color = PaletteColor(count);
    // The style changes after each round of ten colours and starts again after thirty lines. With
    // 12 lines present the new one gets colour 2 and style 1; with 30 it gets colour 0 and style
    // 0.
    l.LineStyle = (count % 30) / 10;
    l.LineWidth = 2;
    l.LeftAxis = false;
    l.Offset = 0;
    l.Smooth = smooth;
    l.Average = 0;
    return l;
}

void TVarFindForm::FormCreate()
{
    // The line is settled in three steps whose order matters: defaults first, then Preselect()
    // sets the steps from the variable's type, and a given InitialLine replaces everything last.
    if (Mode() == TVarFindMode::Chart)
        Line = DefaultLine(options_.ChartLineCount, true);
    nameFilterOn_ = false;
    if (Mode() == TVarFindMode::Plain && !options_.ExistLst.isEmpty()) {
        // The name list and its switch have to be set before load(), which already filters by
        // them.
        exist_ = options_.ExistLst;
        nameFilterOn_ = options_.FilterOn;
    }
    load();
    if (Mode() == TVarFindMode::Chart) {
        if (options_.PreselectID > 0)
            Preselect(options_.PreselectID);
        if (options_.HasLine)
            Line = options_.InitialLine;   // a changed line keeps its own steps
    }
}

QString TVarFindForm::Caption() const
{
    switch (Mode()) {
    case TVarFindMode::Chart: return QStringLiteral("Válozó hozzáadása");
    case TVarFindMode::Monitor: return QStringLiteral("Monitorozott változó hozzáadása");
    case TVarFindMode::Plain: break;
    }
    return QStringLiteral("Változó adatok");
}

bool TVarFindForm::ButtonPanelVisible() const
{
    // The single add button takes precedence over any panel setting, even Shown.
    if (options_.SingleAddButton)
        return false;
    switch (options_.ButtonPanel) {
    case TVarFindOptions::Panel::Shown: return true;
    case TVarFindOptions::Panel::Hidden: return false;
    case TVarFindOptions::Panel::Default: break;
    }
    return Mode() != TVarFindMode::Plain;
}

TVarFindForm::Row TVarFindForm::readRow(int i, const QHash<qint64, QString> &plcs) const
{
    TDataSet &vs = *Dm->ValuesSetsT;
    // A negative i reads the data set's current record through the field; otherwise record i is
    // read by index. EditCell() uses the first way after posting, load() the second.
    auto value = [&](int c) {
        const TField *f = vs.FindField(QLatin1String(Fields[c]));
        return f ? (i < 0 ? f->Value() : vs.FieldValue(i, f->Index())) : Variant();
    };
    Row r;
    r.id = int(value(ColID).toInt());
    r.type = int(value(ColType).toInt());
    r.block = value(ColBlock).toString();
    r.valueName = value(ColValueName).toString();
    for (int c = 0; c < ColCount; ++c) {
        const Variant v = value(c);
        switch (c) {
        // An unknown PLC ID leaves the cell empty, since the hash returns a default string.
        case ColPlc: r.cells << plcs.value(v.toInt()); break;
        case ColType: r.cells << (v.isNull() ? QString() : LookupText(QStringLiteral("ValueTypeT"), v)); break;
        case ColFCode: r.cells << (v.isNull() ? QString() : LookupText(QStringLiteral("FCodeT"), v)); break;
        case ColSave: r.cells << (v.isNull() ? QString() : LookupText(QStringLiteral("SaveFlagT"), v)); break;
        case ColScale: r.cells << (v.isNull() ? QString() : FloatToStr(v.toDouble())); break;
        case ColLongName:
            // The saved-variable lists show a missing long name as the name.
            r.cells << (v.toString().isEmpty() && Mode() != TVarFindMode::Plain
                            ? (r.block.isEmpty() ? r.valueName : r.block + QLatin1Char('.') + r.valueName)
                            : v.toString());
            break;
        default: r.cells << v.toString(); break;
        }
    }
    return r;
}

void TVarFindForm::load()
{
    // The reset has to begin before the lists are cleared, or an attached view could ask for rows
    // that are gone. The picks and the current index go too, because they point into the old all_.
    beginResetModel();
    all_.clear();
    picks_.clear();
    current_ = -1;
    if (Dm && Dm->ValuesSetsT && Dm->ValuesSetsT->Active()) {
        TDataSet &vs = *Dm->ValuesSetsT;
        const QHash<qint64, QString> plcs = PlcNamesById();
        const TField *save = vs.FindField(QStringLiteral("SaveFlag"));
        const bool savedOnly = Mode() != TVarFindMode::Plain;
        all_.reserve(vs.RecordCount());
        for (int i = 0; i < vs.RecordCount(); ++i) {
            if (savedOnly) {
                // Chart and monitor mode drop variables whose SaveFlag is null or negative; 0
                // counts as saved. If the field itself is missing, the value is null and the list
                // ends up empty.
                const Variant s = save ? vs.FieldValue(i, save->Index()) : Variant();
                if (s.isNull() || s.toInt() < 0)
                    continue;
            }
            all_ << readRow(i, plcs);
        }
    }
    QList<QStringList> cells;
    cells.reserve(all_.size());
    for (const Row &r : all_)
        cells << r.cells;
    // The filter receives the cells in the order of all_, so Accepts(i) and all_[i] mean the same
    // variable.
    filter_.SetRows(cells);
    refilter();
    endResetModel();
}

bool TVarFindForm::nameListed(const Row &r) const
{
    for (const QString &e : exist_)
        if (sameName(e, r.block, r.valueName))
            return true;
    return false;
}

void TVarFindForm::refilter()
{
    // Only shown_ is rebuilt here. picks_ and current_ stay as they are, which is what keeps rows
    // chosen while a filter hides them. Callers wrap this in a model reset.
    shown_.clear();
    const bool names = nameFilterOn_ && Mode() == TVarFindMode::Plain;
    for (int i = 0; i < all_.size(); ++i)
        if (filter_.Accepts(i) && (!names || nameListed(all_[i])))
            shown_ << i;
}

int TVarFindForm::SetExistLst(const QStringList &names)
{
    exist_ = names;
    nameFilterOn_ = true;
    load();
    // Only the first name is looked for. If it is missing or hidden by the filter row, the answer
    // is -1 even when other listed variables are visible. The row found becomes current but is not
    // added to the picks.
    for (int row = 0; row < shown_.size() && !names.isEmpty(); ++row)
        if (sameName(names.first(), all_[shown_[row]].block, all_[shown_[row]].valueName)) {
            current_ = shown_[row];
            return row;
        }
    return -1;
}

void TVarFindForm::SetNameFilterOn(bool on)
{
    // An unchanged switch returns early, because a model reset makes views drop their selection
    // and scroll state.
    if (on == nameFilterOn_)
        return;
    beginResetModel();
    nameFilterOn_ = on;
    refilter();
    endResetModel();
}

void TVarFindForm::SetFilter(int column, const QString &text)
{
    if (!filter_.SetText(column, text))
        return;
    beginResetModel();
    refilter();
    endResetModel();
}

int TVarFindForm::RowOfId(int id) const
{
    for (int row = 0; row < shown_.size(); ++row)
        if (all_[shown_[row]].id == id)
            return row;
    return -1;
}

int TVarFindForm::IdAt(int row) const { return row >= 0 && row < shown_.size() ? all_[shown_[row]].id : 0; }

TVarFindPick TVarFindForm::PickAt(int row) const
{
    TVarFindPick p;
    if (row >= 0 && row < shown_.size()) {
        const Row &r = all_[shown_[row]];
        p.ID = r.id;
        p.Block = r.block;
        p.ValueName = r.valueName;
    }
    return p;
}

void TVarFindForm::SetSelected(int row, bool on)
{
    if (row < 0 || row >= shown_.size())
        return;
    const int i = shown_[row];
    // In single selection a new row replaces the old one. Switching a row off empties the picks
    // but leaves current_, so Picks() still answers with the current row.
    if (!options_.MultiSelect) {
        picks_.clear();
        if (on)
            picks_ << i;
        current_ = on ? i : current_;
        return;
    }
    // Choosing a row again does not move it: picks made as 5, 2, 5 stay 5, 2. Removing and
    // choosing it again puts it at the end.
    if (on && !picks_.contains(i))
        picks_ << i;
    else if (!on)
        picks_.removeAll(i);
    if (on)
        current_ = i;
}

void TVarFindForm::ClearSelection() { picks_.clear(); }

QList<TVarFindPick> TVarFindForm::Picks() const
{
    QList<TVarFindPick> out;
    // Without any pick the current row stands in, so confirming works without an explicit
    // selection. With neither, the list is empty.
    const QList<int> order = picks_.isEmpty() && current_ >= 0 ? QList<int>{current_} : picks_;
    for (int i : order) {
        TVarFindPick p;
        p.ID = all_[i].id;
        p.Block = all_[i].block;
        p.ValueName = all_[i].valueName;
        out << p;
    }
    return out;
}

void TVarFindForm::SetCurrent(int row)
{
    if (row >= 0 && row < shown_.size())
        current_ = shown_[row];
}

// indexOf gives -1 for a current variable that the filter hides, so the caller cannot tell this
// from having no current row.
int TVarFindForm::Current() const { return current_ < 0 ? -1 : int(shown_.indexOf(current_)); }

void TVarFindForm::RowClicked(int row)
{
    SetCurrent(row);
    // A click can switch the steps on but does not switch them off for other types, so a choice
    // the user made stays. Preselect(), by contrast, sets the flag either way.
    if (Mode() == TVarFindMode::Chart && row >= 0 && row < shown_.size() && isBit(all_[shown_[row]].type))
        Line.Stair = true;
}

void TVarFindForm::Preselect(int id)
{
    const int row = RowOfId(id);
    if (row < 0)
        return;
    SetSelected(row, true);
    current_ = shown_[row];
    Line.Stair = isBit(all_[shown_[row]].type);
}

TVarFindResult TVarFindForm::Result() const
{
    // Works on a copy, so the Invert setting in Line is kept and returns if steps are switched on
    // again.
    TVarFindResult r;
    r.Picks = Picks();
    r.Line = Line;
    if (!r.Line.Stair)
        r.Line.Invert = false;   // "Inverz" is only taken with steps
    return r;
}

void TVarFindForm::FormClose()
{
    // A record still being edited or inserted is posted; if the post fails it is cancelled, so the
    // shared data set returns to browsing instead of staying in an edit.
    if (Dm && Dm->ValuesSetsT && Dm->ValuesSetsT->State() != DataSetState::Browse) {
        try {
            Dm->ValuesSetsT->Post();
        } catch (const std::exception &) {
            Dm->ValuesSetsT->Cancel();
        }
    }
    if (Dm && Dm->IntervallT && Dm->IntervallT->Active() &&
        Dm->IntervallT->Locate(QStringLiteral("IdoStr"), Variant(QStringLiteral("Nincs")), loCaseInsensitive)) {
        try {
            Dm->IntervallT->Delete();
        } catch (const std::exception &) {
        }
    }
}

// The checks run from cheap to consequential: cell and mode, rights, unchanged text, then finding
// the record. Design mode and the undo snapshot come only after all of them, so a refused edit
// leaves no empty undo step.
bool TVarFindForm::EditCell(int row, int column, const QString &text, QString *reason)
{
    // A non-empty reason is both shown as a warning and handed back. An empty one refuses
    // silently.
    auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        if (!why.isEmpty())
            UserPrompt().ShowMessage(why, TUserPrompt::Kind::Warning);
        return false;
    };
    if (!Editable() || row < 0 || row >= shown_.size() || !flags(index(row, column)).testFlag(Qt::ItemIsEditable))
        return refuse(QString());
    if (!host_.Admin100 || !host_.Admin100())
        return refuse(QStringLiteral("Ehhez nincs jogosultsága."));
    const int i = shown_[row];
    // Unchanged text counts as success and skips the snapshot, the post and the log entry.
    if (all_[i].cells.value(column) == text)
        return true;
    TDataSet *vs = Dm ? Dm->ValuesSetsT : nullptr;
    // Locate also moves the data set to this record. Edit(), Post() and the reread below all
    // depend on that position.
    if (!vs || !vs->Active() || !vs->Locate(QStringLiteral("ID"), Variant(all_[i].id)))
        return refuse(QStringLiteral("A változó nem található: ") + all_[i].cells.value(ColValueName));
    if (host_.EnterDesign)
        host_.EnterDesign();
    if (host_.MakeUndoValues)
        host_.MakeUndoValues(QStringLiteral("Érték módosítás"));
    QString value = text;
    // A decimal comma is accepted in the numeric columns, so "1,5" is stored as "1.5". In names
    // and blocks a comma is left alone.
    if (column == ColScale || column == ColWordNo || column == ColBitNo)
        value.replace(QLatin1Char(','), QLatin1Char('.'));
    try {
        vs->Edit();
        vs->FieldByName(QLatin1String(Fields[column]))->SetAsString(value);
        vs->Post();
    } catch (const std::exception &e) {
        // The row shows what is stored, not the refused text.
        if (vs->State() != DataSetState::Browse)
            vs->Cancel();
        // all_ was not touched, so announcing the row as changed is enough to make views fetch the
        // stored text again.
        const QModelIndex a = index(row, 0), b = index(row, ColCount - 1);
        emit dataChanged(a, b);
        // EAbort means the rule has already told the user, so the reason stays empty and no second
        // message appears.
        return refuse(dynamic_cast<const EAbort *>(&e) ? QString() : ExceptionText(e));
    }
    // Rereads the whole record, because table rules may have changed other fields during the post.
    // The filter gets the new cells but shown_ is not rebuilt, so the edited row stays in view
    // even if it no longer matches, until the next refiltering.
    all_[i] = readRow(-1, PlcNamesById());
    filter_.SetRow(i, all_[i].cells);
    emit dataChanged(index(row, 0), index(row, ColCount - 1));
    LogUserEvent(QStringLiteral("Változó módosítás: ") +
                 (all_[i].block.isEmpty() ? all_[i].valueName : all_[i].block + QLatin1Char('.') + all_[i].valueName));
    return true;
}

int TVarFindForm::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(shown_.size()); }
int TVarFindForm::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColCount; }

QVariant TVarFindForm::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size() || index.column() >= ColCount)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return all_[shown_[index.row()]].cells.value(index.column());
    if (role == Qt::TextAlignmentRole &&
        (index.column() == ColWordNo || index.column() == ColBitNo || index.column() == ColScale || index.column() == ColID))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant TVarFindForm::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (o == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < ColCount ? QString::fromUtf8(Captions[section]) : QVariant();
}

Qt::ItemFlags TVarFindForm::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int c = index.column();
    // PLC, type, address space and saving period show look-up texts, which EditCell() would write
    // as raw field values, so they stay read-only along with the ID.
    if (Editable() && (c == ColBlock || c == ColValueName || c == ColWordNo || c == ColBitNo || c == ColScale ||
                       c == ColLongName))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TVarFindForm::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return EditCell(index.row(), index.column(), value.toString());
}

} // namespace tv
