// vxCombatNode, a map-placed fighting position: a band of heights, a range of distances along
// the node's facing and a cone either side of it. Monsters list their nodes as targets and ask
// whether an actor stands in one.
#ifndef VX_GAME_AI_COMBATNODE_H
#define VX_GAME_AI_COMBATNODE_H

#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxActor;

extern const vxEventDef EV_CombatNode_MarkUsed;

class vxCombatNode : public vxEntity {
public:
    CLASS_PROTOTYPE(vxCombatNode);

    vxCombatNode();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool IsDisabled() const { return disabled; }
    // Whether the actor, standing at the position, is in the node's region and in front of it.
    bool EntityInView(vxActor* actor, const vxVec3& pos);
    // Draws every node while "ai_showCombatNodes" is set.
    static void DrawDebugInfo();

private:
    friend class vxCombatNodeTestAccess;

    void Event_MarkUsed();
    void Event_Activate(vxEntity* activator);

    float minDistance;
    float maxDistance;
    float reserved;  // kept in the saved record only
    float minHeight;
    float maxHeight;
    vxVec3 leftNormal;
    vxVec3 rightNormal;
    vxVec3 offset;
    bool disabled;
};

#endif
