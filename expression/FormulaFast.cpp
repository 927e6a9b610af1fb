// Numeric fast path. Code made only of numbers, variables, arithmetic,
// comparisons, logical and integer operators, jumps and the pure numeric
// built-ins is translated once into a compact program over a stack of
// doubles. A run whose inputs are all numbers uses it; whatever leaves the
// plain-number world (a non-finite result, an integer out of range, the
// loop limit) gives up, and the caller reruns the full interpreter from the
// start, which then applies its own rules and messages. The fast set has no
// side effects, so the rerun is safe and the results are the same.

#include "expression/FormulaFast.h"
#include "expression/FormulaState.h"

#include <cmath>
#include <cstring>

namespace tv {

namespace {

enum FastOpCode : uint8_t {
    F_NUM, F_VAR, F_ADD, F_SUB, F_MUL, F_DIV, F_POW, F_NEG, F_NOT,
    F_EQ, F_NE, F_LT, F_LE, F_GT, F_GE, F_AND, F_OR, F_XOR,
    F_IDIV, F_MOD, F_BAND, F_BOR, F_BXOR, F_SHR, F_SHL, F_BNOT,
    F_JMP, F_JZ, F_DROP, F_RET, F_FN1, F_FN2, F_IFF, F_FNV,
    // an operator whose right operand is a variable (V) or a number (K)
    F_ADDV, F_SUBV, F_MULV, F_DIVV, F_EQV, F_NEV, F_LTV, F_LEV, F_GTV, F_GEV,
    F_ADDK, F_SUBK, F_MULK, F_DIVK, F_EQK, F_NEK, F_LTK, F_LEK, F_GTK, F_GEK,
    // the same with a variable (b) as left operand, pushing the result
    F_ADDVV, F_SUBVV, F_MULVV, F_DIVVV, F_EQVV, F_NEVV, F_LTVV, F_LEVV, F_GTVV, F_GEVV,
    F_ADDVK, F_SUBVK, F_MULVK, F_DIVVK, F_EQVK, F_NEVK, F_LTVK, F_LEVK, F_GTVK, F_GEVK,
    F_SQRT,
    // t + or - the product of two variables (b * a); a non-finite product
    // makes the result non-finite, so one test covers both
    F_ADDMVV, F_SUBMVV,
};

// The fused form of a binary operator, or 0.
uint8_t Fused(uint8_t op, bool var)
{
    static const uint8_t plain[] = {F_ADD, F_SUB, F_MUL, F_DIV, F_EQ, F_NE, F_LT, F_LE, F_GT, F_GE};
    for (uint8_t i = 0; i < 10; ++i)
        if (plain[i] == op)
            return uint8_t((var ? F_ADDV : F_ADDK) + i);
    return 0;
}

// Built-ins of the fast set, by table index.
enum : int {
    B_SIN = 7, B_COS, B_TAN, B_LOG, B_LG, B_EXP, B_SQRT, B_INT, B_FRAC, B_ABS, B_ATAN, B_ASIN, B_ACOS,
    B_ASINH, B_ACOSH, B_ATANH, B_COSH, B_SINH, B_TANH, B_SIGN,
    B_BLOCK = 3, B_MAX = 29, B_MIN = 30, B_AVG = 31, B_SUM = 34, B_IFF = 40, B_TRUNC = 73, B_ROUND = 74,
};

inline bool InInt64(double v) { return v >= -9223372036854775808.0 && v < 9223372036854775808.0; }

double Fn1(int fn, double x)
{
    switch (fn) {
    case B_SIN: return std::sin(x);
    case B_COS: return std::cos(x);
    case B_TAN: return std::tan(x);
    case B_LOG: return x == 0 ? NAN : std::log(x);
    case B_LG: return x == 0 ? NAN : std::log10(x);
    case B_EXP: return std::exp(x);
    case B_SQRT: return std::sqrt(x);
    case B_INT: return std::trunc(x);
    case B_FRAC: return x - std::trunc(x);
    case B_ABS: return std::fabs(x);
    case B_ATAN: return std::atan(x);
    case B_ASIN: return std::asin(x);
    case B_ACOS: return std::acos(x);
    case B_ASINH: return std::log(x + std::sqrt(x * x + 1));
    case B_ACOSH: return std::log(x + (x + 1) * std::sqrt((x - 1) / (x + 1)));
    case B_ATANH: return FormulaAtanh(x);
    case B_COSH: return std::cosh(x);
    case B_SINH: return std::sinh(x);
    case B_TANH: return std::tanh(x);
    case B_SIGN: return x > 0 ? 1 : (x < 0 ? -1 : 0);
    }
    return NAN;
}

} // namespace

std::shared_ptr<const TFastCode> BuildFastCode(const QString &code, int varCount)
{
    const char16_t *k = reinterpret_cast<const char16_t *>(code.constData());
    const int len = int(code.size());
    auto fast = std::make_shared<TFastCode>();
    std::vector<int> opAt(size_t(len) + 1, -1);   // code position -> op index
    std::vector<int> jumpTargets;                 // code positions, per jump op
    int ip = 0;
    while (ip < len) {
        opAt[size_t(ip)] = int(fast->ops.size());
        FastOp o;
        const char16_t c = k[ip++];
        auto readInt = [&]() {
            const quint32 v = quint32(k[ip]) | (quint32(k[ip + 1]) << 16);
            ip += 2;
            return qint32(v);
        };
        switch (c) {
        case fc::NUM:
            if (ip + 4 > len)
                return nullptr;
            o.op = F_NUM;
            std::memcpy(&o.v, k + ip, sizeof o.v);
            ip += 4;
            break;
        case fc::VAR:
            if (ip + 1 > len || k[ip] >= varCount)
                return nullptr;
            o.op = F_VAR;
            o.a = k[ip++];
            break;
        case fc::LINE:
            if (ip + 2 > len)
                return nullptr;
            ip += 2;
            continue;   // no op: lines matter only for failures
        case fc::ADD: o.op = F_ADD; break;
        case fc::SUB: o.op = F_SUB; break;
        case fc::MUL: o.op = F_MUL; break;
        case fc::DIVIDE: o.op = F_DIV; break;
        case fc::POW: o.op = F_POW; break;
        case fc::NEG: o.op = F_NEG; break;
        case fc::NOT: o.op = F_NOT; break;
        case fc::EQ: o.op = F_EQ; break;
        case fc::NE: o.op = F_NE; break;
        case fc::LT: o.op = F_LT; break;
        case fc::LE: o.op = F_LE; break;
        case fc::GT: o.op = F_GT; break;
        case fc::GE: o.op = F_GE; break;
        case fc::AND: o.op = F_AND; break;
        case fc::OR: o.op = F_OR; break;
        case fc::XOR: o.op = F_XOR; break;
        case fc::IDIV: o.op = F_IDIV; break;
        case fc::MOD: o.op = F_MOD; break;
        case fc::BAND: o.op = F_BAND; break;
        case fc::BOR: o.op = F_BOR; break;
        case fc::BXOR: o.op = F_BXOR; break;
        case fc::SHIFTRIGHT: o.op = F_SHR; break;
        case fc::SHIFTLEFT: o.op = F_SHL; break;
        case fc::BNOT: o.op = F_BNOT; break;
        case fc::DROP: o.op = F_DROP; break;
        case fc::RET: o.op = F_RET; break;
        case fc::JMP:
        case fc::JZ: {
            if (ip + 2 > len)
                return nullptr;
            o.op = c == fc::JMP ? F_JMP : F_JZ;
            const int t = readInt();
            if (t < 0 || t > len)
                return nullptr;
            o.a = int(jumpTargets.size());
            jumpTargets.push_back(t);
            break;
        }
        case fc::CALL: {
            if (ip + 2 > len)
                return nullptr;
            const int fn = k[ip], n = k[ip + 1];
            ip += 2;
            o.fn = uint8_t(fn);
            if (fn >= B_SIN && fn <= B_SIGN && n == 1) {
                o.op = F_FN1;
            } else if ((fn == B_TRUNC || fn == B_ROUND) && n == 2) {
                o.op = F_FN2;
            } else if (fn == B_IFF && n == 3) {
                o.op = F_IFF;
            } else if ((fn == B_BLOCK || fn == B_MAX || fn == B_MIN || fn == B_AVG || fn == B_SUM) &&
                       n == 65535) {
                // the count is the number pushed right before the call
                if (fast->ops.empty() || fast->ops.back().op != F_NUM)
                    return nullptr;
                const double count = fast->ops.back().v;
                if (!(count >= 1 && count <= 65535) || count != std::trunc(count))
                    return nullptr;
                fast->ops.pop_back();
                opAt[size_t(ip - 3)] = int(fast->ops.size());
                o.op = F_FNV;
                o.a = int(count);
            } else {
                return nullptr;
            }
            break;
        }
        default:
            return nullptr;   // texts, calls with side effects, sub-programs ...
        }
        fast->ops.push_back(o);
    }
    opAt[size_t(len)] = int(fast->ops.size());
    // jump targets: code positions -> op indexes (a target inside an
    // instruction, or one a folded count hides, is no valid target here)
    for (FastOp &o : fast->ops)
        if (o.op == F_JMP || o.op == F_JZ) {
            const int t = opAt[size_t(jumpTargets[size_t(o.a)])];
            if (t < 0)
                return nullptr;
            o.a = t;
        }
    for (size_t i = 0; i < fast->ops.size(); ++i)
        if (fast->ops[i].op == F_FNV)
            for (int t : jumpTargets)
                if (opAt[size_t(t)] == int(i) && t >= 0 && k[t] != fc::CALL)
                    return nullptr;

    // Fusing passes: two neighbouring ops become one where no jump lands
    // on the second; fuse(first, second, out) tells whether they do.
    auto fusePass = [&](auto fuse) {
        std::vector<char> target(fast->ops.size() + 1, 0);
        for (const FastOp &o : fast->ops)
            if (o.op == F_JMP || o.op == F_JZ)
                target[size_t(o.a)] = 1;
        std::vector<FastOp> out;
        std::vector<int> remap(fast->ops.size() + 1, 0);
        for (size_t i = 0; i < fast->ops.size(); ++i) {
            remap[i] = int(out.size());
            FastOp g;
            if (i + 1 < fast->ops.size() && !target[i + 1] && fuse(fast->ops[i], fast->ops[i + 1], g)) {
                out.push_back(g);
                remap[i + 1] = int(out.size()) - 1;
                ++i;
                continue;
            }
            out.push_back(fast->ops[i]);
        }
        remap[fast->ops.size()] = int(out.size());
        for (FastOp &o : out)
            if (o.op == F_JMP || o.op == F_JZ)
                o.a = remap[size_t(o.a)];
        fast->ops = std::move(out);
    };
    // "variable or number, then operator": the operator takes its right
    // operand from the op
    fusePass([](const FastOp &o, const FastOp &next, FastOp &g) {
        if (o.op != F_VAR && o.op != F_NUM)
            return false;
        const uint8_t f = Fused(next.op, o.op == F_VAR);
        if (!f)
            return false;
        g = o;
        g.op = f;
        return true;
    });
    // "variable, then operator with a variable or number": one push of the
    // result
    fusePass([](const FastOp &o, const FastOp &next, FastOp &g) {
        if (o.op != F_VAR || o.a > 0xFFFF)
            return false;
        if (next.op >= F_ADDV && next.op <= F_GEV) {
            g = next;
            g.op = uint8_t(F_ADDVV + (next.op - F_ADDV));
        } else if (next.op >= F_ADDK && next.op <= F_GEK) {
            g = next;
            g.op = uint8_t(F_ADDVK + (next.op - F_ADDK));
        } else {
            return false;
        }
        g.b = uint16_t(o.a);
        return true;
    });
    // "product of two variables, then + or -"
    fusePass([](const FastOp &o, const FastOp &next, FastOp &g) {
        if (o.op != F_MULVV || (next.op != F_ADD && next.op != F_SUB))
            return false;
        g = o;
        g.op = next.op == F_ADD ? F_ADDMVV : F_SUBMVV;
        return true;
    });
    // the square root gets an op of its own (no function switch)
    for (FastOp &o : fast->ops)
        if (o.op == F_FN1 && o.fn == B_SQRT)
            o.op = F_SQRT;
    // a final return, so that the run needs no end test
    {
        FastOp r;
        r.op = F_RET;
        fast->ops.push_back(r);
    }

    // Stack depth at every op: compiled code is balanced (each place has
    // one depth however it is reached), so one pass bounds the stack.
    const int n = int(fast->ops.size());
    std::vector<int> depth(size_t(n) + 1, -1);
    std::vector<int> work = {0};
    depth[0] = 0;
    int maxDepth = 1;
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        if (i == n)
            continue;
        const FastOp &o = fast->ops[size_t(i)];
        int d = depth[size_t(i)];
        int need = 0, effect = 0;
        switch (o.op) {
        case F_NUM: case F_VAR: effect = 1; break;
        case F_ADDVV: case F_SUBVV: case F_MULVV: case F_DIVVV: case F_EQVV: case F_NEVV: case F_LTVV:
        case F_LEVV: case F_GTVV: case F_GEVV: case F_ADDVK: case F_SUBVK: case F_MULVK: case F_DIVVK:
        case F_EQVK: case F_NEVK: case F_LTVK: case F_LEVK: case F_GTVK: case F_GEVK:
            effect = 1;
            break;
        case F_SQRT: case F_ADDMVV: case F_SUBMVV: need = 1; break;
        case F_ADDV: case F_SUBV: case F_MULV: case F_DIVV: case F_EQV: case F_NEV: case F_LTV:
        case F_LEV: case F_GTV: case F_GEV: case F_ADDK: case F_SUBK: case F_MULK: case F_DIVK:
        case F_EQK: case F_NEK: case F_LTK: case F_LEK: case F_GTK: case F_GEK:
            need = 1;
            break;
        case F_NEG: case F_NOT: case F_BNOT: case F_FN1: need = 1; break;
        case F_JMP: case F_RET: break;
        case F_JZ: case F_DROP: need = 1; effect = -1; break;
        case F_IFF: need = 3; effect = -2; break;
        case F_FNV: need = o.a; effect = 1 - o.a; break;
        default: need = 2; effect = -1; break;   // binary operators, FN2
        }
        if (d < need)
            return nullptr;
        d += effect;
        maxDepth = std::max(maxDepth, d);
        auto flow = [&](int to) {
            if (depth[size_t(to)] < 0) {
                depth[size_t(to)] = d;
                work.push_back(to);
                return true;
            }
            return depth[size_t(to)] == d;
        };
        bool ok = true;
        if (o.op == F_RET)
            ok = d >= 1;
        else if (o.op == F_JMP)
            ok = flow(o.a);
        else if (o.op == F_JZ)
            ok = flow(o.a) && flow(i + 1);
        else
            ok = flow(i + 1);
        if (!ok)
            return nullptr;
    }
    if (depth[size_t(n)] >= 0 && depth[size_t(n)] < 1)
        return nullptr;
    fast->maxDepth = maxDepth;
    fast->source = code;
    return fast;
}

namespace {

// The fast code of a formula, built at the second run of a code and tried
// once; null when the code has none (yet).
[[gnu::noinline]] const TFastCode *PrepareFast(TArtSubFormula *pf)
{
    if (pf->fast)
        pf->fastRuns = 0;
    pf->fast.reset();
    if (++pf->fastRuns != 2)
        return nullptr;
    pf->fast = BuildFastCode(pf->fcompiled, pf->paramcount);
    return pf->fast.get();
}

constexpr int kLocalStack = 32;

} // namespace

// The numeric fast path: numeric code, numeric inputs, no step mode. The
// interpreter is part of it, so that a run is one call. The top of the
// stack lives in t (a register); s[0 .. sp-2] hold the values below it and
// s[sp-1] is its spill slot. s[-1] is valid scratch for a push at depth 0.
bool TArtFormula::TryFast(std::span<TCalcItem> values, double &result)
{
    State &fs = *st;
    TArtSubFormula *pf = fs.pformula;
    if (!FastPath || fstep) [[unlikely]]
        return false;
    const TFastCode *fast = pf->fast.get();
    // made from the current code: the same text buffer (fast keeps it alive)
    if (!fast || fast->source.data_ptr().data() != pf->fcompiled.data_ptr().data()) [[unlikely]] {
        fast = PrepareFast(pf);
        if (!fast)
            return false;
    }
    // the inputs become the variables, as in a full run (which redoes
    // this when the fast path gives up)
    const size_t pc = size_t(std::max(0, pf->paramcount));
    if (values.size() < pc) [[unlikely]]
        return false;
    if (pf->values.size() != pc) [[unlikely]]
        pf->values.resize(pc);
    TCalcItem *const vars = pf->values.data();
    {
        const TCalcItem *in = values.data();
        TCalcItem *d = vars;
        TCalcItem *const end = vars + pc;
        for (; d != end; ++d, ++in) {
            // both numbers (a text left by a full run is dropped below)
            if ((in->typ | d->typ) != fdtnumber) [[unlikely]] {
                if (in->typ != fdtnumber)
                    return false;
                TFormulaCalc::SetNum(*d, in->data);
                continue;
            }
            d->data = in->data;
        }
    }
    double local[kLocalStack + 1];
    local[0] = 0;
    double *s = local + 1;
    if (fast->maxDepth > kLocalStack) [[unlikely]] {
        if (fs.faststack.size() < size_t(fast->maxDepth) + 1)
            fs.faststack.resize(size_t(fast->maxDepth) + 1);
        s = fs.faststack.data() + 1;
    }
    int sp = 0;
    double t = 0;
    const FastOp *const ops = fast->ops.data();   // ends with F_RET
    const FastOp *ip = ops;
    const FastOp *o = nullptr;
    qint64 loops = 0;
#define TV_NEXT                      \
    do {                             \
        o = ip++;                    \
        goto *labels[o->op];         \
    } while (0)
#define TV_PUSH(X)       \
    {                    \
        s[sp - 1] = t;   \
        ++sp;            \
        t = (X);         \
        TV_NEXT;         \
    }
#define TV_BIN(EXPR)                          \
    {                                         \
        const double a = s[sp - 2], b = t;    \
        const double r = (EXPR);              \
        if (!std::isfinite(r)) [[unlikely]]   \
            return false;                     \
        t = r;                                \
        --sp;                                 \
        TV_NEXT;                              \
    }
#define TV_CMP(OP)                            \
    {                                         \
        t = (s[sp - 2] OP t) ? 1.0 : 0.0;     \
        --sp;                                 \
        TV_NEXT;                              \
    }
#define TV_INT(EXPR)                                                   \
    {                                                                  \
        const double a = s[sp - 2], b = t;                             \
        if (!InInt64(a) || !InInt64(b)) [[unlikely]]                   \
            return false;                                              \
        const qint64 x = qint64(a), y = qint64(b);                     \
        t = double(EXPR);                                              \
        --sp;                                                          \
        TV_NEXT;                                                       \
    }
#define TV_BINR(OP, RIGHT)                    \
    {                                         \
        const double r = t OP (RIGHT);        \
        if (!std::isfinite(r)) [[unlikely]]   \
            return false;                     \
        t = r;                                \
        TV_NEXT;                              \
    }
#define TV_PUSHR(OP, RIGHT)                   \
    {                                         \
        const double r = vars[o->b].data OP (RIGHT); \
        if (!std::isfinite(r)) [[unlikely]]   \
            return false;                     \
        s[sp - 1] = t;                        \
        ++sp;                                 \
        t = r;                                \
        TV_NEXT;                              \
    }
#define TV_PUSHC(OP, RIGHT)                   \
    {                                         \
        s[sp - 1] = t;                        \
        ++sp;                                 \
        t = (vars[o->b].data OP (RIGHT)) ? 1.0 : 0.0; \
        TV_NEXT;                              \
    }
#define TV_CMPR(OP, RIGHT)                    \
    {                                         \
        t = (t OP (RIGHT)) ? 1.0 : 0.0;       \
        TV_NEXT;                              \
    }
    // direct threading: every handler jumps straight to the next one
    static const void *const labels[] = {
        &&L_F_NUM, &&L_F_VAR, &&L_F_ADD, &&L_F_SUB, &&L_F_MUL, &&L_F_DIV, &&L_F_POW, &&L_F_NEG,
        &&L_F_NOT, &&L_F_EQ, &&L_F_NE, &&L_F_LT, &&L_F_LE, &&L_F_GT, &&L_F_GE, &&L_F_AND, &&L_F_OR,
        &&L_F_XOR, &&L_F_IDIV, &&L_F_MOD, &&L_F_BAND, &&L_F_BOR, &&L_F_BXOR, &&L_F_SHR, &&L_F_SHL,
        &&L_F_BNOT, &&L_F_JMP, &&L_F_JZ, &&L_F_DROP, &&L_F_RET, &&L_F_FN1, &&L_F_FN2, &&L_F_IFF,
        &&L_F_FNV, &&L_F_ADDV, &&L_F_SUBV, &&L_F_MULV, &&L_F_DIVV, &&L_F_EQV, &&L_F_NEV, &&L_F_LTV,
        &&L_F_LEV, &&L_F_GTV, &&L_F_GEV, &&L_F_ADDK, &&L_F_SUBK, &&L_F_MULK, &&L_F_DIVK, &&L_F_EQK,
        &&L_F_NEK, &&L_F_LTK, &&L_F_LEK, &&L_F_GTK, &&L_F_GEK,
        &&L_F_ADDVV, &&L_F_SUBVV, &&L_F_MULVV, &&L_F_DIVVV, &&L_F_EQVV, &&L_F_NEVV, &&L_F_LTVV,
        &&L_F_LEVV, &&L_F_GTVV, &&L_F_GEVV, &&L_F_ADDVK, &&L_F_SUBVK, &&L_F_MULVK, &&L_F_DIVVK,
        &&L_F_EQVK, &&L_F_NEVK, &&L_F_LTVK, &&L_F_LEVK, &&L_F_GTVK, &&L_F_GEVK, &&L_F_SQRT,
        &&L_F_ADDMVV, &&L_F_SUBMVV,
    };
    static_assert(sizeof labels / sizeof labels[0] == F_SUBMVV + 1);
    TV_NEXT;
    {
        {
        L_F_ADDV: TV_BINR(+, vars[o->a].data)
        L_F_SUBV: TV_BINR(-, vars[o->a].data)
        L_F_MULV: TV_BINR(*, vars[o->a].data)
        L_F_DIVV: TV_BINR(/, vars[o->a].data)
        L_F_EQV: TV_CMPR(==, vars[o->a].data)
        L_F_NEV: TV_CMPR(!=, vars[o->a].data)
        L_F_LTV: TV_CMPR(<, vars[o->a].data)
        L_F_LEV: TV_CMPR(<=, vars[o->a].data)
        L_F_GTV: TV_CMPR(>, vars[o->a].data)
        L_F_GEV: TV_CMPR(>=, vars[o->a].data)
        L_F_ADDK: TV_BINR(+, o->v)
        L_F_SUBK: TV_BINR(-, o->v)
        L_F_MULK: TV_BINR(*, o->v)
        L_F_DIVK: TV_BINR(/, o->v)
        L_F_EQK: TV_CMPR(==, o->v)
        L_F_NEK: TV_CMPR(!=, o->v)
        L_F_LTK: TV_CMPR(<, o->v)
        L_F_LEK: TV_CMPR(<=, o->v)
        L_F_GTK: TV_CMPR(>, o->v)
        L_F_GEK: TV_CMPR(>=, o->v)
        L_F_ADDVV: TV_PUSHR(+, vars[o->a].data)
        L_F_SUBVV: TV_PUSHR(-, vars[o->a].data)
        L_F_MULVV: TV_PUSHR(*, vars[o->a].data)
        L_F_DIVVV: TV_PUSHR(/, vars[o->a].data)
        L_F_EQVV: TV_PUSHC(==, vars[o->a].data)
        L_F_NEVV: TV_PUSHC(!=, vars[o->a].data)
        L_F_LTVV: TV_PUSHC(<, vars[o->a].data)
        L_F_LEVV: TV_PUSHC(<=, vars[o->a].data)
        L_F_GTVV: TV_PUSHC(>, vars[o->a].data)
        L_F_GEVV: TV_PUSHC(>=, vars[o->a].data)
        L_F_ADDVK: TV_PUSHR(+, o->v)
        L_F_SUBVK: TV_PUSHR(-, o->v)
        L_F_MULVK: TV_PUSHR(*, o->v)
        L_F_DIVVK: TV_PUSHR(/, o->v)
        L_F_EQVK: TV_PUSHC(==, o->v)
        L_F_NEVK: TV_PUSHC(!=, o->v)
        L_F_LTVK: TV_PUSHC(<, o->v)
        L_F_LEVK: TV_PUSHC(<=, o->v)
        L_F_GTVK: TV_PUSHC(>, o->v)
        L_F_GEVK: TV_PUSHC(>=, o->v)
        L_F_ADDMVV: {
            const double p = vars[o->b].data * vars[o->a].data;
            TV_BINR(+, p)
        }
        L_F_SUBMVV: {
            const double p = vars[o->b].data * vars[o->a].data;
            TV_BINR(-, p)
        }
        L_F_SQRT: {
            const double r = std::sqrt(t);
            if (!std::isfinite(r)) [[unlikely]]
                return false;
            t = r;
            TV_NEXT;
        }
        L_F_NUM: TV_PUSH(o->v)
        L_F_VAR: TV_PUSH(vars[o->a].data)
        L_F_ADD: TV_BIN(a + b)
        L_F_SUB: TV_BIN(a - b)
        L_F_MUL: TV_BIN(a * b)
        L_F_DIV: TV_BIN(a / b)
        L_F_POW: TV_BIN(FormulaPow(a, b))
        L_F_NEG: t = -t; TV_NEXT;
        L_F_NOT: t = t == 0 ? 1 : 0; TV_NEXT;
        L_F_EQ: TV_CMP(==)
        L_F_NE: TV_CMP(!=)
        L_F_LT: TV_CMP(<)
        L_F_LE: TV_CMP(<=)
        L_F_GT: TV_CMP(>)
        L_F_GE: TV_CMP(>=)
        L_F_AND: t = (s[sp - 2] != 0 && t != 0) ? 1 : 0; --sp; TV_NEXT;
        L_F_OR: t = (s[sp - 2] != 0 || t != 0) ? 1 : 0; --sp; TV_NEXT;
        L_F_XOR: t = ((s[sp - 2] == 0) != (t == 0)) ? 1 : 0; --sp; TV_NEXT;
        L_F_IDIV:
        L_F_MOD: {
            const double a = s[sp - 2], b = t;
            if (!InInt64(a) || !InInt64(b))
                return false;
            const qint64 x = qint64(a), y = qint64(b);
            if (y == 0)
                return false;
            if (o->op == F_IDIV)
                t = double(y == -1 ? qint64(0 - quint64(x)) : x / y);
            else
                t = double(y == -1 ? 0 : x % y);
            --sp;
            TV_NEXT;
        }
        L_F_BAND: TV_INT(x & y)
        L_F_BOR: TV_INT(x | y)
        L_F_BXOR: TV_INT(x ^ y)
        L_F_SHR: TV_INT(y < 0 || y > 63 ? 0 : qint64(quint64(x) >> y))
        L_F_SHL: TV_INT(y < 0 || y > 63 ? 0 : qint64(quint64(x) << y))
        L_F_BNOT:
            if (!InInt64(t))
                return false;
            t = double(~qint64(t));
            TV_NEXT;
        L_F_JMP:
            if (ops + o->a <= o && ++loops > MaxLoopPasses)
                return false;
            ip = ops + o->a;
            TV_NEXT;
        L_F_JZ: {
            const bool zero = t == 0;
            t = s[sp - 2];
            --sp;
            if (zero) {
                if (ops + o->a <= o && ++loops > MaxLoopPasses)
                    return false;
                ip = ops + o->a;
            }
            TV_NEXT;
        }
        L_F_DROP: t = s[sp - 2]; --sp; TV_NEXT;
        L_F_RET:   // the build checked that every return has a value
            result = t;
            goto done;
        L_F_FN1: {
            const double r = Fn1(o->fn, t);
            if (!std::isfinite(r))
                return false;
            t = r;
            TV_NEXT;
        }
        L_F_FN2: {
            const double x = s[sp - 2];
            const int d = TFormulaCalc::ToIntClamped(t);
            const double r = o->fn == B_ROUND ? FormulaRoundTo(x, d) : FormulaTruncTo(x, d);
            if (!std::isfinite(r))
                return false;
            t = r;
            --sp;
            TV_NEXT;
        }
        L_F_IFF:
            t = s[sp - 3] != 0 ? s[sp - 2] : t;
            sp -= 2;
            TV_NEXT;
        L_F_FNV: {
            // the arguments, last first, as the full functions walk them
            s[sp - 1] = t;
            const int cnt = o->a;
            double r = t;
            if (o->fn == B_BLOCK) {
                // the last argument
            } else if (o->fn == B_MAX) {
                for (int j = 1; j <= cnt; ++j)
                    if (s[sp - j] > r)
                        r = s[sp - j];
            } else if (o->fn == B_MIN) {
                for (int j = 1; j <= cnt; ++j)
                    if (s[sp - j] < r)
                        r = s[sp - j];
            } else {
                double sum = 0;
                for (int j = 1; j <= cnt; ++j)
                    sum += s[sp - j];
                r = o->fn == B_AVG ? sum / double(cnt) : sum;
            }
            if (!std::isfinite(r))
                return false;
            sp -= cnt - 1;
            t = r;
            TV_NEXT;
        }
        }
    }
    return false;
done:
#undef TV_NEXT
#undef TV_PUSH
#undef TV_PUSHR
#undef TV_PUSHC
#undef TV_BIN
#undef TV_CMP
#undef TV_INT
#undef TV_BINR
#undef TV_CMPR
    // the state a full run leaves: variables, stack top, no error
    if (!fs.modulename.isNull()) [[unlikely]]
        fs.modulename.clear();
    if (size_t(pf->varnames.size()) > pc) [[unlikely]]
        pf->varnames.resize(qsizetype(pc));
    ferror = ER_Ok;
    fs.stop = false;
    TFormulaCalc::SetNum(fs.calc.fdata[0], result);   // the stack has room for one
    fs.calc.fpos = 1;
    return true;
}

} // namespace tv
