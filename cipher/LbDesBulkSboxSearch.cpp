// Writes LbDesBulkSboxes.h: small gate circuits for the eight DES S-boxes, found by search.
//
// After M. Kwan, "Reducing the gate count of bitslice DES" (2000): an output bit, a function of six
// inputs, is split on a selector input into two halves with don't-care sets; each half is matched
// against the signals the circuit already has (one gate over existing signals) or split again; the
// halves are joined by a multiplexer or by an exclusive-or with an AND of the selector.
// Every selector and join is tried and the smallest circuit kept; the order of the outputs and of
// the selectors is shuffled between iterations. Ternary circuits take any 3-input function as one
// gate; binary ones AND, OR, XOR, AND-NOT, NOT.
//
// Not part of the build's default targets:
//   cmake --build <dir> --target des_sbox_search
//   <dir>/cipher/des_sbox_search 300 100 0 0 > cipher/LbDesBulkSboxes.h
//   clang-format -i cipher/LbDesBulkSboxes.h
// (ternary iterations, binary iterations, and the seeds of S-box 1 for each, one more per S-box;
// the shuffles are those of the standard library's std::shuffle, so another library may find other
// circuits.)

#include "cipher/LbDesTables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace cadrelo {
namespace {

using u64 = std::uint64_t;

struct Gate {
    int a, b, c; // operands (c unused by 2-input gates, b and c by NOT)
    int op;      // mode t: 8-bit truth table over (a,b,c); mode b: 0 AND 1 OR 2 XOR 3 ANDNOT 4 NOT
    u64 tt;
};

static bool ternary = true;
static u64 X[6];
static std::mt19937_64 rng;

// Truth table of a 3-input function imm over tables a,b,c (bit (a<<2|b<<1|c) of imm).
static u64 Tern(int imm, u64 a, u64 b, u64 c) {
    u64 r = 0;
    for (int m = 0; m < 8; ++m) {
        if (!((imm >> m) & 1))
            continue;
        r |= ((m & 4) ? a : ~a) & ((m & 2) ? b : ~b) & ((m & 1) ? c : ~c);
    }
    return r;
}

static u64 Bin(int op, u64 a, u64 b) {
    switch (op) {
    case 0:
        return a & b;
    case 1:
        return a | b;
    case 2:
        return a ^ b;
    case 3:
        return a & ~b;
    default:
        return ~a;
    }
}

struct Circuit {
    std::vector<Gate> g; // the first six are the inputs

    int Add(int a, int b, int c, int op) {
        u64 tt =
            ternary ? Tern(op, g[a].tt, g[b].tt, g[c].tt) : Bin(op, g[a].tt, g[b < 0 ? a : b].tt);
        g.push_back({a, b, c, op, tt});
        return int(g.size()) - 1;
    }

    // One new gate over existing signals that equals f on care, or -1.
    int Match(u64 f, u64 care) {
        int n = int(g.size());
        for (int i = 0; i < n; ++i)
            if (((g[i].tt ^ f) & care) == 0)
                return i;
        if (ternary) {
            // Triples (pairs and single operands appear as triples with repeats).
            for (int i = 0; i < n; ++i)
                for (int j = i; j < n; ++j)
                    for (int k = j; k < n; ++k) {
                        u64 a = g[i].tt, b = g[j].tt, c = g[k].tt;
                        int imm = 0;
                        bool ok = true;
                        for (int m = 0; m < 8 && ok; ++m) {
                            u64 cls =
                                ((m & 4) ? a : ~a) & ((m & 2) ? b : ~b) & ((m & 1) ? c : ~c) & care;
                            if (!cls)
                                continue;
                            u64 v = f & cls;
                            if (v == cls)
                                imm |= 1 << m;
                            else if (v != 0)
                                ok = false;
                        }
                        if (ok)
                            return Add(i, j, k, imm);
                    }
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            if (((~g[i].tt ^ f) & care) == 0)
                return Add(i, -1, -1, 4);
            for (int j = 0; j < n; ++j) {
                for (int op = 0; op < 4; ++op) {
                    if (op < 3 && j <= i)
                        continue;
                    if (((Bin(op, g[i].tt, g[j].tt) ^ f) & care) == 0)
                        return Add(i, j, -1, op);
                }
            }
        }
        return -1;
    }
};

// Builds f on care; returns the signal. Tries every selector when depth allows, keeps the cheapest.
static int Build(Circuit& c, u64 f, u64 care, int used, int exhaustive) {
    int m = c.Match(f, care);
    if (m >= 0)
        return m;
    Circuit best;
    int bestSig = -1;
    std::vector<int> order;
    for (int s = 0; s < 6; ++s)
        if (!(used & (1 << s)))
            order.push_back(s);
    std::shuffle(order.begin(), order.end(), rng);
    for (int s : order) {
        for (int variant = 0; variant < (ternary ? 2 : 3); ++variant) {
            Circuit t = c;
            u64 xs = X[s];
            int sig;
            int sv = s; // inputs are signals 0..5
            if (variant == 0) {
                // f = s ? f1 : f0
                int g0 = Build(t, f, care & ~xs, used | (1 << s), exhaustive - 1);
                int g1 = Build(t, f, care & xs, used | (1 << s), exhaustive - 1);
                if (ternary) {
                    sig = t.Add(sv, g1, g0, 0xCA); // s ? g1 : g0
                } else {
                    // g0 ^ ((g0 ^ g1) & s)
                    int d = t.Add(g0, g1, -1, 2);
                    int e = t.Add(d, sv, -1, 0);
                    sig = t.Add(g0, e, -1, 2);
                }
            } else if (variant == 1) {
                // f = g0 ^ (s & h), h = (f ^ g0) on the s half
                int g0 = Build(t, f, care & ~xs, used | (1 << s), exhaustive - 1);
                int h = Build(t, f ^ t.g[g0].tt, care & xs, used | (1 << s), exhaustive - 1);
                if (ternary) {
                    sig = t.Add(sv, h, g0, 0x6A); // g0 ^ (s & h)
                } else {
                    int e = t.Add(h, sv, -1, 0);
                    sig = t.Add(g0, e, -1, 2);
                }
            } else {
                // f = g1 ^ (~s & h), h = (f ^ g1) on the ~s half
                int g1 = Build(t, f, care & xs, used | (1 << s), exhaustive - 1);
                int h = Build(t, f ^ t.g[g1].tt, care & ~xs, used | (1 << s), exhaustive - 1);
                int e = t.Add(h, sv, -1, 3);
                sig = t.Add(g1, e, -1, 2);
            }
            if (bestSig < 0 || t.g.size() < best.g.size()) {
                best = std::move(t);
                bestSig = sig;
            }
            if (exhaustive <= 0)
                break;
        }
        if (exhaustive <= 0)
            break;
    }
    c = std::move(best);
    return bestSig;
}

struct Result {
    Circuit c;
    int out[4];
};

static Result Search(int box, int iters) {
    for (int i = 0; i < 6; ++i) {
        X[i] = 0;
        for (int v = 0; v < 64; ++v)
            if ((v >> (5 - i)) & 1)
                X[i] |= u64(1) << v;
    }
    u64 Y[4] = {};
    for (int v = 0; v < 64; ++v) {
        int s = des::SBoxOutput(box + 1, unsigned(v));
        for (int j = 0; j < 4; ++j)
            if ((s >> (3 - j)) & 1)
                Y[j] |= u64(1) << v;
    }
    Result best;
    for (int it = 0; it < iters; ++it) {
        Circuit c;
        for (int i = 0; i < 6; ++i)
            c.g.push_back({-1, -1, -1, -1, X[i]});
        int ord[4] = {0, 1, 2, 3};
        std::shuffle(ord, ord + 4, rng);
        int out[4];
        for (int j : ord)
            out[j] = Build(c, Y[j], ~u64(0), 0, 3);
        if (best.c.g.empty() || c.g.size() < best.c.g.size()) {
            best.c = c;
            std::copy(out, out + 4, best.out);
        }
    }
    for (int j = 0; j < 4; ++j)
        if (best.c.g[best.out[j]].tt != Y[j]) {
            std::fprintf(stderr, "S%d: circuit does not match\n", box + 1);
            std::exit(1);
        }
    return best;
}

static std::string Name(int i) {
    return (i < 6 ? "x" : "g") + std::to_string(i);
}

} // namespace
} // namespace cadrelo

int main(int argc, char** argv) {
    using namespace cadrelo;
    if (argc != 5) {
        std::fprintf(stderr, "usage: des_sbox_search TERNARY_ITERATIONS BINARY_ITERATIONS "
                             "TERNARY_SEED BINARY_SEED\n");
        return 2;
    }
    std::printf(
        "%s",
        R"(// Generated by cipher/LbDesBulkSboxSearch.cpp: DES S-box circuits for the bitsliced kernels.
// Do not edit by hand.
//
// Each circuit takes the six S-box input bits x0..x5 (x0 the first, which with x5 picks the row)
// and exclusive-ors its four output bits (the first into y0) into y0..y3. The T circuits use any
// 3-input function as one gate (one vpternlog each; bit (a << 2 | b << 1 | c) of the constant is
// the result for those inputs); the B circuits use AND, OR, XOR, AND-NOT and NOT only.
#pragma once

namespace cadrelo {
)");
    for (int mode = 0; mode < 2; ++mode) {
        ternary = mode == 0;
        for (int box = 0; box < 8; ++box) {
            rng.seed(std::atoi(argv[3 + mode]) + box);
            Result r = Search(box, std::atoi(argv[1 + mode]));
            std::printf("\n// %zu gates\ntemplate <class Ops>\ninline void DESSbox%c%d(",
                        r.c.g.size() - 6, ternary ? 'T' : 'B', box + 1);
            for (int i = 0; i < 6; ++i)
                std::printf("typename Ops::V x%d, ", i);
            std::printf("typename Ops::V& y0, typename Ops::V& y1, typename Ops::V& y2, "
                        "typename Ops::V& y3) {\n");
            for (std::size_t i = 6; i < r.c.g.size(); ++i) {
                const Gate& g = r.c.g[i];
                std::string expr;
                if (ternary) {
                    char imm[8];
                    std::snprintf(imm, sizeof imm, "0x%02X", g.op);
                    expr = "Ops::template Tern<" + std::string(imm) + ">(" + Name(g.a) + ", " +
                           Name(g.b) + ", " + Name(g.c) + ")";
                } else if (g.op == 4) {
                    expr = "Ops::Not(" + Name(g.a) + ")";
                } else {
                    static const char* ops[] = {"And", "Or", "Xor", "AndNot"};
                    expr =
                        std::string("Ops::") + ops[g.op] + "(" + Name(g.a) + ", " + Name(g.b) + ")";
                }
                std::printf("    const typename Ops::V %s = %s;\n", Name(int(i)).c_str(),
                            expr.c_str());
            }
            for (int j = 0; j < 4; ++j)
                std::printf("    y%d = Ops::Xor(y%d, %s);\n", j, j, Name(r.out[j]).c_str());
            std::printf("}\n");
            std::fflush(stdout);
        }
    }
    std::printf("\n} // namespace cadrelo\n");
    return 0;
}
