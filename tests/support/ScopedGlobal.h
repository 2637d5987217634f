// Points an engine global at a test's double for the life of this object and puts the old
// pointer back when it goes, so a fixture holds one of these per global it replaces.
#ifndef VX_TESTS_SUPPORT_SCOPEDGLOBAL_H
#define VX_TESTS_SUPPORT_SCOPEDGLOBAL_H

template <typename T>
class vxScopedGlobal {
public:
    vxScopedGlobal(T*& global, T* replacement) : slot(global), saved(global) { slot = replacement; }
    ~vxScopedGlobal() { slot = saved; }
    vxScopedGlobal(const vxScopedGlobal&) = delete;
    vxScopedGlobal& operator=(const vxScopedGlobal&) = delete;

private:
    T*& slot;
    T* const saved;
};

#endif
