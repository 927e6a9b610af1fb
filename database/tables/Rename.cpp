// The text side of the rename engine: plain functions over one text, with
// no database (fuzzed by fuzz/fuzz_rename.cpp).
#include "database/tables/Rename.h"
#include "common/Win1250.h"

namespace tv {

// ASCII is settled by ranges; any other character counts only if it has a Windows-1250 byte from
// 128 up. "ő" is 0xF5 there and passes, a Cyrillic letter has no byte and fails. The name check
// and the reference scans all rest on this test, so a change here moves the edges of names in
// both.
bool IsVarNameChar(QChar c)
{
    const ushort u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    bool ok = false;
    const unsigned char b = UnicodeToWin1250(c, &ok);
    return ok && b >= 128;
}

// Writes *at only when it reports a fault; otherwise the caller's value stays as it was. "1ab"
// gives First with 0, "ab-c" gives Later with 2.
TNameFault VarNameFault(const QString &name, qsizetype *at)
{
    if (name.isEmpty())
        return TNameFault::None;
    const ushort u = name[0].unicode();
    // "_" and letters may start a name; digits pass IsVarNameChar, so they have to be excluded
    // here by range.
    if (!(u == '_' || (IsVarNameChar(name[0]) && !(u >= '0' && u <= '9')))) {
        if (at)
            *at = 0;
        return TNameFault::First;
    }
    for (qsizetype i = 1; i < name.size(); ++i)
        if (!IsVarNameChar(name[i])) {
            if (at)
                *at = i;
            return TNameFault::Later;
        }
    return TNameFault::None;
}

QString VarNameRefusal(const QString &name)
{
    // VarNameFault reports no fault for an empty name, so without this test an empty name would
    // come back as accepted.
    if (name.isEmpty())
        return QStringLiteral("Meg kell adnia egy változó nevet.");
    qsizetype at = 0;
    switch (VarNameFault(name, &at)) {
    case TNameFault::First:
        return QStringLiteral("A változó neveknek betűvel kell kezdődnie.");
    // Only a fault sets `at`, so name[at] is the offending character; it is shown on its own line
    // above the whole name.
    case TNameFault::Later:
        return QStringLiteral("A változó nevek nem tartalmazhatnak speciális karaktereket.\r") + name[at]
               + QStringLiteral("\r") + name;
    case TNameFault::None:
        break;
    }
    return QString();
}

namespace {

// Case-blind match of `ref` at `pos` of `text`, one character for one, so
// that positions in the text and its comparison stay aligned.
bool MatchAt(const QString &text, qsizetype pos, const QString &refUpper)
{
    // Must come first: the loop below reads text[pos + k] without any bounds check of its own.
    if (pos + refUpper.size() > text.size())
        return false;
    for (qsizetype k = 0; k < refUpper.size(); ++k)
        if (text[pos + k].toUpper() != refUpper[k])
            return false;
    return true;
}

// Works per character because QString::toUpper may lengthen a text ("ß" becomes "SS"), which would
// break the one-for-one comparison in MatchAt.
QString UpperChars(const QString &s)
{
    QString u = s;
    for (QChar &c : u)
        c = c.toUpper();
    return u;
}

} // namespace

// Edits the text in place in one pass from left to right. With "Level" renamed to "Level2",
// "Level+XLevel" becomes "Level2+XLevel": the first hit is replaced and the scan goes on at 6, the
// second is refused because "X" stands before it.
bool RenameReferences(QString &text, const QString &oldRef, bool withBlock, const QString &newRef)
{
    if (oldRef.isEmpty() || text.size() < oldRef.size())
        return false;
    const QString ref = UpperChars(oldRef);
    const QChar first = ref[0];
    bool changed = false;
    qsizetype pos = 0;
    // The size is read anew on every round, since a replacement can lengthen or shorten the text.
    while (pos + ref.size() <= text.size()) {
        if (text[pos].toUpper() != first || !MatchAt(text, pos, ref)) {
            ++pos;
            continue;
        }
        const qsizetype end = pos + ref.size();
        const bool beforeFree = pos == 0 || !IsVarNameChar(text[pos - 1]);
        const bool afterFree = end >= text.size() || !IsVarNameChar(text[end]);
        if (!beforeFree || !afterFree || (!withBlock && pos > 0 && text[pos - 1] == QLatin1Char('.'))) {
            ++pos;
            continue;
        }
        text.replace(pos, ref.size(), newRef);
        // Continues behind the inserted text. A new name that contains the old one would otherwise
        // be found again and the loop would not end.
        pos += newRef.size();
        changed = true;
    }
    return changed;
}

namespace {

bool NameStart(QChar c) { return IsVarNameChar(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')); }

// The end of the run of name characters from `pos`.
qsizetype RunEnd(const QString &text, qsizetype pos)
{
    while (pos < text.size() && IsVarNameChar(text[pos]))
        ++pos;
    return pos;
}

// A null `block` accepts a variable of any block, and the first hit in list order wins. The result
// points into the caller's list, so it is valid only while that list stays unchanged.
const TBlockRename *FindRename(const QList<TBlockRename> &renames, const QString *block, const QString &name)
{
    for (const TBlockRename &r : renames)
        if (r.oldName.compare(name, Qt::CaseInsensitive) == 0
            && (!block || r.oldBlock.compare(*block, Qt::CaseInsensitive) == 0))
            return &r;
    return nullptr;
}

} // namespace

// Names come in text order and repeats are kept. "Tank.Level+2*x2" gives "Tank.Level" and "x2"; a
// run such as "2Level" is passed over whole.
QStringList CollectNames(const QString &text)
{
    QStringList names;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (!NameStart(text[pos])) {
            // A run that starts with a digit is a number, not a name.
            pos = IsVarNameChar(text[pos]) ? RunEnd(text, pos) : pos + 1;
            continue;
        }
        qsizetype end = pos;
        while (end < text.size() && (IsVarNameChar(text[end]) || text[end] == QLatin1Char('.')))
            ++end;
        names << text.mid(pos, end - pos);
        pos = end;
    }
    return names;
}

// Goes token by token and looks each one up once. With Tank.Level renamed to Boiler.Level,
// "tank.level+Level" becomes "Boiler.Level+Boiler.Level": the first is found by block and name,
// the second by name alone.
bool RewriteBlockRefs(QString &text, const QList<TBlockRename> &renames)
{
    if (renames.isEmpty())
        return false;
    bool changed = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // A name begins after a character that is neither a name character
        // nor the "." of a qualified name.
        const bool free = pos == 0 || (!IsVarNameChar(text[pos - 1]) && text[pos - 1] != QLatin1Char('.'));
        if (!free || !NameStart(text[pos])) {
            // Skips the whole run, so that the scan never resumes in the middle of a number or of
            // a longer name.
            pos = IsVarNameChar(text[pos]) ? RunEnd(text, pos) : pos + 1;
            continue;
        }
        const qsizetype end1 = RunEnd(text, pos);
        const QString first = text.mid(pos, end1 - pos);
        const TBlockRename *r = nullptr;
        qsizetype end = end1;
        // The length test guards the read behind the dot. In "Tank." or "Tank.5" no name follows
        // the dot, so "Tank" is looked up as a bare name.
        if (end1 + 1 < text.size() && text[end1] == QLatin1Char('.') && NameStart(text[end1 + 1])) {
            end = RunEnd(text, end1 + 1);
            r = FindRename(renames, &first, text.mid(end1 + 1, end - end1 - 1));
        } else {
            r = FindRename(renames, nullptr, first);
        }
        if (!r) {
            // An unknown qualified name is passed over with both its parts; its second part is not
            // tried as a bare name.
            pos = end;
            continue;
        }
        const QString ref = r->NewRef();
        text.replace(pos, end - pos, ref);
        // Inserted text is not scanned again, so two variables may swap names in one call: with A
        // to B and B to A, "A+B" becomes "B+A".
        pos += ref.size();
        changed = true;
    }
    return changed;
}

bool RewriteBracedBlockRefs(QString &text, const QList<TBlockRename> &renames)
{
    bool changed = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        // An opening brace without a closing one ends the walk, and the rest of the text stays as
        // it is.
        if (close < 0)
            break;
        QString part = text.mid(open + 1, close - open - 1);
        if (RewriteBlockRefs(part, renames)) {
            text.replace(open + 1, close - open - 1, part);
            changed = true;
        }
        // `part` already has its new length here, and the two ones stand for the braces. If
        // "{Level}" at 6 became "{Boiler.Level}", the scan goes on at 6 + 1 + 12 + 1 = 20.
        pos = open + 1 + part.size() + 1;
    }
    return changed;
}

const QList<TExpressionColumns> &ExpressionColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<TExpressionColumns> list{
        {QStringLiteral("Controls"),
         {QStringLiteral("CaptionValue"), QStringLiteral("CaptionValueMax"), QStringLiteral("CaptionValueMin"),
          QStringLiteral("Visible"), QStringLiteral("Blink"), QStringLiteral("ColorValue"), QStringLiteral("Sebesseg"),
          QStringLiteral("Reverse"), QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("SectorLoLo"),
          QStringLiteral("SectorLow"), QStringLiteral("SectorHi"), QStringLiteral("SectorHiHi"), QStringLiteral("Rotating"),
          QStringLiteral("Rotation"), QStringLiteral("YMinimum"), QStringLiteral("YMaximum"), QStringLiteral("VarXPoz"),
          QStringLiteral("VarYPoz"), QStringLiteral("VarWidth"), QStringLiteral("VarHeight")}},
        {QStringLiteral("ValuesSets"), {QStringLiteral("Expression"), QStringLiteral("Minimum"), QStringLiteral("Maximum")}},
        {QStringLiteral("EventExp"), {QStringLiteral("ExpOn"), QStringLiteral("ExpOff")}},
        {QStringLiteral("Settings"), {QStringLiteral("AcknoledgeEvent")}},
    };
    return list;
}

QStringList ExpressionColumnsOf(const QString &table)
{
    // The table name is compared exactly: "controls" finds nothing, "Controls" does.
    for (const TExpressionColumns &t : ExpressionColumns())
        if (t.table == table)
            return t.columns;
    return {};
}

// Gives one pattern character for each character of `ref` between two "%": "Ár_1" becomes
// "%_r_1%". The result is only a preselection, so a caller that needs exact hits compares the rows
// again, as NameTaken does.
QString CaseBlindLikePattern(const QString &ref)
{
    QString p = QStringLiteral("%");
    for (QChar c : ref)
        p += (c.unicode() >= 128 || c == QLatin1Char('%') || c == QLatin1Char('_')) ? QChar(u'_') : c;
    return p + QLatin1Char('%');
}

} // namespace tv
