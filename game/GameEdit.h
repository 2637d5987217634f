// vxGameEdit: what the game offers tools and GUI render windows. Spawn keys into render, light
// and sound parameters; model definitions and anims for previews; the articulated-figure editor;
// and for editing tools the entity selection, live entities and their spawn keys, the local
// player's view, and the loaded map file.
#ifndef VX_GAME_GAMEEDIT_H
#define VX_GAME_GAMEEDIT_H

#include "core/math/Vector.h"

class vxAngles;
class vxDict;
class vxEntity;
class vxJointMat;
class vxKeyLetters;
class vxMat3;
class vxMD5Anim;
class vxRenderModel;
class vxSpawnArgs;
struct renderEntity_t;
struct renderLight_t;
struct soundReference_t;

class vxGameEdit {
public:
    virtual ~vxGameEdit() {}

    // Spawn keys into render and sound parameters.
    virtual void ParseLightSpawnArgs(const vxDict* args, renderLight_t* renderLight) = 0;
    virtual void ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity) = 0;
    virtual void ParseSoundSpawnArgs(const vxDict* args, soundReference_t* soundRef) = 0;

    // Model definitions and anims for previews.
    virtual vxRenderModel* RenderModelFromEntityDefName(const char* defName) = 0;
    virtual vxVec3 ModelDefOffset(const char* defName) = 0;
    virtual vxRenderModel* RenderModelFromEntityDef(const vxDict* def) = 0;
    virtual vxRenderModel* ModelDefRenderModel(const char* modelDefName) = 0;
    // The animation of that name in the entity definition's model definition, or null.
    virtual const vxMD5Anim* FindAnimByDef(const char* classname, const char* animname) = 0;
    virtual int NumAnims(const vxDict* def) = 0;
    virtual const char* AnimFullName(const vxDict* def, int animNum) = 0;
    virtual const vxMD5Anim* FindAnimByFile(const char* fileName) = 0;
    // Milliseconds.
    virtual int AnimLength(const vxMD5Anim* anim) = 0;
    virtual int AnimFrameCount(const vxMD5Anim* anim) = 0;
    // Poses the joints at a time; the joint count must be the model's.
    virtual void ANIM_CreateAnimFrame(const vxRenderModel* model, const vxMD5Anim* anim, int numJoints,
                                      vxJointMat* frame, int time, const vxVec3& offset, bool removeOriginOffset) = 0;
    virtual vxRenderModel* CreatePosedModel(const vxRenderModel* model, const char* defName, const char* animName,
                                            int frame, bool removeOriginOffset) = 0;

    // The articulated-figure editor.
    virtual bool SpawnArticulatedFigureEntity(const char* afName) = 0;
    virtual void ReloadArticulatedFigures(const char* afName) = 0;
    virtual void RevertModifiedArticulatedFigures() = 0;
    virtual vxRenderModel* CreateArticulatedFigureMesh(const vxDict* args, vxVec3& meshOrigin, vxMat3& meshAxis,
                                                       bool& poseIsSet) = 0;

    // The entity selection.
    virtual void ClearEntitySelection() = 0;
    // The entities with the selected flag, in spawn order, at most max of them.
    virtual int GetSelectedEntities(vxEntity* list[], int max) = 0;
    virtual void AddSelectedEntity(vxEntity* ent) = 0;
    // "activate" at once on every selected entity, the local player activating.
    virtual void TriggerSelectedEntities() = 0;

    // Entity definitions and live entities. Operations on a null entity do nothing and answer
    // false or null.
    virtual const vxDict* FindEntityDefDict(const char* name, bool makeDefault) = 0;
    virtual bool SpawnEntityDef(const vxDict* args, vxEntity** ent) = 0;
    virtual vxEntity* FindEntity(const char* name) = 0;
    // The first free "<prefix>_<n>"; valid until the next call.
    virtual const char* MakeUniqueEntityName(const char* prefix) = 0;
    virtual bool GetEntityOrigin(vxEntity* ent, vxVec3& origin) = 0;
    virtual bool GetEntityAxis(vxEntity* ent, vxMat3& axis) = 0;
    virtual void SetEntityOrigin(vxEntity* ent, const vxVec3& origin) = 0;
    virtual void SetEntityAxis(vxEntity* ent, const vxMat3& axis) = 0;
    virtual void TranslateEntity(vxEntity* ent, const vxVec3& translation) = 0;
    virtual const vxDict* GetEntitySpawnArgs(vxEntity* ent) = 0;
    virtual void ApplyChangeableSpawnArgs(vxEntity* ent, const vxDict* args) = 0;
    // Sets each pair; an empty value deletes the key.
    virtual void UpdateEntitySpawnArgs(vxEntity* ent, const vxDict* args) = 0;
    virtual void RefreshEntityVisuals(vxEntity* ent) = 0;
    virtual void SetEntityModel(vxEntity* ent, const char* modelName) = 0;
    virtual void StopEntitySound(vxEntity* ent) = 0;
    virtual void DeleteEntity(vxEntity* ent) = 0;
    virtual void SetEntityColor(vxEntity* ent, const vxVec3& color) = 0;

    // The local player; the four queries write nothing when there is none.
    virtual bool LocalPlayerExists() = 0;
    virtual void LocalPlayerOrigin(vxVec3& origin) = 0;
    virtual void LocalPlayerAxis(vxMat3& axis) = 0;
    virtual void LocalPlayerViewAngles(vxAngles& angles) = 0;
    virtual void LocalPlayerEyePosition(vxVec3& origin) = 0;

    // The loaded map file, its entities found by "name". Without a map file, or for a null or
    // empty name, they do nothing and answer null, false or 0.
    virtual const vxDict* FindMapEntity(const char* name) = 0;
    // Under the map's own name when name is null.
    virtual bool SaveMapFile(const char* name) = 0;
    virtual void SetMapEntityKey(const char* name, const char* key, const char* value) = 0;
    virtual void CopyKeysToMapEntity(const char* name, const vxDict* args) = 0;
    // The non-empty values of the key, in map order; the texts belong to the map file.
    virtual int FindMapEntitiesWithKey(const char* key, const char* list[], int max) = 0;
    virtual void AddMapEntity(const vxDict* args) = 0;
    // The names of the map entities of a class, of one sound group when group is not empty.
    virtual int FindMapSoundGroupEntities(const char* className, const char* group, const char* list[], int max) = 0;
    virtual void RemoveMapEntity(const char* name) = 0;
    virtual void TranslateMapEntity(const char* name, const vxVec3& translation) = 0;
};

// Null until the game starts.
extern vxGameEdit* gameEdit;

// The game's implementation.
class vxGameEditLocal : public vxGameEdit {
public:
    // Clears the record, then fills model, bounds, skin, shader, origin, axis, colour, shader
    // parms, shadow flags and GUIs from the keys.
    void ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity) override;
    // The same with the letters of the keys of args taken already (an entity's spawn asks more).
    void ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity, const vxKeyLetters& letters);
    // Clears the reference, then fills the distances, volume, shakes, origin, diversity, flags,
    // sound class and shader from the "s_" keys.
    void ParseSoundSpawnArgs(const vxDict* args, soundReference_t* soundRef) override;
    // The same from the letters of the keys, with the origin key already read (an entity's spawn
    // reads it for its render record).
    void ParseSoundSpawnArgs(const vxKeyLetters& letters, const vxVec3& origin, soundReference_t* soundRef);
    // Clears the record, then fills origin, projection, radius, axis, colour, shader parms,
    // flags and material from the light keys.
    void ParseLightSpawnArgs(const vxDict* args, renderLight_t* renderLight) override;
    // The same from an entity's own keys: a number there that is not finite reads as the key's
    // absence would, with the warning naming the entity, so no NaN reaches the renderer or the
    // sound system. Other dictionaries (a GUI's, a tool's) read as the plain forms read them.
    void ParseEntitySpawnArgs(const vxSpawnArgs* args, renderEntity_t* renderEntity);
    void ParseEntitySpawnArgs(const vxSpawnArgs* args, renderEntity_t* renderEntity, const vxKeyLetters& letters);
    void ParseSoundSpawnArgs(const vxSpawnArgs* args, soundReference_t* soundRef);
    void ParseSoundSpawnArgs(const vxSpawnArgs& args, const vxKeyLetters& letters, const vxVec3& origin,
                             soundReference_t* soundRef);
    void ParseLightSpawnArgs(const vxSpawnArgs* args, renderLight_t* renderLight);

    // The model and anim lookups (anim/GameEditAnim.cpp) answer none, 0, "" or the zero vector
    // for anything missing; the placeholder model is never handed out.
    vxRenderModel* RenderModelFromEntityDefName(const char* defName) override;
    vxVec3 ModelDefOffset(const char* defName) override;
    vxRenderModel* RenderModelFromEntityDef(const vxDict* def) override;
    vxRenderModel* ModelDefRenderModel(const char* modelDefName) override;
    const vxMD5Anim* FindAnimByDef(const char* defName, const char* animName) override;
    int NumAnims(const vxDict* def) override;
    const char* AnimFullName(const vxDict* def, int animNum) override;
    const vxMD5Anim* FindAnimByFile(const char* fileName) override;
    int AnimLength(const vxMD5Anim* anim) override;
    int AnimFrameCount(const vxMD5Anim* anim) override;
    void ANIM_CreateAnimFrame(const vxRenderModel* model, const vxMD5Anim* anim, int numJoints, vxJointMat* frame,
                              int time, const vxVec3& offset, bool removeOriginOffset) override;
    // A new model, owned by the caller, posed in a frame (24 a second) of the anim; or none.
    vxRenderModel* CreatePosedModel(const vxRenderModel* model, const char* defName, const char* animName, int frame,
                                    bool removeOriginOffset) override;
    // The figure editor's services. A ragdoll of the figure, 80 units before the local player
    // and facing it, running physics every frame and held by the player's dragger; false
    // without a player, with cheats refused or without the declaration.
    bool SpawnArticulatedFigureEntity(const char* afName) override;
    // Loads the figure of that name (its extension stripped) again on the entities that use it.
    void ReloadArticulatedFigures(const char* afName) override;
    // Parses edited figures again from their source and loads them on the entities that use them.
    void RevertModifiedArticulatedFigures() override;
    // The model of the spawn keys posed by the figure's saved body poses ("body <name>" keys), a
    // new model owned by the caller; a pose of the body on the "origin" joint moves the whole
    // mesh instead. Null without the figure, the model definition, its model or its "af_pose".
    vxRenderModel* CreateArticulatedFigureMesh(const vxDict* args, vxVec3& meshOrigin, vxMat3& meshAxis,
                                               bool& poseIsSet) override;

    void ClearEntitySelection() override;
    int GetSelectedEntities(vxEntity* list[], int max) override;
    void AddSelectedEntity(vxEntity* ent) override;
    void TriggerSelectedEntities() override;

    const vxDict* FindEntityDefDict(const char* name, bool makeDefault) override;
    bool SpawnEntityDef(const vxDict* args, vxEntity** ent) override;
    vxEntity* FindEntity(const char* name) override;
    const char* MakeUniqueEntityName(const char* prefix) override;
    bool GetEntityOrigin(vxEntity* ent, vxVec3& origin) override;
    bool GetEntityAxis(vxEntity* ent, vxMat3& axis) override;
    void SetEntityOrigin(vxEntity* ent, const vxVec3& origin) override;
    void SetEntityAxis(vxEntity* ent, const vxMat3& axis) override;
    void TranslateEntity(vxEntity* ent, const vxVec3& translation) override;
    const vxDict* GetEntitySpawnArgs(vxEntity* ent) override;
    void ApplyChangeableSpawnArgs(vxEntity* ent, const vxDict* args) override;
    void UpdateEntitySpawnArgs(vxEntity* ent, const vxDict* args) override;
    void RefreshEntityVisuals(vxEntity* ent) override;
    void SetEntityModel(vxEntity* ent, const char* modelName) override;
    void StopEntitySound(vxEntity* ent) override;
    void DeleteEntity(vxEntity* ent) override;
    void SetEntityColor(vxEntity* ent, const vxVec3& color) override;

    bool LocalPlayerExists() override;
    void LocalPlayerOrigin(vxVec3& origin) override;
    void LocalPlayerAxis(vxMat3& axis) override;
    void LocalPlayerViewAngles(vxAngles& angles) override;
    void LocalPlayerEyePosition(vxVec3& origin) override;

    const vxDict* FindMapEntity(const char* name) override;
    bool SaveMapFile(const char* name) override;
    void SetMapEntityKey(const char* name, const char* key, const char* value) override;
    void CopyKeysToMapEntity(const char* name, const vxDict* args) override;
    int FindMapEntitiesWithKey(const char* key, const char* list[], int max) override;
    void AddMapEntity(const vxDict* args) override;
    int FindMapSoundGroupEntities(const char* className, const char* group, const char* list[], int max) override;
    void RemoveMapEntity(const char* name) override;
    void TranslateMapEntity(const char* name, const vxVec3& translation) override;
};

extern vxGameEditLocal gameEditLocal;

#endif
