// The LCP solvers: complementarity of random problems with the caller's matrix unchanged to the
// bit, the unbounded case against a direct solve, box scaling, the step search's tie
// order, and the failures: what is printed, what is returned and what is left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/LibServices.h"
#include "core/math/Lcp.h"
#include "core/math/Math.h"
#include "tests/support/TestCommon.h"

namespace {

const float INF = vxMath::Infinity;

// Answers "lcp_showFailures" while it exists; every other variable is off.
class ShowFailures : public vxLibCVarSystem {
public:
    explicit ShowFailures(bool on) : on(on), saved(vxLib::cvarSystem) { vxLib::cvarSystem = this; }
    ~ShowFailures() { vxLib::cvarSystem = saved; }
    const char* GetCVarString(const char* name) const override { return GetCVarBool(name) ? "1" : "0"; }
    bool GetCVarBool(const char* name) const override { return on && std::strcmp(name, "lcp_showFailures") == 0; }

private:
    bool on;
    vxLibCVarSystem* saved;
};

// The engine's 15-bit generator, so the problems are the same on every host.
class Rand {
public:
    explicit Rand(uint32_t seed) : state(seed) {}
    float Next() {  // [0, 1)
        state = 69069u * state + 1u;
        return static_cast<float>(state & 0x7fff) / 32768.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
    int Int(int count) { return static_cast<int>(Next() * static_cast<float>(count)); }

private:
    uint32_t state;
};

std::unique_ptr<vxLCP> MakeSolver(bool symmetric) {
    return std::unique_ptr<vxLCP>(symmetric ? vxLCP::AllocSymmetric() : vxLCP::AllocSquare());
}

vxVecX Vec(const std::vector<float>& values) {
    vxVecX v(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); i++) {
        v[static_cast<int>(i)] = values[i];
    }
    return v;
}

// Row-major values into an n x n matrix.
vxMatX Mat(int n, const std::vector<float>& values) {
    vxMatX m(n, n);
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            m[r][c] = values[static_cast<size_t>(r * n + c)];
        }
    }
    return m;
}

// The stored floats of a matrix, padding included.
std::vector<uint32_t> Bits(const vxMatX& m) {
    const int count = vxPaddedFloatCount(m.GetNumRows() * m.GetNumColumns());
    std::vector<uint32_t> bits(static_cast<size_t>(count));
    memcpy(bits.data(), m.ToFloatPtr(), bits.size() * sizeof(uint32_t));
    return bits;
}

struct Problem {
    int n = 0;
    vxMatX a;
    vxVecX b;
    vxVecX lo;
    vxVecX hi;
    std::vector<int> box;  // empty: no box indexes
};

// An SPD matrix B B^T / n + I with bounds of every kind, a few friction-style boxes.
Problem RandomProblem(uint32_t seed, int n, int numColumns) {
    Rand rand(seed);
    Problem p;
    p.n = n;
    std::vector<float> bm(static_cast<size_t>(n * n));
    for (float& v : bm) {
        v = rand.Range(-1.0f, 1.0f);
    }
    p.a.SetSize(n, numColumns);
    p.a.Zero();
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            double s = 0.0;
            for (int k = 0; k < n; k++) {
                s += static_cast<double>(bm[static_cast<size_t>(r * n + k)]) * bm[static_cast<size_t>(c * n + k)];
            }
            p.a[r][c] = static_cast<float>(s / n + (r == c ? 1.0 : 0.0));
        }
    }
    p.b.SetSize(n);
    p.lo.SetSize(n);
    p.hi.SetSize(n);
    const bool boxes = (seed % 3) == 0;
    if (boxes) {
        p.box.assign(static_cast<size_t>(n), -1);
    }
    for (int i = 0; i < n; i++) {
        p.b[i] = rand.Range(-2.0f, 2.0f);
        switch (rand.Int(5)) {
            case 0:
                p.lo[i] = -INF;
                p.hi[i] = INF;
                break;
            case 1:  // contact
                p.lo[i] = 0.0f;
                p.hi[i] = INF;
                break;
            case 2:
                p.lo[i] = -INF;
                p.hi[i] = rand.Range(0.0f, 1.0f);
                break;
            default:
                p.lo[i] = -rand.Range(0.0f, 1.0f);
                p.hi[i] = rand.Range(0.0f, 1.0f);
                break;
        }
    }
    if (boxes && n > 1) {
        // Friction-style rows scaled by the solution of the row before them, which has no box.
        for (int i = 1; i < n; i += 3) {
            p.box[static_cast<size_t>(i)] = i - 1;
            p.lo[i] = -0.5f;
            p.hi[i] = 0.5f;
        }
    }
    return p;
}

// The solution the boxed variables are scaled by: the problem of the variables without a box
// alone, as the solver meets them before the first boxed one. Empty when there are no boxes.
std::vector<float> BoxScales(vxLCP& lcp, const Problem& p) {
    std::vector<int> free;
    for (int i = 0; i < p.n; i++) {
        if (p.box.empty() || p.box[static_cast<size_t>(i)] < 0 || (p.lo[i] == -INF && p.hi[i] == INF)) {
            free.push_back(i);
        }
    }
    if (p.box.empty() || free.empty()) {
        return {};
    }
    const int m = static_cast<int>(free.size());
    vxMatX a(m, m);
    vxVecX b(m), lo(m), hi(m), x(m);
    for (int r = 0; r < m; r++) {
        for (int c = 0; c < m; c++) {
            a[r][c] = p.a[free[static_cast<size_t>(r)]][free[static_cast<size_t>(c)]];
        }
        b[r] = p.b[free[static_cast<size_t>(r)]];
        lo[r] = p.lo[free[static_cast<size_t>(r)]];
        hi[r] = p.hi[free[static_cast<size_t>(r)]];
    }
    x.Zero();
    EXPECT_TRUE(lcp.Solve(a, x, b, lo, hi));
    std::vector<float> scales(static_cast<size_t>(p.n), 0.0f);
    for (int r = 0; r < m; r++) {
        scales[static_cast<size_t>(free[static_cast<size_t>(r)])] = x[r];
    }
    return scales;
}

// The bounds a variable is solved with: boxed bounds scale by the magnitude of the solution
// they name.
void EffectiveBounds(const Problem& p, const std::vector<float>& scales, int i, double& lo, double& hi) {
    lo = p.lo[i];
    hi = p.hi[i];
    const int box = p.box.empty() ? -1 : p.box[static_cast<size_t>(i)];
    if (box >= 0 && !(lo == -INF && hi == INF)) {
        const double s = std::fabs(static_cast<double>(scales[static_cast<size_t>(box)]));
        if (lo != -INF) {
            lo = -std::fabs(lo * s);
        }
        if (hi != INF) {
            hi = std::fabs(hi * s);
        }
    }
}

// Empty when every variable meets one complementarity condition, else the first offender.
std::string CheckComplementarity(const Problem& p, const std::vector<float>& scales, const vxVecX& x, double tol) {
    for (int i = 0; i < p.n; i++) {
        double w = -static_cast<double>(p.b[i]);
        for (int j = 0; j < p.n; j++) {
            w += static_cast<double>(p.a[i][j]) * x[j];
        }
        double lo;
        double hi;
        EffectiveBounds(p, scales, i, lo, hi);
        const double xi = x[i];
        const bool atLower = lo != -INF && std::fabs(xi - lo) <= tol && w >= -tol;
        const bool atUpper = hi != INF && std::fabs(xi - hi) <= tol && w <= tol;
        const bool between = (lo == -INF || xi > lo - tol) && (hi == INF || xi < hi + tol) && std::fabs(w) <= tol;
        if (!atLower && !atUpper && !between) {
            return "variable " + std::to_string(i) + ": x " + std::to_string(xi) + " w " + std::to_string(w) +
                   " bounds " + std::to_string(lo) + " " + std::to_string(hi);
        }
    }
    return "";
}

bool Solve(vxLCP& lcp, Problem& p, vxVecX& x) {
    return lcp.Solve(p.a, x, p.b, p.lo, p.hi, p.box.empty() ? nullptr : p.box.data());
}

// x = A^-1 b by Gaussian elimination with partial pivoting, in double precision.
std::vector<double> DirectSolve(const vxMatX& a, const vxVecX& b) {
    const int n = a.GetNumRows();
    std::vector<double> m(static_cast<size_t>(n * (n + 1)));
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            m[static_cast<size_t>(r * (n + 1) + c)] = a[r][c];
        }
        m[static_cast<size_t>(r * (n + 1) + n)] = b[r];
    }
    auto at = [&](int r, int c) -> double& { return m[static_cast<size_t>(r * (n + 1) + c)]; };
    for (int i = 0; i < n; i++) {
        int best = i;
        for (int r = i + 1; r < n; r++) {
            if (std::fabs(at(r, i)) > std::fabs(at(best, i))) {
                best = r;
            }
        }
        for (int c = 0; c <= n; c++) {
            std::swap(at(i, c), at(best, c));
        }
        for (int r = i + 1; r < n; r++) {
            const double f = at(r, i) / at(i, i);
            for (int c = i; c <= n; c++) {
                at(r, c) -= f * at(i, c);
            }
        }
    }
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; i--) {
        double s = at(i, n);
        for (int c = i + 1; c < n; c++) {
            s -= at(i, c) * x[static_cast<size_t>(c)];
        }
        x[static_cast<size_t>(i)] = s / at(i, i);
    }
    return x;
}

// Counts the factor updates, so the random problems are known to reach them: removals of a
// variable that is not the last clamped one, and additions that reuse the cached solve.
template <class Solver>
class Counting : public Solver {
public:
    int removals = 0;
    int cachedAdds = 0;

protected:
    bool AddClamped(int r, bool useCache) override {
        cachedAdds += useCache ? 1 : 0;
        return Solver::AddClamped(r, useCache);
    }
    bool RemoveClamped(int r) override {
        removals += (r != this->clampedCount - 1) ? 1 : 0;
        return Solver::RemoveClamped(r);
    }
};

class LcpBoth : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { testCommon.Reset(); }
    bool symmetric() const { return GetParam(); }
    const char* name() const { return symmetric() ? "vxLCP_Symmetric" : "vxLCP_Square"; }
};

INSTANTIATE_TEST_SUITE_P(Lcp, LcpBoth, testing::Values(false, true), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Symmetric" : "Square");
});

// The property every solve must have: complementarity within tolerance, the matrix unchanged
// to the bit, nothing reported. Rows of the exact size and padded to four floats.
TEST_P(LcpBoth, RandomProblemsMeetComplementarity) {
    ShowFailures show(true);
    Counting<vxLCP_Square> square;
    Counting<vxLCP_Symmetric> sym;
    vxLCP& lcp = symmetric() ? static_cast<vxLCP&>(sym) : static_cast<vxLCP&>(square);
    // The last few are too large for the solve's stack block and take heap scratch.
    for (uint32_t seed = 1; seed <= 403; seed++) {
        const int n = seed <= 400 ? 1 + static_cast<int>(seed % 23) : 96;
        const int numColumns = (seed % 2) ? n : vxPaddedFloatCount(n);
        Problem p = RandomProblem(seed, n, numColumns);
        const std::vector<uint32_t> before = Bits(p.a);
        vxVecX x(n);
        x.Zero();
        ASSERT_TRUE(Solve(lcp, p, x)) << "seed " << seed;
        ASSERT_EQ(before, Bits(p.a)) << "seed " << seed;
        const std::vector<float> scales = BoxScales(lcp, p);
        ASSERT_EQ("", CheckComplementarity(p, scales, x, 1e-4)) << "seed " << seed << " n " << n;
    }
    EXPECT_EQ("", testCommon.printed);
    EXPECT_GT(symmetric() ? sym.removals : square.removals, 20);
    if (symmetric()) {
        EXPECT_GT(sym.cachedAdds, 20);
    }
}

TEST_P(LcpBoth, UnboundedProblemEqualsDirectSolve) {
    auto lcp = MakeSolver(symmetric());
    for (int n : {1, 3, 8, 13}) {
        Problem p = RandomProblem(static_cast<uint32_t>(100 + n), n, n);
        for (int i = 0; i < n; i++) {
            p.lo[i] = -INF;
            p.hi[i] = INF;
        }
        p.box.clear();
        const std::vector<uint32_t> before = Bits(p.a);
        vxVecX x;  // smaller than n: the solve makes room
        ASSERT_TRUE(Solve(*lcp, p, x));
        ASSERT_EQ(n, x.GetSize());
        EXPECT_EQ(before, Bits(p.a));
        const std::vector<double> expected = DirectSolve(p.a, p.b);
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(expected[static_cast<size_t>(i)], x[i],
                        1e-5 * (1.0 + std::fabs(expected[static_cast<size_t>(i)])))
                << "n " << n << " i " << i;
        }
    }
    EXPECT_EQ("", testCommon.printed);
}

// The solutions of constraint-sized problems, pinned to the bit: the order of every sum in the
// factors and solves is part of the result, so a faster layout that reorders one shows here.
TEST_P(LcpBoth, SolutionsKeepTheirBits) {
    auto lcp = MakeSolver(symmetric());
    uint32_t hash = 2166136261u;
    for (uint32_t seed = 1; seed <= 160; seed++) {
        const int n = seed <= 120 ? 1 + static_cast<int>(seed % 64) : 8 + static_cast<int>(seed % 9);
        Problem p = RandomProblem(seed, n, (seed % 2) ? n : vxPaddedFloatCount(n));
        if (seed > 120) {
            // Seven unbounded variables: the clamped count starts just below the size at which
            // the forward substitution changes precision.
            for (int i = 0; i < 7; i++) {
                p.lo[i] = -INF;
                p.hi[i] = INF;
            }
        }
        vxVecX x(n);
        x.Zero();
        ASSERT_TRUE(Solve(*lcp, p, x)) << "seed " << seed;
        for (int i = 0; i < n; i++) {
            uint32_t bits;
            memcpy(&bits, &x[i], sizeof(bits));
            hash = (hash ^ bits) * 16777619u;
        }
    }
    EXPECT_EQ(symmetric() ? 4253381028u : 2404933976u, hash);
}

// The shapes of problem a physics step gives, each pinned to the bit with its outcome: every
// variable free, every one a contact, every one boxed, the three mixed as constraint rows are,
// friction boxes, and degenerate ones (a variable repeated, so a pivot vanishes; a variable whose
// row is zero; scales far apart). Sizes straddle the short solve, the blocks of four and the
// solve's stack block.
enum class Shape { MIXED, FREE, CONTACT, BOXED, ROWS_OF_THREE, FRICTION, REPEATED, ZERO_ROW, SCALED };

Problem ShapedProblem(Shape shape, int n, uint32_t seed) {
    Problem p = RandomProblem(seed, n, (seed % 2) ? n : vxPaddedFloatCount(n));
    if (shape != Shape::FRICTION) {
        p.box.clear();
    }
    for (int i = 0; i < n; i++) {
        float lo = p.lo[i];
        float hi = p.hi[i];
        switch (shape) {
            case Shape::FREE: lo = -INF, hi = INF; break;
            case Shape::CONTACT: lo = 0.0f, hi = INF; break;
            case Shape::BOXED: lo = -0.5f, hi = 0.5f; break;
            case Shape::ROWS_OF_THREE:
                lo = (i % 3 == 0) ? -INF : (i % 3 == 1 ? 0.0f : -0.5f);
                hi = (i % 3 == 0) ? INF : (i % 3 == 1 ? INF : 0.5f);
                break;
            default: break;
        }
        p.lo[i] = lo;
        p.hi[i] = hi;
    }
    if (shape == Shape::REPEATED && n > 2) {
        // Variable n - 1 is variable 1 again: its row, column and bounds.
        for (int k = 0; k < n; k++) {
            p.a[n - 1][k] = p.a[1][k];
        }
        for (int k = 0; k < n; k++) {
            p.a[k][n - 1] = p.a[k][1];
        }
        p.b[n - 1] = p.b[1];
        p.lo[n - 1] = p.lo[1];
        p.hi[n - 1] = p.hi[1];
    }
    if (shape == Shape::ZERO_ROW) {
        const int z = n / 2;
        for (int k = 0; k < n; k++) {
            p.a[z][k] = 0.0f;
            p.a[k][z] = 0.0f;
        }
        p.lo[z] = -1.0f;
        p.hi[z] = 1.0f;
    }
    if (shape == Shape::SCALED) {
        // Rows and columns scaled by 1e-3 to 1e3: still symmetric and positive definite.
        for (int r = 0; r < n; r++) {
            for (int c = 0; c < n; c++) {
                p.a[r][c] *= std::pow(10.0f, static_cast<float>((r % 7) - 3 + (c % 7) - 3) * 0.5f);
            }
        }
    }
    return p;
}

TEST_P(LcpBoth, ShapedProblemsKeepTheirBits) {
    ShowFailures show(false);
    struct Case {
        Shape shape;
        int n;
        uint32_t seed;
        uint32_t square, symmetric;  // the hash of the outcome and the solution's bits
    };
    const Case cases[] = {
        {Shape::MIXED, 7, 11, 2266080905u, 2266080905u},
        {Shape::MIXED, 8, 12, 1195811150u, 1195811150u},
        {Shape::MIXED, 33, 13, 1795521460u, 1210291609u},
        {Shape::MIXED, 60, 14, 1976001951u, 350405162u},
        {Shape::MIXED, 96, 15, 4132110453u, 166799591u},
        {Shape::FREE, 5, 21, 1602311914u, 4185814977u},
        {Shape::FREE, 31, 22, 2201363203u, 3468075681u},
        {Shape::FREE, 64, 23, 900189535u, 2568878160u},
        {Shape::CONTACT, 9, 31, 1924883719u, 1924883719u},
        {Shape::CONTACT, 40, 32, 3046766038u, 3312875952u},
        {Shape::BOXED, 12, 41, 951963711u, 763250801u},
        {Shape::BOXED, 45, 42, 2541378823u, 3681471345u},
        {Shape::ROWS_OF_THREE, 12, 51, 279205173u, 1958120860u},
        {Shape::ROWS_OF_THREE, 24, 52, 3270604074u, 2236454570u},
        {Shape::ROWS_OF_THREE, 60, 53, 1612626272u, 2489464979u},
        {Shape::ROWS_OF_THREE, 61, 54, 3647434360u, 1357792146u},
        {Shape::FRICTION, 30, 63, 2650801785u, 1175942129u},
        {Shape::FRICTION, 57, 66, 1948862654u, 2372723645u},
        {Shape::REPEATED, 10, 71, 1218627719u, 3693760282u},
        {Shape::REPEATED, 37, 72, 771621775u, 2828343852u},
        {Shape::ZERO_ROW, 11, 81, 3257642614u, 921475069u},
        {Shape::ZERO_ROW, 29, 82, 2792682602u, 2792682602u},
        {Shape::SCALED, 14, 91, 106690325u, 863073733u},
        {Shape::SCALED, 50, 92, 168644400u, 3815752936u},
    };
    auto lcp = MakeSolver(symmetric());
    lcp->SetReportFailures(false);
    for (const Case& c : cases) {
        Problem p = ShapedProblem(c.shape, c.n, c.seed);
        vxVecX x(c.n);
        x.Zero();
        const bool solved = Solve(*lcp, p, x);
        uint32_t hash = 2166136261u ^ (solved ? 1u : 0u);
        for (int i = 0; i < c.n; i++) {
            uint32_t bits;
            memcpy(&bits, &x[i], sizeof(bits));
            hash = (hash ^ bits) * 16777619u;
        }
        EXPECT_EQ(symmetric() ? c.symmetric : c.square, hash)
            << "shape " << static_cast<int>(c.shape) << " n " << c.n << " seed " << c.seed;
    }
}

TEST_P(LcpBoth, EmptyProblemWritesNothing) {
    auto lcp = MakeSolver(symmetric());
    vxMatX a;
    vxVecX empty;
    vxVecX x = Vec({7.0f, 8.0f, 9.0f});
    EXPECT_TRUE(lcp->Solve(a, x, empty, empty, empty));
    EXPECT_EQ(Vec({7.0f, 8.0f, 9.0f}), x);
}

TEST_P(LcpBoth, SingleVariableOutcomes) {
    struct Case {
        const char* what;
        float a, b, lo, hi;
        float expected;
    };
    const Case cases[] = {
        {"w >= 0 at a positive lower bound stays at 0", 1.0f, -1.0f, 2.0f, 5.0f, 0.0f},
        {"w <= 0 at a negative upper bound stays at 0", 1.0f, 1.0f, -5.0f, -2.0f, 0.0f},
        {"driven to the interior", 2.0f, 1.0f, -5.0f, 5.0f, 0.5f},
        {"driven to the upper bound", 1.0f, 3.0f, -1.0f, 2.0f, 2.0f},
        {"driven to the lower bound", 1.0f, -3.0f, -1.0f, 2.0f, -1.0f},
        {"only an upper bound: interior", 1.0f, -3.0f, -INF, 2.0f, -3.0f},
        {"only an upper bound: at it", 1.0f, 3.0f, -INF, 2.0f, 2.0f},
        {"unbounded", 4.0f, 2.0f, -INF, INF, 0.5f},
    };
    auto lcp = MakeSolver(symmetric());
    for (const Case& c : cases) {
        vxMatX a = Mat(1, {c.a});
        vxVecX x = Vec({99.0f});
        ASSERT_TRUE(lcp->Solve(a, x, Vec({c.b}), Vec({c.lo}), Vec({c.hi}))) << c.what;
        EXPECT_EQ(c.expected, x[0]) << c.what;
    }
    EXPECT_EQ("", testCommon.printed);
}

// A friction-style variable's bounds scale by the magnitude of the solution its box names; an
// infinite bound stays infinite. Variable 1, unbounded, solves to -4.
TEST_P(LcpBoth, BoxedBoundsScaleByTheNamedSolution) {
    struct Case {
        float lo, hi, b;
        float expected;
    };
    const Case cases[] = {
        {-0.5f, 0.5f, 10.0f, 2.0f},   {-0.5f, 0.5f, -10.0f, -2.0f}, {-0.5f, 0.5f, 1.0f, 1.0f},
        {-INF, 0.5f, -10.0f, -10.0f}, {-INF, 0.5f, 10.0f, 2.0f},    {-0.5f, INF, 10.0f, 10.0f},
    };
    auto lcp = MakeSolver(symmetric());
    for (const Case& c : cases) {
        // The boxed variable comes first, so it must be moved behind the one it depends on.
        vxMatX a = Mat(2, {1, 0, 0, 1});
        const int box[] = {1, -1};
        vxVecX x = Vec({0, 0});
        ASSERT_TRUE(lcp->Solve(a, x, Vec({c.b, -4}), Vec({c.lo, -INF}), Vec({c.hi, INF}), box));
        EXPECT_EQ(c.expected, x[0]) << c.lo << " " << c.hi << " " << c.b;
        EXPECT_EQ(-4.0f, x[1]);
    }
}

// A box naming a boxed variable scales by what result held for it when Solve was called.
TEST_P(LcpBoth, BoxOfABoxedVariableUsesTheCallersResult) {
    auto lcp = MakeSolver(symmetric());
    vxMatX a = Mat(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    const int box[] = {-1, 0, 1};
    vxVecX x = Vec({0, 3, 0});
    ASSERT_TRUE(lcp->Solve(a, x, Vec({-4, 10, 10}), Vec({-INF, -0.5f, -1}), Vec({INF, 0.5f, 1}), box));
    EXPECT_EQ(Vec({-4, 2, 3}), x);
}

// A zero pivot among the unbounded variables: reported whatever lcp_showFailures says, false,
// result untouched, the matrix's columns back in their order after the unbounded ones were
// moved to the front.
TEST_P(LcpBoth, ZeroPivotInTheUnboundedBlockFails) {
    ShowFailures show(false);
    auto lcp = MakeSolver(symmetric());
    vxMatX a = Mat(3, {2, 1, 0, 1, 0, 1, 0, 1, 0});
    const std::vector<uint32_t> before = Bits(a);
    vxVecX x = Vec({7, 8, 9});
    EXPECT_FALSE(lcp->Solve(a, x, Vec({1, 1, 1}), Vec({0, -INF, -INF}), Vec({INF, INF, INF})));
    EXPECT_EQ(std::string(name()) + "::Solve: unbounded factorization failed\n", testCommon.printed);
    EXPECT_EQ(Vec({7, 8, 9}), x);
    EXPECT_EQ(before, Bits(a));
}

// A caller solving every step turns the reports off between its own: the failures still fail,
// silently, and the next solve with reports on prints again.
TEST_P(LcpBoth, FailuresPrintOnlyWhileReportsAreOn) {
    ShowFailures show(true);
    auto lcp = MakeSolver(symmetric());
    vxMatX a = Mat(3, {2, 1, 0, 1, 0, 1, 0, 1, 0});
    vxVecX x = Vec({7, 8, 9});
    lcp->SetReportFailures(false);
    EXPECT_FALSE(lcp->Solve(a, x, Vec({1, 1, 1}), Vec({0, -INF, -INF}), Vec({INF, INF, INF})));
    vxMatX b = Mat(2, {0, 1, 1, 1});
    vxVecX y = Vec({0, 0});
    lcp->Solve(b, y, Vec({0, 1}), Vec({-1, -1}), Vec({1, 1}));
    EXPECT_EQ("", testCommon.printed);
    lcp->SetReportFailures(true);
    EXPECT_FALSE(lcp->Solve(a, x, Vec({1, 1, 1}), Vec({0, -INF, -INF}), Vec({INF, INF, INF})));
    EXPECT_EQ(std::string(name()) + "::Solve: unbounded factorization failed\n", testCommon.printed);
}

// A variable classified clamped whose pivot is zero. The symmetric solver reports it and goes
// on; the square one must not go on with an infinite reciprocal pivot.
TEST_P(LcpBoth, ZeroPivotWhenAddingAClampedVariable) {
    ShowFailures show(false);
    auto lcp = MakeSolver(symmetric());
    vxMatX a = Mat(2, {0, 1, 1, 1});
    const std::vector<uint32_t> before = Bits(a);
    vxVecX x = Vec({0, 0});
    const bool solved = lcp->Solve(a, x, Vec({0, 1}), Vec({-1, -1}), Vec({1, 1}));
    EXPECT_EQ(std::string(name()) + "::AddClamped: updating factorization failed\n", testCommon.printed);
    EXPECT_EQ(symmetric(), solved);
    EXPECT_EQ(before, Bits(a));
}

// Out of pivot steps: this and every later variable get 0, earlier ones keep their values.
TEST_P(LcpBoth, OutOfIterationsZeroesTheRest) {
    auto lcp = MakeSolver(symmetric());
    EXPECT_EQ(32, lcp->GetMaxIterations());
    lcp->SetMaxIterations(0);
    EXPECT_EQ(0, lcp->GetMaxIterations());
    for (bool showing : {false, true}) {
        ShowFailures show(showing);
        testCommon.Reset();
        vxMatX a = Mat(4, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        vxVecX x = Vec({5, 5, 5, 5});
        // Variable 1 sits at its lower bound without a pivot; variable 2 needs one.
        ASSERT_TRUE(lcp->Solve(a, x, Vec({4, -1, 1, 1}), Vec({-INF, 0, -5, -5}), Vec({INF, 5, 5, 5})));
        EXPECT_EQ(Vec({2, 0, 0, 0}), x);
        const std::string line = std::string(name()) + "::Solve: max iterations 0 (2 of 3 bounded variables ignored)\n";
        EXPECT_EQ(showing ? line : "", testCommon.printed);
    }
}

// A variable that cannot move is left at 0; only the symmetric solver counts it aloud.
TEST_P(LcpBoth, VariableThatCannotMoveIsIgnored) {
    auto lcp = MakeSolver(symmetric());
    for (bool showing : {false, true}) {
        ShowFailures show(showing);
        testCommon.Reset();
        vxMatX a = Mat(2, {1, 0, 0, 0});
        vxVecX x = Vec({5, 5});
        ASSERT_TRUE(lcp->Solve(a, x, Vec({0.5f, 1}), Vec({-1, -1}), Vec({1, 1})));
        EXPECT_EQ(Vec({0.5f, 0}), x);
        const bool printed = showing && symmetric();
        EXPECT_EQ(printed ? "vxLCP_Symmetric::Solve: 1 of 2 bounded variables ignored\n" : "", testCommon.printed);
    }
}

// The square solver: removing variable 0 from the clamped set leaves a zero pivot. That must
// fail the solve, not return factors that give infinities.
TEST(LcpSquare, FailedFactorUpdateFailsTheSolve) {
    std::unique_ptr<vxLCP> lcp(vxLCP::AllocSquare());
    testCommon.Reset();
    vxMatX a = Mat(3, {2, -2, 0, -2, 0, -2, -2, 0, 2});
    const std::vector<uint32_t> before = Bits(a);
    vxVecX x = Vec({0, 0, 0});
    EXPECT_FALSE(lcp->Solve(a, x, Vec({1, -1, 2}), Vec({0, -1, 0}), Vec({INF, 1, INF})));
    EXPECT_EQ("vxLCP_Square::RemoveClamped: updating factorization failed\n", testCommon.printed);
    EXPECT_EQ(before, Bits(a));
}

// Adds a skew-symmetric part to the problem's matrix: x^T A x is unchanged, so A stays positive
// definite and every problem keeps its one solution, but A^T is no longer A.
void AddSkew(Problem& p, uint32_t seed) {
    Rand rand(seed * 7919u + 17u);
    for (int r = 0; r < p.n; r++) {
        for (int c = r + 1; c < p.n; c++) {
            const float s = rand.Range(-0.5f, 0.5f);
            p.a[r][c] += s;
            p.a[c][r] -= s;
        }
    }
}

// The square solver takes any matrix with a solution: a row read for a column anywhere in its
// factor updates shows here, where symmetric problems would hide it.
TEST(LcpSquare, NonSymmetricProblemsMeetComplementarity) {
    testCommon.Reset();
    ShowFailures show(true);
    Counting<vxLCP_Square> lcp;
    for (uint32_t seed = 1; seed <= 300; seed++) {
        const int n = 2 + static_cast<int>(seed % 22);
        const int numColumns = (seed % 2) ? n : vxPaddedFloatCount(n);
        Problem p = RandomProblem(seed, n, numColumns);
        AddSkew(p, seed);
        const std::vector<uint32_t> before = Bits(p.a);
        vxVecX x(n);
        x.Zero();
        ASSERT_TRUE(Solve(lcp, p, x)) << "seed " << seed;
        ASSERT_EQ(before, Bits(p.a)) << "seed " << seed;
        const std::vector<float> scales = BoxScales(lcp, p);
        ASSERT_EQ("", CheckComplementarity(p, scales, x, 1e-4)) << "seed " << seed << " n " << n;
    }
    EXPECT_GT(lcp.removals, 20);

    for (int n : {3, 8, 13}) {
        Problem p = RandomProblem(static_cast<uint32_t>(200 + n), n, n);
        AddSkew(p, static_cast<uint32_t>(n));
        for (int i = 0; i < n; i++) {
            p.lo[i] = -INF;
            p.hi[i] = INF;
        }
        p.box.clear();
        vxVecX x(n);
        x.Zero();
        ASSERT_TRUE(Solve(lcp, p, x));
        const std::vector<double> expected = DirectSolve(p.a, p.b);
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(expected[static_cast<size_t>(i)], x[i],
                        1e-5 * (1.0 + std::fabs(expected[static_cast<size_t>(i)])))
                << "n " << n << " i " << i;
        }
    }
    EXPECT_EQ("", testCommon.printed);
}

// The step search on hand-set states of four variables; variable 3 is driven. Ties: the driven
// variable's own bound beats a clamped variable, which beats an unclamped one; within a group
// the lower position wins.
struct StepVar {
    float x, w, dx, dw, lo, hi;
    int side;
};

class StepProbe : public vxLCP_Symmetric {
public:
    void Find(int unbounded, int clamped, const StepVar (&v)[4], float dir, float& step, int& limit, int& limitSide) {
        std::vector<float> values[6];
        int sides[4];
        for (int i = 0; i < 4; i++) {
            const float fields[6] = {v[i].x, v[i].w, v[i].dx, v[i].dw, v[i].lo, v[i].hi};
            for (int f = 0; f < 6; f++) {
                values[f].push_back(fields[f]);
            }
            sides[i] = v[i].side;
        }
        x = Vec(values[0]);
        w = Vec(values[1]);
        dx = Vec(values[2]);
        dw = Vec(values[3]);
        lower = Vec(values[4]);
        upper = Vec(values[5]);
        boundSide = sides;
        unboundedCount = unbounded;
        clampedCount = clamped;
        FindMaxStep(3, dir, step, limit, limitSide);
        boundSide = nullptr;
    }
};

TEST(LcpStep, LimitsAndTies) {
    struct Case {
        const char* what;
        int unbounded, clamped;
        StepVar v[4];
        float dir;
        float step;
        int limit, side;
    };
    // Per variable: x, w, dx, dw, lower, upper, side.
    const Case cases[] = {
        {"own bound beats a clamped variable",
         0,
         2,
         {{0, 0, 1, 0, -1, 0.5f, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, -1}, {0, -1, 1, 1, -1, 0.5f, 0}},
         1,
         0.5f,
         3,
         1},
        {"a clamped variable beats an unclamped one",
         0,
         2,
         {{0, 0, 0, 0, -1, 1, 0}, {0, 0, -2, 0, -1, 1, 0}, {0, 1, 0, -2, -1, 1, -1}, {0, -1, 1, 1, -1, INF, 0}},
         1,
         0.5f,
         1,
         -1},
        {"the lower clamped position wins",
         0,
         2,
         {{0, 0, 1, 0, -1, 0.5f, 0}, {0, 0, 2, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, -1}, {0, -1, 1, 1, -1, INF, 0}},
         1,
         0.5f,
         0,
         1},
        {"the lower unclamped position wins",
         0,
         0,
         {{0, 0, 0, 0, -1, 1, -1}, {0, -1, 0, 2, -1, 1, 1}, {0, 1, 0, -2, -1, 1, -1}, {0, -1, 1, 1, -1, INF, 0}},
         1,
         0.5f,
         1,
         0},
        {"w reaching 0 beats the own bound at the same step",
         0,
         0,
         {{0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, -1, 1, 1, -1, 1, 0}},
         1,
         1.0f,
         3,
         0},
        {"moving down to the own lower bound",
         0,
         0,
         {{0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 1, -1, -1, -0.25f, 1, 0}},
         -1,
         0.25f,
         3,
         -1},
        {"a variable with bounds at zero never limits",
         0,
         0,
         {{0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 1, 0, -4, 0, 0, -1}, {0, -1, 1, 1, -1, INF, 0}},
         1,
         1.0f,
         3,
         0},
        {"an unclamped variable moving away from its bound never limits",
         0,
         0,
         {{0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 1, 0, 4, -1, 1, -1}, {0, -1, 1, 1, -1, INF, 0}},
         1,
         1.0f,
         3,
         0},
        {"changes of 1e-9 or less never limit",
         0,
         2,
         {{0, 0, 1e-9f, 0, -1e-12f, 1e-12f, 0},
          {0, 0, -1e-9f, 0, -1, 1, 0},
          {0, 1e-12f, 0, -1e-9f, -1, 1, -1},
          {0, -1, 1, 1, -1, INF, 0}},
         1,
         1.0f,
         3,
         0},
        {"the unbounded positions never limit",
         1,
         2,
         {{0, 0, 100, 0, -1, 0.5f, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, -1, 1, 1, -1, INF, 0}},
         1,
         1.0f,
         3,
         0},
        {"no change of w: step 0",
         0,
         0,
         {{0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, 0, 0, 0, -1, 1, 0}, {0, -1, 1, 1e-9f, -1, 1, 0}},
         1,
         0.0f,
         3,
         0},
    };
    StepProbe probe;
    for (const Case& c : cases) {
        float step;
        int limit;
        int side;
        probe.Find(c.unbounded, c.clamped, c.v, c.dir, step, limit, side);
        EXPECT_EQ(c.step, step) << c.what;
        EXPECT_EQ(c.limit, limit) << c.what;
        EXPECT_EQ(c.side, side) << c.what;
    }
}

}  // namespace
