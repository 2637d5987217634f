// The integrators: derive calls and their times, the zero-length and zero-dimension edges, exact
// results of constant derivatives, the adaptive step's accept and reject decisions on dy/dt = y,
// and accuracy against exponential decay and the harmonic oscillator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/Ode.h"
#include "tests/support/TestCommon.h"

namespace {

// What a derive function saw; also selects the equation.
struct Recorder {
    // The equation is picked at run time because a derive callback receives only the user data
    // pointer, so one Derive can serve every test.
    enum Equation { CONSTANT, GROWTH, DECAY, OSCILLATOR };
    Equation equation;
    // One entry per derive call, in call order. It keeps growing over successive Evaluate calls
    // until a test clears it, so counts and indexes span all calls since then.
    std::vector<float> times;
};

void Derive(float t, const void* userData, const float* state, float* derivatives, int dimension) {
    // Casting const away is legal only because every test declares its Recorder non-const; writing
    // to a const one would be undefined behaviour.
    Recorder* recorder = const_cast<Recorder*>(static_cast<const Recorder*>(userData));
    recorder->times.push_back(t);
    switch (recorder->equation) {
        case Recorder::CONSTANT:
            for (int i = 0; i < dimension; i++) {
                derivatives[i] = 3.0f;
            }
            break;
        case Recorder::GROWTH:
            for (int i = 0; i < dimension; i++) {
                derivatives[i] = state[i];
            }
            break;
        case Recorder::DECAY:
            for (int i = 0; i < dimension; i++) {
                derivatives[i] = -2.0f * state[i];
            }
            break;
        // Ignores dimension and always touches two components, so it must be paired with Derive2.
        case Recorder::OSCILLATOR:  // x' = v, v' = -x
            derivatives[0] = state[1];
            derivatives[1] = -state[0];
            break;
    }
}

// The callback type carries no dimension, so each wrapper fixes one. It has to match the dimension
// given to the integrator, or Derive would run past the state arrays.
void Derive0(float t, const void* u, const float* s, float* d) { Derive(t, u, s, d, 0); }
void Derive1(float t, const void* u, const float* s, float* d) { Derive(t, u, s, d, 1); }
void Derive2(float t, const void* u, const float* s, float* d) { Derive(t, u, s, d, 2); }

enum Kind { EULER, MIDPOINT, RK4, ADAPTIVE };

// The caller owns the result and deletes it through the base pointer. The recorder is stored by
// the integrator as user data, so it must outlive it.
vxODE* Make(Kind kind, int dimension, deriveFunction_t derive, Recorder* recorder) {
    switch (kind) {
        case EULER: return new vxODE_Euler(dimension, derive, recorder);
        case MIDPOINT: return new vxODE_Midpoint(dimension, derive, recorder);
        case RK4: return new vxODE_RK4(dimension, derive, recorder);
        default: return new vxODE_RK4Adaptive(dimension, derive, recorder);
    }
}

const Kind kFixedKinds[] = {EULER, MIDPOINT, RK4};
// Derive calls per Evaluate, parallel to kFixedKinds. ZeroDimension also indexes it by Kind value,
// so both arrays must keep the enum's order.
const size_t kFixedCalls[] = {1, 2, 4};

}  // namespace

TEST(OdeFixedStep, ZeroLengthInterval) {
    for (int k = 0; k < 3; k++) {
        Recorder recorder{Recorder::GROWTH, {}};
        vxODE* ode = Make(kFixedKinds[k], 2, Derive2, &recorder);
        const float state[2] = {1.5f, -2.0f};
        float next[2] = {0.0f, 0.0f};
        // A fixed step returns the interval length, here 0, and still runs every derive stage.
        EXPECT_EQ(ode->Evaluate(state, next, 0.75f, 0.75f), 0.0f) << k;
        EXPECT_EQ(recorder.times.size(), kFixedCalls[k]) << k;
        EXPECT_EQ(next[0], 1.5f);
        EXPECT_EQ(next[1], -2.0f);
        delete ode;
    }
}

TEST(OdeFixedStep, DeriveTimesAndInPlaceUpdate) {
    // Over [1, 1.5] Euler samples the start, midpoint adds the middle, and RK4 takes start, middle
    // twice and end. These times are exact in binary, so comparing with == is sound.
    const std::vector<float> wantTimes[3] = {{1.0f}, {1.0f, 1.25f}, {1.0f, 1.25f, 1.25f, 1.5f}};
    for (int k = 0; k < 3; k++) {
        Recorder recorder{Recorder::OSCILLATOR, {}};
        vxODE* ode = Make(kFixedKinds[k], 2, Derive2, &recorder);
        const float start[2] = {1.0f, 0.5f};
        float separate[2];
        EXPECT_EQ(ode->Evaluate(start, separate, 1.0f, 1.5f), 0.5f);
        EXPECT_EQ(recorder.times, wantTimes[k]) << k;

        float inPlace[2] = {1.0f, 0.5f};
        // Each oscillator derivative reads the other component, so overwriting the state before
        // all stages have read it would change the result. This call also appends times, which is
        // why they are checked earlier.
        ode->Evaluate(inPlace, inPlace, 1.0f, 1.5f);
        EXPECT_EQ(inPlace[0], separate[0]) << k;
        EXPECT_EQ(inPlace[1], separate[1]) << k;
        delete ode;
    }
}

TEST(OdeFixedStep, ConstantDerivativeIsExact) {
    for (int k = 0; k < 3; k++) {
        Recorder recorder{Recorder::CONSTANT, {}};
        vxODE* ode = Make(kFixedKinds[k], 2, Derive2, &recorder);
        const float state[2] = {1.0f, -4.0f};
        float next[2];
        EXPECT_EQ(ode->Evaluate(state, next, 0.0f, 1.0f), 1.0f);
        EXPECT_EQ(next[0], 4.0f) << k;
        EXPECT_EQ(next[1], -1.0f) << k;
        delete ode;
    }
}

TEST(OdeFixedStep, ZeroDimension) {
    for (int k = 0; k < 4; k++) {
        Recorder recorder{Recorder::CONSTANT, {}};
        vxODE* ode = Make(static_cast<Kind>(k), 0, Derive0, &recorder);
        float untouched = 7.0f;
        // With no components neither pointer may be dereferenced; the second is one past the
        // object, which is valid only to form.
        const float result = ode->Evaluate(&untouched, &untouched + 1, 2.0f, 2.5f);
        // Nothing can differ in an empty state, so the adaptive step accepts and suggests four
        // times the interval: 4 * 0.5 = 2.
        EXPECT_EQ(result, k == ADAPTIVE ? 2.0f : 0.5f) << k;
        EXPECT_EQ(recorder.times.size(), k == ADAPTIVE ? 11u : kFixedCalls[k]) << k;
        EXPECT_EQ(untouched, 7.0f);
        delete ode;
    }
}

// One step of y' = -2y, y(0) = 1 over 0.1, against exp(-0.2): each scheme's known local error.
TEST(OdeFixedStep, OrderOfAccuracy) {
    const float exact = std::exp(-0.2f);
    // With z = -0.2, Euler gives 1 + z = 0.8, midpoint adds z^2/2 for 0.82, and RK4 adds z^3/6 and
    // z^4/24 for 0.8187333.
    const float want[3] = {0.8f, 0.82f, 0.8187333f};
    for (int k = 0; k < 3; k++) {
        Recorder recorder{Recorder::DECAY, {}};
        vxODE* ode = Make(kFixedKinds[k], 1, Derive1, &recorder);
        const float state = 1.0f;
        float next;
        ode->Evaluate(&state, &next, 0.0f, 0.1f);
        EXPECT_NEAR(next, want[k], 1e-6f) << k;
        delete ode;
    }
    EXPECT_NEAR(want[2], exact, 1e-5f);
}

TEST(OdeFixedStep, HarmonicOscillatorFullTurn) {
    Recorder recorder{Recorder::OSCILLATOR, {}};
    vxODE_RK4 ode(2, Derive2, &recorder);
    float state[2] = {1.0f, 0.0f};
    const int steps = 200;
    // One period is 2 pi, so 200 such steps must bring the state back to its start.
    const float h = 6.2831855f / steps;
    for (int i = 0; i < steps; i++) {
        ode.Evaluate(state, state, i * h, (i + 1) * h);
    }
    EXPECT_NEAR(state[0], 1.0f, 1e-5f);
    EXPECT_NEAR(state[1], 0.0f, 1e-5f);
}

TEST(OdeFixedStep, NegativeDimensionIsAnError) {
    Recorder recorder{Recorder::CONSTANT, {}};
    testCommon.Reset();
    EXPECT_THROW(vxODE_RK4(-1, Derive0, &recorder), vxTestError);
    EXPECT_THROW(vxODE_RK4Adaptive(-3, Derive0, &recorder), vxTestError);
    // Stops the test here if an error is missing, since the next line indexes the list.
    ASSERT_EQ(testCommon.errors.size(), 2u);
    EXPECT_EQ(testCommon.errors[0], "vxODE::vxODE: negative dimension -1");
}

TEST(OdeAdaptive, ConstantDerivativeAcceptsAtOnce) {
    Recorder recorder{Recorder::CONSTANT, {}};
    vxODE_RK4Adaptive ode(1, Derive1, &recorder);
    const float state = 2.0f;
    float next;
    EXPECT_EQ(ode.Evaluate(&state, &next, 0.0f, 1.0f), 4.0f);
    EXPECT_EQ(next, 5.0f);
    // Two half steps cost 4 calls each, and the full step only 3 because it reuses the derivative
    // at the start.
    EXPECT_EQ(recorder.times.size(), 11u);
}

// dy/dt = y from y = 1 over [0, 1]: the full step gives 65/24, the half steps (211/128)^2,
// an error ratio of about 0.9 against 0.01 and about 1.8 against 0.005.
TEST(OdeAdaptive, AcceptAndReject) {
    Recorder recorder{Recorder::GROWTH, {}};
    vxODE_RK4Adaptive ode(1, Derive1, &recorder);
    const float state = 1.0f;
    float next;
    EXPECT_EQ(ode.Evaluate(&state, &next, 0.0f, 1.0f), 4.0f);
    EXPECT_NEAR(next, (211.0f / 128.0f) * (211.0f / 128.0f), 1e-6f);
    const std::vector<float> wantTimes = {0.0f, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(recorder.times, wantTimes);

    ode.SetTolerance(0.005f);
    recorder.times.clear();
    // This is the suggested next step, not the interval covered: [0, 1] is rejected, [0, 0.25]
    // accepted, and 4 * 0.25 = 1. The value of next, near exp(0.25), shows how far it really went.
    EXPECT_EQ(ode.Evaluate(&state, &next, 0.0f, 1.0f), 1.0f);
    EXPECT_NEAR(next, std::exp(0.25f), 1e-5f);
    EXPECT_EQ(recorder.times.size(), 22u);
    EXPECT_EQ(recorder.times[11], 0.0f);
    EXPECT_EQ(recorder.times[21], 0.25f);

    // Ignored tolerances keep the rejection.
    ode.SetTolerance(0.0f);
    ode.SetTolerance(-1.0f);
    // Had either call restored 0.01, the first attempt would pass and return 4.
    EXPECT_EQ(ode.Evaluate(&state, &next, 0.0f, 1.0f), 1.0f);
}

// A tolerance nothing meets: four quartered attempts, then the step of the last attempt is
// in newState while the result is a quarter of it.
TEST(OdeAdaptive, GivesUpAfterFourAttempts) {
    Recorder recorder{Recorder::GROWTH, {}};
    vxODE_RK4Adaptive ode(1, Derive1, &recorder);
    ode.SetTolerance(1e-30f);
    const float state = 1.0f;
    float next;
    // The attempts span 64, 16, 4 and 1; the last rejection quarters once more to 0.25.
    EXPECT_EQ(ode.Evaluate(&state, &next, 0.0f, 64.0f), 0.25f);
    EXPECT_EQ(recorder.times.size(), 44u);
    // The fourth attempt spans [0, 1]: the two half steps from y = 1.
    EXPECT_NEAR(next, (211.0f / 128.0f) * (211.0f / 128.0f), 1e-6f);
}

// Following the suggested steps across an interval tracks the exact solution.
TEST(OdeAdaptive, TracksExponentialDecay) {
    Recorder recorder{Recorder::DECAY, {}};
    vxODE_RK4Adaptive ode(1, Derive1, &recorder);
    ode.SetTolerance(1e-4f);
    float y = 1.0f;
    float t = 0.0f;
    float h = 0.5f;
    int steps = 0;
    while (t < 2.0f && steps < 1000) {
        if (t + h > 2.0f) {
            // Suggestions are four times the accepted step, so without this clip the last one
            // would overshoot t = 2.
            h = 2.0f - t;
        }
        float next;
        const float suggested = ode.Evaluate(&y, &next, t, t + h);
        // Valid only after an accepted step. The first attempt of 0.5 misses by about 0.007 and is
        // rejected, 0.125 passes and returns 0.5, so t advances by 0.125.
        const float taken = suggested * 0.25f;
        ASSERT_LE(taken, h);
        y = next;
        t += taken;
        h = suggested;
        steps++;
    }
    // Tells reaching t = 2 apart from running into the step cap.
    EXPECT_LT(steps, 1000);
    EXPECT_NEAR(y, std::exp(-4.0f), 1e-5f);
}
