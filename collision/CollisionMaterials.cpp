// The engine's reader of the material properties that decide what collides. Materials do not
// carry their content and surface flags yet: until they do, every material found is solid on one
// side, which is what a map's walls, floors and patches need.
#include "collision/CollisionModel.h"
#include "framework/decls/DeclManager.h"

namespace {

class vxCollisionMaterialsLocal : public vxCollisionMaterials {
public:
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override {
        return declManager ? declManager->FindMaterial(name, makeDefault) : nullptr;
    }
    int GetContentFlags(const vxMaterial* material) const override { return material ? 1 : 0; }
    int GetSurfaceFlags(const vxMaterial*) const override { return 0; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
};

vxCollisionMaterialsLocal collisionMaterialsLocal;

}  // namespace

vxCollisionMaterials* collisionMaterials = &collisionMaterialsLocal;
