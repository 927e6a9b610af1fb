#pragma once
// The filter row of a grid: one text per column, every non-empty one must
// match its cell. Texts and cells compare case-folded (Unicode, so "érték"
// matches "Érték_0"). Cells are folded once when the rows are set; a keystroke
// only re-walks the rows.

#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

class TRowFilter {
public:
    enum class Rule {
        Contains,   // the text anywhere in the cell
        Start       // the cell starts with the text; "%" stands for any run
    };
    explicit TRowFilter(int columns = 0, Rule rule = Rule::Contains);

    int Columns() const { return int(texts_.size()); }
    Rule MatchRule() const { return rule_; }
    // The rows' cells (one list per row, Columns() cells each).
    void SetRows(const QList<QStringList> &rows);
    void SetRow(int row, const QStringList &cells);
    // False when the text did not change.
    bool SetText(int column, const QString &text);
    QString Text(int column) const { return texts_.value(column); }
    bool Empty() const;
    // Rows passing every column's text, ascending.
    QList<int> Apply() const;
    bool Accepts(int row) const;
    // One cell against one filter text by the rule (both as typed).
    static bool Matches(const QString &cell, const QString &text, Rule rule);

private:
    struct Pattern {
        QStringList parts;   // folded, split at "%"
    };
    static bool matchFolded(const QString &cell, const Pattern &p, Rule rule);
    static Pattern compile(const QString &text, Rule rule);
    Rule rule_;
    QStringList texts_;
    QList<Pattern> patterns_;
    QList<QStringList> folded_;
};

} // namespace tv
