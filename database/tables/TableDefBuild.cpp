/*
 * Edits table declarations in memory so that one table can be described as another with changes.
 * DerivedTable copies the stored columns of a base, applies the moves and then the retypes; the
 * other functions change a declaration in place. They find columns through IndexOf or Column, and
 * a name that is not found leaves the table as it was, except for InsertAfter, which appends.
 */
#include "database/tables/TableDefBuild.h"

namespace tv::tabledef {

namespace {

int IndexOf(const TableDef &t, const QString &column)
{
    for (int i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer leads into t.fields and is good only until columns are inserted or removed.
FieldDef *Column(TableDef &t, const QString &column)
{
    const int i = IndexOf(t, column);
    return i < 0 ? nullptr : &t.fields[i];
}

} // namespace

TableDef DerivedTable(const TableDef *base, const QString &name, const QList<Move> &moves,
                      const QList<FieldDef> &retypes)
{
    TableDef t;
    t.name = name;
    if (!base)
        return t;
    // Snapshots, copies and mirrors hold stored columns only.
    for (const FieldDef &f : base->fields)
        if (f.stored())
            t.fields << f;
    // Moves run in their given order, each on the result of the one before.
    for (const Move &m : moves) {
        const int from = IndexOf(t, m.field);
        if (from < 0)
            continue;
        // Taken out before the target is looked up, so the position is counted in the shortened
        // list: moving A after C in A, B, C gives B, C, A. A column moved after itself lands at
        // the end.
        const FieldDef f = t.fields.takeAt(from);
        InsertAfter(t, m.after, {f});
    }
    Retype(t, retypes);
    return t;
}

void Retype(TableDef &t, const QList<FieldDef> &columns)
{
    for (const FieldDef &c : columns) {
        if (FieldDef *f = Column(t, c.name)) {
            f->type = c.type;
            f->size = c.size;
            f->required = c.required;
        }
    }
}

void Replace(TableDef &t, const QList<FieldDef> &columns)
{
    for (const FieldDef &c : columns)
        if (FieldDef *f = Column(t, c.name))
            *f = c;
}

void Drop(TableDef &t, const QStringList &columns)
{
    for (const QString &c : columns) {
        const int i = IndexOf(t, c);
        if (i >= 0)
            t.fields.removeAt(i);
    }
}

void DropAfter(TableDef &t, const QString &last)
{
    const int i = IndexOf(t, last);
    // With the columns A, B, C, D and last = B the index is 1 and two columns stay.
    if (i >= 0)
        t.fields.resize(i + 1);
}

void InsertAfter(TableDef &t, const QString &after, const QList<FieldDef> &columns)
{
    const int i = IndexOf(t, after);
    // Advancing at with each insertion keeps the given order; a fixed position would reverse it.
    int at = i < 0 ? t.fields.size() : i + 1;
    for (const FieldDef &c : columns)
        t.fields.insert(at++, c);
}

void Relabel(TableDef &t, const QList<std::pair<QString, QString>> &labels)
{
    for (const auto &[column, label] : labels)
        if (FieldDef *f = Column(t, column))
            f->displayLabel = label;
}

void Unlabel(TableDef &t, const QStringList &columns)
{
    for (const QString &c : columns)
        if (FieldDef *f = Column(t, c))
            f->displayLabel.clear();
}

void Unlabel(TableDef &t)
{
    for (FieldDef &f : t.fields)
        f.displayLabel.clear();
}

void Unpick(TableDef &t, const QStringList &columns)
{
    for (const QString &c : columns) {
        if (FieldDef *f = Column(t, c)) {
            // Path edits set by FolderPath and FilePath live in these same lookup fields, so they
            // are removed too.
            f->lookupDataSet.clear();
            f->keyFields.clear();
            f->lookupKeyFields.clear();
            f->lookupResultField.clear();
        }
    }
}

void Require(TableDef &t, const QStringList &columns)
{
    for (const QString &c : columns)
        if (FieldDef *f = Column(t, c))
            f->required = true;
}

} // namespace tv::tabledef
