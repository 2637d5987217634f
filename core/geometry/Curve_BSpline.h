// The B-spline curves: the uniform B-spline (recursive basis), the non-uniform B-spline (a whole
// row of basis values at once) and the NURBS curve (a weight per value). Knots are read through
// the spline layer, so boundary types extend and clamp them as for the Catmull-Rom spline.
#ifndef VX_CORE_GEOMETRY_CURVE_BSPLINE_H
#define VX_CORE_GEOMETRY_CURVE_BSPLINE_H

#include "core/geometry/Curve.h"

// Evaluates B-spline curves as sums of neighbouring values weighted by basis functions, for the
// value and its first two derivatives. An evaluation clamps the time, finds its interval, limits
// the order and then blends that many values around the interval. The base class computes a basis
// by recursion; the derived classes fill a whole row of basis values in place and build derivative
// rows from rows of lower order. The rational class applies those rows to weights as well and
// divides by the weight sum, so its times, values and weights must stay parallel lists.
template <class T>
class vxCurve_BSpline : public vxCurve_Spline<T> {
public:
    // Evaluation uses the stored order limited to 1..MaxOrder: the basis rows live on the stack
    // and the recursive basis costs about 2^order knot reads.
    static constexpr int MaxOrder = 10;

    vxCurve_BSpline() : order(4) {}

    virtual int GetOrder() const { return order; }
    virtual void SetOrder(int newOrder) { order = newOrder; }

    T GetCurrentValue(float time) const override;
    T GetCurrentFirstDerivative(float time) const override;
    T GetCurrentSecondDerivative(float time) const override;

protected:
    // The order is the polynomial degree plus one, so the default of 4 gives cubic pieces. The
    // number is stored unchecked: after SetOrder(20), GetOrder returns 20 while EvalOrder yields
    // 10.
    int order;

    int EvalOrder() const { return order < 1 ? 1 : (order > MaxOrder ? MaxOrder : order); }
    // Clamps the time and finds its interval: the common start of every evaluation.
    int EvalIndex(float time, float& clamped) const {
        clamped = this->ClampTime(time);
        return this->IndexForTime(clamped);
    }
    // A term over a knot span; a span of zero (repeated knots) contributes nothing.
    static float SpanRatio(float numerator, float span) { return span == 0.0f ? 0.0f : numerator / span; }

    float BasisAt(int index, int basisOrder, float t) const;
    float BasisFirstDerivativeAt(int index, int basisOrder, float t) const;
    float BasisSecondDerivativeAt(int index, int basisOrder, float t) const;

    // The non-uniform basis rows; b holds at least basisOrder + 1 floats.
    void BasisRow(int index, int basisOrder, float t, float* b) const;
    void BasisRowFirstDerivative(int index, int basisOrder, float t, float* b) const;
    void BasisRowSecondDerivative(int index, int basisOrder, float t, float* b) const;
    // b[m] = (order - 1) * (b[m] - b[m + 1]) / span, in increasing m, b[order] taken as 0.
    void DifferenceRow(int index, int basisOrder, float* b) const;

private:
    // The uniform sum of basis * value; derivative 0, 1 or 2 picks the basis.
    T UniformSum(float time, int derivative) const;
};

// Replaces the recursion by one triangular pass per evaluation. An order 4 row takes 1 + 2 + 3 = 6
// blending steps, where the recursion computes the same lower-order bases several times over.
template <class T>
class vxCurve_NonUniformBSpline : public vxCurve_BSpline<T> {
public:
    T GetCurrentValue(float time) const override;
    T GetCurrentFirstDerivative(float time) const override;
    T GetCurrentSecondDerivative(float time) const override;

private:
    T RowSum(float time, int derivative) const;
};

template <class T>
class vxCurve_NURBS : public vxCurve_NonUniformBSpline<T> {
public:
    ~vxCurve_NURBS() override {}

    int AddValue(float time, const T& value) override;
    void RemoveIndex(int index) override;
    void Clear() override;
    T GetCurrentValue(float time) const override;
    T GetCurrentFirstDerivative(float time) const override;
    T GetCurrentSecondDerivative(float time) const override;

    virtual int AddValueWithWeight(float time, const T& value, float weight);

    float KnotWeight(int index) const { return this->KnotEntry(weights, index); }

private:
    // Entry i belongs to times[i] and values[i]. Whatever adds, removes or clears a value here
    // must do the same to this list, or later weights slide onto the wrong points.
    vxList<float> weights;

    // The weighted sums over the point's values with basis row b: W += w*b, N += w*b*P.
    void WeightedSum(int i, int evalOrder, const float* b, float& w, T& n) const;
};

// vxCurve_BSpline

template <class T>
float vxCurve_BSpline<T>::BasisAt(int index, int basisOrder, float t) const {
    // The recursion ends in a step function over a span open at its start and closed at its end,
    // so a time exactly on a knot shared by two spans counts for the earlier one and is not
    // counted twice.
    if (basisOrder <= 1) {
        return (this->KnotTime(index) < t && t <= this->KnotTime(index + 1)) ? 1.0f : 0.0f;
    }
    float sum = 0.0f;
    const float d1 = this->KnotTime(index + basisOrder - 1) - this->KnotTime(index);
    // Repeated knots make a divisor zero, and that term is dropped instead of dividing. With knots
    // 0, 1, 2 and order 2, index 0 rises to 0.5 at t = 0.5 through this term and falls to 0.5 at t
    // = 1.5 through the second.
    if (d1 != 0.0f) {
        sum += (t - this->KnotTime(index)) * BasisAt(index, basisOrder - 1, t) / d1;
    }
    const float d2 = this->KnotTime(index + basisOrder) - this->KnotTime(index + 1);
    if (d2 != 0.0f) {
        sum += (this->KnotTime(index + basisOrder) - t) * BasisAt(index + 1, basisOrder - 1, t) / d2;
    }
    return sum;
}

// The divisor is the span of order - 1 steps starting two knots before index (equal to the
// basis's own span for evenly spaced knots).
template <class T>
float vxCurve_BSpline<T>::BasisFirstDerivativeAt(int index, int basisOrder, float t) const {
    // Order 1 makes both knot indices equal, so the span is zero and SpanRatio returns 0, which is
    // the derivative of a constant piece.
    const float span = this->KnotTime(index + basisOrder - 3) - this->KnotTime(index - 2);
    const float diff = BasisAt(index, basisOrder - 1, t) - BasisAt(index + 1, basisOrder - 1, t);
    return SpanRatio(static_cast<float>(basisOrder - 1) * diff, span);
}

template <class T>
float vxCurve_BSpline<T>::BasisSecondDerivativeAt(int index, int basisOrder, float t) const {
    // The first-derivative step applied once more, to first derivatives of the next lower order.
    // For order 2 those are already zero, so a linear piece has no second derivative.
    const float span = this->KnotTime(index + basisOrder - 3) - this->KnotTime(index - 2);
    const float diff =
        BasisFirstDerivativeAt(index, basisOrder - 1, t) - BasisFirstDerivativeAt(index + 1, basisOrder - 1, t);
    return SpanRatio(static_cast<float>(basisOrder - 1) * diff, span);
}

template <class T>
void vxCurve_BSpline<T>::BasisRow(int index, int basisOrder, float t, float* b) const {
    if (basisOrder < 1) {
        return;
    }
    // Starts from the order 1 row, a single 1 in the last slot, and raises the order once per pass
    // while growing towards b[0]. The time is taken to lie between knots index and index + 1.
    b[basisOrder - 1] = 1.0f;
    for (int r = 2; r <= basisOrder; r++) {
        int m = index - r + 1;
        b[basisOrder - r] = 0.0f;
        for (int s = basisOrder - r + 1; s < basisOrder; s++) {
            m++;
            const float km = this->KnotTime(m);
            // Each entry is split into parts w and 1 - w, so the row keeps summing to 1, even over
            // a zero span, where w is 0. Order 2 a quarter into the span gives 0.75, 0.25; order 3
            // halfway between evenly spaced knots gives 0.125, 0.75, 0.125.
            const float w = SpanRatio(t - km, this->KnotTime(m + r - 1) - km);
            // The left neighbour must take its share before b[s] is overwritten by the other
            // share.
            b[s - 1] += (1.0f - w) * b[s];
            b[s] = w * b[s];
        }
    }
}

template <class T>
void vxCurve_BSpline<T>::DifferenceRow(int index, int basisOrder, float* b) const {
    for (int m = 0; m < basisOrder; m++) {
        // Going upwards, b[m + 1] still holds the lower-order value when it is read. Running the
        // loop downwards would difference entries that were already replaced.
        const float next = m + 1 < basisOrder ? b[m + 1] : 0.0f;
        const float span = this->KnotTime(index + m + basisOrder - 3) - this->KnotTime(index + m - 2);
        b[m] = SpanRatio(static_cast<float>(basisOrder - 1) * (b[m] - next), span);
    }
}

template <class T>
void vxCurve_BSpline<T>::BasisRowFirstDerivative(int index, int basisOrder, float t, float* b) const {
    // The row of one order less is written one slot up and b[0] cleared, so that entry m and its
    // neighbour are the two lower bases whose difference is needed. For order 2 and unit spacing,
    // the row 0, 1 becomes -1, 1.
    BasisRow(index, basisOrder - 1, t, b + 1);
    b[0] = 0.0f;
    DifferenceRow(index, basisOrder, b);
}

template <class T>
void vxCurve_BSpline<T>::BasisRowSecondDerivative(int index, int basisOrder, float t, float* b) const {
    if (basisOrder >= 1) {
        // For order 1 this call has order 0 and still clears its own first slot, b[1]. That is why
        // the caller's array needs one float more than the order.
        BasisRowFirstDerivative(index, basisOrder - 1, t, b + 1);
    }
    b[0] = 0.0f;
    DifferenceRow(index, basisOrder, b);
}

template <class T>
T vxCurve_BSpline<T>::UniformSum(float time, int derivative) const {
    // With fewer than two values there is no interval to blend over: a lone value is the constant
    // curve, whose derivatives are zero, and an empty curve reads as zero.
    if (this->values.Num() <= 1) {
        return (this->values.Num() == 1 && derivative == 0) ? this->values[0] : this->ZeroValue();
    }
    float t;
    const int i = EvalIndex(time, t);
    const int o = EvalOrder();
    const int h = o / 2;
    T sum = this->ZeroValue();
    for (int j = 0; j < o; j++) {
        // For order 4 the sum covers values i - 2 to i + 1. The basis starting at knot k - 2 then
        // spans four intervals centred on knot k, so a value pulls hardest at its own time.
        const int k = i - h + j;
        float basis;
        if (derivative == 0) {
            basis = BasisAt(k - 2, o, t);
        } else if (derivative == 1) {
            basis = BasisFirstDerivativeAt(k - 2, o, t);
        } else {
            basis = BasisSecondDerivativeAt(k - 2, o, t);
        }
        sum += this->KnotValue(k) * basis;
    }
    return sum;
}

template <class T>
T vxCurve_BSpline<T>::GetCurrentValue(float time) const {
    return UniformSum(time, 0);
}

template <class T>
T vxCurve_BSpline<T>::GetCurrentFirstDerivative(float time) const {
    return UniformSum(time, 1);
}

template <class T>
T vxCurve_BSpline<T>::GetCurrentSecondDerivative(float time) const {
    return UniformSum(time, 2);
}

// vxCurve_NonUniformBSpline

template <class T>
T vxCurve_NonUniformBSpline<T>::RowSum(float time, int derivative) const {
    if (this->values.Num() <= 1) {
        return (this->values.Num() == 1 && derivative == 0) ? this->values[0] : this->ZeroValue();
    }
    float t;
    const int i = this->EvalIndex(time, t);
    const int o = this->EvalOrder();
    // One float beyond MaxOrder, as the derivative rows require; EvalOrder keeps the loops within
    // it.
    float b[vxCurve_BSpline<T>::MaxOrder + 1];
    if (derivative == 0) {
        // The row is built for the span from knot i - 1 to knot i, and b[j] belongs to value i - o
        // / 2 + j in the sum below. A change to one offset needs the matching change in the other.
        this->BasisRow(i - 1, o, t, b);
    } else if (derivative == 1) {
        this->BasisRowFirstDerivative(i - 1, o, t, b);
    } else {
        this->BasisRowSecondDerivative(i - 1, o, t, b);
    }
    T sum = this->ZeroValue();
    for (int j = 0; j < o; j++) {
        sum += this->KnotValue(i - o / 2 + j) * b[j];
    }
    return sum;
}

template <class T>
T vxCurve_NonUniformBSpline<T>::GetCurrentValue(float time) const {
    return RowSum(time, 0);
}

template <class T>
T vxCurve_NonUniformBSpline<T>::GetCurrentFirstDerivative(float time) const {
    return RowSum(time, 1);
}

template <class T>
T vxCurve_NonUniformBSpline<T>::GetCurrentSecondDerivative(float time) const {
    return RowSum(time, 2);
}

// vxCurve_NURBS

template <class T>
int vxCurve_NURBS<T>::AddValue(float time, const T& value) {
    return AddValueWithWeight(time, value, 1.0f);
}

template <class T>
int vxCurve_NURBS<T>::AddValueWithWeight(float time, const T& value, float weight) {
    // The index is found before the first insertion and used for the three lists, which keeps them
    // parallel. Looking it up again after times has grown could give another position.
    const int i = this->IndexForTime(time);
    vxCurveListInsert(this->times, time, i);
    vxCurveListInsert(this->values, value, i);
    vxCurveListInsert(weights, weight, i);
    return i;
}

template <class T>
void vxCurve_NURBS<T>::RemoveIndex(int index) {
    this->values.RemoveIndex(index);
    this->times.RemoveIndex(index);
    weights.RemoveIndex(index);
}

template <class T>
void vxCurve_NURBS<T>::Clear() {
    this->values.Clear();
    this->times.Clear();
    weights.Clear();
    // The remembered interval refers to the entries just dropped, so it is reset along with them.
    this->cachedIndex = -1;
}

template <class T>
void vxCurve_NURBS<T>::WeightedSum(int i, int evalOrder, const float* b, float& w, T& n) const {
    w = 0.0f;
    n = this->ZeroValue();
    for (int j = 0; j < evalOrder; j++) {
        // This can run past the ends of the lists: i = 1 with order 4 starts at k = -1. Value and
        // weight are therefore both read through the knot accessors and not by direct indexing.
        const int k = i - evalOrder / 2 + j;
        const float wb = KnotWeight(k) * b[j];
        w += wb;
        n += this->KnotValue(k) * wb;
    }
}

// Weights summing to zero leave the point undefined; it reads as the zero vector, not NaN.
template <class T>
T vxCurve_NURBS<T>::GetCurrentValue(float time) const {
    if (this->values.Num() <= 1) {
        return this->values.Num() == 1 ? this->values[0] : this->ZeroValue();
    }
    float t;
    const int i = this->EvalIndex(time, t);
    const int o = this->EvalOrder();
    float b[vxCurve_BSpline<T>::MaxOrder + 1];
    this->BasisRow(i - 1, o, t, b);
    float w;
    T n;
    WeightedSum(i, o, b, w, n);
    // Dividing by the weight sum makes weights relative. Basis values 0.75 and 0.25 with weights 1
    // and 3 contribute 0.75 each, so the point lies halfway between the two values.
    return w == 0.0f ? this->ZeroValue() : n / w;
}

template <class T>
T vxCurve_NURBS<T>::GetCurrentFirstDerivative(float time) const {
    if (this->values.Num() <= 1) {
        return this->ZeroValue();
    }
    float t;
    const int i = this->EvalIndex(time, t);
    const int o = this->EvalOrder();
    float b[vxCurve_BSpline<T>::MaxOrder + 1];
    float b1[vxCurve_BSpline<T>::MaxOrder + 1];
    this->BasisRow(i - 1, o, t, b);
    this->BasisRowFirstDerivative(i - 1, o, t, b1);
    float w, w1;
    T n, n1;
    WeightedSum(i, o, b, w, n);
    WeightedSum(i, o, b1, w1, n1);
    if (w == 0.0f) {
        return this->ZeroValue();
    }
    // The quotient rule for n / w. Both rows must come from the same interval, order and clamped
    // time, which is why they are built from one i, o and t.
    return (n1 * w - n * w1) / (w * w);
}

template <class T>
T vxCurve_NURBS<T>::GetCurrentSecondDerivative(float time) const {
    if (this->values.Num() <= 1) {
        return this->ZeroValue();
    }
    float t;
    const int i = this->EvalIndex(time, t);
    const int o = this->EvalOrder();
    float b[vxCurve_BSpline<T>::MaxOrder + 1];
    float b1[vxCurve_BSpline<T>::MaxOrder + 1];
    float b2[vxCurve_BSpline<T>::MaxOrder + 1];
    this->BasisRow(i - 1, o, t, b);
    this->BasisRowFirstDerivative(i - 1, o, t, b1);
    this->BasisRowSecondDerivative(i - 1, o, t, b2);
    float w, w1, w2;
    T n, n1, n2;
    WeightedSum(i, o, b, w, n);
    WeightedSum(i, o, b1, w1, n1);
    WeightedSum(i, o, b2, w2, n2);
    if (w == 0.0f) {
        return this->ZeroValue();
    }
    // The numerator of the first derivative. Differentiating it cancels the n1 * w1 terms and
    // leaves n2 * w - n * w2, which the quotient rule below then combines with the derivative of w
    // * w.
    const T first = n1 * w - n * w1;
    return ((n2 * w - n * w2) * (w * w) - first * (2.0f * w * w1)) / (w * w * w * w);
}

// These stop implicit instantiation for the two vector types in files that include the header, so
// one source file must hold the matching explicit instantiations. Other element types are still
// instantiated where they are used.
extern template class vxCurve_BSpline<vxVec3>;
extern template class vxCurve_BSpline<vxVec4>;
extern template class vxCurve_NonUniformBSpline<vxVec3>;
extern template class vxCurve_NonUniformBSpline<vxVec4>;
extern template class vxCurve_NURBS<vxVec3>;
extern template class vxCurve_NURBS<vxVec4>;

#endif
