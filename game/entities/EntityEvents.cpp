// The entity's script events: the vocabulary every entity class shares, in the order it is
// declared, and vxEntity's record with the handlers it binds.
#include <cstring>

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/entities/WorldSpawn.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

// Gives scripts their access to entities: event objects pair a script name with letters for the
// arguments and the result, and the class record ties events to vxEntity handlers. The letters
// must agree with the handler's parameters: s is a string, f a float, d an int, v a vector passed
// by pointer, e or E an entity. Handlers return void, so a getter passes its answer to the script
// through vxThread's Return calls. Most of the work is forwarded to the entity's own methods, its
// physics object or its spawn arguments. Some events, such as EV_Touch and EV_Interact, are
// declared here without being bound in vxEntity's record.
const vxEventDef EV_PostSpawn("<postspawn>", nullptr);
const vxEventDef EV_FindTargets("<findTargets>", nullptr);
const vxEventDef EV_Touch("<touch>", "et");
// The third argument is the letter of the result; an event declared without it hands nothing back
// to the script.
const vxEventDef EV_GetName("getName", nullptr, 's');
const vxEventDef EV_SetName("setName", "s");
const vxEventDef EV_Activate("activate", "e");
const vxEventDef EV_ActivateTargets("activateTargets", "e");
const vxEventDef EV_NumTargets("numTargets", nullptr, 'f');
const vxEventDef EV_GetTarget("getTarget", "f", 'e');
const vxEventDef EV_RandomTarget("randomTarget", "s", 'e');
const vxEventDef EV_Bind("bind", "e");
const vxEventDef EV_BindPosition("bindPosition", "e");
// The last argument is a float used as a flag: the handler treats anything but 0 as orientated.
const vxEventDef EV_BindToJoint("bindToJoint", "esf");
const vxEventDef EV_Unbind("unbind", nullptr);
const vxEventDef EV_RemoveBinds("removeBinds", nullptr);
const vxEventDef EV_SpawnBind("<spawnbind>", nullptr);
const vxEventDef EV_SetOwner("setOwner", "e");
const vxEventDef EV_SetModel("setModel", "s");
const vxEventDef EV_SetSkin("setSkin", "s");
const vxEventDef EV_GetWorldOrigin("getWorldOrigin", nullptr, 'v');
const vxEventDef EV_SetWorldOrigin("setWorldOrigin", "v");
const vxEventDef EV_GetOrigin("getOrigin", nullptr, 'v');
const vxEventDef EV_SetOrigin("setOrigin", "v");
const vxEventDef EV_GetAngles("getAngles", nullptr, 'v');
const vxEventDef EV_SetAngles("setAngles", "v");
const vxEventDef EV_GetLinearVelocity("getLinearVelocity", nullptr, 'v');
const vxEventDef EV_SetLinearVelocity("setLinearVelocity", "v");
const vxEventDef EV_GetAngularVelocity("getAngularVelocity", nullptr, 'v');
const vxEventDef EV_SetAngularVelocity("setAngularVelocity", "v");
const vxEventDef EV_GetSize("getSize", nullptr, 'v');
const vxEventDef EV_SetSize("setSize", "vv");
const vxEventDef EV_GetMins("getMins", nullptr, 'v');
const vxEventDef EV_GetMaxs("getMaxs", nullptr, 'v');
const vxEventDef EV_IsHidden("isHidden", nullptr, 'd');
const vxEventDef EV_Hide("hide", nullptr);
const vxEventDef EV_Show("show", nullptr);
const vxEventDef EV_PlatformOver("platformover", nullptr);
const vxEventDef EV_PlatformUnder("platformunder", nullptr);
// The handlers of the two events declared with a capital E, this one and distanceTo, accept a null
// entity and answer for it.
const vxEventDef EV_Touches("touches", "E", 'd');
const vxEventDef EV_ClearSignal("clearSignal", "d");
const vxEventDef EV_GetShaderParm("getShaderParm", "d", 'f');
const vxEventDef EV_SetShaderParm("setShaderParm", "df");
const vxEventDef EV_SetShaderParms("setShaderParms", "ffff");
const vxEventDef EV_SetColor("setColor", "fff");
const vxEventDef EV_GetColor("getColor", nullptr, 'v');
const vxEventDef EV_CacheSoundShader("cacheSoundShader", "s");
// The float returned is the length of the sound in seconds, 0 if it did not start. startSound and
// startRandomSound answer the same way.
const vxEventDef EV_StartSoundShader("startSoundShader", "sd", 'f');
const vxEventDef EV_StartSound("startSound", "sdd", 'f');
const vxEventDef EV_StopSound("stopSound", "dd");
const vxEventDef EV_FadeSound("fadeSound", "dff");
const vxEventDef EV_SetGuiParm("setGuiParm", "ss");
const vxEventDef EV_SetGuiFloat("setGuiFloat", "sf");
const vxEventDef EV_GetNextKey("getNextKey", "ss", 's');
const vxEventDef EV_SetKey("setKey", "ss");
const vxEventDef EV_GetKey("getKey", "s", 's');
// Declared as returning f although the key is read as an integer; the handler converts before
// returning.
const vxEventDef EV_GetIntKey("getIntKey", "s", 'f');
const vxEventDef EV_GetFloatKey("getFloatKey", "s", 'f');
const vxEventDef EV_GetVectorKey("getVectorKey", "s", 'v');
const vxEventDef EV_GetEntityKey("getEntityKey", "s", 'e');
const vxEventDef EV_RestorePosition("restorePosition", nullptr);
const vxEventDef EV_UpdateCameraTarget("<updateCameraTarget>", nullptr);
const vxEventDef EV_DistanceTo("distanceTo", "E", 'f');
const vxEventDef EV_DistanceToPoint("distanceToPoint", "v", 'f');
const vxEventDef EV_StartFx("startFx", "s");
const vxEventDef EV_HasFunction("hasFunction", "s", 'd');
const vxEventDef EV_CallFunction("callFunction", "s");
const vxEventDef EV_SetNeverDormant("setNeverDormant", "d");
const vxEventDef EV_Interact("interact", "ed");
const vxEventDef EV_GetClosestTargetTypePrefix("getClosestTargetTypePrefix", "ss", 'e');
const vxEventDef EV_GetRandomTargetTypePrefix("getRandomTargetTypePrefix", "ss", 'e');
const vxEventDef EV_GuiNamedEvent("guiNamedEvent", "ds");
const vxEventDef EV_StartRandomSound("startRandomSound", "sdd", 'f');
const vxEventDef EV_AddSoundSkin("addSoundSkin", "s");
const vxEventDef EV_GetMass("getMass", "d", 'f');
const vxEventDef EV_IsInLiquid("isInLiquid", nullptr, 'd');
// The joint events from here on have no EVENT line in vxEntity's record, so the base class does
// not answer them.
const vxEventDef EV_GetJointHandle("getJointHandle", "s", 'd');
const vxEventDef EV_ClearAllJoints("clearAllJoints", nullptr);
const vxEventDef EV_ClearJoint("clearJoint", "d");
const vxEventDef EV_SetJointPos("setJointPos", "ddv");
const vxEventDef EV_SetJointAngle("setJointAngle", "ddv");
const vxEventDef EV_GetJointPos("getJointPos", "d", 'v');
const vxEventDef EV_GetJointAngle("getJointAngle", "d", 'v');

// Only subclasses are created by name.
ABSTRACT_DECLARATION(vxClass, vxEntity)
EVENT(EV_GetName, vxEntity::Event_GetName)
EVENT(EV_SetName, vxEntity::Event_SetName)
EVENT(EV_FindTargets, vxEntity::Event_FindTargets)
EVENT(EV_ActivateTargets, vxEntity::Event_ActivateTargets)
EVENT(EV_NumTargets, vxEntity::Event_NumTargets)
EVENT(EV_GetTarget, vxEntity::Event_GetTarget)
EVENT(EV_RandomTarget, vxEntity::Event_RandomTarget)
EVENT(EV_Bind, vxEntity::Event_Bind)
EVENT(EV_BindPosition, vxEntity::Event_BindPosition)
EVENT(EV_BindToJoint, vxEntity::Event_BindToJoint)
EVENT(EV_Unbind, vxEntity::Event_Unbind)
EVENT(EV_RemoveBinds, vxEntity::Event_RemoveBinds)
EVENT(EV_SpawnBind, vxEntity::Event_SpawnBind)
EVENT(EV_SetOwner, vxEntity::Event_SetOwner)
EVENT(EV_SetModel, vxEntity::Event_SetModel)
EVENT(EV_SetSkin, vxEntity::Event_SetSkin)
EVENT(EV_GetShaderParm, vxEntity::Event_GetShaderParm)
EVENT(EV_SetShaderParm, vxEntity::Event_SetShaderParm)
EVENT(EV_SetShaderParms, vxEntity::Event_SetShaderParms)
EVENT(EV_SetColor, vxEntity::Event_SetColor)
EVENT(EV_GetColor, vxEntity::Event_GetColor)
EVENT(EV_IsHidden, vxEntity::Event_IsHidden)
EVENT(EV_Hide, vxEntity::Event_Hide)
EVENT(EV_Show, vxEntity::Event_Show)
EVENT(EV_PlatformOver, vxEntity::Event_PlatformOver)
EVENT(EV_PlatformUnder, vxEntity::Event_PlatformUnder)
EVENT(EV_CacheSoundShader, vxEntity::Event_CacheSoundShader)
EVENT(EV_StartSoundShader, vxEntity::Event_StartSoundShader)
EVENT(EV_StartSound, vxEntity::Event_StartSound)
EVENT(EV_StopSound, vxEntity::Event_StopSound)
EVENT(EV_FadeSound, vxEntity::Event_FadeSound)
EVENT(EV_GetWorldOrigin, vxEntity::Event_GetWorldOrigin)
EVENT(EV_SetWorldOrigin, vxEntity::Event_SetWorldOrigin)
EVENT(EV_GetOrigin, vxEntity::Event_GetOrigin)
EVENT(EV_SetOrigin, vxEntity::Event_SetOrigin)
EVENT(EV_GetAngles, vxEntity::Event_GetAngles)
EVENT(EV_SetAngles, vxEntity::Event_SetAngles)
EVENT(EV_GetLinearVelocity, vxEntity::Event_GetLinearVelocity)
EVENT(EV_SetLinearVelocity, vxEntity::Event_SetLinearVelocity)
EVENT(EV_GetAngularVelocity, vxEntity::Event_GetAngularVelocity)
EVENT(EV_SetAngularVelocity, vxEntity::Event_SetAngularVelocity)
EVENT(EV_GetSize, vxEntity::Event_GetSize)
EVENT(EV_SetSize, vxEntity::Event_SetSize)
EVENT(EV_GetMins, vxEntity::Event_GetMins)
EVENT(EV_GetMaxs, vxEntity::Event_GetMaxs)
EVENT(EV_Touches, vxEntity::Event_Touches)
EVENT(EV_SetGuiParm, vxEntity::Event_SetGuiParm)
EVENT(EV_SetGuiFloat, vxEntity::Event_SetGuiFloat)
EVENT(EV_GetNextKey, vxEntity::Event_GetNextKey)
EVENT(EV_SetKey, vxEntity::Event_SetKey)
EVENT(EV_GetKey, vxEntity::Event_GetKey)
EVENT(EV_GetIntKey, vxEntity::Event_GetIntKey)
EVENT(EV_GetFloatKey, vxEntity::Event_GetFloatKey)
EVENT(EV_GetVectorKey, vxEntity::Event_GetVectorKey)
EVENT(EV_GetEntityKey, vxEntity::Event_GetEntityKey)
EVENT(EV_RestorePosition, vxEntity::Event_RestorePosition)
EVENT(EV_UpdateCameraTarget, vxEntity::Event_UpdateCameraTarget)
EVENT(EV_DistanceTo, vxEntity::Event_DistanceTo)
EVENT(EV_DistanceToPoint, vxEntity::Event_DistanceToPoint)
EVENT(EV_StartFx, vxEntity::Event_StartFx)
EVENT(EV_Thread_Wait, vxEntity::Event_Wait)
EVENT(EV_Thread_WaitFrame, vxEntity::Event_WaitFrame)
EVENT(EV_HasFunction, vxEntity::Event_HasFunction)
EVENT(EV_CallFunction, vxEntity::Event_CallFunction)
EVENT(EV_SetNeverDormant, vxEntity::Event_SetNeverDormant)
EVENT(EV_GetClosestTargetTypePrefix, vxEntity::Event_GetClosestTargetTypePrefix)
EVENT(EV_GetRandomTargetTypePrefix, vxEntity::Event_GetRandomTargetTypePrefix)
EVENT(EV_GuiNamedEvent, vxEntity::Event_GuiNamedEvent)
EVENT(EV_StartRandomSound, vxEntity::Event_StartRandomSound)
EVENT(EV_AddSoundSkin, vxEntity::Event_AddSoundSkin)
EVENT(EV_GetMass, vxEntity::Event_GetMass)
EVENT(EV_IsInLiquid, vxEntity::Event_IsInLiquid)
END_CLASS

namespace {

// What a missing entity argument is away: farther than any map reaches.
const float DISTANCE_TO_NOTHING = 262144.0f;

// The sound length in seconds, or 0 when nothing started.
float LengthSeconds(bool started, int lengthMs) { return started ? lengthMs * 0.001f : 0.0f; }

// Made as a default when missing; none without declarations (a dedicated tool, the tests).
const vxSoundShader* SoundShaderNamed(const char* name) {
    return declManager ? declManager->FindSoundShader(name, true) : nullptr;
}

// The first four characters, ignoring case.
bool IsGuiKey(const char* key) { return vxStr::CompareNoCaseN(key, "gui_", 4) == 0; }

// The definition name begins with the prefix, the whole prefix and exact case.
bool QualifiesByPrefix(const char* defName, const char* prefix, size_t prefixLength, const char* exclude) {
    // The exclusion compares the whole name, unlike the prefix test: excluding "monster_a" still
    // lets "monster_a2" through. An empty exclusion rules nothing out.
    if (exclude[0] && strcmp(defName, exclude) == 0) {
        return false;
    }
    return strncmp(defName, prefix, prefixLength) == 0;
}

// The class of a name, when a class of it is built into the game.
const vxClassRecord* ClassNamed(const char* className) { return vxClassRecord::FindByName(className); }

}  // namespace

// ---- spawn arguments ----

void vxEntity::Event_GetKey(const char* key) { vxThread::ReturnString(spawnArgs.GetString(key, "")); }

void vxEntity::Event_GetIntKey(const char* key) {
    int value;
    // A missing key reads as "0", so a script cannot tell it from a stored zero by this call.
    spawnArgs.GetInt(key, "0", value);
    // Scripts have floats only.
    vxThread::ReturnFloat(static_cast<float>(value));
}

void vxEntity::Event_GetFloatKey(const char* key) {
    float value;
    spawnArgs.GetFloat(key, "0", value);
    vxThread::ReturnFloat(value);
}

void vxEntity::Event_GetVectorKey(const char* key) {
    vxVec3 value;
    // A missing key gives the zero vector.
    spawnArgs.GetVector(key, "0 0 0", value);
    vxThread::ReturnVector(value);
}

void vxEntity::Event_GetEntityKey(const char* key) {
    const vxKeyValue* kv = spawnArgs.FindKey(key);
    // A missing key is a normal answer and returns null quietly; a key naming an entity that
    // cannot be found also returns null, but with a warning.
    if (!kv) {
        vxThread::ReturnEntity(nullptr);
        return;
    }
    const char* entname = kv->GetValue().c_str();
    vxEntity* ent = gameLocal->FindEntityByName(entname);
    if (!ent) {
        gameLocal->PrintWarning("Couldn't find entity '%s' specified in '%s' key in entity '%s'", entname, key,
                                name.c_str());
    }
    vxThread::ReturnEntity(ent);
}

void vxEntity::Event_GetNextKey(const char* prefix, const char* lastMatch) {
    // Lets a script walk the keys with a common prefix: it passes "" first, then the key it last
    // received, until "" comes back. With target0 and target1, the calls return target0, target1
    // and "" in the order the dictionary holds them. If the last key has since gone from the
    // dictionary, the walk starts over.
    const vxKeyValue* last = lastMatch[0] ? spawnArgs.FindKey(lastMatch) : nullptr;
    const vxKeyValue* kv = spawnArgs.MatchPrefix(prefix, last);
    vxThread::ReturnString(kv ? kv->GetKey().c_str() : "");
}

// Changes the stored argument only. Handlers that read the dictionary when called, such as getKey
// and restorePosition, see the new value.
void vxEntity::Event_SetKey(const char* key, const char* value) { spawnArgs.Set(key, value); }

// ---- names and targets ----

void vxEntity::Event_GetName() { vxThread::ReturnString(name.c_str()); }

// Counts list entries, including those whose entity no longer resolves, so getTarget can return
// null for an index below this number.
void vxEntity::Event_NumTargets() { vxThread::ReturnFloat(static_cast<float>(targets.Num())); }

void vxEntity::Event_GetTarget(float index) {
    const int i = vxMath::FloatToIntSat(index);
    // Indices start at 0: with three targets, 0 to 2 are valid, and -1 or 3 returns null instead
    // of reading outside the list.
    vxThread::ReturnEntity(i >= 0 && i < targets.Num() ? targets[i].GetEntity() : nullptr);
}

void vxEntity::Event_RandomTarget(const char* ignore) { vxThread::ReturnEntity(RandomTarget(ignore)); }

// Searches the targets by definition name. The closest mode is settled in one pass; the random
// mode uses that pass to count the candidates, then draws. Null means that no target qualified.
vxEntity* vxEntity::TargetByTypePrefix(const char* prefix, const char* exclude, bool closest) const {
    const size_t prefixLength = strlen(prefix);
    vxEntity* best = nullptr;
    float bestDistance = 1.0e30f;
    int count = 0;
    for (int i = 0; i < targets.Num() && count < MAX_GENTITIES; i++) {
        vxEntity* ent = targets[i].GetEntity();
        // An entry whose entity is gone resolves to null and must be skipped before its definition
        // name is read.
        if (!ent || !QualifiesByPrefix(ent->EntityDefName(), prefix, prefixLength, exclude)) {
            continue;
        }
        count++;
        if (closest) {
            const float distance = FastLength(ent->physics->GetOrigin() - physics->GetOrigin());
            // The strict comparison keeps the earlier target when two are equally far.
            if (distance < bestDistance) {
                best = ent;
                bestDistance = distance;
            }
        }
    }
    // Leaving on a zero count also protects the modulo below from dividing by zero; best is still
    // null then.
    if (closest || count == 0) {
        return best;
    }
    // One draw among those collected, then a second walk to the drawn one: no list to hold.
    int which = gameLocal->random.RandomInt() % count;
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = targets[i].GetEntity();
        // The order of the tests matters: which drops only for targets that qualify, so the same
        // condition as in the counting pass must be used. With three candidates and a draw of 1,
        // the first lowers it to 0 and the second is returned.
        if (ent && QualifiesByPrefix(ent->EntityDefName(), prefix, prefixLength, exclude) && which-- == 0) {
            return ent;
        }
    }
    return nullptr;
}

void vxEntity::Event_GetClosestTargetTypePrefix(const char* prefix, const char* exclude) {
    vxThread::ReturnEntity(TargetByTypePrefix(prefix, exclude, true));
}

void vxEntity::Event_GetRandomTargetTypePrefix(const char* prefix, const char* exclude) {
    vxThread::ReturnEntity(TargetByTypePrefix(prefix, exclude, false));
}

// ---- binding ----

void vxEntity::Event_Bind(vxEntity* master) { Bind(master, true); }

void vxEntity::Event_BindPosition(vxEntity* master) { Bind(master, false); }

void vxEntity::Event_BindToJoint(vxEntity* master, const char* jointname, float orientated) {
    BindToJoint(master, jointname, orientated != 0.0f);
}

void vxEntity::Event_Unbind() { Unbind(); }

void vxEntity::Event_RemoveBinds() { RemoveBinds(); }

// Binds the entity as its spawn arguments ask. The master has to exist by the time this event
// runs, since it is looked up by name here.
void vxEntity::Event_SpawnBind() {
    const char* masterName = spawnArgs.GetString("bind");
    vxEntity* master = nullptr;
    // The world is matched by this fixed name in any letter case and taken from gameLocal, not
    // through the name lookup.
    if (vxStr::CompareNoCase(masterName, "worldspawn") == 0) {
        master = gameLocal->world;
    } else {
        master = gameLocal->FindEntityByName(masterName);
    }
    if (!master) {
        // An unknown master leaves the entity unbound, without a warning.
        return;
    }
    // Orientated is the default: the entity turns with its master unless bindOrientated is set to
    // 0.
    const bool orientated = spawnArgs.GetInt("bindOrientated", "1") != 0;
    const char* jointName = spawnArgs.GetString("bindToJoint", "");
    // A joint takes precedence over a body, and a body over a plain bind, so with both bindToJoint
    // and bindToBody set the body is ignored.
    if (jointName[0]) {
        BindToPoseJoint(master, jointName, orientated);
    } else if (spawnArgs.FindKey("bindToBody")) {
        // The presence of the key selects this branch, not its value, because 0 is a body number
        // that can be asked for.
        BindToBody(master, spawnArgs.GetInt("bindToBody", "0"), orientated);
    } else {
        Bind(master, orientated);
    }
}

// Binds to a joint with the master briefly set to a chosen anim's first frame, so the offset does
// not depend on what the master happens to be playing.
void vxEntity::BindToPoseJoint(vxEntity* master, const char* jointName, bool orientated) {
    vxAnimator* animator = master->GetAnimator();
    if (!animator) {
        // The lines below use animator without another test, so they rely on RaiseError not
        // returning. The same holds for the joint and anim checks.
        gameLocal->RaiseError("Cannot bind to joint '%s' on '%s'.  Entity does not support skeletal models.", jointName,
                              name.c_str());
    }
    const int joint = animator->GetJointHandle(jointName);
    if (joint == -1) {
        gameLocal->RaiseError("Joint '%s' not found for bind on '%s'", jointName, name.c_str());
    }
    // Both keys are read from the master's arguments, not from this entity's: bindanim if present,
    // else anim.
    const char* poseAnim = master->spawnArgs.GetString("bindanim", master->spawnArgs.GetString("anim", ""));
    if (!poseAnim[0]) {
        // Without a pose anim the bind uses the master's current pose.
        BindToJoint(master, jointName, orientated);
        return;
    }
    const int animNum = animator->GetAnim(poseAnim);
    // An anim number of 0 means not found, while a missing joint is -1; the two tests must not be
    // made alike.
    if (!animNum) {
        gameLocal->RaiseError("Anim '%s' not found for bind on '%s'", poseAnim, name.c_str());
    }
    // The master is posed at the anim's start, so the bind offset is taken from that pose.
    master->UpdateModelTransform();
    // Must come before the anim frame is created: both concern the master's joints, and the chosen
    // pose has to be the last one written when the bind is made.
    animator->BuildFrame(gameLocal->time, true);
    renderEntity_t* masterRender = master->GetRenderEntity();
    const vxModelAnim* anim = animator->AnimByNumber(animNum);
    const vxDeclModelDef* modelDef = animator->ModelDef();
    // If a part needed for the pose is lacking, the joints stay as BuildFrame left them and the
    // bind still goes ahead.
    if (anim && anim->SourceAnim(0) && modelDef && masterRender->joints) {
        ANIM_CreateAnimFrame(animator->ModelHandle(), anim->SourceAnim(0), masterRender->numJoints,
                             masterRender->joints, 0, modelDef->ModelOffset(), animator->OriginOffsetFlag());
    }
    BindToJoint(master, jointName, orientated);
    // The joint array still holds the borrowed pose, so the animator is made to update. This has
    // to follow the bind, which needs that pose.
    animator->ForceUpdate();
}

void vxEntity::Event_SetOwner(vxEntity* owner) {
    // An entity's physics may have several clip models, and they all get the same owner; empty
    // slots are skipped.
    for (int i = 0; i < physics->GetNumClipModels(); i++) {
        if (vxClipModel* clip = physics->GetClipModel(i)) {
            clip->SetOwner(owner);
        }
    }
}

// ---- visuals ----

void vxEntity::Event_SetModel(const char* modelname) { SetModel(modelname); }

void vxEntity::Event_SetSkin(const char* skinname) {
    // Without a declaration manager SetSkin receives null. With one, an unknown name is looked up
    // with the default allowed.
    SetSkin(declManager ? declManager->FindSkin(skinname, true) : nullptr);
}

void vxEntity::Event_GetShaderParm(int parmnum) {
    // The array is read directly below, so the index must be from 0 to MAX_ENTITY_SHADER_PARMS -
    // 1.
    if (parmnum < 0 || parmnum >= MAX_ENTITY_SHADER_PARMS) {
        gameLocal->RaiseError("shader parm index (%d) out of range", parmnum);
    }
    vxThread::ReturnFloat(renderEntity.shaderParms[parmnum]);
}

void vxEntity::Event_SetShaderParm(int parmnum, float value) { SetShaderParm(parmnum, value); }

void vxEntity::Event_SetShaderParms(float p0, float p1, float p2, float p3) {
    // The four values are written straight into the render entity so that one refresh at the end
    // covers them all. Leaving out that refresh would leave the change unannounced.
    renderEntity.shaderParms[SHADERPARM_RED] = p0;
    renderEntity.shaderParms[SHADERPARM_GREEN] = p1;
    renderEntity.shaderParms[SHADERPARM_BLUE] = p2;
    renderEntity.shaderParms[SHADERPARM_ALPHA] = p3;
    RefreshVisuals();
}

void vxEntity::Event_SetColor(float red, float green, float blue) { SetColor(red, green, blue); }

void vxEntity::Event_GetColor() {
    vxVec3 color;
    GetColorVec3(color);
    vxThread::ReturnVector(color);
}

void vxEntity::Event_IsHidden() { vxThread::ReturnInt(entityFlags.hidden ? 1 : 0); }

void vxEntity::Event_Show() { Show(); }

// Goes through ShowPassable, not Show; platformunder is its counterpart with HidePassable.
void vxEntity::Event_PlatformOver() { ShowPassable(); }

void vxEntity::Event_PlatformUnder() { HidePassable(); }

// ---- transform and physics ----

void vxEntity::Event_GetWorldOrigin() { vxThread::ReturnVector(physics->GetOrigin()); }

// PlaceAt expects coordinates in the master's frame when the entity is bound, so a world position
// is converted first. Unbound, the two are the same.
void vxEntity::Event_SetWorldOrigin(const vxVec3* org) { PlaceAt(IsBound() ? WorldToMasterLocal(*org) : *org); }

// Answers in the same frame that setOrigin takes, so a value read here can be written back
// unchanged: relative to the master when bound, else in the world. getWorldOrigin skips the
// conversion.
void vxEntity::Event_GetOrigin() {
    const vxVec3& origin = physics->GetOrigin();
    vxThread::ReturnVector(IsBound() ? WorldToMasterLocal(origin) : origin);
}

void vxEntity::Event_SetOrigin(const vxVec3* org) { PlaceAt(*org); }

void vxEntity::Event_GetAngles() {
    const vxAngles ang = physics->GetAxis().ToAngles();
    // The angles travel in a vector as pitch, yaw, roll; setAngles unpacks x, y, z in that same
    // order.
    vxThread::ReturnVector(vxVec3(ang.pitch, ang.yaw, ang.roll));
}

void vxEntity::Event_SetAngles(const vxVec3* ang) { SetAngles(vxAngles(ang->x, ang->y, ang->z)); }

void vxEntity::Event_GetLinearVelocity() { vxThread::ReturnVector(physics->GetLinearVelocity(0)); }

void vxEntity::Event_SetLinearVelocity(const vxVec3* velocity) { physics->SetLinearVelocity(*velocity, 0); }

void vxEntity::Event_GetAngularVelocity() { vxThread::ReturnVector(physics->GetAngularVelocity(0)); }

void vxEntity::Event_SetAngularVelocity(const vxVec3* velocity) { physics->SetAngularVelocity(*velocity, 0); }

void vxEntity::Event_GetSize() {
    const vxBounds& bounds = physics->GetBounds(-1);
    // The size is the far corner less the near one: (-16, -16, 0) and (16, 16, 72) give (32, 32,
    // 72).
    vxThread::ReturnVector(bounds[1] - bounds[0]);
}

void vxEntity::Event_SetSize(const vxVec3* mins, const vxVec3* maxs) {
    physics->SetClipBox(vxBounds(*mins, *maxs), 1.0f);
}

void vxEntity::Event_GetMins() { vxThread::ReturnVector(physics->GetBounds(-1)[0]); }

void vxEntity::Event_GetMaxs() { vxThread::ReturnVector(physics->GetBounds(-1)[1]); }

void vxEntity::Event_GetMass(int body) { vxThread::ReturnFloat(physics->GetMass(body)); }

void vxEntity::Event_IsInLiquid() { vxThread::ReturnInt(physics->GetLiquid() ? 1 : 0); }

// Compares the absolute bounding boxes and not the shapes inside them, so two entities can count
// as touching while their models are apart.
void vxEntity::Event_Touches(vxEntity* ent) {
    if (!ent) {
        vxThread::ReturnInt(0);
        return;
    }
    const vxBounds& a = physics->GetAbsBounds();
    const vxBounds& b = ent->physics->GetAbsBounds();
    // Sharing a face is touching.
    for (int i = 0; i < 3; i++) {
        // A gap on one axis is enough to separate the boxes. On x, 0 to 10 against 10 to 20 passes
        // as touching, because both comparisons are strict; 0 to 10 against 11 to 20 does not.
        if (a[0][i] > b[1][i] || a[1][i] < b[0][i]) {
            vxThread::ReturnInt(0);
            return;
        }
    }
    vxThread::ReturnInt(1);
}

void vxEntity::Event_DistanceTo(vxEntity* ent) {
    if (!ent) {
        // A huge distance rather than 0, so a script that asks whether something is near gets no
        // for a missing entity.
        vxThread::ReturnFloat(DISTANCE_TO_NOTHING);
        return;
    }
    // Measured between the two origins; the size of the entities plays no part.
    vxThread::ReturnFloat(FastLength(ent->physics->GetOrigin() - physics->GetOrigin()));
}

void vxEntity::Event_DistanceToPoint(const vxVec3* point) {
    vxThread::ReturnFloat(FastLength(physics->GetOrigin() - *point));
}

void vxEntity::Event_RestorePosition() {
    vxVec3 origin;
    // The place comes from the spawn arguments as they are now, so a script that changed "origin"
    // with setKey moves the entity there instead.
    spawnArgs.GetVector("origin", "0 0 0", origin);
    vxAngles angles;
    vxMat3 axis;
    // A rotation matrix wins over "angle", which is used only when no matrix is given and sets the
    // yaw alone: "angle" 90 becomes (0, 90, 0).
    if (spawnArgs.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis)) {
        angles = axis.ToAngles();
    } else {
        angles.Set(0.0f, spawnArgs.GetFloat("angle", "0"), 0.0f);
    }
    // The teleport is done before the parts are examined; the warnings below report and do not
    // hold it back.
    Teleport(origin, angles, nullptr);

    // Movers and figures bound to it do not follow a teleport cleanly.
    const vxClassRecord* parametric = ClassNamed("vxPhysics_Parametric");
    const vxClassRecord* figure = ClassNamed("vxPhysics_AF");
    for (vxEntity* part = teamChain; part; part = part->teamChain) {
        // The team chain can also hold parts bound to other members of the team; only those bound
        // directly to this entity are of interest.
        if (part->bindMaster != this) {
            continue;
        }
        const vxClassRecord* type = part->physics->GetType();
        // Parametric physics is the movers' own; every mover it carries pushes.
        if (parametric && type->IsType(*parametric)) {
            gameLocal->PrintWarning("teleported '%s' which has the pushing mover '%s' bound to it\n", name.c_str(),
                                    part->name.c_str());
        } else if (figure && type->IsType(*figure)) {
            gameLocal->PrintWarning("teleported '%s' which has the articulated figure '%s' bound to it\n", name.c_str(),
                                    part->name.c_str());
        }
    }
}

// ---- sound ----

void vxEntity::Event_CacheSoundShader(const char* soundName) { SoundShaderNamed(soundName); }

void vxEntity::Event_StartSoundShader(const char* soundName, int channel) {
    // Outside a new frame nothing is looked up or started, and the script is told a length of 0.
    if (!gameLocal->isNewFrame) {
        vxThread::ReturnFloat(0.0f);
        return;
    }
    int length = 0;
    const bool started = StartSoundShader(SoundShaderNamed(soundName), channel, 0, false, &length);
    vxThread::ReturnFloat(LengthSeconds(started, length));
}

void vxEntity::Event_StartSound(const char* soundName, int channel, int netSync) {
    int length = 0;
    // soundName is handed to PlaySoundByKey as a key, while startSoundShader takes the shader's
    // name itself. The length comes back in milliseconds, so 2500 is returned to the script as
    // 2.5.
    const bool started = PlaySoundByKey(soundName, channel, 0, netSync != 0, &length);
    vxThread::ReturnFloat(LengthSeconds(started, length));
}

void vxEntity::Event_StartRandomSound(const char* prefix, int channel, int netSync) {
    int seed = gameLocal->random.GetSeed();
    // Picks among the entity's own spawn arguments whose keys begin with the prefix; the value
    // picked is the shader name.
    const char* shaderName = spawnArgs.RandomPrefix(prefix, seed);
    // The seed is stored before the new-frame test, so the generator moves on even when no sound
    // is started.
    gameLocal->random.SetSeed(seed);
    gameLocal->Print("Chosen shader: '%s' \n", shaderName);
    if (!shaderName[0] || !gameLocal->isNewFrame) {
        vxThread::ReturnFloat(0.0f);
        return;
    }
    int length = 0;
    const bool started = StartSoundShader(SoundShaderNamed(shaderName), channel, 0, netSync != 0, &length);
    vxThread::ReturnFloat(LengthSeconds(started, length));
}

void vxEntity::Event_StopSound(int channel, int netSync) { StopSound(channel, netSync != 0); }

void vxEntity::Event_FadeSound(int channel, float to, float over) { FadeSound(channel, to, over); }

void vxEntity::Event_AddSoundSkin(const char* defName) { AddSoundSkin(defName); }

// ---- GUIs ----

void vxEntity::Event_SetGuiParm(const char* key, const char* value) {
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        vxUserInterface* gui = renderEntity.gui[i];
        if (!gui) {
            continue;
        }
        // A key such as gui_title is also kept in the spawn arguments, where getKey can read it
        // back; other keys go to the GUI alone.
        if (IsGuiKey(key)) {
            spawnArgs.Set(key, value);
        }
        gui->SetStateString(key, value);
        // Follows the new value so that the GUI is notified once the state already holds it.
        gui->StateChanged(gameLocal->time);
    }
}

void vxEntity::Event_SetGuiFloat(const char* key, float f) {
    char text[64];
    // GUI state is kept as strings, so 0.5 is passed as "0.500000". Unlike setGuiParm, this does
    // not write to the spawn arguments.
    vxStr::snPrintf(text, sizeof(text), "%f", f);
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        if (vxUserInterface* gui = renderEntity.gui[i]) {
            gui->SetStateString(key, text);
            gui->StateChanged(gameLocal->time);
        }
    }
}

void vxEntity::Event_GuiNamedEvent(int guiNum, const char* event) {
    // Only three slots: any other number would index past them.
    if (guiNum < 1 || guiNum > MAX_RENDERENTITY_GUI) {
        gameLocal->PrintWarning("guiNamedEvent: gui number %d out of range on entity '%s'", guiNum, name.c_str());
        return;
    }
    // Scripts count GUIs from 1, the array from 0: number 1 is slot 0. An empty slot ignores the
    // event.
    if (vxUserInterface* gui = renderEntity.gui[guiNum - 1]) {
        gui->HandleNamedEvent(event);
    }
}

// ---- script flow ----

void vxEntity::Event_Wait(float seconds) {
    // The thread put to sleep is the one running now; the entity only serves as the object the
    // event was called on.
    vxThread* thread = vxThread::CurrentThread();
    if (!thread) {
        gameLocal->RaiseError("Event 'wait' called from outside thread");
    }
    thread->WaitSec(seconds);
}

void vxEntity::Event_WaitFrame() {
    // Outside a thread this does nothing, whereas wait raises an error.
    if (vxThread* thread = vxThread::CurrentThread()) {
        thread->WaitFrame();
    }
}

void vxEntity::Event_HasFunction(const char* funcName) {
    // Lets a script ask first, because callFunction raises an error for a name the object lacks.
    vxThread::ReturnInt(scriptObject.GetFunction(funcName) ? 1 : 0);
}

void vxEntity::Event_CallFunction(const char* funcName) {
    // Calls a function of the script object by name. Since the name is known only at run time, the
    // checks on its signature are made here before the call.
    vxThread* thread = vxThread::CurrentThread();
    if (!thread) {
        gameLocal->RaiseError("Event 'callFunction' called from outside thread");
    }
    const vxScriptFunction* func = scriptObject.GetFunction(funcName);
    if (!func) {
        gameLocal->RaiseError("Unknown function '%s' in '%s'", funcName, scriptObject.GetTypeName());
    }
    // The single parameter allowed is the object itself, so a function that takes further
    // arguments cannot be called this way.
    if (func->type->NumParameters() != 1) {
        gameLocal->RaiseError("Function '%s' has the wrong number of parameters for 'callFunction'", funcName);
    }
    // The object's type must be the parameter's type or derive from it, so a function written for
    // a base type is accepted for a derived object.
    if (!scriptObject.GetTypeDef()->Inherits(func->type->GetParmType(0))) {
        gameLocal->RaiseError("Function '%s' is the wrong type for 'callFunction'", funcName);
    }
    thread->CallFunction(this, func, false);
}

void vxEntity::Event_StartFx(const char* fx) {
    vxEntityFx::StartFxOnEntity(fx, nullptr, nullptr, this, true, true, -1);
}

void vxEntity::Event_SetNeverDormant(int enable) {
    entityFlags.neverDormant = enable != 0;
    // Cleared whether the flag is switched on or off, so no earlier start time carries over into
    // the new setting.
    dormantStart = 0;
}
