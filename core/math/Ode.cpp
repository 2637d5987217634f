// The four integrators. Euler works in single precision; the others form their step fractions
// and state updates in double and round each stored value back to float.
#include "core/math/Ode.h"

#include "core/lib/Lib.h"

// Advances a vector of dimension floats over a time interval by calling the caller's derive
// function at one or more times and adding the weighted slopes to the state. The base class keeps
// the function and its user pointer, while each integrator allocates its work arrays once, in its
// constructor. Evaluate overwrites those arrays on every call, so one object cannot serve two
// evaluations at the same time, nor can derive call back into the object that is running it.
vxODE::vxODE(int dim, deriveFunction_t deriveFunction, const void* data)
    : dimension(dim), derive(deriveFunction), userData(data) {
    // A negative size would escape as an uncaught runtime exception from array new.
    if (dim < 0) {
        vxLib::Error("vxODE::vxODE: negative dimension %d", dim);
    }
}

// The base constructor finishes before slope is initialised, so the dimension check comes ahead of
// the allocation.
vxODE_Euler::vxODE_Euler(int dim, deriveFunction_t deriveFunction, const void* data)
    : vxODE(dim, deriveFunction, data), slope(new float[dim]) {}

float vxODE_Euler::Evaluate(const float* state, float* newState, float t0, float t1) {
    derive(t0, userData, state, slope.get());
    const float delta = t1 - t0;
    for (int i = 0; i < dimension; i++) {
        // The slopes are complete before the first write, and each entry is read before it is
        // replaced, which is what lets newState be state.
        newState[i] = state[i] + delta * slope[i];
    }
    return delta;
}

vxODE_Midpoint::vxODE_Midpoint(int dim, deriveFunction_t deriveFunction, const void* data)
    : vxODE(dim, deriveFunction, data), scratch(new float[dim]), slope(new float[dim]) {}

float vxODE_Midpoint::Evaluate(const float* state, float* newState, float t0, float t1) {
    const float delta = t1 - t0;
    const double h2 = delta * 0.5;
    derive(t0, userData, state, slope.get());
    for (int i = 0; i < dimension; i++) {
        scratch[i] = static_cast<float>(state[i] + h2 * slope[i]);
    }
    // The slope at t0 has served its purpose in scratch, so the same array now takes the slope at
    // the middle.
    derive(static_cast<float>(t0 + h2), userData, scratch.get(), slope.get());
    for (int i = 0; i < dimension; i++) {
        // Steps from state, not from scratch. For a derivative equal to the state, 1 and delta 0.1
        // give scratch 1.05, slope 1.05 and result 1.105.
        newState[i] = static_cast<float>(state[i] + static_cast<double>(delta) * slope[i]);
    }
    return delta;
}

vxODE_RK4::vxODE_RK4(int dim, deriveFunction_t deriveFunction, const void* data)
    : vxODE(dim, deriveFunction, data),
      scratch(new float[dim]),
      k1(new float[dim]),
      k2(new float[dim]),
      k3(new float[dim]),
      k4(new float[dim]) {}

float vxODE_RK4::Evaluate(const float* state, float* newState, float t0, float t1) {
    const float delta = t1 - t0;
    const double h2 = delta * 0.5;
    const float tMid = static_cast<float>(t0 + h2);

    derive(t0, userData, state, k1.get());
    for (int i = 0; i < dimension; i++) {
        scratch[i] = static_cast<float>(state[i] + h2 * k1[i]);
    }
    derive(tMid, userData, scratch.get(), k2.get());
    for (int i = 0; i < dimension; i++) {
        // Restarts from state with the k2 slope; scratch can be reused because derive has already
        // consumed its earlier contents.
        scratch[i] = static_cast<float>(state[i] + h2 * k2[i]);
    }
    derive(tMid, userData, scratch.get(), k3.get());
    for (int i = 0; i < dimension; i++) {
        scratch[i] = static_cast<float>(state[i] + static_cast<double>(delta) * k3[i]);
    }
    derive(t1, userData, scratch.get(), k4.get());

    const double delta6 = delta / 6.0;
    for (int i = 0; i < dimension; i++) {
        const float k23 = k2[i] + k3[i];
        // Weights 1, 2, 2, 1 over 6. With derivative equal to state, state 1 and delta 0.1, the
        // slopes are 1, 1.05, 1.0525 and 1.10525, giving about 1.10517.
        newState[i] = static_cast<float>(state[i] + delta6 * (k1[i] + 2.0 * k23 + k4[i]));
    }
    return delta;
}

vxODE_RK4Adaptive::vxODE_RK4Adaptive(int dim, deriveFunction_t deriveFunction, const void* data)
    : vxODE(dim, deriveFunction, data),
      tolerance(0.01f),
      scratch(new float[dim]),
      k1(new float[dim]),
      k1Mid(new float[dim]),
      k2(new float[dim]),
      k3(new float[dim]),
      k4(new float[dim]) {}

void vxODE_RK4Adaptive::SetTolerance(float newTolerance) {
    // The tolerance later divides the error, so it must stay above 0; a NaN also fails this test
    // and leaves the old value.
    if (newTolerance > 0.0f) {
        tolerance = newTolerance;
    }
}

// One classical step of length h from 'from' at tStart, whose derivative kFrom is already known;
// tEnd is tStart + h as the caller forms it. 'to' may be 'from': each entry is written last
// from the same entry.
void vxODE_RK4Adaptive::FourthOrderStep(const float* from, const float* kFrom, float* to, double tStart, double h,
                                        double tEnd) {
    const double half = h * 0.5;
    const float tMid = static_cast<float>(tStart + half);

    for (int i = 0; i < dimension; i++) {
        scratch[i] = static_cast<float>(from[i] + half * kFrom[i]);
    }
    derive(tMid, userData, scratch.get(), k2.get());
    for (int i = 0; i < dimension; i++) {
        scratch[i] = static_cast<float>(from[i] + half * k2[i]);
    }
    derive(tMid, userData, scratch.get(), k3.get());
    for (int i = 0; i < dimension; i++) {
        scratch[i] = static_cast<float>(from[i] + h * k3[i]);
    }
    derive(static_cast<float>(tEnd), userData, scratch.get(), k4.get());

    const double h6 = h / 6.0;
    for (int i = 0; i < dimension; i++) {
        const float k23 = k2[i] + k3[i];
        // Scratch is no longer read here, so 'to' may also be scratch, as the full step in
        // Evaluate requires.
        to[i] = static_cast<float>(from[i] + h6 * (kFrom[i] + 2.0 * k23 + k4[i]));
    }
}

// Step doubling: two half steps against one full step; the relative difference, over the
// tolerance, decides. newState keeps the midpoint state between the half steps.
float vxODE_RK4Adaptive::Evaluate(const float* state, float* newState, float t0, float t1) {
    float h = t1 - t0;
    for (int attempt = 0; attempt < 4; attempt++) {
        const double h2 = h * 0.5;
        const double h4 = h * 0.25;

        derive(t0, userData, state, k1.get());
        // k1 serves this half step, the full step and the error scale, so FourthOrderStep must
        // leave it alone.
        FourthOrderStep(state, k1.get(), newState, t0, h2, t0 + h2);

        derive(static_cast<float>(t0 + h2), userData, newState, k1Mid.get());
        // Continues in place from the midpoint. Its slope has its own array, k1Mid, because k1 is
        // still needed below.
        FourthOrderStep(newState, k1Mid.get(), newState, t0 + h2, h2, t0 + static_cast<double>(h));

        FourthOrderStep(state, k1.get(), scratch.get(), t0, h, t0 + static_cast<double>(h));

        float error = 0.0f;
        for (int i = 0; i < dimension; i++) {
            // Measures the difference against the first-order change h * k1; the small term avoids
            // a zero divisor when k1 is 0. A difference of 0.0001 with h 0.1 and k1 1 gives 0.001,
            // or 0.1 after division by the default tolerance, so the step is accepted and 0.4
            // returned.
            const float r = static_cast<float>((static_cast<double>(newState[i]) - scratch[i]) /
                                               (static_cast<double>(h) * k1[i] + 1e-10));
            const float absR = r < 0.0f ? -r : r;
            if (absR > error) {
                error = absR;
            }
        }
        error = error / tolerance;

        if (error <= 1.0f) {
            return 4.0f * h;
        }
        if (h <= 1e-7) {
            return h;
        }
        // The next attempt starts again from state, so state has to survive the writes to
        // newState.
        h = static_cast<float>(h4);
    }
    return h;
}
