// vxDeclEntityDef: an entity definition ("entityDef", and "mapDef" for map descriptions), one
// key/value dictionary with the keys of the definitions it inherits merged in.
#ifndef VX_FRAMEWORK_DECLS_DECLENTITYDEF_H
#define VX_FRAMEWORK_DECLS_DECLENTITYDEF_H

#include "core/lib/Dict.h"
#include "framework/decls/DeclManager.h"

class vxDeclEntityDef : public vxDecl {
public:
    ~vxDeclEntityDef() override;

    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override;
    void Print() const override;

    vxDict keyValues;

private:
    void ResolveInheritance(class vxLexer& src);
    // Warns when the parent is a definition whose parents are being looked up: a cycle.
    void WarnOfCycle(class vxLexer& src, const vxDeclEntityDef* parent) const;
};

#endif
