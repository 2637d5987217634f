// A vxGameEdit that answers null, 0 or false everywhere, so a test's fake overrides only the
// few operations it exercises.
#ifndef VX_TESTS_SUPPORT_GAMEEDITDOUBLE_H
#define VX_TESTS_SUPPORT_GAMEEDITDOUBLE_H

#include "core/math/Vector.h"
#include "game/GameEdit.h"

// Answers the game's editing interface with no entities, models or map behind it. It has no
// fields, so what is passed to AddSelectedEntity, SetEntityOrigin or AddMapEntity is dropped and
// later queries don't show it. Output arguments are left as the caller had them, which makes the
// return value, where there is one, the only sign that nothing was filled in. A fake that
// overrides a setter may have to override the matching query as well.
class vxGameEditDouble : public vxGameEdit {
public:
    // The three parse calls return nothing and leave the structure alone, so the caller must have
    // initialised it before.
    void ParseLightSpawnArgs(const vxDict*, renderLight_t*) override {}
    void ParseEntitySpawnArgs(const vxDict*, renderEntity_t*) override {}
    void ParseSoundSpawnArgs(const vxDict*, soundReference_t*) override {}
    vxRenderModel* RenderModelFromEntityDefName(const char*) override { return nullptr; }
    // A zero offset, so adding it to an origin leaves the origin where it was.
    vxVec3 ModelDefOffset(const char*) override { return vxVec3(0.0f, 0.0f, 0.0f); }
    vxRenderModel* RenderModelFromEntityDef(const vxDict*) override { return nullptr; }
    vxRenderModel* ModelDefRenderModel(const char*) override { return nullptr; }
    const vxMD5Anim* FindAnimByDef(const char*, const char*) override { return nullptr; }
    int NumAnims(const vxDict*) override { return 0; }
    // Empty rather than null, so the result can be read as a string without a check.
    const char* AnimFullName(const vxDict*, int) override { return ""; }
    const vxMD5Anim* FindAnimByFile(const char*) override { return nullptr; }
    int AnimLength(const vxMD5Anim*) override { return 0; }
    int AnimFrameCount(const vxMD5Anim*) override { return 0; }
    // The joints aren't written: a caller that goes on to use the array gets what it put there.
    void ANIM_CreateAnimFrame(const vxRenderModel*, const vxMD5Anim*, int, vxJointMat*, int, const vxVec3&,
                              bool) override {}
    vxRenderModel* CreatePosedModel(const vxRenderModel*, const char*, const char*, int, bool) override {
        return nullptr;
    }
    bool SpawnArticulatedFigureEntity(const char*) override { return false; }
    void ReloadArticulatedFigures(const char*) override {}
    void RevertModifiedArticulatedFigures() override {}
    vxRenderModel* CreateArticulatedFigureMesh(const vxDict*, vxVec3&, vxMat3&, bool&) override { return nullptr; }
    void ClearEntitySelection() override {}
    // The array stays unwritten; the count of 0 tells the caller to read none of it.
    int GetSelectedEntities(vxEntity*[], int) override { return 0; }
    void AddSelectedEntity(vxEntity*) override {}
    void TriggerSelectedEntities() override {}
    const vxDict* FindEntityDefDict(const char*, bool) override { return nullptr; }
    bool SpawnEntityDef(const vxDict*, vxEntity**) override { return false; }
    vxEntity* FindEntity(const char*) override { return nullptr; }
    const char* MakeUniqueEntityName(const char*) override { return ""; }
    // False means the vector was not set.
    bool GetEntityOrigin(vxEntity*, vxVec3&) override { return false; }
    bool GetEntityAxis(vxEntity*, vxMat3&) override { return false; }
    void SetEntityOrigin(vxEntity*, const vxVec3&) override {}
    void SetEntityAxis(vxEntity*, const vxMat3&) override {}
    void TranslateEntity(vxEntity*, const vxVec3&) override {}
    const vxDict* GetEntitySpawnArgs(vxEntity*) override { return nullptr; }
    void ApplyChangeableSpawnArgs(vxEntity*, const vxDict*) override {}
    void UpdateEntitySpawnArgs(vxEntity*, const vxDict*) override {}
    void RefreshEntityVisuals(vxEntity*) override {}
    void SetEntityModel(vxEntity*, const char*) override {}
    void StopEntitySound(vxEntity*) override {}
    void DeleteEntity(vxEntity*) override {}
    void SetEntityColor(vxEntity*, const vxVec3&) override {}
    bool LocalPlayerExists() override { return false; }
    // The four player queries give no result to test, so a caller has to ask LocalPlayerExists
    // first or set the arguments beforehand.
    void LocalPlayerOrigin(vxVec3&) override {}
    void LocalPlayerAxis(vxMat3&) override {}
    void LocalPlayerViewAngles(vxAngles&) override {}
    void LocalPlayerEyePosition(vxVec3&) override {}
    const vxDict* FindMapEntity(const char*) override { return nullptr; }
    // Reports failure, so code that acts on the result takes its error path here.
    bool SaveMapFile(const char*) override { return false; }
    void SetMapEntityKey(const char*, const char*, const char*) override {}
    void CopyKeysToMapEntity(const char*, const vxDict*) override {}
    int FindMapEntitiesWithKey(const char*, const char*[], int) override { return 0; }
    void AddMapEntity(const vxDict*) override {}
    int FindMapSoundGroupEntities(const char*, const char*, const char*[], int) override { return 0; }
    void RemoveMapEntity(const char*) override {}
    void TranslateMapEntity(const char*, const vxVec3&) override {}
};

#endif
