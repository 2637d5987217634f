// The engine's reader of the material properties that decide what collides; tests swap in
// their own table.
#include "collision/CollisionModel.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"

namespace {

// Answers collision's material questions by forwarding to declManager and the material, holding no
// state of its own. A null material has no flags, is one-sided and has an empty name.
class vxCollisionMaterialsLocal : public vxCollisionMaterials {
public:
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override {
        // Tested on each call, so a lookup made while there is no manager gives null.
        return declManager ? declManager->FindMaterial(name, makeDefault) : nullptr;
    }
    int GetContentFlags(const vxMaterial* material) const override {
        return material ? material->GetContentFlags() : 0;
    }
    int GetSurfaceFlags(const vxMaterial* material) const override {
        return material ? material->GetSurfaceFlags() : 0;
    }
    bool IsTwoSided(const vxMaterial* material) const override {
        return material && material->GetCullType() == CULL_TWO_SIDED;
    }
    const char* GetMaterialName(const vxMaterial* material) const override {
        return material ? material->GetName() : "";
    }
};

vxCollisionMaterialsLocal collisionMaterialsLocal;

}  // namespace

// Callers go through this pointer, so replacing it switches every later query to another table.
vxCollisionMaterials* collisionMaterials = &collisionMaterialsLocal;
