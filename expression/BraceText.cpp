/*
 * Walks a text from left to right and swaps each braced part for the text its callback yields.
 */
#include "expression/BraceText.h"

namespace tv {

QString ExpandBraces(const QString &text, const std::function<bool(const QString &, QString &)> &evaluate)
{
    QString s = text;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = s.indexOf(QLatin1Char('{'), from);
        if (open < 0)
            break;
        const qsizetype close = s.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        QString value;
        if (!evaluate(s.mid(open + 1, close - open - 1), value))
            break;
        s.replace(open, close - open + 1, value);
        // If "{A}1{B}" has become "{x}1{B}", from is 3 and the search resumes at "1".
        from = open + value.size();
    }
    return s;
}

} // namespace tv
