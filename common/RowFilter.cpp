/*
 * Decides which rows of a grid pass the texts typed above its columns. SetRows stores the cells
 * case-folded and SetText compiles a column's text into a pattern, so Accepts only compares
 * prepared strings. Apply walks the rows through Accepts and returns their indexes; it keeps no
 * result, so call it again after a change of rows or texts.
 */
#include "common/RowFilter.h"

namespace tv {

// The two lists always have one entry per column, which lets SetText and Accepts index them alike.
TRowFilter::TRowFilter(int columns, Rule rule) : rule_(rule)
{
    for (int c = 0; c < columns; ++c) {
        texts_ << QString();
        patterns_ << Pattern();
    }
}

TRowFilter::Pattern TRowFilter::compile(const QString &text, Rule rule)
{
    Pattern p;
    const QString f = text.toCaseFolded();
    // Under Contains a "%" is an ordinary character. Under Start "ab%cd" gives "ab" and "cd", and
    // "%cd" gives an empty first part, which every cell starts with.
    p.parts = rule == Rule::Start ? f.split(QLatin1Char('%')) : QStringList{f};
    return p;
}

bool TRowFilter::matchFolded(const QString &cell, const Pattern &p, Rule rule)
{
    if (rule == Rule::Contains)
        return cell.contains(p.parts.first());
    // The first part anchors at the start, the others follow in order.
    if (!cell.startsWith(p.parts.first()))
        return false;
    // Searching goes on behind the last hit, so parts cannot overlap: "ab%b" rejects "ab" but
    // accepts "abb". The end is not anchored.
    qsizetype at = p.parts.first().size();
    for (qsizetype i = 1; i < p.parts.size(); ++i) {
        if (p.parts[i].isEmpty())
            continue;
        const qsizetype found = cell.indexOf(p.parts[i], at);
        if (found < 0)
            return false;
        at = found + p.parts[i].size();
    }
    return true;
}

bool TRowFilter::Matches(const QString &cell, const QString &text, Rule rule)
{
    return text.isEmpty() || matchFolded(cell.toCaseFolded(), compile(text, rule), rule);
}

void TRowFilter::SetRows(const QList<QStringList> &rows)
{
    folded_.clear();
    folded_.reserve(rows.size());
    for (const QStringList &r : rows) {
        QStringList f;
        f.reserve(r.size());
        for (const QString &s : r)
            f << s.toCaseFolded();
        folded_ << f;
    }
}

void TRowFilter::SetRow(int row, const QStringList &cells)
{
    if (row < 0 || row >= folded_.size())
        return;
    QStringList f;
    for (const QString &s : cells)
        f << s.toCaseFolded();
    folded_[row] = f;
}

bool TRowFilter::SetText(int column, const QString &text)
{
    // An unknown column also gives false, so the caller sees no reason to filter again.
    if (column < 0 || column >= texts_.size() || texts_[column] == text)
        return false;
    texts_[column] = text;
    patterns_[column] = compile(text, rule_);
    return true;
}

bool TRowFilter::Empty() const
{
    for (const QString &t : texts_)
        if (!t.isEmpty())
            return false;
    return true;
}

bool TRowFilter::Accepts(int row) const
{
    if (row < 0 || row >= folded_.size())
        return false;
    const QStringList &cells = folded_[row];
    // A row shorter than the column count is read as having empty cells there.
    for (int c = 0; c < texts_.size(); ++c)
        if (!texts_[c].isEmpty() && !matchFolded(cells.value(c), patterns_[c], rule_))
            return false;
    return true;
}

QList<int> TRowFilter::Apply() const
{
    QList<int> out;
    out.reserve(folded_.size());
    for (int r = 0; r < folded_.size(); ++r)
        if (Accepts(r))
            out << r;
    return out;
}

} // namespace tv
