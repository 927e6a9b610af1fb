// Scanner and one-pass compiler of TArtFormula: tokens, expressions,
// programs of sub-programs, globals and constants.

#include "expression/Formula.h"
#include "expression/FormulaFast.h"
#include "expression/FormulaScan.h"
#include "expression/FormulaState.h"

#include "common/Win1250.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tv {

using namespace formula_scan;

// --- compiler ------------------------------------------------------------------------

struct Compiler {
    TArtFormula &f;
    TArtFormula::State &s;

    enum Mode { Normal, Bare, Header, Raw };

    // The compiler owns no state of its own: position, tokens and emitted code live in the
    // engine's State. A second Compiler on the same engine therefore goes on from where the state
    // stands, until StartInput sets it back.
    Compiler(TArtFormula &ff) : f(ff), s(*ff.st) {}

    // The first error set wins.
    void SetError(TFormulaError e, const QString &detail = {})
    {
        if (f.ferror != ER_Ok)
            return;
        f.ferror = e;
        f.ferrDetail = detail;
        // Positions are reported from 1 and for the text as it was given. offset carries the
        // length differences of replaced constants: a 3-character name replaced by 5 characters
        // gives -2, so index 10 of the expanded text is reported as 10 + 1 - 2 = 9. The column
        // works the same way with soffset, counted from lineStart.
        f.ferrStrPos = s.p + 1 + s.offset + s.xoffset;
        f.ferrPos = s.p - s.lineStart + 1 + s.soffset + s.xsoffset;
        f.ferrLine = s.lines + s.xlines;
    }

    // Past the end this gives a null character, which the text itself may also contain. Where the
    // difference matters the callers ask AtEnd as well.
    QChar At(int i) const { return i < s.len ? s.input.at(i) : QChar(); }
    bool AtEnd(int i) const { return i >= s.len; }
    bool IsNameChar(QChar c) const
    {
        const char16_t u = c.unicode();
        // A bit table indexed by character code, 64 codes to a word: "_" is code 95, so word 1,
        // bit 31. Digits are tested apart by Next, which accepts them after the first character of
        // a name.
        return (f.fnameBits[u >> 6] >> (u & 63)) & 1;
    }

    void NewLine(int at)
    {
        // Called while the line feed at `at` is being passed. Each path that walks over text must
        // do this, or the line and column of later errors and the emitted LINE codes go wrong.
        // soffset restarts because it holds the replacements of the current line alone.
        ++s.lines;
        s.lineStart = at + 1;
        s.soffset = 0;
    }

    // Blanks and comments.
    void Skip()
    {
        for (;;) {
            if (AtEnd(s.p))
                return;
            const char16_t c = s.input.at(s.p).unicode();
            if (c == ' ' || c == '\t' || c == '\r') {
                ++s.p;
            } else if (c == '\n') {
                NewLine(s.p);
                ++s.p;
            } else if (c == '{') {
                // Brace comments do not nest: in "{a{b}c}" the comment ends at the first closing
                // brace and "c" is scanned as a name. An unclosed comment runs to the end of the
                // text without an error.
                ++s.p;
                while (!AtEnd(s.p) && s.input.at(s.p) != QLatin1Char('}')) {
                    if (s.input.at(s.p) == QLatin1Char('\n'))
                        NewLine(s.p);
                    ++s.p;
                }
                // the closing brace, blanks and further braces after it
                while (!AtEnd(s.p) && (s.input.at(s.p) == QLatin1Char('}') || s.input.at(s.p) == QLatin1Char(' ')))
                    ++s.p;
            } else if (c == '/' && At(s.p + 1) == QLatin1Char('/')) {
                // Stops on the line feed without consuming it, so that the next round of the loop
                // counts the line.
                while (!AtEnd(s.p) && s.input.at(s.p) != QLatin1Char('\n'))
                    ++s.p;
            } else {
                return;
            }
        }
    }

    // The next significant character without consuming it.
    QChar PeekSignificant()
    {
        // Skip changes just these four fields, so restoring them undoes the look-ahead completely.
        // A new field changed by Skip must be saved here and in PeekAssign too.
        const int p = s.p, ls = s.lineStart, ln = s.lines, so = s.soffset;
        Skip();
        const QChar c = AtEnd(s.p) ? QChar() : s.input.at(s.p);
        const int q = s.p;
        s.p = p;
        s.lineStart = ls;
        s.lines = ln;
        s.soffset = so;
        // The end is told by 0xFFFF rather than a null character, since a null may stand in the
        // text.
        return AtEnd(q) ? QChar(0xFFFF) : c;
    }
    // Consumes blanks, comments and the one character after them.
    void ConsumeSignificant()
    {
        // To be used after PeekSignificant has found a character; at the end of the text it would
        // move the position beyond len.
        Skip();
        ++s.p;
    }

    void Unget(int tok)
    {
        // One token can be put back. Its text, number and index go with it, since the parser reads
        // these from the state after Next. The position in the text is not moved back, and the
        // next call of Next returns the token as it was scanned, whatever mode it is given.
        s.ungot = true;
        s.ungotTok = tok;
        s.ungotTmp = s.tmp;
        s.ungotData = s.data;
        s.ungotIndex = s.index;
    }

    int Fail(TFormulaError e, const QString &detail = {})
    {
        // Returning T_FAIL lets a caller report and leave in one statement. T_FAIL may also travel
        // up with no error set; CompileHere then turns it into ER_SYNTAX.
        SetError(e, detail);
        return T_FAIL;
    }

    int ScanString()
    {
        // Quoted pieces and "#" codes that touch each other join into one string: 'ab'#65"c" gives
        // abAc. A blank between them ends the string. Either quote sign may open a piece, and the
        // other one is then an ordinary character inside it.
        QString out;
        for (;;) {
            const QChar c = At(s.p);
            if (!AtEnd(s.p) && (c == QLatin1Char('\'') || c == QLatin1Char('"'))) {
                ++s.p;
                for (;;) {
                    if (AtEnd(s.p))
                        return Fail(ER_SYNTAX);   // no closing quote
                    const QChar d = s.input.at(s.p);
                    if (d == c) {
                        // A doubled quote stands for one quote character: 'it''s' gives it's.
                        if (At(s.p + 1) == c && !AtEnd(s.p + 1)) {
                            out += c;
                            s.p += 2;
                            continue;
                        }
                        ++s.p;
                        break;
                    }
                    // A string may run over several lines; the line feed stays in it and is still
                    // counted.
                    if (d == QLatin1Char('\n'))
                        NewLine(s.p);
                    out += d;
                    ++s.p;
                    if (out.size() > kMaxInput)
                        return Fail(ER_SYNTAX);
                }
            } else if (!AtEnd(s.p) && c == QLatin1Char('#')) {
                ++s.p;
                if (AtEnd(s.p) || !IsDigit(s.input.at(s.p)))
                    return Fail(ER_SYNTAX);
                qint64 v = 0;
                while (!AtEnd(s.p) && IsDigit(s.input.at(s.p))) {
                    v = v * 10 + (s.input.at(s.p).unicode() - '0');
                    // Checked after each digit, so v cannot overflow however many digits follow.
                    if (v > 0x7FFFFFFF)
                        return Fail(ER_SYNTAX);
                    ++s.p;
                }
                // The low 16 bits make the character: #65601 gives code 65, the same as #65.
                out += QChar(char16_t(v & 0xFFFF));
            } else {
                break;
            }
        }
        s.tmp = out;
        return fc::STR;
    }

    int ScanNumber()
    {
        const int start = s.p;
        int q = s.p;
        // The extent of the number is found first and judged afterwards as a whole: digits, an
        // optional fraction, an optional exponent.
        while (!AtEnd(q) && IsDigit(s.input.at(q)))
            ++q;
        if (!AtEnd(q) && s.input.at(q) == QLatin1Char('.')) {
            ++q;
            while (!AtEnd(q) && IsDigit(s.input.at(q)))
                ++q;
        }
        if (!AtEnd(q) && (s.input.at(q) == QLatin1Char('E') || s.input.at(q) == QLatin1Char('e'))) {
            ++q;
            if (!AtEnd(q) && (s.input.at(q) == QLatin1Char('+') || s.input.at(q) == QLatin1Char('-')))
                ++q;
            while (!AtEnd(q) && IsDigit(s.input.at(q)))
                ++q;
        }
        s.p = q;
        const std::string text = s.input.mid(start, q - start).toStdString();
        double v = 0;
        // from_chars does not depend on the locale, so "." is the decimal sign everywhere. It must
        // consume the whole text: for "1e" it stops after the 1 and the number is refused. A value
        // out of the range of double, such as 1e999, is refused too.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
            return Fail(ER_SYNTAX);
        s.data = v;
        return fc::NUM;
    }

    int ScanHex()
    {
        int q = s.p + 1;   // after "$"
        quint64 v = 0;
        while (!AtEnd(q) && IsHexDigit(s.input.at(q))) {
            const char16_t u = s.input.at(q).unicode();
            // Setting bit 0x20 turns a capital letter into a small one, so "A" and "a" both give
            // 10.
            const int d = u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10;
            v = v * 16 + d;
            // At most 32 bits are accepted; leading zeros do not count against this. Checking in
            // each round keeps v far from overflow.
            if (v > 0xFFFFFFFFULL) {
                s.p = q;
                return Fail(ER_SYNTAX);
            }
            ++q;
        }
        s.p = q;
        // The 32 bits are read as a signed number: $7FFFFFFF is 2147483647, $80000000 is
        // -2147483648 and $0FF is 255.
        s.data = double(qint32(quint32(v)));
        return fc::NUM;
    }

    bool FindVarIn(const TArtSubFormula &sf, const QString &name, int &index) const
    {
        // The count and the list of names may differ in length; the smaller one bounds the search.
        // The first match wins.
        const int n = std::min<int>(sf.paramcount, int(sf.varnames.size()));
        for (int i = 0; i < n; ++i)
            if (f.CaseSensitive ? sf.varnames[i] == name
                                : sf.varnames[i].compare(name, Qt::CaseInsensitive) == 0) {
                index = i;
                return true;
            }
        return false;
    }

    // Known names: built-ins, user functions, variables, sub-programs.
    int LookupKnown(const QString &name, const QString &up)
    {
        // The order of the searches decides which meaning a name gets: a user function over a
        // built-in of the same name, then built-ins, other user functions, variables, globals,
        // sub-programs. Function names are compared in capitals, so CaseSensitive affects
        // variables and sub-programs alone.
        for (size_t i = 0; i < f.fuserfunc.size(); ++i)
            if (f.fuserfunc[i]->name == up && BuiltinIndex(up) >= 0) {
                // a user function that replaced a built-in
                s.index = int(i);
                return fc::USERCALL;
            }
        const int bi = BuiltinIndex(up);
        if (bi >= 0) {
            s.index = bi;
            return fc::CALL;
        }
        for (size_t i = 0; i < f.fuserfunc.size(); ++i)
            if (f.fuserfunc[i]->name == up) {
                s.index = int(i);
                return fc::USERCALL;
            }
        int idx = 0;
        if (FindVarIn(*s.pformula, name, idx)) {
            s.index = idx;
            // Use is recorded for variables of the main formula, which CompileHere checks under
            // TestUsedVars. The size test is needed because globals left by a program may
            // outnumber the variables counted by Test.
            if (s.pformula == &s.formula && idx < int(s.usedvars.size()))
                s.usedvars[idx] = 1;
            return fc::VAR;
        }
        // Inside a sub-program the names of the main formula are reached as globals. The
        // sub-program's own parameters were searched before, so a parameter hides a global of the
        // same name.
        if (s.pformula != &s.formula && FindVarIn(s.formula, name, idx)) {
            s.index = idx;
            return fc::GVAR;
        }
        // A sub-program is in this list before its body is compiled, so it can call itself. One
        // declared further down is not found yet.
        for (size_t i = 0; i < s.subs.size(); ++i) {
            const QString &sn = s.subs[i]->name;
            if (f.CaseSensitive ? sn == name : sn.compare(name, Qt::CaseInsensitive) == 0) {
                s.index = int(i);
                return fc::CALLSUB;
            }
        }
        return 0;
    }

    int Next(Mode mode = Normal)
    {
        // The token put back goes out first, with its text, number and index restored.
        if (s.ungot) {
            s.ungot = false;
            s.tmp = s.ungotTmp;
            s.data = s.ungotData;
            s.index = s.ungotIndex;
            return s.ungotTok;
        }
        for (;;) {
            Skip();
            if (AtEnd(s.p))
                return T_END;
            const QChar ch = s.input.at(s.p);
            const char16_t u = ch.unicode();
            if (u == '\'' || u == '"' || u == '#')
                return ScanString();
            if (IsNameChar(ch)) {
                const int start = s.p;
                while (!AtEnd(s.p) && (IsNameChar(s.input.at(s.p)) || IsDigit(s.input.at(s.p))))
                    ++s.p;
                const QString name = s.input.mid(start, s.p - start);
                s.tmp = name;
                // Raw is used for a member name after ".", which must not be taken for a keyword,
                // a constant or a function.
                if (mode == Raw)
                    return T_IDENT;
                const QString up = AsciiUpper(name);
                static const QHash<QString, int> reserved = {
                    {QStringLiteral("GLOBAL"), T_GLOBAL}, {QStringLiteral("CONST"), T_CONST},
                    {QStringLiteral("SUB"), T_SUBKW},     {QStringLiteral("XOR"), fc::XOR},
                    {QStringLiteral("BXOR"), fc::BXOR},   {QStringLiteral("LIKE"), fc::LIKE},
                    {QStringLiteral("PI"), T_PI},         {QStringLiteral("CONDITION"), T_CONDITION},
                    {QStringLiteral("LOOP"), T_LOOP},     {QStringLiteral("TILL"), T_TILL},
                    {QStringLiteral("SERIES"), T_SERIES}, {QStringLiteral("RETURN"), T_RETURN},
                };
                // Keywords are tested before constants, so a constant declared under a keyword's
                // name has no effect. PI carries its value in data, and the parser then treats it
                // as a number.
                const auto rw = reserved.constFind(up);
                if (rw != reserved.cend()) {
                    if (*rw == T_PI)
                        s.data = M_PI;
                    return *rw;
                }
                const auto ct = f.fconsts.constFind(up);
                if (ct != f.fconsts.cend()) {
                    // Between the sections of a program constants stay as they are; CompileHere
                    // turns fexsyntax off while a body is read, so they are replaced there.
                    bool apply = !s.fexsyntax && mode != Header;
                    if (!apply) {
                        // PROCEDURE and FUNCTION still open sections.
                        const QString v = AsciiUpper(ct->trimmed());
                        apply = v == QLatin1String("SUB") || v == QLatin1String("CONST") ||
                                v == QLatin1String("GLOBAL");
                    }
                    if (apply) {
                        // A constant that leads back to itself, such as A = A or A = B with B = A,
                        // would be replaced forever; the count stops it. The size is tested before
                        // the text grows, and the position goes back so that the error points at
                        // the name.
                        if (++s.replacements > kMaxReplacements ||
                            s.input.size() - name.size() + ct->size() > kMaxInput) {
                            s.p = start;
                            return Fail(ER_SYNTAX);
                        }
                        const QString value = *ct;
                        // A constant is replaced as text, not as a value: with K = 1+2, K*3
                        // becomes 1+2*3 and gives 7. A constant meant as one operand needs its own
                        // brackets.
                        s.input.replace(start, name.size(), value);
                        // len leaves out the null character that StartInput put behind the text.
                        s.len = int(s.input.size()) - 1;
                        s.offset += int(name.size() - value.size());
                        s.soffset += int(name.size() - value.size());
                        // Scanning starts again at the beginning of the inserted text, so it may
                        // contain further constants.
                        s.p = start;
                        continue;
                    }
                }
                const int known = LookupKnown(name, up);
                if (known)
                    return known;
                // What an unknown name becomes depends on who asks. A header gets it as a new
                // name; a host able to supply variables gets it as HOSTVAR, ahead of the two cases
                // that read it as a string. With none of these it is an error.
                if (mode == Header)
                    return T_IDENT;
                if (f.ExternGetVar)
                    return fc::HOSTVAR;
                if (f.UnQuotedString || mode == Bare)
                    return fc::STR;
                return Fail(ER_UNKNOWN, name);
            }
            if (u == '$') {
                // A hexadecimal number must begin with a decimal digit, because "$" before a
                // letter introduces a name: $0FF is a number, while $FF is "$" followed by the
                // name FF.
                if (IsDigit(At(s.p + 1)) && !AtEnd(s.p + 1))
                    return ScanHex();
                ++s.p;
                return '$';
            }
            // Without NoLeadingZero, ".5" is not a number: the "." comes out as a token of its
            // own.
            if (IsDigit(ch) || (u == '.' && f.NoLeadingZero && IsDigit(At(s.p + 1)) && !AtEnd(s.p + 1)))
                return ScanNumber();
            // Moved before the switch so that the two-character operators look at the next
            // character; the default case steps back to report the position of the illegal one.
            ++s.p;
            switch (u) {
            case ';': {
                // ";" separates arguments like ",", but one right before ")" is dropped: f(1;2;)
                // reads as f(1,2). A "," there would leave an empty argument.
                if (PeekSignificant() == QLatin1Char(')')) {
                    ConsumeSignificant();
                    return ')';
                }
                return ',';
            }
            case '+':
                // The two signs may have blanks or comments between them, so "+ +" is the same
                // token as "++". This holds for "-", "|", "&" and "!" as well; 1-(-2) needs its
                // brackets to keep two minus signs apart.
                if (PeekSignificant() == QLatin1Char('+')) {
                    ConsumeSignificant();
                    return T_INC;
                }
                return '+';
            case '-':
                if (PeekSignificant() == QLatin1Char('-')) {
                    ConsumeSignificant();
                    return T_DEC;
                }
                return '-';
            case '|':
                if (PeekSignificant() == QLatin1Char('|')) {
                    ConsumeSignificant();
                    return fc::BOR;
                }
                return '|';
            case '&':
                if (PeekSignificant() == QLatin1Char('&')) {
                    ConsumeSignificant();
                    return fc::BAND;
                }
                return '&';
            case '!':
                if (PeekSignificant() == QLatin1Char('!')) {
                    ConsumeSignificant();
                    return fc::BNOT;
                }
                return '!';
            case '%': case '(': case ')': case '*': case ',': case '.': case '/': case '@':
            case '[': case '\\': case ']': case '^':
                return u;
            case ':':
                // Here and in the comparison and shift operators below, the second character must
                // follow at once, with no blank between.
                if (!AtEnd(s.p) && s.input.at(s.p) == QLatin1Char('=')) {
                    ++s.p;
                    return T_ASSIGN;
                }
                return Fail(ER_SYNTAX);
            case '=':
                if (!AtEnd(s.p) && s.input.at(s.p) == QLatin1Char('=')) {
                    ++s.p;
                    return fc::LIKE;
                }
                return '=';
            case '>':
                if (!AtEnd(s.p) && s.input.at(s.p) == QLatin1Char('=')) {
                    ++s.p;
                    return fc::GE;
                }
                if (!AtEnd(s.p) && s.input.at(s.p) == QLatin1Char('>')) {
                    ++s.p;
                    return fc::SHIFTRIGHT;
                }
                return '>';
            case '<':
                if (!AtEnd(s.p)) {
                    const QChar n = s.input.at(s.p);
                    if (n == QLatin1Char('=')) {
                        ++s.p;
                        return fc::LE;
                    }
                    if (n == QLatin1Char('<')) {
                        ++s.p;
                        return fc::SHIFTLEFT;
                    }
                    if (n == QLatin1Char('>')) {
                        ++s.p;
                        return fc::NE;
                    }
                }
                return '<';
            default:
                --s.p;
                return Fail(ER_ILLEGAL, QString(ch));
            }
        }
    }

    // --- code emission ---
    void Emit(char16_t c) { s.temp += QChar(c); }
    void EmitInt(qint32 v)
    {
        // Compiled code is a string of 16-bit units, and a 32-bit number takes two, the low half
        // first: 70000 (0x11170) becomes 0x1170, 0x0001. Patch writes the same layout.
        const quint32 u = quint32(v);
        Emit(char16_t(u & 0xFFFF));
        Emit(char16_t(u >> 16));
    }
    void EmitNumber(double d)
    {
        char16_t w[4];
        static_assert(sizeof(w) == sizeof(d));
        // The bits of the double are copied as they lie in memory, so no precision is lost. A
        // number takes five units with its code, and a reader has to copy the four units back in
        // the same order.
        std::memcpy(w, &d, sizeof d);
        Emit(fc::NUM);
        for (char16_t x : w)
            Emit(x);
    }
    void EmitString(const QString &t)
    {
        // The length in front lets the text hold any character, even one equal to an instruction
        // code.
        Emit(fc::STR);
        EmitInt(qint32(t.size()));
        s.temp += t;
    }
    void EmitLiteral(const TCalcItem &it)
    {
        if (it.typ == fdtstring)
            EmitString(it.str);
        else
            EmitNumber(it.data);
    }
    void EmitLine()
    {
        // The size of the code thus depends on StoreLines, which is why jump targets are taken
        // from Here() and not counted by hand.
        if (f.StoreLines) {
            Emit(fc::LINE);
            EmitInt(s.lines);
        }
    }
    int EmitJump(char16_t code)
    {
        Emit(code);
        // Returns the place of the operand, not of the jump instruction; Patch needs exactly this
        // value. The 0 stands there until the target is known.
        const int at = int(s.temp.size());
        EmitInt(0);
        return at;
    }
    void Patch(int at, int target)
    {
        // The target is an index from the start of temp, so compiled code must not have units
        // inserted or removed before a jump or its target.
        const quint32 u = quint32(target);
        s.temp[at] = QChar(char16_t(u & 0xFFFF));
        s.temp[at + 1] = QChar(char16_t(u >> 16));
    }
    int Here() const { return int(s.temp.size()); }

    // Pops the codes above the marker into the code and the marker itself.
    void PopTo(char16_t marker)
    {
        // Operators leave in reverse order of their arrival. The caller must have pushed the
        // marker before; an outer operator below it stays on S until the inner expression is
        // finished.
        while (s.S.Count() > 0 && s.S.Top() != marker)
            s.temp += s.S.PopEx();
        s.S.Pop();
    }

    // "(" expression ")": returns the token after the ")" or T_FAIL.
    int ParseGroup()
    {
        // For 2*(3+4) the "*" waits under this marker while 3, 4 and "+" are emitted, giving 2 3 4
        // + *. When parsing fails the marker is left behind; CompileHere clears S before the next
        // expression.
        s.S.Push(fc::LPAREN);
        const int t = ParseExpr();
        if (t == T_FAIL)
            return T_FAIL;
        if (t != ')')
            return Fail(ER_RIGHT);
        PopTo(fc::LPAREN);
        return Next();
    }

    // One part between markers: returns its ending token or T_FAIL.
    int ParseArg()
    {
        // The marker keeps an argument's operators apart from those waiting outside, so its code
        // is complete when the separator is reached.
        s.S.Push(fc::COMMA);
        const int t = ParseExpr();
        if (t == T_FAIL)
            return T_FAIL;
        PopTo(fc::COMMA);
        return t;
    }

    // Arguments of a call with n parameters (-1: any number); emits the
    // argument code and returns the count for the call instruction, or -2.
    int ParseArguments(int n, const TDefArray &defs, int &tok)
    {
        // Without parameters the brackets are optional: f and f() both work. In each case tok is
        // left on the token after the call, as on the other successful paths.
        if (n == 0) {
            tok = Next();
            if (tok == '(') {
                tok = Next();
                if (tok != ')') {
                    Fail(ER_RIGHT);
                    return -2;
                }
                tok = Next();
            }
            return 0;
        }
        tok = Next();
        if (tok == T_FAIL)
            return -2;
        if (tok != '(') {
            Fail(ER_LEFT);
            return -2;
        }
        s.S.Push(fc::LPAREN);
        if (n > 0) {
            // sep is the token that ended the last argument. Once it is ")", the remaining rounds
            // read nothing more and take defaults: with three parameters, f(1) emits 1 and then
            // defaults 2 and 3, and f(1,,3) takes the default for the middle one.
            int sep = '(';
            for (int i = 0; i < n; ++i) {
                bool empty = false;
                if (sep == ')') {
                    empty = true;
                } else {
                    const int t = Next();
                    if (t == T_FAIL)
                        return -2;
                    if (t == ',' || t == ')') {
                        empty = true;
                        sep = t;
                    } else {
                        Unget(t);
                        sep = ParseArg();
                        if (sep == T_FAIL)
                            return -2;
                    }
                }
                if (empty) {
                    // defs may be shorter than n, as ProgramSub cuts off trailing entries without
                    // a default; a missing entry means the argument is required.
                    if (i >= 256 || i >= int(defs.size()) || defs[i].typ == fdtgetvar) {
                        Fail(ER_NOTENOUGH);
                        return -2;
                    }
                    EmitLiteral(defs[i]);
                }
                EmitLine();
                if (i < n - 1 && sep != ',' && sep != ')') {
                    Fail(ER_NOTENOUGH);
                    return -2;
                }
            }
            // A "," here means more arguments than parameters, as in f(1,2,3) with two of them.
            if (sep != ')') {
                Fail(ER_RIGHT);
                return -2;
            }
            PopTo(fc::LPAREN);
            tok = Next();
            return n;
        }
        // any number of arguments
        int count = 0;
        int t = Next();
        if (t == T_FAIL)
            return -2;
        // f() is accepted with a count of 0. There are no defaults in this form, so an empty
        // argument is an error.
        if (t != ')') {
            for (;;) {
                if (t == ',' || t == ')') {
                    Fail(ER_NOTENOUGH);
                    return -2;
                }
                Unget(t);
                const int sep = ParseArg();
                if (sep == T_FAIL)
                    return -2;
                EmitLine();
                ++count;
                if (sep == ')')
                    break;
                if (sep != ',') {
                    Fail(ER_RIGHT);
                    return -2;
                }
                t = Next();
                if (t == T_FAIL)
                    return -2;
            }
        }
        PopTo(fc::LPAREN);
        // The count becomes one more operand after the arguments, and 65535 in the call
        // instruction tells that it is there. Failure is -2, which cannot be mistaken for either.
        EmitNumber(count);
        tok = Next();
        return 65535;
    }

    bool Enter()
    {
        // The parser calls itself for each level of brackets, so this limit keeps deeply nested
        // text from using up the machine stack. After a failure the count is not taken back here;
        // CompileHere sets it to 0.
        if (++s.nesting > f.MaxNesting) {
            Fail(ER_SYNTAX);
            return false;
        }
        return true;
    }

    // A call of a function entry (built-in, user or sub-program).
    int ParseCall(char16_t code, int index, int n, const TDefArray &defs)
    {
        // Arguments are emitted first, then three units: the instruction, the index of the
        // function and the argument count.
        EmitLine();
        int tok = 0;
        const int c = ParseArguments(n, defs, tok);
        if (c == -2)
            return T_FAIL;
        Emit(code);
        Emit(char16_t(index));
        Emit(char16_t(c));
        return tok;
    }

    // module.member(...), module(args).member(...), with further steps.
    int ParseModule(int index)
    {
        const FTableItem *m = f.fuserfunc[index].get();
        // The code names the module, then holds its arguments and a SUBMODULE for each step down,
        // and ends with one MODCALL. `own` adds up the arguments of all the module steps; the
        // member's own arguments are counted apart.
        Emit(fc::MODULE);
        Emit(char16_t(index));
        int own = 0;
        for (;;) {
            int tok = Next();
            if (tok == T_FAIL)
                return T_FAIL;
            // A bracket after a module without parameters is not consumed, so it fails the test
            // for "." below.
            if (tok == '(' && m->paramcount != 0) {
                Unget(tok);
                const int c = ParseArguments(m->paramcount, m->defvalues, tok);
                if (c == -2)
                    return T_FAIL;
                if (c == 65535) {
                    // the count of a variable list stays on the stack as an argument
                    return Fail(ER_SYNTAX);
                }
                own += c;
            }
            if (tok != '.')
                return Fail(ER_SYNTAX);
            const int nt = Next(Raw);
            if (nt == T_FAIL)
                return T_FAIL;
            if (nt != T_IDENT)
                return Fail(ER_SYNTAX);
            const QString memberName = s.tmp;
            QString up = AsciiUpper(memberName);
            // An assignment calls another member, the one with SET before its name: m.Level := 5
            // looks for SETLEVEL and passes 5 as its one argument.
            const bool assign = PeekAssign();
            if (assign)
                up = QStringLiteral("SET") + up;
            int mi = -1;
            for (size_t i = 0; i < m->funs.size(); ++i)
                if (m->funs[i]->name == up) {
                    mi = int(i);
                    break;
                }
            if (mi < 0)
                return Fail(ER_UNKNOWN, memberName);
            const FTableItem *member = m->funs[mi].get();
            // A member that is itself a module takes another round, with its own arguments and the
            // next ".". For an assignment the path ends here.
            if (member->module && !assign) {
                Emit(fc::SUBMODULE);
                Emit(char16_t(mi));
                m = member;
                continue;
            }
            EmitLine();
            int c = 0;
            if (assign) {
                Next();   // ":="
                // The right side is a whole expression, and the token that ended it is also the
                // one that ends the call.
                tok = ParseArg();
                if (tok == T_FAIL)
                    return T_FAIL;
                c = 1;
            } else {
                c = ParseArguments(member->paramcount, member->defvalues, tok);
                if (c == -2)
                    return T_FAIL;
            }
            Emit(fc::MODCALL);
            Emit(char16_t(mi));
            Emit(char16_t(own));
            Emit(char16_t(c));
            return tok;
        }
    }

    bool PeekAssign()
    {
        const int p = s.p, ls = s.lineStart, ln = s.lines, so = s.soffset;
        // Blanks and comments may stand before ":=", and its two characters must touch. Everything
        // is restored, so the caller still has to read the token with Next.
        Skip();
        const bool r = At(s.p) == QLatin1Char(':') && At(s.p + 1) == QLatin1Char('=') && !AtEnd(s.p + 1);
        s.p = p;
        s.lineStart = ls;
        s.lines = ln;
        s.soffset = so;
        return r;
    }

    int ParseDollar()
    {
        // Bare lets an unknown name come back as a string instead of an error. The name itself is
        // used in all the accepted cases, even when a variable of that name exists: $x works on
        // the text x, not on the value of x.
        int tok = Next(Bare);
        if (tok == T_FAIL)
            return T_FAIL;
        if (tok == fc::VAR || tok == fc::GVAR || tok == fc::HOSTVAR || tok == fc::STR) {
            EmitString(s.tmp);
            tok = Next();
            if (tok == T_FAIL)
                return T_FAIL;
            if (tok == '[') {
                s.S.Push(fc::LPAREN);
                int t = ParseExpr();
                if (t == T_FAIL)
                    return T_FAIL;
                PopTo(fc::LPAREN);
                while (t == ',') {
                    // Indices are joined to the name with "_" between them: $x[1,2] emits x, 1,
                    // CONCAT, "_", CONCAT, 2, CONCAT and so builds x1_2. The last CONCAT comes
                    // after the loop.
                    Emit(fc::CONCAT);
                    EmitString(QStringLiteral("_"));
                    Emit(fc::CONCAT);
                    s.S.Push(fc::LPAREN);
                    t = ParseExpr();
                    if (t == T_FAIL)
                        return T_FAIL;
                    PopTo(fc::LPAREN);
                }
                if (t != ']')
                    return Fail(ER_SYNTAX);
                Emit(fc::CONCAT);
                tok = Next();
                if (tok == T_FAIL)
                    return T_FAIL;
            }
        } else if (tok == '(') {
            tok = ParseGroup();
            if (tok == T_FAIL)
                return T_FAIL;
        } else {
            return Fail(ER_SYNTAX);
        }
        // The numbers passed below are positions in the table of built-in functions, so changing
        // the order of that table changes what these forms call.
        auto call = [&](int idx, int c) {
            Emit(fc::CALL);
            Emit(char16_t(idx));
            Emit(char16_t(c));
        };
        if (tok == T_DEC) {
            call(6, 1);
            return Next();
        }
        if (tok == T_INC) {
            call(5, 1);
            return Next();
        }
        if (tok == T_ASSIGN) {
            // The name is already emitted as the first argument; the whole expression after ":="
            // becomes the second.
            const int t = ParseArg();
            if (t == T_FAIL)
                return T_FAIL;
            call(0, 2);
            return t;
        }
        // With no operator after it the form reads as a plain operand, and tok goes back to the
        // expression to be handled there.
        call(1, 1);
        return tok;
    }

    // Expects "(" and parses the parts of a control form; parts[i] gets
    // called between them to place the jumps.
    int ExpectLeft()
    {
        const int t = Next();
        if (t == T_FAIL)
            return T_FAIL;
        if (t != '(')
            return Fail(ER_LEFT);
        // ParseControl removes this marker after the last part.
        s.S.Push(fc::LPAREN);
        return t;
    }
    // A part followed by "," (last = false) or ")" (last = true).
    bool Part(bool last)
    {
        const int t = ParseArg();
        if (t == T_FAIL)
            return false;
        // Each part has emitted all its operators by now, so a jump placed after it lands between
        // complete pieces of code.
        EmitLine();
        if (last) {
            if (t != ')') {
                Fail(ER_RIGHT);
                return false;
            }
        } else if (t != ',') {
            Fail(ER_NOTENOUGH);
            return false;
        }
        return true;
    }

    int ParseControl(int form)
    {
        if (ExpectLeft() == T_FAIL)
            return T_FAIL;
        switch (form) {
        // Code: test, JZ to the third part, second part, JMP past the third. One of the two parts
        // runs, and its value is the result.
        case T_CONDITION: {
            if (!Part(false))
                return T_FAIL;
            const int j1 = EmitJump(fc::JZ);
            if (!Part(false))
                return T_FAIL;
            const int j2 = EmitJump(fc::JMP);
            Patch(j1, Here());
            if (!Part(true))
                return T_FAIL;
            Patch(j2, Here());
            break;
        }
        // The counter starts at -1 and is raised before each test, so it ends as the number of
        // body runs: with a test true twice it goes 0, 1, 2 and the result is 2. The body's value
        // is dropped each time, leaving the counter on top for the next ADD.
        case T_LOOP: {
            EmitNumber(-1);
            const int l0 = Here();
            EmitNumber(1);
            Emit(fc::ADD);
            if (!Part(false))
                return T_FAIL;
            const int jend = EmitJump(fc::JZ);
            if (!Part(true))
                return T_FAIL;
            Emit(fc::DROP);
            Patch(EmitJump(fc::JMP), l0);
            Patch(jend, Here());
            break;
        }
        // The body comes before the test and runs at least once. A zero test jumps back, and the
        // counter left as the result is the number of runs: 1 if the first test is already
        // non-zero.
        case T_TILL: {
            EmitNumber(0);
            const int l0 = Here();
            EmitNumber(1);
            Emit(fc::ADD);
            if (!Part(false))
                return T_FAIL;
            Emit(fc::DROP);
            if (!Part(true))
                return T_FAIL;
            Patch(EmitJump(fc::JZ), l0);
            break;
        }
        // The parts are start, test, step, body in the text, but the body must run before the
        // step. Code is emitted in the order of the text, so jumps lead from the test to the body,
        // from there back to the step, and on to the next test. The result is the number of body
        // runs.
        case T_SERIES: {
            if (!Part(false))
                return T_FAIL;
            Emit(fc::DROP);
            EmitNumber(-1);
            const int l0 = Here();
            EmitNumber(1);
            Emit(fc::ADD);
            if (!Part(false))
                return T_FAIL;
            const int jend = EmitJump(fc::JZ);
            const int jbody = EmitJump(fc::JMP);
            const int step = Here();
            if (!Part(false))
                return T_FAIL;
            Emit(fc::DROP);
            Patch(EmitJump(fc::JMP), l0);
            Patch(jbody, Here());
            if (!Part(true))
                return T_FAIL;
            Emit(fc::DROP);
            Patch(EmitJump(fc::JMP), step);
            Patch(jend, Here());
            break;
        }
        // RET follows the value at once. The code after it is still parsed and emitted, so errors
        // there are reported as usual.
        case T_RETURN: {
            if (!Part(true))
                return T_FAIL;
            Emit(fc::RET);
            break;
        }
        }
        PopTo(fc::LPAREN);
        return Next();
    }

    // One expression; returns the token that ended it or T_FAIL. Operators
    // wait on S until precedence lets them out; the caller pops the rest.
    int ParseExpr()
    {
        if (!Enter())
            return T_FAIL;
        const int r = ParseExprBody();
        // Taken back on failure too, so the count stays level with the calls under way.
        --s.nesting;
        return r;
    }

    int ParseExprBody()
    {
        // Each round reads one operand and the operator after it; prefix operators take a round of
        // their own. An end of text where an operand is due is a failure, so "1+" does not
        // compile.
        for (;;) {
            int tok = Next();
            if (tok == T_FAIL || tok == T_END)
                return T_FAIL;
            // One plus sign in front of an operand has no effect and emits nothing.
            if (tok == '+') {
                tok = Next();
                if (tok == T_FAIL || tok == T_END)
                    return T_FAIL;
            }
            switch (tok) {
            case '!':
                // Prefix operators are pushed without letting others out, since their operand is
                // still to come.
                s.S.Push(fc::NOT);
                continue;
            case fc::BNOT:
                s.S.Push(fc::BNOT);
                continue;
            case '-':
                s.S.Push(fc::NEG);
                continue;
            case '(':
                tok = ParseGroup();
                break;
            case fc::NUM:
            case T_PI:
                EmitNumber(s.data);
                EmitLine();
                tok = Next();
                break;
            case fc::STR:
                EmitString(s.tmp);
                EmitLine();
                tok = Next();
                break;
            case fc::HOSTVAR:
                Emit(fc::HOSTVAR);
                EmitInt(qint32(s.tmp.size()));
                // Same layout as a string: length, then characters. The name stays in the code and
                // is not resolved here.
                s.temp += s.tmp;
                EmitLine();
                tok = Next();
                break;
            case fc::VAR:
            case fc::GVAR:
                Emit(char16_t(tok));
                Emit(char16_t(s.index));
                EmitLine();
                tok = Next();
                break;
            case fc::CALL: {
                const FTableItem &e = BuiltinFunctions()[s.index];
                tok = ParseCall(fc::CALL, s.index, e.paramcount, e.defvalues);
                break;
            }
            case fc::USERCALL: {
                const FTableItem &e = *f.fuserfunc[s.index];
                if (e.module)
                    tok = ParseModule(s.index);
                else
                    tok = ParseCall(fc::USERCALL, s.index, e.paramcount, e.defvalues);
                break;
            }
            case fc::CALLSUB: {
                const TArtSubFormula &sf = *s.subs[s.index];
                tok = ParseCall(fc::CALLSUB, s.index, sf.paramcount, sf.defvalues);
                break;
            }
            case '$':
                // These forms count as a level of their own besides the expressions inside them,
                // so they use up MaxNesting faster than plain brackets.
                if (!Enter())
                    return T_FAIL;
                tok = ParseDollar();
                --s.nesting;
                break;
            case T_CONDITION: case T_LOOP: case T_TILL: case T_SERIES: case T_RETURN:
                if (!Enter())
                    return T_FAIL;
                tok = ParseControl(tok);
                --s.nesting;
                break;
            default:
                return T_FAIL;
            }
            if (tok == T_FAIL || tok == T_END)
                return tok;
            // Any other token ends the expression without an error; the caller decides whether
            // ")", "," or "]" is right at this place.
            if (!IsBinary(tok))
                return tok;
            const char16_t op = char16_t(tok);
            const int lvl = Level(op);
            // A smaller Level binds tighter. Equal levels go out too, which groups from the left:
            // 8-3-2 becomes 8 3 - 2 - and gives 3, not 7.
            while (s.S.Count() > 0 && Level(s.S.Top()) <= lvl)
                s.temp += s.S.PopEx();
            s.S.Push(op);
        }
    }

    void StartInput(const QString &text)
    {
        s.input = text;
        s.len = int(s.input.size());
        // The null character behind the text is not part of len. Where a constant is replaced, len
        // is set to the new size less one for the same reason.
        s.input += QChar(0);
        s.p = 0;
        s.lineStart = 0;
        s.lines = 1;
        s.offset = s.soffset = 0;
        s.replacements = 0;
        s.ungot = false;
    }

    // Compiles one expression from the current position into temp.
    bool CompileHere()
    {
        // StartInput must have been called before; the position is not reset here, since the
        // bodies of a program follow one another in the same text.
        s.temp.clear();
        s.S.Clear();
        s.nesting = 0;
        EmitLine();
        const bool ex = s.fexsyntax;
        // Inside a body the rules of a plain expression apply, above all the replacement of
        // constants. The mode is put back before the end token is judged.
        s.fexsyntax = false;
        const int t = ParseExpr();
        s.fexsyntax = ex;
        s.endToken = t;
        // A plain expression must reach the end of the text, so "1)" is an error. In a program a
        // body may also end at "," or at the keyword of the next section; that token is already
        // consumed and is handed on in endToken.
        const bool ends = t == T_END || (ex && (t == ',' || t == T_SUBKW || t == T_CONST || t == T_GLOBAL));
        if (t == T_FAIL || !ends)
            SetError(ER_SYNTAX);
        while (s.S.Count() > 0)
            s.temp += s.S.PopEx();
        // Holds for plain expressions; the parameters of a sub-program may go unused.
        if (f.ferror == ER_Ok && f.TestUsedVars && !ex) {
            for (size_t i = 0; i < s.usedvars.size(); ++i)
                if (!s.usedvars[i]) {
                    SetError(ER_VARS);
                    break;
                }
        }
        // The code in temp has no RET yet; Compile and ProgramSub append it when they store it.
        return f.ferror == ER_Ok && !s.temp.isEmpty();
    }

    // Name of a program header: a plain unknown name.
    bool HeaderName(int tok)
    {
        if (tok == T_FAIL)
            return false;
        if (tok == T_IDENT)
            return true;
        // A name that already means something cannot be declared again, and the error tells which
        // one it was.
        if (tok == fc::CALL || tok == fc::USERCALL || tok == fc::VAR || tok == fc::GVAR || tok == fc::CALLSUB)
            Fail(ER_IDENT, s.tmp);
        else
            Fail(ER_SYNTAX);
        return false;
    }

    // "=" number or string after a parameter or global name.
    bool HeaderDefault(int &tok, TCalcItem &def)
    {
        // Without "=" the entry stays marked as required. In all successful cases tok is left on
        // the token after the declaration.
        def = TCalcItem::Required();
        tok = Next(Header);
        if (tok != '=')
            return tok != T_FAIL;
        tok = Next(Header);
        bool neg = false;
        if (tok == '-') {
            neg = true;
            tok = Next(Header);
        }
        // A default is one literal, not an expression: -5 and 'a' are accepted, 1+2 is not, and a
        // minus sign before a string is an error.
        if (tok == fc::NUM) {
            def = TCalcItem::Number(neg ? -s.data : s.data);
        } else if (tok == fc::STR && !neg) {
            def = TCalcItem::String(s.tmp);
        } else {
            Fail(ER_SYNTAX);
            return false;
        }
        tok = Next(Header);
        return tok != T_FAIL;
    }

    bool ProgramSub(int &tok)
    {
        tok = Next(Header);
        if (!HeaderName(tok))
            return false;
        auto sub = std::make_unique<TArtSubFormula>();
        sub->name = s.tmp;
        TArtSubFormula *sp = sub.get();
        // Entered before its parameters and body are read, so that the body can call it. The
        // pointer stays valid when the list grows, because the list moves the owners and not the
        // objects.
        s.subs.push_back(std::move(sub));
        tok = Next(Header);
        if (tok == T_FAIL)
            return false;
        if (tok == '(') {
            tok = Next(Header);
            while (tok != ')') {
                if (tok == ',')
                    tok = Next(Header);
                if (!HeaderName(tok))
                    return false;
                const QString pname = s.tmp;
                // Parameters are compared among themselves here, as HeaderName does not look at
                // the list being built.
                for (const QString &other : sp->varnames)
                    if (f.CaseSensitive ? other == pname : other.compare(pname, Qt::CaseInsensitive) == 0) {
                        Fail(ER_IDENT, pname);
                        return false;
                    }
                TCalcItem def;
                if (!HeaderDefault(tok, def))
                    return false;
                sp->varnames << pname;
                sp->values.push_back(TCalcItem());
                sp->defvalues.push_back(def);
                if (sp->varnames.size() > 256) {
                    Fail(ER_SYNTAX);
                    return false;
                }
            }
        } else {
            // There is no parameter list, so the token just read is the first of the body.
            Unget(tok);
        }
        sp->paramcount = int(sp->varnames.size());
        // trailing "no default" entries carry no information
        while (!sp->defvalues.empty() && sp->defvalues.back().typ == fdtgetvar)
            sp->defvalues.pop_back();
        bool allRequired = true;
        for (const auto &d : sp->defvalues)
            allRequired = allRequired && d.typ == fdtgetvar;
        if (allRequired)
            sp->defvalues.clear();
        // body
        s.pformula = sp;
        // While pformula points at the sub-program, its parameters are found as VAR and the main
        // formula's names as GVAR. It is set back right after compiling, on failure as well,
        // because headers are looked up against the main formula.
        s.usedvars.clear();
        const bool ok = CompileHere();
        s.pformula = &s.formula;
        if (!ok) {
            // Has an effect when compiling failed without a recorded error; otherwise the first
            // error stands.
            SetError(ER_SYNTAX);
            return false;
        }
        sp->fcompiled = s.temp + QChar(fc::RET);
        tok = s.endToken;
        // A "," may close the body. Whatever follows has to open the next section, which
        // CompileProgram checks.
        if (tok == ',')
            tok = Next();
        return tok != T_FAIL;
    }

    bool ProgramConst(int &tok)
    {
        tok = Next(Header);
        for (;;) {
            if (tok == T_FAIL)
                return false;
            // Any token that is not a new name ends the section, the end of the text included, and
            // is judged by CompileProgram.
            if (tok != T_IDENT)
                return true;   // the next section
            const QString name = s.tmp;
            tok = Next(Header);
            if (tok != '=') {
                Fail(ER_SYNTAX);
                return false;
            }
            // The value is taken unread from just after "=" to the next tab or line end, so
            // blanks, commas and comment signs belong to it. Errors in it come to light where the
            // constant is used.
            int q = s.p;
            while (!AtEnd(q) && s.input.at(q) != QLatin1Char('\t') && s.input.at(q) != QLatin1Char('\n') &&
                   s.input.at(q) != QLatin1Char('\r'))
                ++q;
            const QString value = s.input.mid(s.p, q - s.p).trimmed();
            s.p = q;
            if (value.isEmpty()) {
                Fail(ER_SYNTAX);
                return false;
            }
            // Stored in capitals, so the case of a constant's name does not matter. A value
            // already stored under the name is replaced.
            f.fconsts.insert(AsciiUpper(name), value);
            tok = Next(Header);
        }
    }

    bool ProgramGlobal(int &tok)
    {
        for (;;) {
            tok = Next(Header);
            if (!HeaderName(tok))
                return false;
            const QString name = s.tmp;
            TCalcItem def;
            if (!HeaderDefault(tok, def))
                return false;
            // A global without a default starts at 0.
            if (def.typ == fdtgetvar)
                def = TCalcItem::Number(0);
            s.formula.varnames << name;
            s.formula.values.push_back(def);
            // Must follow each new name: the look-up of names goes no further than paramcount, and
            // it is what makes a second declaration of the same global fail in HeaderName.
            s.formula.paramcount = int(s.formula.varnames.size());
            // The index of a global is one 16-bit unit in the code, which bounds their number.
            if (s.formula.paramcount > 65535) {
                Fail(ER_SYNTAX);
                return false;
            }
            if (tok != ',')
                return true;
        }
    }
};

// --- compile entries ---------------------------------------------------------------

bool TArtFormula::Test(const QString &expr, int n, const QStringList &vars)
{
    NestGuard guard(*this);
    Compiler c(*this);
    State &s = *st;
    TArtSubFormula *pf = s.pformula;
    // Cleared first, so a failed test leaves no earlier code behind.
    pf->fcompiled.clear();
    // With n = 0 the names already there stay in force, so an expression compiled after a program
    // still finds its globals.
    if (n > 0) {
        pf->paramcount = n;
        pf->varnames = vars.mid(0, n);
        // Missing names are filled with empty ones, so that names and values both have n entries.
        while (pf->varnames.size() < n)
            pf->varnames << QString();
        pf->values.assign(n, TCalcItem());
    }
    s.usedvars.assign(n > 0 ? n : 0, 0);
    ferror = ER_Ok;
    ferrDetail.clear();
    ferrStrPos = ferrPos = ferrLine = 0;
    s.xoffset = s.xsoffset = s.xlines = 0;
    if (expr.size() > kMaxInput) {
        c.StartInput(QString());
        c.SetError(ER_SYNTAX);
        s.temp.clear();
        return false;
    }
    c.StartInput(expr);
    // The result stays in temp; storing it in the formula is left to Compile.
    return c.CompileHere();
}

QString TArtFormula::Compile(const QString &expr, int n, const QStringList &vars)
{
    NestGuard guard(*this);
    st->S.Clear();
    st->calc.Clear();
    if (!Test(expr, n, vars))
        RaiseCompileError();
    TArtSubFormula *pf = st->pformula;
    pf->fcompiled = st->temp + QChar(fc::RET);
    // Reset together with the code, so that nothing kept for the former text is used with the new
    // one.
    pf->fast.reset();
    pf->fastRuns = 0;
    return pf->fcompiled;
}

void TArtFormula::CompileProgram(const QString &program)
{
    NestGuard guard(*this);
    State &s = *st;
    // Sub-programs and globals of the former program go. Constants are not cleared here, so those
    // of earlier programs still apply unless declared again.
    s.subs.clear();
    s.formula.varnames.clear();
    s.formula.values.clear();
    s.formula.paramcount = 0;
    s.formula.fcompiled.clear();
    s.pformula = &s.formula;
    ferror = ER_Ok;
    ferrDetail.clear();
    s.xoffset = s.xsoffset = s.xlines = 0;
    Compiler c(*this);
    c.StartInput(program.size() > kMaxInput ? QString() : program);
    s.fexsyntax = true;
    bool ok = true;
    int tok = c.Next();
    // Each section function consumes its own part and leaves in tok the token that opens the next
    // one, so the loop reads no token itself.
    while (ok && tok != T_END) {
        if (tok == T_SUBKW)
            ok = c.ProgramSub(tok);
        else if (tok == T_CONST)
            ok = c.ProgramConst(tok);
        else if (tok == T_GLOBAL)
            ok = c.ProgramGlobal(tok);
        else {
            c.SetError(ER_SYNTAX);
            ok = false;
        }
    }
    // Put back before the error is raised, so that the next plain expression is not read by the
    // rules of a program.
    s.fexsyntax = false;
    s.pformula = &s.formula;
    if (!ok)
        RaiseCompileError();
}

} // namespace tv
