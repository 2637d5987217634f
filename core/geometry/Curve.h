// Time-keyed curves: the base curve (values at knot times, a cached interval lookup), the spline
// layer (boundary type, knot extension beyond both ends, time clamping) and the Catmull-Rom
// spline. Templates over a float vector value type (vxVec3 for movers, vxVec4 for the swept
// surface). The B-spline kinds live in Curve_BSpline.h.
#ifndef VX_CORE_GEOMETRY_CURVE_H
#define VX_CORE_GEOMETRY_CURVE_H

#include "core/lib/List.h"
#include "core/math/Vector.h"

// Inserts a copy of element at index (clamped to 0..Num), moving the entries from index up by
// one. The element is taken by value: it may be an entry of the list that Append reallocates.
template <class E>
void vxCurveListInsert(vxList<E>& list, E element, int index) {
    list.Insert(element, index);
}

enum vxCurveBoundary { BoundaryFree = 0, BoundaryClamped = 1, BoundaryClosed = 2 };

template <class T>
class vxCurve {
public:
    vxCurve() : cachedIndex(-1), modified(false) {}
    virtual ~vxCurve() {}

    virtual int AddValue(float time, const T& value);
    virtual void RemoveIndex(int index);
    virtual void Clear();
    virtual T GetCurrentValue(float time) const;
    virtual T GetCurrentFirstDerivative(float time) const;
    virtual T GetCurrentSecondDerivative(float time) const;
    virtual bool IsDone(float time) const;
    // The first derivative at each of count times, as GetCurrentFirstDerivative answers them one
    // after the other; a curve may share its lookups between neighbouring times.
    virtual void GetFirstDerivatives(const float* times, int count, T* derivatives) const;

    int NumValues() const { return values.Num(); }
    float TimeAt(int index) const { return times[index]; }
    const T& ValueAt(int index) const { return values[index]; }

    // The index i with times[i-1] < time <= times[i], 0 to NumValues().
    int IndexForTime(float time) const;
    // Retimes one knot; the caller keeps the times ascending.
    void SetTimeAt(int index, float time) {
        times[index] = time;
        modified = true;
    }
    // Moves every knot by deltaTime; cached basis data is stale afterwards.
    void ShiftTime(float deltaTime) {
        for (int i = 0; i < times.Num(); i++) {
            times[i] += deltaTime;
        }
        modified = true;
    }

protected:
    vxList<float> times;
    vxList<T> values;
    mutable int cachedIndex;
    bool modified;

    static T ZeroValue() {
        T zero;
        zero.Zero();
        return zero;
    }
};

template <class T>
class vxCurve_Spline : public vxCurve<T> {
public:
    vxCurve_Spline() : boundaryType(BoundaryFree), closeTime(0.0f) {}

    bool IsDone(float time) const override;

    virtual void SetBoundaryType(int type) {
        boundaryType = type;
        this->modified = true;
    }
    virtual int GetBoundaryType() const { return boundaryType; }
    virtual void SetCloseTime(float time) {
        closeTime = time;
        this->modified = true;
    }
    virtual float GetCloseTime() const { return boundaryType == BoundaryClosed ? closeTime : 0.0f; }

    // Knot k of the times and values, continued beyond the stored entries by the boundary type.
    float KnotTime(int index) const;
    T KnotValue(int index) const { return KnotEntry(this->values, index); }
    float ClampTime(float time) const;

protected:
    int boundaryType;
    float closeTime;

    // A closed curve repeats its entries; an open one continues its first or last step.
    template <class E>
    E KnotEntry(const vxList<E>& list, int index) const;
    // Splits k into the period q (rounded toward minus infinity) and the stored index r.
    static void WrapIndex(int index, int count, int& period, int& stored);
};

template <class T>
class vxCurve_CatmullRomSpline : public vxCurve_Spline<T> {
public:
    T GetCurrentValue(float time) const override;
    T GetCurrentFirstDerivative(float time) const override;
    T GetCurrentSecondDerivative(float time) const override;
    void GetFirstDerivatives(const float* times, int count, T* derivatives) const override;

private:
    // The segment of time: the four values that shape it, its parameter s in 0..1 and its span.
    // False when the segment has zero length: s is then 1 and the derivatives are zero.
    bool Segment(float time, T points[4], float& s, float& span) const {
        int index;
        return Segment(time, points, s, span, index);
    }
    // The same, with the interval the lookup gave.
    bool Segment(float time, T points[4], float& s, float& span, int& index) const;
    static T FirstDerivative(const T points[4], float s, float span);
};

// vxCurve

template <class T>
int vxCurve<T>::AddValue(float time, const T& value) {
    const int i = IndexForTime(time);
    vxCurveListInsert(times, time, i);
    vxCurveListInsert(values, value, i);
    modified = true;
    return i;
}

template <class T>
void vxCurve<T>::RemoveIndex(int index) {
    values.RemoveIndex(index);
    times.RemoveIndex(index);
    modified = true;
}

template <class T>
void vxCurve<T>::Clear() {
    values.Clear();
    times.Clear();
    cachedIndex = -1;
    modified = true;
}

// A step function: the value of the knot at or after the time.
template <class T>
T vxCurve<T>::GetCurrentValue(float time) const {
    const int n = values.Num();
    if (n == 0) {
        return ZeroValue();
    }
    const int i = IndexForTime(time);
    return i >= n ? values[n - 1] : values[i];
}

template <class T>
T vxCurve<T>::GetCurrentFirstDerivative(float) const {
    return ZeroValue();
}

template <class T>
T vxCurve<T>::GetCurrentSecondDerivative(float) const {
    return ZeroValue();
}

template <class T>
void vxCurve<T>::GetFirstDerivatives(const float* at, int count, T* derivatives) const {
    for (int k = 0; k < count; k++) {
        derivatives[k] = GetCurrentFirstDerivative(at[k]);
    }
}

template <class T>
bool vxCurve<T>::IsDone(float time) const {
    return times.Num() == 0 || time >= times[times.Num() - 1];
}

template <class T>
int vxCurve<T>::IndexForTime(float time) const {
    const int n = times.Num();
    const int c = cachedIndex;
    // An emptied list keeps its cache; with no knots there is nothing to test it against.
    if (n > 0 && c >= 0 && c <= n) {
        if (c == 0) {
            if (time <= times[0]) {
                return 0;
            }
        } else if (c == n) {
            if (time > times[n - 1]) {
                return n;
            }
        } else if (times[c - 1] < time && time <= times[c]) {
            return c;
        } else if (time > times[c] && (c + 1 == n || time <= times[c + 1])) {
            cachedIndex = c + 1;
            return cachedIndex;
        }
    }
    if (n < 1) {
        cachedIndex = 0;
        return 0;
    }
    int offset = 0;
    int length = n;
    int inc = 0;
    int half;
    do {
        half = length / 2;
        const int probe = offset + half;
        length -= half;
        if (times[probe] == time) {
            return probe;
        }
        if (times[probe] < time) {
            offset = probe;
            inc = 1;
        } else {
            inc = 0;
        }
    } while (half != 0);
    cachedIndex = offset + inc;
    return cachedIndex;
}

// vxCurve_Spline

template <class T>
bool vxCurve_Spline<T>::IsDone(float time) const {
    if (boundaryType == BoundaryClosed) {
        return false;
    }
    return vxCurve<T>::IsDone(time);
}

template <class T>
void vxCurve_Spline<T>::WrapIndex(int index, int count, int& period, int& stored) {
    period = index / count;
    if (index % count != 0 && index < 0) {
        period--;
    }
    stored = index - period * count;
}

template <class T>
float vxCurve_Spline<T>::KnotTime(int index) const {
    const vxList<float>& t = this->times;
    const int n = t.Num();
    if (n == 0) {
        return 0.0f;
    }
    if (index >= 0 && index < n) {
        return t[index];
    }
    if (boundaryType == BoundaryClosed) {
        int q, r;
        WrapIndex(index, n, q, r);
        return t[r] + static_cast<float>(q) * (t[n - 1] + closeTime);
    }
    if (n == 1) {
        return t[0];  // no step to continue
    }
    if (index < 0) {
        return t[0] + static_cast<float>(index) * (t[1] - t[0]);
    }
    return t[n - 1] + static_cast<float>(index - (n - 1)) * (t[n - 1] - t[n - 2]);
}

template <class T>
template <class E>
E vxCurve_Spline<T>::KnotEntry(const vxList<E>& list, int index) const {
    const int n = list.Num();
    if (n == 0) {
        return E();
    }
    if (index >= 0 && index < n) {
        return list[index];
    }
    if (boundaryType == BoundaryClosed) {
        int q, r;
        WrapIndex(index, n, q, r);
        return list[r];
    }
    if (n == 1) {
        return list[0];
    }
    if (index < 0) {
        return list[0] + (list[1] - list[0]) * static_cast<float>(index);
    }
    return list[n - 1] + (list[n - 1] - list[n - 2]) * static_cast<float>(index - (n - 1));
}

template <class T>
float vxCurve_Spline<T>::ClampTime(float time) const {
    const vxList<float>& t = this->times;
    if (boundaryType != BoundaryClamped || t.Num() == 0) {
        return time;
    }
    if (time < t[0]) {
        return t[0];
    }
    if (time > t[t.Num() - 1]) {
        return t[t.Num() - 1];
    }
    return time;
}

// vxCurve_CatmullRomSpline

template <class T>
bool vxCurve_CatmullRomSpline<T>::Segment(float time, T points[4], float& s, float& span, int& index) const {
    const float clamped = this->ClampTime(time);
    const int i = this->IndexForTime(clamped);
    index = i;
    const float t0 = this->KnotTime(i - 1);
    const float t1 = this->KnotTime(i);
    for (int k = 0; k < 4; k++) {
        points[k] = this->KnotValue(i - 2 + k);
    }
    span = t1 - t0;
    if (span == 0.0f) {
        // Repeated knots: the lookup may land on the empty interval between them.
        s = 1.0f;
        return false;
    }
    s = (clamped - t0) / span;
    return true;
}

template <class T>
T vxCurve_CatmullRomSpline<T>::GetCurrentValue(float time) const {
    if (this->values.Num() <= 1) {
        return this->values.Num() == 1 ? this->values[0] : this->ZeroValue();
    }
    T p[4];
    float s, span;
    Segment(time, p, s, span);
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float c0 = 0.5f * (-s3 + 2.0f * s2 - s);
    const float c1 = 0.5f * (3.0f * s3 - 5.0f * s2 + 2.0f);
    const float c2 = 0.5f * (-3.0f * s3 + 4.0f * s2 + s);
    const float c3 = 0.5f * (s3 - s2);
    return p[0] * c0 + p[1] * c1 + p[2] * c2 + p[3] * c3;
}

template <class T>
T vxCurve_CatmullRomSpline<T>::FirstDerivative(const T p[4], float s, float span) {
    const float s2 = s * s;
    const float d0 = -1.5f * s2 + 2.0f * s - 0.5f;
    const float d1 = 4.5f * s2 - 5.0f * s;
    const float d2 = -4.5f * s2 + 4.0f * s + 0.5f;
    const float d3 = 1.5f * s2 - s;
    return (p[0] * d0 + p[1] * d1 + p[2] * d2 + p[3] * d3) / span;
}

template <class T>
T vxCurve_CatmullRomSpline<T>::GetCurrentFirstDerivative(float time) const {
    T p[4];
    float s, span;
    if (this->values.Num() <= 1 || !Segment(time, p, s, span)) {
        return this->ZeroValue();
    }
    return FirstDerivative(p, s, span);
}

// A time strictly inside the stored interval of the last lookup has that interval for its only
// answer whatever the lookup's cache holds, and the lookup would leave its cache there: the
// segment is used again without the lookup. Times on a knot or beyond the ends look up anew.
template <class T>
void vxCurve_CatmullRomSpline<T>::GetFirstDerivatives(const float* at, int count, T* derivatives) const {
    const vxList<float>& t = this->times;
    const int n = t.Num();
    T p[4];
    float s, span;
    int segment = 0;  // the last lookup's interval, 0 while it is not a stored one
    for (int k = 0; k < count; k++) {
        if (n <= 1) {
            derivatives[k] = this->ZeroValue();
            continue;
        }
        const float clamped = this->ClampTime(at[k]);
        if (segment > 0 && t[segment - 1] < clamped && clamped < t[segment]) {
            this->cachedIndex = segment;
            derivatives[k] = FirstDerivative(p, (clamped - t[segment - 1]) / span, span);
            continue;
        }
        int i;
        if (!Segment(clamped, p, s, span, i)) {
            segment = 0;
            derivatives[k] = this->ZeroValue();
            continue;
        }
        segment = i >= 1 && i < n ? i : 0;
        derivatives[k] = FirstDerivative(p, s, span);
    }
}

template <class T>
T vxCurve_CatmullRomSpline<T>::GetCurrentSecondDerivative(float time) const {
    T p[4];
    float s, span;
    if (this->values.Num() <= 1 || !Segment(time, p, s, span)) {
        return this->ZeroValue();
    }
    const float e0 = -3.0f * s + 2.0f;
    const float e1 = 9.0f * s - 5.0f;
    const float e2 = -9.0f * s + 4.0f;
    const float e3 = 3.0f * s - 1.0f;
    return (p[0] * e0 + p[1] * e1 + p[2] * e2 + p[3] * e3) / (span * span);
}

extern template class vxCurve<vxVec3>;
extern template class vxCurve<vxVec4>;
extern template class vxCurve_Spline<vxVec3>;
extern template class vxCurve_Spline<vxVec4>;
extern template class vxCurve_CatmullRomSpline<vxVec3>;
extern template class vxCurve_CatmullRomSpline<vxVec4>;

#endif
