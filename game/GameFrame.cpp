// The 16 ms game frame: time, the thinking entities, the event queue, the players' merged
// visibility, gravity, the field of view, frame commands, the navigation accessors and the
// delivery of entity network events on the server.
#include "game/GameCommands.h"
#include "game/GameServices.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/lib/BitMsg.h"
#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "framework/System.h"
#include "game/EditSelection.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/ai/AI.h"
#include "game/ai/CombatNode.h"
#include "game/ai/ObstacleAvoidance.h"
#include "game/entities/Entity.h"
#include "game/entities/PlayerStart.h"
#include "game/entities/SmokeParticles.h"
#include "game/entities/Speaker.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/movers/Trigger.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"

namespace {

// Runs the game in steps of 16 ms. AdvanceFrame repeats RunFrameBody for as long as
// ContinueSkipping asks, then draws the debug information once. Inside a step the order matters:
// the clock moves first, due network events and gravity follow, then the players' merged
// visibility is set up, the active entities think, queued events are serviced and the visibility
// is freed again. InPlayerPVS and InPlayerAreas therefore answer from live handles only between
// that set-up and that release. Entity work in the loop goes through the entityCalls table, and
// the field of view and navigation accessors stand apart from the frame.
const int GAME_FRAME_MSEC = 16;
const int SOUNDCLASS_MUSIC = 2;

// The tangent of half a full angle given in degrees.
double HalfTan(double degrees) { return tan(degrees * M_PI / 360.0); }

// The inverse of HalfTan: atan2 gives half the angle in radians, and 360/pi turns that into the
// full angle in degrees. FullAngle(1, 1) is 90, and HalfTan(90) is 1.
double FullAngle(double y, double x) { return atan2(y, x) * 360.0 / M_PI; }

void EntityThink(vxEntity* ent) { ent->Think(); }
bool EntityCinematic(const vxEntity* ent) { return ent->cinematic; }
int EntityThinkFlags(const vxEntity* ent) { return ent->thinkFlags; }
bool EntityReceiveEvent(vxEntity* ent, int event, int time, const vxBitMsg& msg) {
    return ent->ServerReceiveEvent(event, time, msg);
}
bool NoFlag(const vxEntity*) { return false; }
// The class test has to come first, because the static_cast is valid only for an entity that
// really is a vxMusic.
bool MusicPlaying(const vxEntity* ent) {
    return ent->IsOfClass(vxMusic::Type) && static_cast<const vxMusic*>(ent)->IsPlaying();
}

}  // namespace

// The frame loop reaches entities through these pointers instead of calling them directly, so
// replacing a pointer changes what the loop does without touching the loop. The loop calls them
// without a null test, so each pointer it uses must stay set.
vxEntityCalls::vxEntityCalls()
    : think(EntityThink),
      isCinematic(EntityCinematic),
      thinkFlags(EntityThinkFlags),
      receiveEvent(EntityReceiveEvent),
      musicPlaying(MusicPlaying),
      scriptDead(NoFlag) {}

// Gives null for a client number out of range, an empty slot or an entity that is not a player.
// Callers rely on that class test when they static_cast the result to vxPlayer.
vxEntity* vxGameLocal::LocalPlayer() const {
    if (localClientNum < 0 || localClientNum >= MAX_CLIENTS) {
        return nullptr;
    }
    vxEntity* ent = entities[localClientNum];
    return ent && ent->IsOfClass(vxPlayer::Type) ? ent : nullptr;
}

// One call normally runs one step, but a skipped cinematic runs many with the same user commands.
// With inCinematic false and cinematicStopTime 1600 ms ahead, the loop makes 100 passes before it
// returns.
vxGameReturn vxGameLocal::AdvanceFrame(const vxUsercmd* clientCmds) {
    vxGameReturn ret;
    memset(&ret, 0, sizeof(ret));

    vxEntity* player = LocalPlayer();
    // With time stopped in single player, neither time nor frameNum advances and no events are
    // serviced. The local player alone still gets its commands and thinks.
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
            RunFrameBody(player, clientCmds, ret);
        } while (ContinueSkipping(ret));
    }

    // Read before the flag is cleared below. It is still set when the skip reached its end or a
    // session command broke it off; a skip that ran past its time limit has already been cleared
    // in ContinueSkipping and reports false.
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

// A null pointer leaves the previous commands in place. Otherwise the caller's array must hold at
// least numClients entries.
void vxGameLocal::CopyUserCmds(const vxUsercmd* clientCmds) {
    if (clientCmds && numClients > 0) {
        memcpy(clientUserCmds, clientCmds, numClients * sizeof(clientUserCmds[0]));
    }
}

void vxGameLocal::RunFrameBody(vxEntity* player, const vxUsercmd* clientCmds, vxGameReturn& ret) {
    // The clock moves before anything else in the step, so net events, thinking and serviced
    // events all see the new time, with previousTime exactly 16 ms behind it.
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
    // Runs after the clock has moved, so an event stamped with exactly this step's time is
    // delivered in this step and not in the next.
    if (isServer) {
        ServerRunNetEvents();
    }
    UpdateGravity();
    ApplyMusicVolume();

    // Must come before the thinking and the event servicing, both of which may ask whether an
    // entity is in the players' view. FreePlayerPVS releases the handles once both are done.
    SetupPlayerPVS();
    SortActiveEntityList();

    const unsigned int thinkStart = Sys_Milliseconds();
    const int numThought = ThinkActiveEntities();
    // Entities that stopped thinking are unlinked only after the whole pass, so the walk over the
    // active list is finished by then. The time this takes counts as think time in the g_frametime
    // line.
    if (numEntitiesToDeactivate) {
        DeactivateEntities();
    }
    const unsigned int thinkEnd = Sys_Milliseconds();
    const unsigned int eventsStart = Sys_Milliseconds();
    vxEvent::ServiceEvents();
    const unsigned int eventsEnd = Sys_Milliseconds();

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
    // Emptied on each pass; ContinueSkipping runs after this and fills it when a session command
    // is waiting.
    ret.sessionCommand[0] = '\0';
    // In multiplayer, or without a local player, these fields keep the zeros AdvanceFrame wrote.
    // When several steps run in one call, the last one's values are returned.
    if (!isMultiplayer && player) {
        const vxPlayer* p = static_cast<const vxPlayer*>(player);
        ret.health = p->health;
        ret.heartRate = p->heartRate;
        ret.stamina = static_cast<int>(p->stamina);
        ret.combat = CombatValue(time, p->lastDamageTime, p->lastHitTime);
    }
}

// Adds a part for the last damage taken and one for the last hit, each counted for ten seconds and
// 0 when its time is not above 0. A part grows with elapsed time: damage 4000 ms ago gives 20, and
// a hit 2000 ms ago adds 10 for a total of 30. One part alone reaches at most 49, at 9999 ms.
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

// Decides whether AdvanceFrame runs another step. A waiting session command is tested first and
// ends the loop even during a skip; skipCinematic then stays set, and AdvanceFrame turns the sound
// back on and clears it.
bool vxGameLocal::ContinueSkipping(vxGameReturn& ret) {
    if (sessionCommand.Length()) {
        vxStr::Copynz(ret.sessionCommand, sessionCommand.c_str(), sizeof(ret.sessionCommand));
        return false;
    }
    if (!skipCinematic) {
        return false;
    }
    // The bound that keeps a cinematic that never ends from holding AdvanceFrame in its loop
    // forever.
    if (time > cinematicMaxSkipTime) {
        PrintWarning("Exceeded maximum cinematic skip length.  Cinematic may be looping infinitely.");
        if (soundSystem) {
            soundSystem->SetMute(false);
        }
        skipCinematic = false;
        return false;
    }
    // The skip goes on while the cinematic plays, and after it until the clock reaches
    // cinematicStopTime.
    return inCinematic || time < cinematicStopTime;
}

// Returns how many entities thought. Those held back by a cinematic are not counted.
int vxGameLocal::ThinkActiveEntities() {
    const float timeEntities = g_timeEntities.GetFloat();
    const bool cinematicOnly = inCinematic && g_cinematic.GetBool();
    int count = 0;
    for (vxLinkList<vxEntity>* node = activeEntities.NextNode(); node;) {
        vxEntity* ent = node->Owner();
        // During a cinematic, with g_cinematic on, other entities do not think, but their physics
        // clock is still brought up to the present time.
        if (cinematicOnly && !entityCalls.isCinematic(ent)) {
            if (vxPhysics* phys = ent->PhysicsObject()) {
                phys->UpdateTime(time);
            }
        } else if (timeEntities != 0.0f) {
            // A nonzero g_timeEntities is a threshold in milliseconds: at 5, a think of 4 ms is
            // silent and one of 5 ms is printed.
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
        // The successor is fetched before Remove, since an unlinked node no longer leads to the
        // rest of the list.
        vxLinkList<vxEntity>* next = node->NextNode();
        if (entityCalls.thinkFlags(node->Owner()) == 0) {
            node->Remove();
        }
        node = next;
    }
    // The counter serves as a request: the walk tests every active entity's think flags whatever
    // its value, and then resets it.
    numEntitiesToDeactivate = 0;
}

// Does its work only after g_gravity has changed. The variable holds a downward strength, so 800
// becomes the vector (0, 0, -800).
void vxGameLocal::UpdateGravity() {
    if (!g_gravity.IsModified()) {
        return;
    }
    // Zero gravity is not accepted: the variable itself is rewritten to 1, giving (0, 0, -1). The
    // modified mark is cleared last, so it covers this rewrite too.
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
        // Settings of -10 and below are sent as -60, and higher ones go through unchanged: -9
        // stays -9. The last argument makes the fade take no time.
        gameSoundWorld->FadeSoundClasses(SOUNDCLASS_MUSIC, volume <= -10.0f ? -60.0f : volume, 0.0f);
    }
}

// Returns false and leaves bounds untouched for a null entity or one without physics, so callers
// must test the result before using bounds.
bool vxGameLocal::EntityPVSBounds(const vxEntity* ent, vxBounds& bounds) {
    const vxPhysics* phys = ent ? ent->PhysicsObject() : nullptr;
    if (!phys) {
        return false;
    }
    bounds = phys->GetAbsBounds(-1);
    return true;
}

// Tries the entity's bounds first, then a player's eye point, and finally sets up a PVS from no
// areas at all. The caller owns the returned handle in each case and has to free it or hand it to
// MergeInto.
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

// What a player sees is taken from the player's own external camera first, then from the game-wide
// cameraEntity, and from the player's body only when neither is set.
vxPVSHandle vxGameLocal::ClientPVS(vxPlayer* player, vxPVSType type) {
    if (vxEntity* external = player->externalCamera.GetEntity()) {
        return EntityPVS(external, type);
    }
    if (cameraEntity) {
        return EntityPVS(cameraEntity, type);
    }
    return EntityPVS(player, type);
}

// Takes over both handles. The merge comes first because it reads the two sources; they are freed
// afterwards, and into then names the merged result. The caller must not use or free other again.
void vxGameLocal::MergeInto(vxPVSHandle& into, vxPVSHandle other) {
    const vxPVSHandle merged = pvs.MergeCurrentPVS(into, other);
    pvs.FreeCurrentPVS(into);
    pvs.FreeCurrentPVS(other);
    into = merged;
}

// An index of -1 means that no player has been found yet. The first player's handles are stored
// directly, and each later player's are merged into them, so the step ends up with one pair of
// handles however many clients there are.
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

// Resetting the indices to -1 makes a second call harmless and makes the two queries below answer
// false until the next set-up.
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
    // The order of the tests matters: the handle must be live, and bounds must have been filled
    // in, before the visibility query uses them.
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

// Does nothing when there is no frame command thread. Otherwise the function is started on that
// shared thread and executed at once, not left for a later frame.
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
    // A missing function is an error for ordinary entities, but a vxTestModel is let off, so it
    // can play animations whose frame commands name functions it does not have.
    const vxClassRecord* testModelType = vxClassRecord::FindByName("vxTestModel");
    if (testModelType && ent->IsOfClass(*testModelType)) {
        return;
    }
    RaiseError("Unknown function '%s' called for frame command on entity '%s'", funcName, ent->Name());
}

// baseFov is the horizontal angle on a 4:3 screen. The vertical angle is worked out from it for
// 640 by 480 and then kept while the horizontal one is widened to the real shape. For 90 degrees x
// is 640 and the vertical angle about 73.74; at 16:9 yScaled is 9 / 0.75 = 12, and the horizontal
// angle becomes about 106.26.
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
            // Without a renderer or a usable screen size the result stays at the 4:3 angles, as in
            // mode 0. This also keeps zero sizes out of the ratios below.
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
    // On a screen narrower than 4:3 the horizontal angle would fall below baseFov, so that one is
    // held and the vertical angle grows. At 1280 by 1024 with a base of 90, the first result is
    // about 86.3; it is set back to 90 and the vertical angle becomes about 77.3.
    if (fovX < baseFov) {
        fovX = baseFov;
        fovY = static_cast<float>(FullAngle(ratioY, ratioX / HalfTan(baseFov)));
    }
    if (fovX <= 0.0f || fovY <= 0.0f) {
        GameError("vxGameLocal::CalcFov: bad result");
    }
}

int vxGameLocal::NumAAS() const { return aasList.Num(); }

// Gives null for an index out of range and also for an entry that has no settings, so a number
// below NumAAS does not guarantee an object.
vxAAS* vxGameLocal::GetAAS(int num) const {
    if (num < 0 || num >= aasList.Num() || !aasList[num] || !aasList[num]->GetSettings()) {
        return nullptr;
    }
    return aasList[num];
}

// aasNames and aasList run in parallel, as InitAASTypes appends to both together; a change to one
// must be made to the other. A name that matches can still give null through GetAAS.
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
        // Reaches each entry directly, including those GetAAS would refuse for lacking settings.
        // It depends on the list holding no null, which InitAASTypes ensures by leaving out types
        // that have no object.
        aasList[i]->SetAreaState(bounds, areaContents, closed);
    }
}

void vxGameLocal::ServerRunNetEvents() {
    while (vxEntityNetEvent* event = eventQueue.Start()) {
        // The first event still in the future ends the loop, which relies on the queue being in
        // order of time. The rest wait for a later step.
        if (event->time > time) {
            break;
        }
        // A spawnId of 0 stands for no entity. An event whose entity cannot be found is reported
        // and dropped, not kept for another try.
        vxEntity* ent = event->spawnId ? EntityFromHandle(event->spawnId) : nullptr;
        if (ent) {
            vxBitMsg msg;
            msg.Init(event->paramsBuf, sizeof(event->paramsBuf));
            // The stored size is capped at MAX_EVENT_PARAM_SIZE before the message is read.
            msg.SetSize(event->paramsSize < MAX_EVENT_PARAM_SIZE ? event->paramsSize : MAX_EVENT_PARAM_SIZE);
            msg.BeginReading();
            if (!entityCalls.receiveEvent(ent, event->event, event->time, msg)) {
                WarnNetEvent(event, "unknown event");
            }
        } else {
            WarnNetEvent(event, "Entity does not exist any longer, or has not been spawned yet.");
        }
        // The event is removed and freed only here, because the message reads from its buffer and
        // the warnings read its fields.
        eventQueue.FreeEvent(eventQueue.RemoveFirst());
    }
}

void vxGameLocal::WarnNetEvent(const vxEntityNetEvent* event, const char* text) {
    // A spawnId packs the entity number in its low GENTITYNUM_BITS and a second number above them.
    // If that were 12 bits, 0x5003 would print as entity 3 and 5. The shift is done unsigned so
    // that a set top bit is not smeared into the result.
    PrintWarning("event %d for entity %d %d: %s\n", event->event, event->spawnId & (MAX_GENTITIES - 1),
                 static_cast<int>(static_cast<unsigned int>(event->spawnId) >> GENTITYNUM_BITS), text);
}

// The player's render view lands with the player; until then the world keeps the session's.
const renderView_t* vxGameLocal::PlayerRenderView(vxEntity*) const { return nullptr; }

// The debug drawing of the frame's console variables needs the entities' own drawing; the
// frame only asks for it when a local player exists.
// How far a point lies outside bounds (0 inside).
static float DistanceToBounds(const vxVec3& point, const vxBounds& bounds) {
    // Each axis contributes only the amount by which the point passes the nearer face. For a box
    // from 0 to 10 on each axis, the point (13, -4, 5) gives (3, 4, 0), a distance of 5.
    vxVec3 outside;
    for (int i = 0; i < 3; i++) {
        outside[i] = point[i] < bounds[0][i]   ? bounds[0][i] - point[i]
                     : point[i] > bounds[1][i] ? point[i] - bounds[1][i]
                                               : 0.0f;
    }
    return outside.Length();
}

// "g_showEntityInfo": the bounds of the entities near the origin, coloured by what they hold,
// and the names and numbers of the nearest.
static void ShowEntityInfo(const vxVec3& origin, const vxMat3& viewAxis) {
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (ent->entityNumber == ENTITYNUM_WORLD || !ent->PhysicsObject()) {
            continue;
        }
        vxBounds bounds = ent->PhysicsObject()->GetAbsBounds();
        const float distance = DistanceToBounds(origin, bounds);
        if (distance > 512.0f) {
            continue;
        }
        const int contents = ent->PhysicsObject()->GetContents();
        vxVec4 color = colorMagenta;
        // The first matching contents bit sets the colour, so a body that is also solid is cyan.
        // Magenta remains for entities with none of the three, and only those have empty bounds
        // padded by 8 units so that there is something to see.
        if (contents & CONTENTS_BODY) {
            color = colorCyan;
        } else if (contents & CONTENTS_TRIGGER) {
            color = colorOrange;
        } else if (contents & CONTENTS_SOLID) {
            color = colorGreen;
        } else if (bounds.GetVolume() <= 0.0f) {
            bounds = vxBounds(bounds[0] - vxVec3(8.0f, 8.0f, 8.0f), bounds[1] + vxVec3(8.0f, 8.0f, 8.0f));
        }
        gameRenderWorld->DebugBounds(color, bounds);
        if (distance < 128.0f) {
            const vxVec3 center = bounds.GetCenter();
            gameRenderWorld->DrawText(ent->Name(), center, 0.1f, colorWhite, viewAxis, 1);
            char number[16];
            snprintf(number, sizeof(number), "#%d", ent->entityNumber);
            gameRenderWorld->DrawText(number, center + viewAxis[0] * 5.0f, 0.1f, colorWhite, viewAxis, 1);
        }
    }
}

// "g_showActiveEntities": every thinking entity's bounds, dormant ones apart.
static void ShowActiveEntities() {
    for (vxEntity* ent = gameLocal->activeEntities.Next(); ent; ent = ent->activeNode.Next()) {
        if (!ent->PhysicsObject()) {
            continue;
        }
        vxBounds bounds = ent->PhysicsObject()->GetAbsBounds();
        if (bounds.GetVolume() <= 0.0f) {
            // Bounds without volume are replaced by a 16 unit cube around their centre, so flat or
            // point-sized entities still show.
            bounds = vxBounds(vxVec3(-8.0f, -8.0f, -8.0f), vxVec3(8.0f, 8.0f, 8.0f)) + bounds.GetCenter();
        }
        gameRenderWorld->DebugBounds(ent->entityFlags.isDormant ? colorYellow : colorGreen, bounds);
    }
}

// "ai_testPredictPath": where the player's present velocity would carry it over the next second.
static void TestPredictPath(vxPlayer* player, const vxAAS* aas, const vxVec3& origin) {
    vxMovePrediction prediction;
    const vxVec3& velocity = player->PhysicsObject()->GetLinearVelocity();
    vxAI::PredictPath(player, aas, origin, velocity, 1000, 100, STOP_BLOCKED | STOP_LEDGE_AREA, prediction);
    if (gameRenderWorld) {
        // The arrow is red when one of the stop events ended the prediction early and green when
        // it ran its full time.
        gameRenderWorld->DebugArrow(prediction.endEvent ? colorRed : colorGreen, origin, prediction.endPos, 2);
    }
}

// The debug drawing of the end of a frame, around the local player, one console variable a row.
void vxGameLocal::RunDebugInfo() {
    vxPlayer* player = static_cast<vxPlayer*>(LocalPlayer());
    if (!player || !player->PhysicsObject()) {
        return;
    }
    const vxVec3& origin = player->PhysicsObject()->GetOrigin();
    if (g_showEntityInfo.GetBool() && gameRenderWorld) {
        ShowEntityInfo(origin, player->viewAngles.ToMat3());
    }
    if (g_showActiveEntities.GetBool() && gameRenderWorld) {
        ShowActiveEntities();
    }
    if (g_showTargets.GetBool()) {
        ShowTargets();
    }
    if (g_showTriggers.GetInteger()) {
        vxTrigger::DrawTriggers();
    }
    if (ai_showCombatNodes.GetBool()) {
        vxCombatNode::DrawDebugInfo();
    }
    if (ai_showPaths.GetBool()) {
        vxPathCorner::DrawDebugInfo();
    }
    if (g_showCollisionWorld.GetBool() && collisionModelManager) {
        collisionModelManager->DrawModel(0, vxVec3(0.0f, 0.0f, 0.0f), mat3Identity, origin, 128.0f);
    }
    const vxVec3 eye = player->EyePoint();
    if (g_showCollisionModels.GetBool()) {
        clip.DrawClipModels(eye, g_maxShowDistance.GetFloat(), pm_thirdPerson.GetBool() ? nullptr : player);
    }
    if (g_showCollisionTraces.GetBool()) {
        clip.PrintStatistics();
    }
    if (g_showPVS.GetInteger()) {
        pvs.DrawPVS(origin, g_showPVS.GetInteger() == 2 ? PVS_TYPE_ALL_PORTALS_OPEN : PVS_TYPE_NORMAL);
    }
    const int testAAS = aas_test.GetInteger();
    // A negative aas_test turns the test off. GetAAS is still checked for null, since an index in
    // range may lack settings.
    if (testAAS >= 0 && testAAS < NumAAS()) {
        vxAAS* aas = GetAAS(testAAS);
        if (aas) {
            aas->Test(origin);
            if (ai_testPredictPath.GetBool()) {
                TestPredictPath(player, aas, origin);
            }
        }
    }
    if (ai_showObstacleAvoidance.GetInteger() == 2 && GetAAS(0)) {
        vxAvoidancePath path;
        // The goal for the avoidance test is a point 256 units ahead of the player along the view
        // direction.
        const vxVec3 seek = origin + player->viewAngles.ToForward() * 256.0f;
        vxAI::FindPathAroundObstacles(player->PhysicsObject(), GetAAS(0), player, origin, seek, path);
    }
    if (collisionModelManager) {
        collisionModelManager->DebugOutput(eye);
    }
}

// "g_showTargets": entities near the player, faded with distance, with arrows to their targets.
void vxGameLocal::ShowTargets() {
    vxPlayer* player = static_cast<vxPlayer*>(LocalPlayer());
    if (!player || !player->PhysicsObject() || !gameRenderWorld) {
        return;
    }
    const vxVec3& origin = player->PhysicsObject()->GetOrigin();
    const vxMat3 viewAxis = player->viewAngles.ToMat3();
    for (vxEntity* ent = spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (!ent->PhysicsObject()) {
            continue;
        }
        const vxBounds& own = ent->PhysicsObject()->GetAbsBounds();
        // The box is stretched over the entity's targets, so a distant entity is still drawn when
        // the player stands near one of them or between the two.
        vxBounds reach = own;
        for (int i = 0; i < ent->targets.Num(); i++) {
            vxEntity* target = ent->targets[i].GetEntity();
            if (target && target->PhysicsObject()) {
                reach.AddBounds(target->PhysicsObject()->GetAbsBounds());
            }
        }
        // Brightness falls linearly with distance: 1 inside the box, 0.75 at 128 units, 0 at 512.
        // Beyond that f is negative and the entity is skipped.
        const float f = (512.0f - DistanceToBounds(origin, reach)) / 512.0f;
        if (f < 0.0f) {
            continue;
        }
        const vxVec4 base = ent->IsHidden() ? colorLightGrey : colorBlue;
        const vxVec4 color(base.x * f, base.y * f, base.z * f, 1.0f);
        gameRenderWorld->DebugBounds(color, own);
        // Names depend on the distance to the entity's own bounds, not the stretched box, so an
        // entity drawn because of a near target does not get its name shown far away.
        if (DistanceToBounds(origin, own) < 128.0f) {
            gameRenderWorld->DrawText(ent->Name(), own.GetCenter(), 0.1f, colorWhite, viewAxis, 1);
        }
        for (int i = 0; i < ent->targets.Num(); i++) {
            vxEntity* target = ent->targets[i].GetEntity();
            if (target && target->PhysicsObject()) {
                gameRenderWorld->DebugArrow(colorYellow, own.GetCenter(),
                                            target->PhysicsObject()->GetAbsBounds().GetCenter(), 2);
            }
        }
    }
}
