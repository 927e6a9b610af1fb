#pragma once
// The rename engine: a variable's new name carried into stored expressions.

#include <QList>
#include <QString>
#include <QStringList>

namespace tv {

// A character that may be part of a variable name: an ASCII letter, digit or
// "_", or a character of the ANSI code page (Windows-1250) from 128 up.
bool IsVarNameChar(QChar c);

// Where a name breaks the naming rule: its first character (not a letter of
// the code page or "_"), a later one (at *at), or nowhere. Empty: nowhere.
enum class TNameFault { None, First, Later };
TNameFault VarNameFault(const QString &name, qsizetype *at = nullptr);
// The variable rules' refusal of a name; empty when it may be stored.
QString VarNameRefusal(const QString &name);

// Replaces every reference to `oldRef` in `text` (compared without regard to
// case) by `newRef`. A reference stands between characters that are not name
// characters; without the block (`withBlock` false) a place right after "."
// belongs to a qualified name and is left alone. True when the text changed.
bool RenameReferences(QString &text, const QString &oldRef, bool withBlock, const QString &newRef);

// LIKE pattern that selects every text containing `ref` in any case: letters
// outside ASCII (which SQLite does not fold) and the LIKE wildcards become
// "_", so the selection may hold more rows, never fewer.
QString CaseBlindLikePattern(const QString &ref);

// The names a text names, as map blocks collect them: a name starts with an
// ASCII letter, "_" or a character from 128 up and goes on with those, digits
// and "."; a name ends where any other character stands.
QStringList CollectNames(const QString &text);

// One variable of a loaded map block: its name in the file and the one it gets.
struct TBlockRename {
    QString oldBlock, oldName;
    QString newBlock, newName;
    QString NewRef() const { return newBlock.isEmpty() ? newName : newBlock + QLatin1Char('.') + newName; }
};
// Rewrites whole references to the block's variables, without regard to case:
// "Block.Name" by block and name, a bare name by the first variable of that
// name (as a bare name is looked up). A reference inside a longer name
// ("Level2", "x2Level", "XB.Level") is not one. True when the text changed.
bool RewriteBlockRefs(QString &text, const QList<TBlockRename> &renames);
// The same inside the braced parts of an event text only.
bool RewriteBracedBlockRefs(QString &text, const QList<TBlockRename> &renames);

// The stored expression columns that name variables, per table: the rename
// engine rewrites them, block files carry and rewrite the same ones.
struct TExpressionColumns {
    QString table;
    QStringList columns;
};
const QList<TExpressionColumns> &ExpressionColumns();
// The list's columns of one table (empty for a table it does not name).
QStringList ExpressionColumnsOf(const QString &table);

} // namespace tv
