// vxEntity's record and its event "activate".
#include "game/Entity.h"

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/GameServices.h"

// Defines three entity events and the base entity's defaults: the signal and GUI methods do
// nothing until a subclass overrides them.
const vxEventDef EV_Activate("activate", "e");
const vxEventDef EV_SetShaderParm("setShaderParm", "df");
const vxEventDef EV_CacheSoundShader("cacheSoundShader", "s");

CLASS_DECLARATION(vxClass, vxEntity)
END_CLASS

vxEntity::vxEntity() : entityNumber(ENTITYNUM_NONE), physics(nullptr) {}

void vxEntity::AttachSignalHandler(int, vxThread*, const vxScriptFunction*) {}
void vxEntity::RemoveSignalHandler(int, vxThread*) {}
void vxEntity::FireSignal(int) {}
void vxEntity::UpdateGuis() {}

// Zero and identity leave coordinates unchanged, so a caller may apply them without testing the
// result.
bool vxEntity::GetMasterPosition(vxVec3& masterOrigin, vxMat3& masterAxis) const {
    masterOrigin.Zero();
    masterAxis.Identity();
    return false;
}
