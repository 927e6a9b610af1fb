/*
 * Matches a whole text against a wildcard mask in two stages: the mask is first parsed into a
 * vector of elements, then one scan walks text and elements side by side. Parsing finishes before
 * the text is looked at, so a malformed mask raises even when the text would fail on its first
 * character. Both stages work on UTF-16 code units, and nothing is kept between calls.
 */
#include "expression/FormulaMask.h"
#include "expression/FormulaState.h"

#include <bitset>
#include <vector>

namespace tv {

namespace {

struct MaskElem {
    enum Kind { Literal, AnyOne, Star, Set } kind = Literal;
    char16_t ch = 0;
    bool negate = false;
    std::bitset<256> set;

    bool Matches(char16_t c) const
    {
        switch (kind) {
        case Literal: return c == ch;
        case AnyOne: return true;
        // Codes from 256 up have no bit, so a plain set rejects them and a negated one accepts
        // them: [!a-z] matches U+0416.
        case Set: return (c < 256 && set.test(c)) != negate;
        case Star: return false;
        }
        return false;
    }
};

[[noreturn]] void Invalid(const QString &mask, qsizetype pos)
{
    RaiseFormula(QString::fromLatin1(fmsg::InvalidMask).arg(mask).arg(pos));
}

std::vector<MaskElem> ParseMask(const QString &mask)
{
    std::vector<MaskElem> out;
    const qsizetype n = mask.size();
    int stars = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = mask.at(i).unicode();
        MaskElem e;
        if (c == '*') {
            // Counted before neighbouring stars are merged, so "**" uses up two of the 30.
            if (++stars > 30)
                Invalid(mask, i + 1);
            if (!out.empty() && out.back().kind == MaskElem::Star)
                continue;
            e.kind = MaskElem::Star;
        } else if (c == '?') {
            e.kind = MaskElem::AnyOne;
        } else if (c == '[') {
            e.kind = MaskElem::Set;
            ++i;
            if (i < n && mask.at(i) == QLatin1Char('!')) {
                e.negate = true;
                ++i;
            }
            if (i >= n)
                Invalid(mask, n + 1);
            if (mask.at(i) == QLatin1Char('-') || mask.at(i) == QLatin1Char(']'))
                Invalid(mask, i + 1);
            while (i < n && mask.at(i) != QLatin1Char(']')) {
                const char16_t lo = mask.at(i).unicode();
                if (i + 1 < n && mask.at(i + 1) == QLatin1Char('-')) {
                    if (i + 2 >= n)
                        Invalid(mask, n + 1);
                    const char16_t hi = mask.at(i + 2).unicode();
                    if (hi == ']')
                        Invalid(mask, i + 3);
                    // A range with lo above hi, as in [z-a], adds nothing and raises nothing; one
                    // reaching past 255 is cut there.
                    for (unsigned x = lo; x <= hi && x < 256; ++x)
                        e.set.set(x);
                    i += 3;
                } else {
                    if (lo < 256)
                        e.set.set(lo);
                    ++i;
                }
            }
            if (i >= n)
                Invalid(mask, n + 1);
        } else {
            e.ch = c;
        }
        out.push_back(e);
    }
    return out;
}

} // namespace

bool MatchesMask(const QString &text, const QString &mask)
{
    const std::vector<MaskElem> m = ParseMask(mask);
    const qsizetype tn = text.size(), mn = qsizetype(m.size());
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype ti = 0, mi = 0, starM = -1, starT = 0;
    // Greedy with one backtrack point: linear in practice, O(n*m) at worst.
    while (ti < tn) {
        if (mi < mn && m[mi].kind == MaskElem::Star) {
            starM = mi++;
            starT = ti;
        } else if (mi < mn && m[mi].Matches(t[ti])) {
            ++mi;
            ++ti;
        } else if (starM >= 0) {
            // Let the last star take one more character and retry behind it. For "aab" and "*ab"
            // the first try fails at the second a; starT becomes 1 and "ab" then matches.
            mi = starM + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // Stars left over match an empty rest.
    while (mi < mn && m[mi].kind == MaskElem::Star)
        ++mi;
    return mi == mn;
}

} // namespace tv
