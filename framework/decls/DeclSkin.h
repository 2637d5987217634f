// vxDeclSkin: material replacements for the surfaces of a model drawn with the skin, and the
// models the skin belongs to (for editing tools).
#ifndef VX_FRAMEWORK_DECLS_DECLSKIN_H
#define VX_FRAMEWORK_DECLS_DECLSKIN_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"

class vxMaterial;

struct skinMapping_t {
    const vxMaterial* oldMaterial;  // null matches every material
    const vxMaterial* newMaterial;
};

class vxDeclSkin : public vxDecl {
public:
    bool SetDefaultText() override;
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override;

    // The first mapping that matches; a material that draws nothing stays itself.
    const vxMaterial* RemapMaterial(const vxMaterial* material) const;
    int ModelCount() const { return modelNames.Num(); }
    // "" when the index is out of range.
    const char* ModelName(int index) const;

private:
    vxList<skinMapping_t> remaps;
    vxList<vxStr> modelNames;
};

#endif
