// The 16 ms game frame: time, the thinking entities, the event queue, the players' merged
// visibility, gravity, the field of view, frame commands, the navigation accessors and the
// delivery of entity network events on the server.
#include "game/GameCommands.h"
#include "game/GameServices.h"

#include <cmath>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/math/Math.h"
#include "framework/System.h"
#include "game/EditSelection.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/ai/CombatNode.h"
#include "game/entities/Entity.h"
#include "game/entities/PlayerStart.h"
#include "game/entities/SmokeParticles.h"
#include "game/entities/Speaker.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/movers/Trigger.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderSystem.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"

namespace {

const int GAME_FRAME_MSEC = 16;
const int SOUNDCLASS_MUSIC = 2;

// The tangent of half a full angle given in degrees.
double HalfTan(double degrees) { return tan(degrees * M_PI / 360.0); }

double FullAngle(double y, double x) { return atan2(y, x) * 360.0 / M_PI; }

void EntityThink(vxEntity* ent) { ent->Think(); }
bool EntityCinematic(const vxEntity* ent) { return ent->cinematic; }
int EntityThinkFlags(const vxEntity* ent) { return ent->thinkFlags; }
bool EntityReceiveEvent(vxEntity* ent, int event, int time, const vxBitMsg& msg) {
    return ent->ServerReceiveEvent(event, time, msg);
}
bool NoFlag(const vxEntity*) { return false; }
bool MusicPlaying(const vxEntity* ent) {
    return ent->IsOfClass(vxMusic::Type) && static_cast<const vxMusic*>(ent)->IsPlaying();
}

}  // namespace

vxEntityCalls::vxEntityCalls()
    : think(EntityThink),
      isCinematic(EntityCinematic),
      thinkFlags(EntityThinkFlags),
      receiveEvent(EntityReceiveEvent),
      musicPlaying(MusicPlaying),
      scriptDead(NoFlag) {}

vxEntity* vxGameLocal::LocalPlayer() const {
    if (localClientNum < 0 || localClientNum >= MAX_CLIENTS) {
        return nullptr;
    }
    vxEntity* ent = entities[localClientNum];
    return ent && ent->IsOfClass(vxPlayer::Type) ? ent : nullptr;
}

vxGameReturn vxGameLocal::AdvanceFrame(const vxUsercmd* clientCmds) {
    vxGameReturn ret;
    memset(&ret, 0, sizeof(ret));

    vxEntity* player = LocalPlayer();
    if (!isMultiplayer && g_stopTime.GetBool()) {
        if (gameRenderWorld) {
            gameRenderWorld->DebugClearLines(time + 1);
        }
        CopyUserCmds(clientCmds);
        if (player) {
            entityCalls.think(player);
        }
    } else {
        do {
            RunFrameBody(LocalPlayer(), clientCmds, ret);
        } while (ContinueSkipping(ret));
    }

    ret.syncNextGameFrame = skipCinematic;
    if (skipCinematic) {
        if (soundSystem) {
            soundSystem->SetMute(false);
        }
        skipCinematic = false;
    }
    RunDebugInfo();
    vxGameCommands::DrawDebugLines();
    if (editSelection && g_editEntityMode.GetInteger() != 0) {
        editSelection->Draw();
    }
    return ret;
}

void vxGameLocal::CopyUserCmds(const vxUsercmd* clientCmds) {
    if (clientCmds && numClients > 0) {
        memcpy(clientUserCmds, clientCmds, numClients * sizeof(clientUserCmds[0]));
    }
}

void vxGameLocal::RunFrameBody(vxEntity* player, const vxUsercmd* clientCmds, vxGameReturn& ret) {
    previousTime = time;
    time += GAME_FRAME_MSEC;
    realClientTime = time;
    frameNum++;
    random.RandomInt();

    if (player && gameRenderWorld) {
        const renderView_t* view = PlayerRenderView(player);
        if (view) {
            gameRenderWorld->SetRenderView(view);
        }
    }
    if (gameRenderWorld) {
        gameRenderWorld->DebugClearLines(time);
        gameRenderWorld->DebugClearPolygons(time);
    }
    CopyUserCmds(clientCmds);

    if (smokeParticles) {
        smokeParticles->FreeSmokes();
    }
    if (trailManager) {
        trailManager->Think();
    }
    if (isServer) {
        ServerRunNetEvents();
    }
    UpdateGravity();
    ApplyMusicVolume();

    SetupPlayerPVS();
    SortActiveEntityList();

    const unsigned int thinkStart = Sys_Milliseconds();
    const int numThought = ThinkActiveEntities();
    if (numEntitiesToDeactivate) {
        DeactivateEntities();
    }
    const unsigned int thinkEnd = Sys_Milliseconds();
    const unsigned int eventsStart = Sys_Milliseconds();
    vxEvent::ServiceEvents();
    const unsigned int eventsEnd = Sys_Milliseconds();
    // A script or an event may have removed the player during the frame.
    player = LocalPlayer();

    FreePlayerPVS();

    if (isMultiplayer) {
        mpGame.Run();
    }
    if (g_frametime.GetBool()) {
        const unsigned int thinkMsec = thinkEnd - thinkStart;
        const unsigned int eventMsec = eventsEnd - eventsStart;
        Print("game %d: all:%u th:%u ev:%u %d ents \n", time, thinkMsec + eventMsec, thinkMsec, eventMsec, numThought);
    }

    ret.consistencyValue = 0;
    ret.sessionCommand[0] = '\0';
    if (!isMultiplayer && player) {
        const vxPlayer* p = static_cast<const vxPlayer*>(player);
        ret.health = p->health;
        ret.heartRate = p->heartRate;
        ret.stamina = static_cast<int>(p->stamina);
        ret.combat = CombatValue(time, p->lastDamageTime, p->lastHitTime);
    }
}

int vxGameLocal::CombatValue(int now, int lastDamageTime, int lastHitTime) {
    int combat = 0;
    if (lastDamageTime > 0 && now < lastDamageTime + 10000) {
        combat = static_cast<int>(0.005f * static_cast<float>(now - lastDamageTime));
    }
    if (lastHitTime > 0 && now < lastHitTime + 10000) {
        combat = static_cast<int>(0.005f * static_cast<float>(now - lastHitTime) + static_cast<float>(combat));
    }
    return combat;
}

bool vxGameLocal::ContinueSkipping(vxGameReturn& ret) {
    if (sessionCommand.Length()) {
        vxStr::Copynz(ret.sessionCommand, sessionCommand.c_str(), sizeof(ret.sessionCommand));
        return false;
    }
    if (!skipCinematic) {
        return false;
    }
    if (time > cinematicMaxSkipTime) {
        PrintWarning("Exceeded maximum cinematic skip length.  Cinematic may be looping infinitely.");
        if (soundSystem) {
            soundSystem->SetMute(false);
        }
        skipCinematic = false;
        return false;
    }
    return inCinematic || time < cinematicStopTime;
}

int vxGameLocal::ThinkActiveEntities() {
    const float timeEntities = g_timeEntities.GetFloat();
    const bool cinematicOnly = inCinematic && g_cinematic.GetBool();
    int count = 0;
    for (vxLinkList<vxEntity>* node = activeEntities.NextNode(); node;) {
        vxEntity* ent = node->Owner();
        if (cinematicOnly && !entityCalls.isCinematic(ent)) {
            if (vxPhysics* phys = ent->PhysicsObject()) {
                phys->UpdateTime(time);
            }
        } else if (timeEntities != 0.0f) {
            const unsigned int start = Sys_Milliseconds();
            entityCalls.think(ent);
            const float msec = static_cast<float>(Sys_Milliseconds() - start);
            if (msec >= timeEntities) {
                Print("%d: entity '%s': %.1f ms\n", time, ent->Name(), msec);
            }
            count++;
        } else {
            entityCalls.think(ent);
            count++;
        }
        // Taken after the think: the entity may have moved in the list, never out of memory.
        node = node->NextNode();
    }
    return count;
}

void vxGameLocal::DeactivateEntities() {
    for (vxLinkList<vxEntity>* node = activeEntities.NextNode(); node;) {
        vxLinkList<vxEntity>* next = node->NextNode();
        if (entityCalls.thinkFlags(node->Owner()) == 0) {
            node->Remove();
        }
        node = next;
    }
    numEntitiesToDeactivate = 0;
}

void vxGameLocal::UpdateGravity() {
    if (!g_gravity.IsModified()) {
        return;
    }
    if (g_gravity.GetFloat() == 0.0f) {
        g_gravity.SetFloat(1.0f);
    }
    gravity.Set(0.0f, 0.0f, -g_gravity.GetFloat());
    g_gravity.ClearModified();
}

const vxVec3& vxGameLocal::GetGravity() const { return gravity; }

void vxGameLocal::ApplyMusicVolume() {
    if (!s_music_volume.IsModified()) {
        return;
    }
    s_music_volume.ClearModified();
    if (gameSoundWorld) {
        const float volume = s_music_volume.GetFloat();
        gameSoundWorld->FadeSoundClasses(SOUNDCLASS_MUSIC, volume <= -10.0f ? -60.0f : volume, 0.0f);
    }
}

bool vxGameLocal::EntityPVSBounds(const vxEntity* ent, vxBounds& bounds) {
    const vxPhysics* phys = ent ? ent->PhysicsObject() : nullptr;
    if (!phys) {
        return false;
    }
    bounds = phys->GetAbsBounds(-1);
    return true;
}

vxPVSHandle vxGameLocal::EntityPVS(const vxEntity* ent, vxPVSType type) {
    vxBounds bounds;
    if (EntityPVSBounds(ent, bounds)) {
        return pvs.SetupCurrentPVSFromBounds(bounds, type);
    }
    if (ent && ent->IsOfClass(vxPlayer::Type)) {
        return pvs.SetupCurrentPVSFromPoint(static_cast<const vxPlayer*>(ent)->EyePoint(), type);
    }
    return pvs.SetupCurrentPVSFromAreas(nullptr, 0, type);
}

vxPVSHandle vxGameLocal::ClientPVS(vxPlayer* player, vxPVSType type) {
    if (vxEntity* external = player->externalCamera.GetEntity()) {
        return EntityPVS(external, type);
    }
    if (cameraEntity) {
        return EntityPVS(cameraEntity, type);
    }
    return EntityPVS(player, type);
}

void vxGameLocal::MergeInto(vxPVSHandle& into, vxPVSHandle other) {
    const vxPVSHandle merged = pvs.MergeCurrentPVS(into, other);
    pvs.FreeCurrentPVS(into);
    pvs.FreeCurrentPVS(other);
    into = merged;
}

void vxGameLocal::SetupPlayerPVS() {
    playerPVS.i = -1;
    for (int i = 0; i < numClients; i++) {
        vxEntity* ent = entities[i];
        if (!ent || !ent->IsOfClass(vxPlayer::Type)) {
            continue;
        }
        vxPlayer* player = static_cast<vxPlayer*>(ent);
        if (playerPVS.i == -1) {
            playerPVS = ClientPVS(player, PVS_TYPE_NORMAL);
            playerConnectedAreas = ClientPVS(player, PVS_TYPE_CONNECTED_AREAS);
            continue;
        }
        MergeInto(playerPVS, ClientPVS(player, PVS_TYPE_NORMAL));
        MergeInto(playerConnectedAreas, ClientPVS(player, PVS_TYPE_CONNECTED_AREAS));
        if (vxEntity* sky = portalSkyEntity.GetEntity()) {
            MergeInto(playerPVS, EntityPVS(sky, PVS_TYPE_NORMAL));
            MergeInto(playerConnectedAreas, EntityPVS(sky, PVS_TYPE_NORMAL));
        }
    }
}

void vxGameLocal::FreePlayerPVS() {
    if (playerPVS.i != -1) {
        pvs.FreeCurrentPVS(playerPVS);
        playerPVS.i = -1;
    }
    if (playerConnectedAreas.i != -1) {
        pvs.FreeCurrentPVS(playerConnectedAreas);
        playerConnectedAreas.i = -1;
    }
}

bool vxGameLocal::InPlayerPVS(const vxEntity* ent) const {
    vxBounds bounds;
    return playerPVS.i != -1 && EntityPVSBounds(ent, bounds) && pvs.InCurrentPVS(playerPVS, bounds);
}

bool vxGameLocal::InPlayerAreas(const vxEntity* ent) const {
    vxBounds bounds;
    return playerConnectedAreas.i != -1 && EntityPVSBounds(ent, bounds) &&
           pvs.InCurrentPVS(playerConnectedAreas, bounds);
}

// The team walks need the entity base's physics teams; until then only the requests clear.
void vxGameLocal::SortActiveEntityList() {
    sortTeamMasters = false;
    sortPushers = false;
}

void vxGameLocal::CallFrameFunction(vxEntity* ent, const vxScriptFunction* func) {
    if (!frameCommandThread) {
        return;
    }
    frameCommandThread->CallFunction(ent, func, true);
    frameCommandThread->Execute();
}

void vxGameLocal::CallFrameCommand(vxEntity* ent, const char* funcName) {
    const vxScriptFunction* func = ent->scriptObject.GetFunction(funcName);
    if (func) {
        CallFrameFunction(ent, func);
        return;
    }
    const vxClassRecord* testModelType = vxClassRecord::FindByName("vxTestModel");
    if (testModelType && ent->IsOfClass(*testModelType)) {
        return;
    }
    RaiseError("Unknown function '%s' called for frame command on entity '%s'", funcName, ent->Name());
}

void vxGameLocal::CalcFov(float baseFov, float& fovX, float& fovY) const {
    const double x = 640.0 / HalfTan(baseFov);
    const double y = FullAngle(480.0, x);
    fovY = static_cast<float>(y);
    if (fovY <= 0.0f) {
        GameError("vxGameLocal::CalcFov: bad result, fov_y == %f, base_fov == %f", fovY, baseFov);
    }

    double ratioX;
    double ratioY;
    switch (r_aspectRatio.GetInteger()) {
        case 0: fovX = baseFov; return;
        case 1:
            ratioX = 16.0;
            ratioY = 9.0;
            break;
        case 2:
            ratioX = 16.0;
            ratioY = 10.0;
            break;
        default: {
            const int width = renderSystem ? renderSystem->GetScreenWidth() : 0;
            const int height = renderSystem ? renderSystem->GetScreenHeight() : 0;
            if (width <= 0 || height <= 0) {
                fovX = baseFov;
                return;
            }
            ratioX = width;
            ratioY = height;
        }
    }
    const double yScaled = ratioY / HalfTan(y);
    fovX = static_cast<float>(FullAngle(ratioX, yScaled));
    if (fovX < baseFov) {
        fovX = baseFov;
        fovY = static_cast<float>(FullAngle(ratioY, ratioX / HalfTan(baseFov)));
    }
    if (fovX <= 0.0f || fovY <= 0.0f) {
        GameError("vxGameLocal::CalcFov: bad result");
    }
}

int vxGameLocal::NumAAS() const { return aasList.Num(); }

vxAAS* vxGameLocal::GetAAS(int num) const {
    if (num < 0 || num >= aasList.Num() || !aasList[num] || !aasList[num]->GetSettings()) {
        return nullptr;
    }
    return aasList[num];
}

vxAAS* vxGameLocal::GetAASByName(const char* name) const {
    for (int i = 0; i < aasNames.Num(); i++) {
        if (aasNames[i] == name) {
            return GetAAS(i);
        }
    }
    return nullptr;
}

void vxGameLocal::SetAASAreaState(const vxBounds& bounds, int areaContents, bool closed) {
    for (int i = 0; i < aasList.Num(); i++) {
        aasList[i]->SetAreaState(bounds, areaContents, closed);
    }
}

void vxGameLocal::ServerRunNetEvents() {
    while (vxEntityNetEvent* event = eventQueue.Start()) {
        if (event->time > time) {
            break;
        }
        vxEntity* ent = event->spawnId ? EntityFromHandle(event->spawnId) : nullptr;
        if (ent) {
            vxBitMsg msg;
            msg.Init(event->paramsBuf, sizeof(event->paramsBuf));
            msg.SetSize(event->paramsSize < MAX_EVENT_PARAM_SIZE ? event->paramsSize : MAX_EVENT_PARAM_SIZE);
            msg.BeginReading();
            if (!entityCalls.receiveEvent(ent, event->event, event->time, msg)) {
                WarnNetEvent(event, "unknown event");
            }
        } else {
            WarnNetEvent(event, "Entity does not exist any longer, or has not been spawned yet.");
        }
        eventQueue.FreeEvent(eventQueue.RemoveFirst());
    }
}

void vxGameLocal::WarnNetEvent(const vxEntityNetEvent* event, const char* text) {
    PrintWarning("event %d for entity %d %d: %s\n", event->event, event->spawnId & (MAX_GENTITIES - 1),
                 static_cast<int>(static_cast<unsigned int>(event->spawnId) >> GENTITYNUM_BITS), text);
}

// The player's render view lands with the player; until then the world keeps the session's.
const renderView_t* vxGameLocal::PlayerRenderView(vxEntity*) const { return nullptr; }

// The debug drawing of the frame's console variables needs the entities' own drawing; the
// frame only asks for it when a local player exists.
void vxGameLocal::RunDebugInfo() {
    if (g_showTriggers.GetInteger()) {
        vxTrigger::DrawTriggers();
    }
    if (ai_showPaths.GetBool()) {
        vxPathCorner::DrawDebugInfo();
    }
    if (ai_showCombatNodes.GetBool()) {
        vxCombatNode::DrawDebugInfo();
    }
}
