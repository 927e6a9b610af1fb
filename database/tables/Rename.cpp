// The text side of the rename engine: plain functions over one text, with
// no database (fuzzed by fuzz/fuzz_rename.cpp).
#include "database/tables/Rename.h"
#include "common/Win1250.h"

namespace tv {

bool IsVarNameChar(QChar c)
{
    const ushort u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    bool ok = false;
    const unsigned char b = UnicodeToWin1250(c, &ok);
    return ok && b >= 128;
}

namespace {

// Case-blind match of `ref` at `pos` of `text`, one character for one, so
// that positions in the text and its comparison stay aligned.
bool MatchAt(const QString &text, qsizetype pos, const QString &refUpper)
{
    if (pos + refUpper.size() > text.size())
        return false;
    for (qsizetype k = 0; k < refUpper.size(); ++k)
        if (text[pos + k].toUpper() != refUpper[k])
            return false;
    return true;
}

QString UpperChars(const QString &s)
{
    QString u = s;
    for (QChar &c : u)
        c = c.toUpper();
    return u;
}

} // namespace

bool RenameReferences(QString &text, const QString &oldRef, bool withBlock, const QString &newRef)
{
    if (oldRef.isEmpty() || text.size() < oldRef.size())
        return false;
    const QString ref = UpperChars(oldRef);
    const QChar first = ref[0];
    bool changed = false;
    qsizetype pos = 0;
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
        pos += newRef.size();
        changed = true;
    }
    return changed;
}

const QList<TExpressionColumns> &ExpressionColumns()
{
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
    for (const TExpressionColumns &t : ExpressionColumns())
        if (t.table == table)
            return t.columns;
    return {};
}

QString CaseBlindLikePattern(const QString &ref)
{
    QString p = QStringLiteral("%");
    for (QChar c : ref)
        p += (c.unicode() >= 128 || c == QLatin1Char('%') || c == QLatin1Char('_')) ? QChar(u'_') : c;
    return p + QLatin1Char('%');
}

} // namespace tv
