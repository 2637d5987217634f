// Multi-model figures: one render entity per body from one reused record; and chains built of
// bone-shaped links.
#include "game/actors/MultiModelAF.h"

#include <cstdio>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/physics/ClipModel.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderWorld.h"

namespace {

// Contents of the chain's bodies and what they collide with (solid | body).
const int CHAIN_CLIP_MASK = CONTENTS_SOLID | CONTENTS_BODY;
const float CHAIN_JOINT_FRICTION = 0.9f;
const float CHAIN_CONE_DEGREES = 60.0f;
// Only feeds the default of the "length" key: 3 links give 96. When the key is set, this value has
// no effect.
const float CHAIN_LINK_LENGTH = 32.0f;

// "%f" without trailing zeros and a trailing point: 96.000000 becomes "96".
void FloatText(char* text, size_t size, float value) {
    snprintf(text, size, "%f", value);
    // Without a point the trimming below would eat digits that count: "100" would shrink to "1".
    // With one, the loop stops at the point at the latest, so "0.000000" ends as "0".
    if (!strchr(text, '.')) {
        return;
    }
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == '0') {
        text[--len] = '\0';
    }
    if (len > 0 && text[len - 1] == '.') {
        text[--len] = '\0';
    }
}

// Joins prefix and index, so "link" and 2 give "link2". The buffer holds 63 characters and
// snprintf cuts the rest, so a longer prefix would lose its number.
vxStr NumberedName(const char* prefix, int i) {
    char text[64];
    snprintf(text, sizeof(text), "%s%d", prefix, i);
    return vxStr(text);
}

}  // namespace

CLASS_DECLARATION(vxEntity, vxMultiModelAF)
END_CLASS

CLASS_DECLARATION(vxMultiModelAF, vxChain)
END_CLASS

vxMultiModelAF::vxMultiModelAF() {
    modelHandles.SetGranularity(16);
    modelDefHandles.SetGranularity(16);
}

vxMultiModelAF::~vxMultiModelAF() {
    for (int i = 0; i < modelDefHandles.Num(); i++) {
        // -1 means that Present never added a definition for this entry, so there is nothing to
        // free.
        if (modelDefHandles[i] != -1) {
            if (gameRenderWorld) {
                gameRenderWorld->FreeEntityDef(modelDefHandles[i]);
            }
            modelDefHandles[i] = -1;
        }
    }
    modelHandles.Clear();
    modelDefHandles.Clear();
    // The embedded physics goes before the entity base would touch it again.
    if (PhysicsObject() == &physicsObj) {
        ReplacePhysicsObject(nullptr);
    }
}

// Only names the owner; physicsObj does not become the entity's physics here. The chain makes that
// switch in BuildFromSpawnArgs.
void vxMultiModelAF::Spawn() { physicsObj.SetSelf(this); }

// Grows both lists to id + 1 entries so that one index serves model and definition: id 2 on empty
// lists leaves 0 and 1 with a null model. A definition handle that already exists stays, and the
// next Present updates it if the new model is not null. Negative ids are ignored.
void vxMultiModelAF::SetModelForId(int id, const char* modelName) {
    if (id < 0) {
        return;
    }
    while (modelHandles.Num() <= id) {
        modelHandles.Append(nullptr);
    }
    while (modelDefHandles.Num() <= id) {
        modelDefHandles.Append(-1);
    }
    // A dedicated server has no model manager: nothing is drawn there.
    modelHandles[id] = renderModelManager ? renderModelManager->FindModel(modelName) : nullptr;
}

void vxMultiModelAF::Think() {
    // Physics first, so that Present reads the positions of this frame.
    RunPhysics();
    Present();
}

void vxMultiModelAF::Present() {
    if (!(thinkFlags & THINK_PRESENT)) {
        return;
    }
    // Cleared before the check for a render world, so the request is used up even where nothing
    // can be drawn.
    ClearActivityFlags(THINK_PRESENT);
    if (!gameRenderWorld) {
        return;
    }
    for (int i = 0; i < modelHandles.Num(); i++) {
        if (!modelHandles[i]) {
            continue;
        }
        // The list index doubles as the physics body id, so SetModelForId must be given the id
        // that AddBody returned.
        renderEntity.origin = physicsObj.GetOrigin(i);
        renderEntity.axis = physicsObj.GetAxis(i);
        renderEntity.hModel = modelHandles[i];
        renderEntity.bodyId = i;
        if (modelDefHandles[i] == -1) {
            modelDefHandles[i] = gameRenderWorld->AddEntityDef(&renderEntity);
        } else {
            gameRenderWorld->UpdateEntityDef(modelDefHandles[i], &renderEntity);
        }
    }
}

void vxChain::Spawn() { BuildFromSpawnArgs(PhysicsObject()->GetOrigin()); }

void vxChain::Save(vxSaveGame* savefile) const { savefile->WriteStaticObject(physicsObj); }

void vxChain::Restore(vxRestoreGame* savefile) {
    // The entity's restore put its static physics back where the chain was spawned. A chain
    // already built keeps its links: a second set would be more bodies than the save holds.
    if (NumModels() == 0) {
        BuildFromSpawnArgs(PhysicsObject()->GetOrigin());
    }
    savefile->ReadStaticObject(physicsObj);
}

void vxChain::BuildFromSpawnArgs(const vxVec3& origin) {
    int numLinks = spawnArgs.GetInt("links", "3");
    // Each link is one body. The count is cut before the default length is worked out, so that the
    // default matches the links really built.
    if (numLinks > MAX_AF_BODIES) {
        gameLocal->PrintWarning("entity '%s': \"links\" \"%d\" is more than a chain holds; %d is used", Name(),
                                numLinks, MAX_AF_BODIES);
        numLinks = MAX_AF_BODIES;
    }
    char lengthText[64];
    FloatText(lengthText, sizeof(lengthText), static_cast<float>(numLinks) * CHAIN_LINK_LENGTH);
    const float length = spawnArgs.GetFloat("length", lengthText);
    const float width = spawnArgs.GetFloat("width", "8");
    const float density = spawnArgs.GetFloat("density", "0.2");
    const bool drop = spawnArgs.GetBool("drop", "0");
    // No links, nothing to build: a zero count would divide the length by 0.
    const float linkLength = numLinks > 0 ? length / static_cast<float>(numLinks) : 0.0f;

    physicsObj.SetSelf(this);
    physicsObj.SetGravity(gameLocal->GetGravity());
    physicsObj.SetClipMask(CHAIN_CLIP_MASK);
    ReplacePhysicsObject(&physicsObj);

    BuildChain("link", origin, linkLength, width, density, numLinks, !drop);
}

// Works downwards from origin: pos is the middle of the current link and pos + halfLink its top.
// With origin z 100 and links of 32 the middles are at 84, 52 and 20, the joints at 100, 68 and
// 36. With bindToWorld each link gets a joint, the first one to the world; without it the first
// gets none, so 3 links have 2 joints.
void vxChain::BuildChain(const char* name, const vxVec3& origin, float linkLength, float linkWidth, float density,
                         int numLinks, bool bindToWorld) {
    vxTraceModel trm;
    trm.SetupBone(linkLength, linkWidth);
    // Puts the shape's offset at zero, so that pos can serve as the link's middle.
    trm.Translate(-trm.offset);

    const char* modelName = spawnArgs.GetString("model", "");
    const vxVec3 halfLink(0, 0, linkLength * 0.5f);
    vxVec3 pos = origin - halfLink;
    vxAFBody* lastBody = nullptr;
    for (int i = 0; i < numLinks; i++) {
        vxClipModel* clip = new vxClipModel(trm);
        clip->SetContents(CONTENTS_SOLID);
        clip->Link(gameLocal->clip, this, 0, pos, mat3Identity);
        vxAFBody* body = new vxAFBody(NumberedName(name, i), clip, density);
        const int bodyId = physicsObj.AddBody(body);
        SetModelForId(bodyId, modelName);

        const vxVec3 anchor = pos + halfLink;
        if (bindToWorld) {
            vxAFConstraint_UniversalJoint* joint;
            if (!lastBody) {
                joint = new vxAFConstraint_UniversalJoint(NumberedName(name, i), body, nullptr);
                joint->SetShafts(vxVec3(0, 0, -1), vxVec3(0, 0, 1));
            } else {
                joint = new vxAFConstraint_UniversalJoint(NumberedName(name, i), lastBody, body);
                joint->SetShafts(vxVec3(0, 0, 1), vxVec3(0, 0, -1));
            }
            joint->SetAnchor(anchor);
            joint->SetFriction(CHAIN_JOINT_FRICTION);
            physicsObj.AddConstraint(joint);
        } else if (lastBody) {
            vxAFConstraint_BallAndSocketJoint* joint =
                new vxAFConstraint_BallAndSocketJoint(NumberedName("joint", i), lastBody, body);
            joint->SetAnchor(anchor);
            joint->SetConeLimit(vxVec3(0, 0, 1), vxVec3(0, 0, 1), CHAIN_CONE_DEGREES);
            physicsObj.AddConstraint(joint);
        }
        pos.z -= linkLength;
        lastBody = body;
    }
}
