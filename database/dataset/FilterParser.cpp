/*
 * Turns an ADO-style filter text into a predicate over a dataset's rows, and holds the wildcard
 * matcher that LIKE uses. CompileFilter builds a Parser, whose recursive descent (orExpr, andExpr,
 * notExpr, comparison) looks at one current token and moves on with advance. Each level returns a
 * closure and the levels above combine them, so the text is read once and a row only runs the
 * closures. Fields are resolved to indexes while compiling: the closures outlive the Parser, but
 * fit only rows in the field order the dataset had then.
 */
#include "database/dataset/FilterParser.h"
#include "database/SqlDialect.h"
#include <QDateTime>

namespace tv {

// The whole text has to match: "bc" does not match "abc", "*bc" does. For "abcbc" against "a*bc"
// the star first covers nothing and the pattern runs out after "abc"; the star then grows to "b"
// and to "bc", and the last "bc" ends the text. "?" and "_" stand for themselves.
bool LikeMatch(const QString &text, const QString &pattern)
{
    // Iterative glob match with backtracking to the last star.
    const QString t = text.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    qsizetype ti = 0, pi = 0, star = -1, mark = 0;
    while (ti < t.size()) {
        // The star test comes before the plain comparison: a star in the text would otherwise use
        // up the pattern's star as an ordinary character.
        if (pi < p.size() && (p[pi] == '*' || p[pi] == '%')) {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star >= 0) {
            // Only the last star is retried, with one character more; whatever an earlier star
            // could absorb, the later one can too. mark never moves back, so the loop ends.
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == '*' || p[pi] == '%'))
        ++pi;
    return pi == p.size();
}

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

bool applyOp(Op op, int c)
{
    switch (op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// Mirrors the operator for exchanged operands, which is not its negation: < becomes >, not >=,
// while = and <> stay as they are.
Op flip(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Gt: return Op::Lt;
    case Op::Le: return Op::Ge;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// A fresh Token is an End, so advance reports the end of the text just by resetting tok_. A
// bracketed name is an Ident even when it spells a keyword: [Like] is a field, LIKE is not.
struct Token {
    enum Type { End, LParen, RParen, Ident, Str, Num, Date, Oper, Kw } type = End;
    QString text;   // identifier, string, operator, upper-case keyword
    Variant value;  // Num and Date
};

struct Operand {
    int field = -1;   // >= 0: a field
    Variant constant;
    bool isField() const { return field >= 0; }
};

class Parser {
public:
    // Reads the first token, so an error in it is already thrown from the constructor.
    Parser(const QString &text, const TDataSet &ds) : s_(text), ds_(ds) { advance(); }

    RowPredicate parse()
    {
        RowPredicate p = orExpr();
        // Without this test "ID = 1 2" would be accepted as "ID = 1".
        if (tok_.type != Token::End)
            fail(QStringLiteral("unexpected '%1'").arg(tok_.text));
        return p;
    }

private:
    [[noreturn]] void fail(const QString &why) const
    {
        throw EDatabaseError(ds_.Name() + QStringLiteral(": Filter expression incorrectly formatted: ") + why
                             + QStringLiteral(" (") + s_ + ')');
    }

    bool isKw(const char *kw) const { return tok_.type == Token::Kw && tok_.text == QLatin1String(kw); }

    static bool identStart(QChar c) { return c.isLetter() || c == '_'; }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '.'; }

    void advance()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
        tok_ = Token();
        if (pos_ >= s_.size())
            return;
        const QChar c = s_[pos_];
        if (c == '(') {
            tok_.type = Token::LParen;
            tok_.text = c;
            ++pos_;
        } else if (c == ')') {
            tok_.type = Token::RParen;
            tok_.text = c;
            ++pos_;
        } else if (c == '\'' || c == '"') {
            tok_.type = Token::Str;
            ++pos_;
            for (;;) {
                if (pos_ >= s_.size())
                    fail(QStringLiteral("unterminated text"));
                if (s_[pos_] == c) {
                    // A doubled quote stands for one: 'it''s' gives it's. The other kind of quote
                    // needs no doubling.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {
                        tok_.text += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                tok_.text += s_[pos_++];
            }
        } else if (c == '#') {
            const qsizetype end = s_.indexOf('#', pos_ + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated date"));
            const QString t = s_.mid(pos_ + 1, end - pos_ - 1).trimmed();
            pos_ = end + 1;
            tok_.type = Token::Date;
            tok_.text = t;
            tok_.value = Variant::fromDateTime(parseDate(t));
        } else if (c == '[') {
            const qsizetype end = s_.indexOf(']', pos_ + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated field name"));
            tok_.type = Token::Ident;
            tok_.text = s_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
        } else if (c.isDigit() || ((c == '-' || c == '+' || c == '.') && pos_ + 1 < s_.size()
                                   && (s_[pos_ + 1].isDigit() || s_[pos_ + 1] == '.'))) {
            qsizetype b = pos_;
            if (c == '-' || c == '+')
                ++pos_;
            bool isFloat = false;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == '.')) {
                isFloat |= s_[pos_] == '.';
                ++pos_;
            }
            if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
                // The exponent counts only with a digit behind it: 1e5 is one token, 12E gives 12
                // and then the name E.
                qsizetype e = pos_ + 1;
                if (e < s_.size() && (s_[e] == '+' || s_[e] == '-'))
                    ++e;
                if (e < s_.size() && s_[e].isDigit()) {
                    isFloat = true;
                    pos_ = e;
                    while (pos_ < s_.size() && s_[pos_].isDigit())
                        ++pos_;
                }
            }
            tok_.type = Token::Num;
            tok_.text = s_.mid(b, pos_ - b);
            bool ok = false;
            // Whole numbers stay 64-bit integers, so large keys keep all their digits; one that
            // overflows leaves ok false and is read as a double below.
            if (!isFloat) {
                const qint64 v = tok_.text.toLongLong(&ok);
                if (ok)
                    tok_.value = Variant(v);
            }
            if (!ok) {
                const double d = tok_.text.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("bad number '%1'").arg(tok_.text));
                tok_.value = Variant(d);
            }
        } else if (c == '<' || c == '>' || c == '=' || c == '!') {
            tok_.type = Token::Oper;
            tok_.text = c;
            ++pos_;
            // "==" passes here as one token and is refused in comparison as an unknown operator.
            if (pos_ < s_.size() && (s_[pos_] == '=' || (c == '<' && s_[pos_] == '>'))) {
                tok_.text += s_[pos_];
                ++pos_;
            }
            if (tok_.text == QLatin1String("!"))
                fail(QStringLiteral("unexpected '!'"));
        } else if (identStart(c)) {
            const qsizetype b = pos_;
            while (pos_ < s_.size() && identChar(s_[pos_]))
                ++pos_;
            tok_.text = s_.mid(b, pos_ - b);
            static const char *const kws[] = {"AND", "OR", "NOT", "LIKE", "IS", "NULL", "TRUE", "FALSE"};
            const QString up = tok_.text.toUpper();
            tok_.type = Token::Ident;
            for (const char *kw : kws)
                if (up == QLatin1String(kw)) {
                    tok_.type = Token::Kw;
                    tok_.text = up;
                }
        } else {
            fail(QStringLiteral("unexpected '%1'").arg(c));
        }
    }

    TDateTime parseDate(const QString &t) const
    {
        TDateTime d;
        // The first form that reads wins. The slash forms below are month first: if 3/4/2020 gets
        // that far, it is the 4th of March.
        if (SqlDialect::parseStoredDateTime(t, d) || TryStrToDateTime(t, d, DotFormatSettings()))
            return d;
        // ADO's own literal form: #m/d/yyyy [h:nn:ss]#
        for (const char *f : {"M/d/yyyy H:mm:ss", "M/d/yyyy H:mm", "M/d/yyyy"}) {
            const QDateTime q = QDateTime::fromString(t, QLatin1String(f));
            if (q.isValid())
                return DateTimeFromQ(q);
        }
        fail(QStringLiteral("bad date '%1'").arg(t));
    }

    // Lowest precedence: A OR B AND C is read as A OR (B AND C), since each side is a whole
    // andExpr.
    RowPredicate orExpr()
    {
        RowPredicate l = andExpr();
        while (isKw("OR")) {
            advance();
            RowPredicate r = andExpr();
            // The closure copies the old l before l is replaced, so A OR B OR C nests to the left;
            // r runs only when l refused the row.
            l = [l, r](const TDataSet::Row &row) { return l(row) || r(row); };
        }
        return l;
    }

    RowPredicate andExpr()
    {
        RowPredicate l = notExpr();
        while (isKw("AND")) {
            advance();
            RowPredicate r = notExpr();
            l = [l, r](const TDataSet::Row &row) { return l(row) && r(row); };
        }
        return l;
    }

    // NOT binds tighter than AND: NOT A = 1 AND B = 2 negates only the first comparison.
    // Predicates give plain true or false, so NOT (X = 1) accepts a row whose X is null, while X
    // <> 1 refuses it.
    RowPredicate notExpr()
    {
        if (isKw("NOT")) {
            advance();
            RowPredicate p = notExpr();
            return [p](const TDataSet::Row &row) { return !p(row); };
        }
        // Parentheses group conditions, not operands: (ID) = 1 fails at the closing one, where an
        // operator is expected.
        if (tok_.type == Token::LParen) {
            advance();
            RowPredicate p = orExpr();
            if (tok_.type != Token::RParen)
                fail(QStringLiteral("')' expected"));
            advance();
            return p;
        }
        return comparison();
    }

    Operand operand()
    {
        Operand o;
        switch (tok_.type) {
        case Token::Ident: {
            TField *f = ds_.FindField(tok_.text);
            if (!f)
                throw EDatabaseError(ds_.Name() + QStringLiteral(": Field '") + tok_.text + QStringLiteral("' not found"));
            o.field = f->Index();
            break;
        }
        case Token::Str: o.constant = Variant(tok_.text); break;
        case Token::Num:
        case Token::Date: o.constant = tok_.value; break;
        case Token::Kw:
            if (tok_.text == QLatin1String("NULL"))
                break;
            if (tok_.text == QLatin1String("TRUE") || tok_.text == QLatin1String("FALSE")) {
                o.constant = Variant(tok_.text == QLatin1String("TRUE"));
                break;
            }
            fail(QStringLiteral("unexpected '%1'").arg(tok_.text));
        default:
            fail(tok_.type == Token::End ? QStringLiteral("operand expected") : QStringLiteral("unexpected '%1'").arg(tok_.text));
        }
        // The step past the token comes last, so that the errors above can still quote it.
        advance();
        return o;
    }

    static RowPredicate constant(bool b)
    {
        return [b](const TDataSet::Row &) { return b; };
    }

    RowPredicate comparison()
    {
        Operand l = operand();
        if (isKw("IS")) {
            advance();
            bool negate = false;
            if (isKw("NOT")) {
                negate = true;
                advance();
            }
            if (!isKw("NULL"))
                fail(QStringLiteral("NULL expected after IS"));
            advance();
            return nullTest(l, negate);
        }
        bool notLike = false;
        if (isKw("NOT")) {
            advance();
            if (!isKw("LIKE"))
                fail(QStringLiteral("LIKE expected after NOT"));
            notLike = true;
        }
        if (isKw("LIKE")) {
            advance();
            Operand r = operand();
            if (!l.isField() || r.isField())
                fail(QStringLiteral("LIKE needs a field and a pattern"));
            const QString pattern = r.constant.toString();
            const int f = l.field;
            return [f, pattern, notLike](const TDataSet::Row &row) {
                const Variant &c = row[size_t(f)];
                // Null is refused for LIKE and NOT LIKE alike, so this test has to come before the
                // negation.
                if (c.isNull())
                    return false;
                return LikeMatch(c.toString(), pattern) != notLike;
            };
        }
        if (tok_.type != Token::Oper)
            fail(tok_.type == Token::End ? QStringLiteral("operator expected")
                                         : QStringLiteral("operator expected at '%1'").arg(tok_.text));
        Op op;
        const QString o = tok_.text;
        if (o == QLatin1String("="))
            op = Op::Eq;
        else if (o == QLatin1String("<>") || o == QLatin1String("!="))
            op = Op::Ne;
        else if (o == QLatin1String("<"))
            op = Op::Lt;
        else if (o == QLatin1String(">"))
            op = Op::Gt;
        else if (o == QLatin1String("<="))
            op = Op::Le;
        else if (o == QLatin1String(">="))
            op = Op::Ge;
        else
            fail(QStringLiteral("unknown operator '%1'").arg(o));
        advance();
        Operand r = operand();
        // Brings a lone field to the left, so the cases below need not handle a constant before a
        // field: 10 >= Qty runs as Qty <= 10.
        if (!l.isField() && r.isField()) {
            std::swap(l, r);
            op = flip(op);
        }
        // Two constants are settled while compiling: 1 = 1 accepts every row, and a NULL on either
        // side refuses every row.
        if (!l.isField()) {
            if (l.constant.isNull() || r.constant.isNull())
                return constant(false);
            return constant(applyOp(op, Variant::compare(l.constant, r.constant)));
        }
        if (r.isField()) {
            const int a = l.field, b = r.field;
            return [a, b, op](const TDataSet::Row &row) {
                const Variant &x = row[size_t(a)], &y = row[size_t(b)];
                if (x.isNull() || y.isNull())
                    return false;
                return applyOp(op, Variant::compare(x, y));
            };
        }
        if (r.constant.isNull()) {
            // "X = NULL" / "X <> NULL" as ADO reads them.
            if (op == Op::Eq)
                return nullTest(l, false);
            if (op == Op::Ne)
                return nullTest(l, true);
            return constant(false);
        }
        return fieldConstant(l.field, op, r.constant);
    }

    RowPredicate nullTest(const Operand &o, bool negate)
    {
        // Comparing with negate inverts the test: for IS NOT NULL a filled value gives false !=
        // true, which accepts it.
        if (!o.isField())
            return constant(o.constant.isNull() != negate);
        const int f = o.field;
        return [f, negate](const TDataSet::Row &row) { return row[size_t(f)].isNull() != negate; };
    }

    // Picks the way to compare by the field's type and prepares the constant once. Text ignores
    // case and is ordered by characters: in a text field '10' comes before '9', and a constant 12
    // is compared as the text "12".
    RowPredicate fieldConstant(int f, Op op, const Variant &c)
    {
        const FieldType t = ds_.Fields(f)->DataType();
        if (IsTextType(t) || t == FieldType::Unknown || (c.kind() == Variant::Kind::Text && t == FieldType::Blob)) {
            const QString key = c.toString();
            const bool textField = IsTextType(t);
            return [f, op, key, textField, c](const TDataSet::Row &row) {
                const Variant &v = row[size_t(f)];
                if (v.isNull())
                    return false;
                // A column of unknown type may hold numbers; those are compared by value with the
                // original constant, not through key.
                if (!textField && v.kind() != Variant::Kind::Text)
                    return applyOp(op, Variant::compare(v, c));
                return applyOp(op, QString::compare(v.toString(), key, Qt::CaseInsensitive));
            };
        }
        Variant key;
        try {
            // Numbers compare by value (ID > 1.5); texts become the field's kind.
            const bool number = IsIntegerType(t) || IsFloatType(t);
            // A number constant is not converted: 1.5 stays 1.5 for an integer field. A text
            // becomes a Float even there, so that '1.5' keeps its fraction too.
            key = number && c.kind() != Variant::Kind::Text ? c : CoerceToField(c, number ? FieldType::Float : t);
        } catch (const EDatabaseError &) {
            fail(QStringLiteral("'%1' does not suit field '%2'").arg(c.toString(), ds_.Fields(f)->FieldName()));
        }
        // Yes/No columns of the original databases were never null.
        const bool nullIsFalse = t == FieldType::Boolean;
        return [f, op, key, nullIsFalse](const TDataSet::Row &row) {
            const Variant &v = row[size_t(f)];
            // For a Boolean field null counts as False: X = FALSE accepts an empty value and X <>
            // FALSE refuses it. X = NULL does not come here, as comparison turned it into
            // nullTest.
            if (v.isNull()) {
                if (!nullIsFalse)
                    return false;
                return applyOp(op, Variant::compare(Variant(false), key));
            }
            return applyOp(op, Variant::compare(v, key));
        };
    }

    QString s_;
    const TDataSet &ds_;
    qsizetype pos_ = 0;
    Token tok_;
};

} // namespace

RowPredicate CompileFilter(const QString &text, const TDataSet &ds)
{
    // The caller has to test the result before using it: calling an empty std::function throws
    // std::bad_function_call.
    if (text.trimmed().isEmpty())
        return {};
    return Parser(text, ds).parse();
}

} // namespace tv
