// vxEntity's record and its event "activate".
#include "game/entities/Entity.h"

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"

const vxEventDef EV_Activate("activate", "e");
const vxEventDef EV_SetShaderParm("setShaderParm", "df");
const vxEventDef EV_CacheSoundShader("cacheSoundShader", "s");

CLASS_DECLARATION(vxClass, vxEntity)
END_CLASS

vxEntity::vxEntity()
    : entityNumber(ENTITYNUM_NONE),
      entityDefNumber(-1),
      health(0),
      entityFlags(),
      bindMaster(nullptr),
      physics(nullptr) {
    spawnNode.SetOwner(this);
}

void vxEntity::Spawn() {
    gameLocal->RegisterEntity(this);
    const char* spawnName = spawnArgs.GetString("name");
    if (spawnName[0]) {
        SetName(spawnName);
    }
}

vxEntity::~vxEntity() {
    if (gameLocal) {
        gameLocal->RemoveEntityFromHash(name.c_str(), this);
        gameLocal->UnregisterEntity(this);
    }
}

void vxEntity::SetName(const char* newname) {
    const bool hashed =
        gameLocal && entityNumber >= 0 && entityNumber < MAX_GENTITIES && gameLocal->entities[entityNumber] == this;
    if (hashed && name.Length()) {
        gameLocal->RemoveEntityFromHash(name.c_str(), this);
    }
    name = newname;
    if (hashed && name.Length()) {
        gameLocal->AddEntityToHash(name.c_str(), this);
    }
}

const char* vxEntity::EntityDefName() const {
    if (entityDefNumber < 0 || !declManager) {
        return "*unknown*";
    }
    return declManager->DeclByIndex(DECL_ENTITYDEF, entityDefNumber, false)->GetName();
}

void vxEntity::AttachSignalHandler(int, vxThread*, const vxScriptFunction*) {}
void vxEntity::RemoveSignalHandler(int, vxThread*) {}
void vxEntity::FireSignal(int) {}
void vxEntity::UpdateGuis() {}

bool vxEntity::GetMasterPosition(vxVec3& masterOrigin, vxMat3& masterAxis) const {
    masterOrigin.Zero();
    masterAxis.Identity();
    return false;
}
