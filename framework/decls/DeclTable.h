// vxDeclTable: a named list of numbers looked up at a fractional index, wrapping or clamped,
// interpolated or snapped to the lower entry.
#ifndef VX_FRAMEWORK_DECLS_DECLTABLE_H
#define VX_FRAMEWORK_DECLS_DECLTABLE_H

#include "core/lib/List.h"
#include "framework/decls/DeclManager.h"

class vxDeclTable : public vxDecl {
public:
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override;

    // 0 is the first number, 1 one whole period (or span) further; 1.0 for fewer than two numbers.
    float TableLookup(float index) const;

    bool clamp = false;
    bool snap = false;
    // The numbers of the text and a copy of the first, so interpolation past the end wraps.
    vxList<float> values;
};

#endif
