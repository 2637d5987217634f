// vxMultiModelAF, an entity whose articulated physics draws one render model per body instead
// of one skinned mesh, and vxChain, a multi-model figure that builds a hanging or loose chain of
// identical links from a few spawn keys.
#ifndef VX_GAME_ACTORS_MULTIMODELAF_H
#define VX_GAME_ACTORS_MULTIMODELAF_H

#include "core/lib/List.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_AF.h"

class vxRenderModel;

class vxMultiModelAF : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMultiModelAF);

    vxMultiModelAF();
    ~vxMultiModelAF() override;

    void Spawn();
    void Think() override;
    void Present() override;

    // The model drawn for a body; null entries draw nothing.
    void SetModelForId(int id, const char* modelName);

    vxPhysics_AF* GetAFPhysics() { return &physicsObj; }
    int NumModels() const { return modelHandles.Num(); }
    vxRenderModel* ModelForId(int id) const { return modelHandles[id]; }
    int ModelDefHandle(int id) const { return modelDefHandles[id]; }

protected:
    vxPhysics_AF physicsObj;
    vxList<vxRenderModel*> modelHandles;
    vxList<int> modelDefHandles;
};

class vxChain : public vxMultiModelAF {
public:
    CLASS_PROTOTYPE(vxChain);

    void Spawn();
    // The figure's motion: a restore builds the links from the spawn keys again, then reads it.
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

protected:
    // The links the spawn keys ask for, hanging from origin.
    void BuildFromSpawnArgs(const vxVec3& origin);
    // Links of length linkLength hanging down from origin; bound to the world at the top, or
    // loose and joined by cones.
    void BuildChain(const char* name, const vxVec3& origin, float linkLength, float linkWidth, float density,
                    int numLinks, bool bindToWorld);
};

#endif
