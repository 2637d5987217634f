// Integrators of first-order ordinary differential equations over one time interval: explicit
// Euler, midpoint, classical fourth-order Runge-Kutta and an adaptive fourth-order Runge-Kutta
// that checks a full step against two half steps. The caller supplies the derivative function.
#ifndef VX_CORE_MATH_ODE_H
#define VX_CORE_MATH_ODE_H

#include <memory>

// Writes the time derivative of state at time t into derivatives; userData is passed through.
typedef void (*deriveFunction_t)(float t, const void* userData, const float* state, float* derivatives);

class vxODE {
public:
    virtual ~vxODE() = default;
    // Integrates state at t0 into newState at t1; returns the step taken (see each class).
    virtual float Evaluate(const float* state, float* newState, float t0, float t1) = 0;

protected:
    vxODE(int dimension, deriveFunction_t derive, const void* userData);

    int dimension;
    deriveFunction_t derive;
    const void* userData;
};

// newState may be state itself.
class vxODE_Euler : public vxODE {
public:
    vxODE_Euler(int dimension, deriveFunction_t derive, const void* userData);
    float Evaluate(const float* state, float* newState, float t0, float t1) override;

private:
    std::unique_ptr<float[]> slope;
};

// newState may be state itself.
class vxODE_Midpoint : public vxODE {
public:
    vxODE_Midpoint(int dimension, deriveFunction_t derive, const void* userData);
    float Evaluate(const float* state, float* newState, float t0, float t1) override;

private:
    std::unique_ptr<float[]> scratch;
    std::unique_ptr<float[]> slope;
};

// newState may be state itself.
class vxODE_RK4 : public vxODE {
public:
    vxODE_RK4(int dimension, deriveFunction_t derive, const void* userData);
    float Evaluate(const float* state, float* newState, float t0, float t1) override;

private:
    std::unique_ptr<float[]> scratch;
    std::unique_ptr<float[]> k1;
    std::unique_ptr<float[]> k2;
    std::unique_ptr<float[]> k3;
    std::unique_ptr<float[]> k4;
};

// Returns four times the accepted step as the suggestion for the next interval; a rejected
// step is quartered, up to four attempts. newState must not be state.
class vxODE_RK4Adaptive : public vxODE {
public:
    vxODE_RK4Adaptive(int dimension, deriveFunction_t derive, const void* userData);
    float Evaluate(const float* state, float* newState, float t0, float t1) override;
    // Values of 0 or less are ignored.
    void SetTolerance(float newTolerance);

private:
    float tolerance;
    std::unique_ptr<float[]> scratch;
    std::unique_ptr<float[]> k1;
    std::unique_ptr<float[]> k1Mid;
    std::unique_ptr<float[]> k2;
    std::unique_ptr<float[]> k3;
    std::unique_ptr<float[]> k4;

    void FourthOrderStep(const float* from, const float* kFrom, float* to, double tStart, double h, double tEnd);
};

#endif
