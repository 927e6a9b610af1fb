/*
 * Finds variables that share one PLC address and keeps a list of them that can be edited, modified
 * and deleted. FindSameAddress walks the sorted variable table, while TSameForm remembers one
 * address and reads its variables by SQL into a snapshot of rows. Changes go the other way: a row
 * number becomes an ID, the ID is located in the shared ValuesSetsT dataset, and the change is
 * made there. The dataset's signals and the end of most commands lead back to Requery, so the
 * snapshot follows what is stored.
 */
#include "settings/runtime/SameForm.h"

#include "common/UiHooks.h"
#include "database/Dm.h"
#include "database/UserEvents.h"
#include "database/tables/CodeSets.h"
#include "database/tables/RuleSupport.h"
#include "settings/runtime/NewValueForm.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace tv {

using rules::F;

// Types 1 and 11 match each other when the bit is equal, so type 1 on bit 3 equals type 11 on bit
// 3. A bit never equals a whole-word type, and for word types BitNo is ignored.
bool TVarAddress::Same(const TVarAddress &o) const
{
    if (Variant::compare(Plc, o.Plc, false) != 0 || Variant::compare(FCode, o.FCode, false) != 0
        || Variant::compare(WordNo, o.WordNo, false) != 0)
        return false;
    if (IsBitType(TypeI) && IsBitType(o.TypeI))
        return BitNo == o.BitNo;
    return TypeI == o.TypeI && !IsBitType(TypeI);
}

namespace {

// Field indexes looked up once, so a walk over the whole table does not search fields by name for
// each row. At must get the same dataset the indexes were taken from.
struct TAddressFields {
    int plc, fcode, word, bit, type;
    explicit TAddressFields(const TDataSet &vs)
        : plc(F(vs, "PlcID")->Index()), fcode(F(vs, "FCode")->Index()), word(F(vs, "WordNo")->Index()),
          bit(F(vs, "BitNo")->Index()), type(F(vs, "TypeI")->Index())
    {
    }
    TVarAddress At(const TDataSet &vs, int row) const
    {
        TVarAddress a;
        a.Plc = vs.FieldValue(row, plc);
        a.FCode = vs.FieldValue(row, fcode);
        a.WordNo = vs.FieldValue(row, word);
        const Variant b = vs.FieldValue(row, bit);
        // A null bit becomes -1 so that it cannot be taken for bit 0.
        a.BitNo = b.isNull() ? -1 : b.toInt();
        a.TypeI = vs.FieldValue(row, type).toInt();
        return a;
    }
};

} // namespace

TVarAddress VarAddressAt(const TDataSet &vs, int visibleRow) { return TAddressFields(vs).At(vs, visibleRow); }

// Compares each row only with the one before it, which relies on the sort bringing rows of one
// PLC, space, word and bit together. An empty table and a single row both give -1.
int FindSameAddress(TDataSet &vs)
{
    const QString sort = QString::fromLatin1(SameAddressSort);
    if (vs.Sort() != sort)
        vs.SetSort(sort);
    // Count and position are read after the sort, since sorting can renumber the rows.
    const int n = vs.RecordCount();
    if (n == 0)
        return -1;
    const TAddressFields f(vs);
    // RecNo counts from 1 and the walk from 0; max keeps a missing current row from giving -1.
    const int start = std::max(vs.RecNo() - 1, 0);
    TVarAddress prev = f.At(vs, start);
    // With 5 rows and RecNo 3, start is 2 and the rows tested are 3, 4, 0, 1; row 0 is compared
    // with row 4 across the wrap. The start row is never returned, so repeating the search from a
    // found row moves on.
    for (int i = (start + 1) % n; i != start; i = (i + 1) % n) {
        const TVarAddress cur = f.At(vs, i);
        if (cur.Same(prev))
            return i;
        prev = cur;
    }
    return -1;
}

// ---- the window ------------------------------------------------------------

std::function<void(TSameForm *)> &SameFormShow()
{
    // Returned by reference so that the window layer can assign it; empty until then.
    static std::function<void(TSameForm *)> show;
    return show;
}

namespace {

// ValuesSets fields of the list; the first five come from the PLC.
const QStringList &Fields()
{
    // The order is a contract: the SELECT in Requery and the captions in ColumnCaption follow it
    // position by position. A new column must go into all three at the same place.
    static const QStringList f = {"Plc",   "IP",      "Port",     "Serial",     "Address",  "Block",
                                  "ValueName", "TypeI", "FCode",  "WordNo",     "BitNo",    "Scale",
                                  "SaveFlag", "LongName", "ID",   "Expression", "WriteToPlc", "LifeSign"};
    return f;
}
constexpr int PlcColumns = 5;

} // namespace

TSameForm::TSameForm(TAdminHost host, TActions actions, QObject *parent)
    : QObject(parent), host_(std::move(host)), actions_(std::move(actions))
{
    // The list follows every change of the variables (the dialog, a delete).
    if (Dm && Dm->ValuesSetsT) {
        // Using this as the context object ends the connections when the form is destroyed.
        connect(Dm->ValuesSetsT, &TDataSet::rowChanged, this, [this] { Requery(); });
        connect(Dm->ValuesSetsT, &TDataSet::layoutChanged, this, [this] { Requery(); });
    }
}

const QStringList &TSameForm::ColumnFields() { return Fields(); }

QString TSameForm::ColumnCaption(int col)
{
    static const QStringList captions = {"Plc neve", "IP cím",  "IP Port(502)", "Soros port", "Slave Address", "Block",
                                         "Változónév", "Tipus", "Címtér",       "WordNo",     "BitNo",         "Scale",
                                         "Mentés",   "Hosszú név", "ID",       "Expression", "WriteToPlc",    "LifeSign"};
    return col >= 0 && col < captions.size() ? captions[col] : QString();
}

bool TSameForm::ColumnEditable(int col)
{
    // Type and address space are shown as looked-up texts, not as their stored codes, and the ID
    // is what ties a listed row to its record.
    static const QStringList readOnly = {"TypeI", "FCode", "SaveFlag", "ID"};
    return col >= PlcColumns && col < Fields().size() && !readOnly.contains(Fields()[col]);
}

void TSameForm::Fill(const TVarAddress &a)
{
    address_ = a;
    Requery();
}

void TSameForm::Requery()
{
    // Cleared first, so no address, no connection or a failed query all end in an empty list, and
    // listChanged is still emitted.
    rows_.clear();
    if (address_ && Dm && Dm->Connection && Dm->Connection->Connected()) {
        // The LEFT JOIN keeps a variable whose PLC row is missing; its first five columns are then
        // null.
        QString sql = QStringLiteral(
            "SELECT p.Name, p.IP, p.Port, p.Serial, p.Address, v.Block, v.ValueName, v.TypeI, v.FCode, v.WordNo, "
            "v.BitNo, v.Scale, v.SaveFlag, v.LongName, v.ID, v.Expression, v.WriteToPlc, v.LifeSign "
            "FROM ValuesSets v LEFT JOIN Plc p ON p.ID = v.PlcID WHERE v.WordNo = ? AND v.PlcID = ? AND v.FCode = ?");
        QVariantList params = {address_->WordNo.toQVariant(), address_->Plc.toQVariant(), address_->FCode.toQVariant()};
        // Only bit types are narrowed by bit, so bit 4 is not listed for bit 3. Other types are
        // listed by PLC, space and word alone. The extra parameter must stay last, like its
        // placeholder.
        if (TVarAddress::IsBitType(address_->TypeI)) {
            sql += QStringLiteral(" AND v.BitNo = ?");
            params << address_->BitNo;
        }
        QSqlQuery q = Dm->Connection->Prepare(sql + QStringLiteral(" ORDER BY v.ID"));
        for (qsizetype i = 0; i < params.size(); ++i)
            q.bindValue(int(i), params[i]);
        if (q.exec())
            while (q.next()) {
                QVariantList r;
                for (int c = 0; c < Fields().size(); ++c)
                    r << q.value(c);
                rows_ << r;
            }
    }
    emit listChanged();
}

QVariant TSameForm::Value(int row, int col) const
{
    if (row < 0 || row >= rows_.size() || col < 0 || col >= Fields().size())
        return QVariant();
    const QVariant &v = rows_[row][col];
    const QString &f = Fields()[col];
    if (f == QLatin1String("TypeI"))
        return LookupText(QStringLiteral("ValueTypeT"), Variant::fromQVariant(v));
    if (f == QLatin1String("FCode"))
        return LookupText(QStringLiteral("FCodeT"), Variant::fromQVariant(v));
    if (f == QLatin1String("SaveFlag"))
        return LookupText(QStringLiteral("SaveFlagT"), Variant::fromQVariant(v));
    return v;
}

int TSameForm::RowID(int row) const
{
    // Returns 0 for a row outside the list, which callers treat as no variable.
    static const int id = int(Fields().indexOf(QStringLiteral("ID")));
    return row >= 0 && row < rows_.size() ? rows_[row][id].toInt() : 0;
}

int TSameForm::Find(int id) const
{
    for (int r = 0; r < rows_.size(); ++r)
        if (RowID(r) == id)
            return r;
    return -1;
}

bool TSameForm::SetValue(int row, int col, const QVariant &value)
{
    // The administrator check comes last, so a read-only column or a row outside the list is
    // refused without reaching it.
    if (!ColumnEditable(col) || row < 0 || row >= rows_.size() || !AdminAllowed(host_, QStringLiteral("Egyező címek")))
        return false;
    // Copied before the post, because a dataset signal can run Requery meanwhile and rebuild
    // rows_, leaving the row number pointing elsewhere. The blocker below silences this object's
    // listChanged, not those incoming signals.
    const int id = RowID(row);
    const QString field = Fields()[col];
    TDataSet &vs = *Dm->ValuesSetsT;
    // The dataset is shared, so its current row is put back after success and failure alike.
    const TDataSet::Bookmark keep = vs.GetBookmark();
    bool stored = false;
    QString old, what;
    {
        // The list is refilled once, after the post and its rules.
        const QSignalBlocker block(this);
        try {
            if (!vs.Locate(QStringLiteral("ID"), Variant(id)))
                throw EDatabaseError(QStringLiteral("A változó nem található: %1").arg(id));
            old = F(vs, field.toLatin1().constData())->AsString();
            vs.Edit();
            TField *f = vs.FieldByName(field);
            // A real bool is stored directly; everything else goes in as text for the field to
            // convert.
            if (f->DataType() == FieldType::Boolean && value.typeId() == QMetaType::Bool)
                f->SetAsBoolean(value.toBool());
            else
                f->SetAsString(value.toString());
            vs.Post();
            stored = true;
            what = F(vs, "Block")->AsString() + QLatin1Char('.') + F(vs, "ValueName")->AsString();
        } catch (const std::exception &e) {
            // A failed edit or post can leave the row in edit state; it is cancelled before the
            // bookmark moves the dataset. EAbort ends the edit without a message.
            if (vs.State() != DataSetState::Browse)
                vs.Cancel();
            if (!dynamic_cast<const EAbort *>(&e))
                ShowDbError(QStringLiteral("Hiba a változó mentésekor. ") + ExceptionText(e));
        }
        vs.GotoBookmark(keep);
    }
    if (stored)
        LogUserEvent(QStringLiteral("Egyező címek: %1 (ID %2) %3: %4 -> %5")
                         .arg(what).arg(id).arg(field, old, value.toString()));
    // Run after a refusal too, so the cell shows the stored value again instead of the typed one.
    Requery();
    return stored;
}

void TSameForm::ModVarBtnClick(int row)
{
    const int id = RowID(row);
    // ModifyCurrent works on the dataset's current row, so the variable must be located first.
    // That row stays current afterwards.
    if (!id || !Dm->ValuesSetsT->Locate(QStringLiteral("ID"), Variant(id)))
        return;
    if (actions_.ModifyCurrent)
        actions_.ModifyCurrent();
    Requery();
}

void TSameForm::DelVarBtnClick(const QList<int> &rows)
{
    // Row numbers are turned into IDs before anything is deleted, because each deletion can refill
    // the list and shift the rows.
    QList<int> ids;
    for (int r : rows)
        if (const int id = RowID(r))
            ids << id;
    if (ids.isEmpty())
        return;
    DelValueBtnClick(host_, ids);
    Requery();
}

void TSameForm::ToolButton8Click()
{
    if (actions_.SearchNext)
        actions_.SearchNext();
}

} // namespace tv
