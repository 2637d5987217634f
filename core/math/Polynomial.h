// Polynomials with float coefficients and their roots: real roots in closed form up to degree 4,
// complex roots of any degree by Laguerre's method with deflation and polishing. Coefficient i
// multiplies x to the power i; the storage comes from the aligned heap in blocks of four floats.
#ifndef VX_CORE_MATH_POLYNOMIAL_H
#define VX_CORE_MATH_POLYNOMIAL_H

#include "core/math/Complex.h"

class vxPolynomial {
public:
    vxPolynomial();
    explicit vxPolynomial(int degree);  // all coefficients 0
    vxPolynomial(float a, float b);
    vxPolynomial(float a, float b, float c);
    vxPolynomial(float a, float b, float c, float d);
    vxPolynomial(float a, float b, float c, float d, float e);
    vxPolynomial(const vxPolynomial& p);
    ~vxPolynomial();

    vxPolynomial& operator=(const vxPolynomial& p);

    float operator[](int index) const { return coefficient[index]; }
    float& operator[](int index) { return coefficient[index]; }

    int GetDegree() const { return degree; }

    // Writes at most degree roots; returns how many.
    int FindRealRoots(float* roots) const;
    // Writes degree roots sorted by ascending real part; returns the degree.
    int FindComplexRoots(vxComplex* roots) const;

    const char* ToString(int precision = 2) const;

    // Improves x towards a root of the polynomial a[0..m]; returns the iterations used, 81 when
    // it did not converge.
    static int LaguerreRoot(const vxComplex* a, int m, vxComplex& x);

    // Run by the library start: solves a fixed set of polynomials once.
    static void SelfTest();

private:
    int degree;     // -1 when empty
    int allocated;  // floats of storage
    float* coefficient;

    void Resize(int newDegree);
};

#endif
