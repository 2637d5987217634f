// Combat nodes: the region test, use and activation, and the debug wedge.
#include "game/ai/CombatNode.h"

#include "core/lib/Color.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/actors/Actor.h"
#include "renderer/RenderWorld.h"

// Describes a wedge-shaped region in front of a map entity and tells whether an actor standing at
// a given position is inside it. Spawn turns the spawn arguments into a height band and two inward
// side normals, which EntityInView combines with the node's current origin and axis. The disabled
// flag is changed by the two events and shown in the debug drawing, but EntityInView does not look
// at it, so a caller that cares must check it as well.
const vxEventDef EV_CombatNode_MarkUsed("markUsed", nullptr);

CLASS_DECLARATION(vxEntity, vxCombatNode)
EVENT(EV_CombatNode_MarkUsed, vxCombatNode::Event_MarkUsed)
EVENT(EV_Activate, vxCombatNode::Event_Activate)
END_CLASS

vxCombatNode::vxCombatNode()
    : minDistance(0.0f),
      maxDistance(0.0f),
      reserved(0.0f),
      minHeight(0.0f),
      maxHeight(0.0f),
      leftNormal(0, 0, 0),
      rightNormal(0, 0, 0),
      offset(0, 0, 0),
      disabled(false) {}

void vxCombatNode::Spawn() {
    minDistance = spawnArgs.GetFloat("min", "0");
    // With the default of 0 for both distances, the region shrinks to points exactly level with
    // the node along its forward axis.
    maxDistance = spawnArgs.GetFloat("max", "0");
    const float height = spawnArgs.GetFloat("height", "0");
    const float fov = spawnArgs.GetFloat("fov", "120");
    spawnArgs.GetVector("offset", "0 0 0", offset);

    const vxVec3 org = PhysicsObject()->GetOrigin() + offset;
    // The height is centred on the offset origin: z 100 with height 64 gives a band from 68 to
    // 132. The band is a world height fixed at spawn and does not follow a node that moves later.
    minHeight = org.z - height * 0.5f;
    maxHeight = minHeight + height;

    const float yaw = PhysicsObject()->GetAxis()[0].ToYaw();
    // Each normal is perpendicular to one edge of the wedge and points inwards. With yaw 0 and fov
    // 120 the edges lie at 60 and -60 degrees, and the normals at -30 and 30. Like the height
    // band, they keep the yaw the node had at spawn.
    leftNormal = vxAngles(0.0f, yaw + fov * 0.5f - 90.0f, 0.0f).ToForward();
    rightNormal = vxAngles(0.0f, yaw - fov * 0.5f + 90.0f, 0.0f).ToForward();

    disabled = spawnArgs.GetBool("start_off", "0");
}

// The order of the writes must match the reads in Restore.
void vxCombatNode::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(minDistance);
    savefile->WriteFloat(maxDistance);
    savefile->WriteFloat(reserved);
    savefile->WriteFloat(minHeight);
    savefile->WriteFloat(maxHeight);
    savefile->WriteVec3(leftNormal);
    savefile->WriteVec3(rightNormal);
    savefile->WriteVec3(offset);
    savefile->WriteBool(disabled);
}

// The derived heights and normals are read back directly, not worked out again from the spawn
// arguments.
void vxCombatNode::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(minDistance);
    savefile->ReadFloat(maxDistance);
    savefile->ReadFloat(reserved);
    savefile->ReadFloat(minHeight);
    savefile->ReadFloat(maxHeight);
    savefile->ReadVec3(leftNormal);
    savefile->ReadVec3(rightNormal);
    savefile->ReadVec3(offset);
    savefile->ReadBool(disabled);
}

// The actor supplies health and body size, while pos says where to imagine it standing, so a place
// can be tested before the actor is there.
bool vxCombatNode::EntityInView(vxActor* actor, const vxVec3& pos) {
    if (!actor || actor->health <= 0) {
        return false;
    }
    const vxBounds& bounds = actor->PhysicsObject()->GetBounds();
    // The body needs to reach into the band, not fit inside it. Feet exactly at maxHeight are
    // already outside, while a head exactly at minHeight still counts.
    if (pos.z + bounds[1].z < minHeight || pos.z + bounds[0].z >= maxHeight) {
        return false;
    }
    const vxVec3 rel = pos - offset - PhysicsObject()->GetOrigin();
    // Distance along the forward axis, not straight-line distance: for a level node, a point 100
    // ahead and 50 to the side counts as 100. The near and far limits are therefore flat planes.
    const float dist = rel * PhysicsObject()->GetAxis()[0];
    if (dist < minDistance || dist > maxDistance) {
        return false;
    }
    // Both half-planes must hold, so the wedge cannot open wider than 180 degrees.
    return rel * leftNormal >= 0.0f && rel * rightNormal >= 0.0f;
}

namespace {

// Normalised with the fast inverse square root, as the wedge is only drawn.
vxVec3 FastNormal(const vxVec3& v) {
    const float len2 = v.LengthSqr();
    // A zero vector is returned unchanged, which keeps zero out of the inverse square root.
    return len2 > 0.0f ? v * vxMath::RSqrt(len2) : v;
}

}  // namespace

// Draws every combat node among the spawned entities, not just the one it is called on.
void vxCombatNode::DrawDebugInfo() {
    if (!gameRenderWorld) {
        return;
    }
    vxEntity* playerEnt = gameLocal->LocalPlayer();
    vxActor* player = playerEnt && playerEnt->IsOfClass(vxActor::Type) ? static_cast<vxActor*>(playerEnt) : nullptr;
    vxBounds box(vxVec3(-16, -16, 0), vxVec3(16, 16, 0));
    const vxVec4 grey(0.5f, 0.5f, 0.5f, 1.0f);
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (!ent->IsOfClass(vxCombatNode::Type)) {
            continue;
        }
        vxCombatNode* node = static_cast<vxCombatNode*>(ent);
        const vxVec4* color = &colorRed;
        // Grey marks a disabled node, yellow one whose region holds the player, red the rest.
        if (node->disabled) {
            color = &grey;
        } else if (player && node->EntityInView(player, player->PhysicsObject()->GetOrigin())) {
            color = &colorYellow;
        }
        // A quarter turn of each normal gives back the direction of its edge.
        const vxVec3 leftDir = FastNormal(vxVec3(-node->leftNormal.y, node->leftNormal.x, 0.0f));
        const vxVec3 rightDir = FastNormal(vxVec3(node->rightNormal.y, -node->rightNormal.x, 0.0f));
        const vxVec3 origin = node->PhysicsObject()->GetOrigin();
        const vxVec3 org = origin + node->offset;
        box[1].z = node->maxHeight;

        // For an upright node this is the cosine of half the fov. Dividing by it gives the edge
        // length that reaches maxDistance straight ahead: fov 120 gives 0.5, so a maximum of 500
        // needs edges of 1000. Near 180 degrees that length grows without bound, so such nodes are
        // not drawn.
        const float coneDot = node->rightNormal * node->PhysicsObject()->GetAxis()[1];
        if (vxMath::Fabs(coneDot) <= 0.1f) {
            continue;
        }
        const float coneDist = node->maxDistance / coneDot;
        const vxVec3 pos1 = org + leftDir * node->minDistance;
        const vxVec3 pos2 = org + leftDir * coneDist;
        const vxVec3 pos3 = org + rightDir * node->minDistance;
        const vxVec3 pos4 = org + rightDir * coneDist;
        gameRenderWorld->DebugLine(*color, origin, (pos1 + pos3) * 0.5f, 16, false);
        gameRenderWorld->DebugLine(*color, pos1, pos2, 16, false);
        gameRenderWorld->DebugLine(*color, pos1, pos3, 16, false);
        gameRenderWorld->DebugLine(*color, pos3, pos4, 16, false);
        gameRenderWorld->DebugLine(*color, pos2, pos4, 16, false);
        gameRenderWorld->DebugBounds(*color, box, org, 16);
    }
}

// Without use_once the event changes nothing.
void vxCombatNode::Event_MarkUsed() {
    if (spawnArgs.GetBool("use_once", "0")) {
        disabled = true;
    }
}

// A toggle, so activating a node that was used up, or that began with start_off, enables it again.
void vxCombatNode::Event_Activate(vxEntity*) { disabled = !disabled; }
