// Map-wide services that entities call: the cinematic camera and its skipping, the location
// entities of the areas, the portal states, the server info and game type, the music entity,
// the see distance, the global material and the portal-sky camera.
#include "game/GameServices.h"

#include <cstdio>

#include "core/lib/BitMsg.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "game/SysCvar.h"
#include "game/entities/Camera.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Event.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Projectile.h"
#include "game/player/Player.h"
#include "sound/SoundSystem.h"

namespace {

// In milliseconds of game time: SetCamera adds it to the current time to set cinematicSkipTime.
const int CINEMATIC_SKIP_DELAY = 2000;
const int GAMEMSG_SERVER_INFO = 12;
const int GAMEMSG_PORTAL = 19;
// Width of the blocking bits in the portal message. Three bits carry values from 0 to 7, so a
// blocking flag above bit 2 would need a wider field here and in the code that reads the message.
const int numPortalStateBits = 3;

// A class by its name; null until that class is built in.
const vxClassRecord* ClassNamed(const char* name) { return vxClassRecord::FindByName(name); }

// Gives false when the class isn't built in, so callers take the same path as for an entity of
// another class.
bool IsOfNamedClass(const vxEntity* ent, const char* name) {
    const vxClassRecord* type = ClassNamed(name);
    return type && ent->IsOfClass(*type);
}

// Posts an event known by name when the class that handles it is built in.
void PostNamedEvent(vxEntity* ent, const char* name) {
    if (const vxEventDef* ev = vxEventDef::FindEvent(name)) {
        ent->PostEventAfterMs(ev, 0);
    }
}

// The location entities derive from the entity base alone, so the pointers are the same.
vxLocationEntity* AsLocation(vxEntity* ent) { return reinterpret_cast<vxLocationEntity*>(ent); }
vxEntity* LocationAsEntity(vxLocationEntity* loc) { return reinterpret_cast<vxEntity*>(loc); }

}  // namespace

// Dead means health at or below zero, or death reported by the player's script through
// entityCalls.
bool vxGameLocal::LocalPlayerIsDead() const {
    const vxEntity* player = LocalPlayer();
    // A dedicated server has no local player: cameras run for the clients all the same.
    if (!player) {
        return false;
    }
    return player->health <= 0 || entityCalls.scriptDead(player);
}

// A camera entity starts or switches a cinematic and null ends it. With a dead local player the
// call returns before it changes any state, for null as well.
void vxGameLocal::SetCamera(vxEntity* cam) {
    if (LocalPlayerIsDead()) {
        return;
    }
    cameraEntity = cam;
    // The view comes from a camera class; any other entity only marks the cinematic.
    camera = cam && IsOfNamedClass(cam, "vxCamera") ? static_cast<vxCamera*>(cam) : nullptr;
    if (cam) {
        inCinematic = true;
        // Reached when a skip is already under way. Disconnect clears both the key and
        // skipCinematic, so a later call with this entity doesn't queue the command again.
        if (skipCinematic && cam->spawnArgs.GetBool("disconnect")) {
            Disconnect(cam);
            return;
        }
        // The stop time lies 16 ms past the end of the last cinematic, so a camera that follows at
        // once keeps the earlier skip time. If one ends at 5000, a camera set at 5016 leaves the
        // skip time alone, while one set at 5032 moves it to 7032.
        if (time > cinematicStopTime) {
            cinematicSkipTime = time + CINEMATIC_SKIP_DELAY;
        }
        SetCVarString("r_znear", "1");
        // Player entities are looked up in the first numClients slots, which may be empty, hence
        // the null test before the class test.
        for (int i = 0; i < numClients; i++) {
            if (entities[i] && entities[i]->IsOfClass(vxPlayer::Type)) {
                static_cast<vxPlayer*>(entities[i])->EnterCinematic();
            }
        }
        if (!cam->spawnArgs.GetBool("ignore_enemies")) {
            RemoveEntitiesForCinematic();
        }
        return;
    }
    inCinematic = false;
    cinematicStopTime = time + 16;
    SetCVarString("r_znear", "3");
    for (int i = 0; i < numClients; i++) {
        if (entities[i] && entities[i]->IsOfClass(vxPlayer::Type)) {
            static_cast<vxPlayer*>(entities[i])->ExitCinematic();
        }
    }
}

void vxGameLocal::Disconnect(vxEntity* cam) {
    char zero[16];
    snprintf(zero, sizeof(zero), "%i", 0);
    // Overwrites the key on the live entity, so SetCamera and SkipCinematic read it as false from
    // now on.
    cam->spawnArgs.Set("disconnect", zero);
    SetCVarString("r_znear", "3");
    if (cmdSystem) {
        cmdSystem->BufferCommandText(EXEC_APPEND, "disconnect\n");
    }
    skipCinematic = false;
}

void vxGameLocal::RemoveEntitiesForCinematic() {
    for (vxEntity* ent = spawnedEntities.Next(); ent;) {
        // The successor is read before the entity is handled, so the walk doesn't depend on the
        // current node afterwards.
        vxEntity* next = ent->spawnNode.Next();
        if (!entityCalls.isCinematic(ent)) {
            // The order of the tests decides. The AI test comes first, so "cinematic_remove" has
            // no effect on a monster, and a projectile goes whatever its spawn keys say.
            bool remove;
            if (IsOfNamedClass(ent, "vxAI")) {
                // Only an attacking monster goes; the monsters do not tell that yet.
                remove = false;
            } else if (ent->IsOfClass(vxProjectile::Type)) {
                remove = true;
            } else {
                remove = ent->spawnArgs.GetBool("cinematic_remove");
            }
            if (remove) {
                PrintDeveloperMessage("removing '%s' for cinematic\n", ent->Name());
                ent->PostEventAfterMs(&EV_ImmediateRemove, 0);
            }
        }
        ent = next;
    }
}

vxEntity* vxGameLocal::GetCamera() const { return cameraEntity; }

// True means the skip is running, with sound muted. False means the camera entity's keys ended the
// matter another way: by a disconnect, or by a "stop" event posted to the camera. "disconnect"
// wins when both keys are set.
bool vxGameLocal::SkipCinematic() {
    if (cameraEntity) {
        if (cameraEntity->spawnArgs.GetBool("disconnect")) {
            Disconnect(cameraEntity);
            return false;
        }
        if (cameraEntity->spawnArgs.GetBool("instantSkip")) {
            PostNamedEvent(cameraEntity, "stop");
            return false;
        }
    }
    if (soundSystem) {
        soundSystem->SetMute(true);
    }
    // The limit is set on the first request alone. Repeated requests during the same skip would
    // otherwise keep pushing it further away.
    if (!skipCinematic) {
        skipCinematic = true;
        cinematicMaxSkipTime = vxGameTime::TimeAfter(time, g_cinematicMaxSkipTime.GetFloat());
    }
    return true;
}

// Builds the table that LocationForPoint reads, one slot per render area. It needs the render
// world loaded and the location entities spawned, and must run again when either changes.
void vxGameLocal::SpreadLocations() {
    if (!gameRenderWorld) {
        return;
    }
    const int numAreas = gameRenderWorld->NumAreas();
    delete[] locationEntities;
    // The trailing parentheses null the slots, and null means no location. A world without areas
    // still gets one slot. Freeing the old table leaves the entities alone, as it holds plain
    // pointers to them.
    locationEntities = new vxLocationEntity*[numAreas > 0 ? numAreas : 1]();
    const vxClassRecord* locationType = ClassNamed("vxLocationEntity");
    if (!locationType) {
        return;
    }
    for (vxEntity* ent = spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (!ent->IsOfClass(*locationType)) {
            continue;
        }
        vxVec3 point;
        // Uses the origin from the spawn keys, not the entity's present position.
        ent->spawnArgs.GetVector("origin", "0 0 0", point);
        const int areaNum = gameRenderWorld->PointInArea(point);
        if (areaNum < 0) {
            Print("SpreadLocations: location '%s' is not in a valid area\n", ent->spawnArgs.GetString("name"));
            continue;
        }
        if (areaNum >= numAreas) {
            RaiseError("vxGameLocal::SpreadLocations: areaNum >= gameRenderWorld->NumAreas()");
        }
        // The slot may have been filled by a neighbour's spreading, so the first location in spawn
        // order keeps the area. If one in area 2 has spread to area 3, a second one placed in area
        // 3 is reported and skipped.
        if (locationEntities[areaNum]) {
            PrintWarning("location entity '%s' overlaps '%s'", ent->spawnArgs.GetString("name"),
                         LocationAsEntity(locationEntities[areaNum])->spawnArgs.GetString("name"));
            continue;
        }
        locationEntities[areaNum] = AsLocation(ent);
        for (int i = 0; i < numAreas; i++) {
            // Connected means reachable without crossing a portal that blocks locations, so one
            // entity names a whole group of rooms up to such portals.
            if (i != areaNum && gameRenderWorld->AreasAreConnected(areaNum, i, PS_BLOCK_LOCATION)) {
                locationEntities[i] = AsLocation(ent);
            }
        }
    }
}

// Null covers three cases: no table or render world yet, a point outside the areas, and an area
// that no location reached. Callers have to test for it.
vxLocationEntity* vxGameLocal::LocationForPoint(const vxVec3& point) const {
    if (!locationEntities || !gameRenderWorld) {
        return nullptr;
    }
    const int areaNum = gameRenderWorld->PointInArea(point);
    if (areaNum < 0) {
        return nullptr;
    }
    if (areaNum >= gameRenderWorld->NumAreas()) {
        GameError("vxGameLocal::LocationForPoint: areaNum >= gameRenderWorld->NumAreas()");
    }
    return locationEntities[areaNum];
}

// The side that isn't a client tells the clients and then applies the state to its own render
// world. A client changes its own world alone.
void vxGameLocal::SetPortalState(int portal, int blockingBits) {
    if (!isClient) {
        // The message takes 8 + 32 + 3 = 43 bits, which fit in 6 of these 16 bytes.
        byte buffer[16];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        WritePortalMessage(msg, portal, blockingBits);
        SendReliableMessage(msg);
    }
    if (gameRenderWorld) {
        gameRenderWorld->SetPortalState(portal, blockingBits);
    }
}

// Field order and widths are the message format, so the reader has to take byte, long and bits in
// this same order.
void vxGameLocal::WritePortalMessage(vxBitMsg& msg, int portal, int blockingBits) {
    msg.WriteByte(GAMEMSG_PORTAL);
    msg.WriteLong(portal);
    msg.WriteBits(blockingBits, numPortalStateBits);
}

void vxGameLocal::StoreServerInfo(const vxDict& info) {
    serverInfo = info;
    // Has to run before the message is written, because it may change si_warmup and si_fraglimit
    // and the clients should receive the changed values.
    SetGameType();
    if (!isClient) {
        byte buffer[8192];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_SERVER_INFO);
        msg.WriteDeltaDict(serverInfo, nullptr);
        SendReliableMessage(msg);
    }
}

void vxGameLocal::SetGameType() {
    static const char* const names[] = {"deathmatch", "Tourney", "Team DM", "Last Man"};
    const char* type = serverInfo.GetString("si_gameType");
    // Stays 0 when no name matches. Otherwise it is the place in the list plus one, ignoring case,
    // so "team dm" gives 3. Reordering the names would break the test for 4 below.
    gameType = 0;
    for (int i = 0; i < 4; i++) {
        if (vxStr::CompareNoCase(type, names[i]) == 0) {
            gameType = i + 1;
        }
    }
    if (gameType != 4) {
        return;
    }
    if (serverInfo.GetInt("si_warmup", "0") == 0) {
        vxLib::Warning("Last Man Standing - forcing warmup on");
        serverInfo.Set("si_warmup", "1");
    }
    if (serverInfo.GetInt("si_fraglimit", "0") <= 0) {
        vxLib::Warning("Last Man Standing - setting fraglimit 1");
        serverInfo.Set("si_fraglimit", "1");
    }
}

// Compares the current server info variables with the copy kept by StoreServerInfo. A variable the
// copy lacks asks for a restart, and so does a changed si_pure or si_map. Other changed values,
// such as a forced si_warmup, don't.
bool vxGameLocal::ServerInfoNeedsRestart() const {
    if (!cvarSystem) {
        return false;
    }
    const vxDict* vars = cvarSystem->MoveCVarsToDict(CVF_SERVERINFO);
    if (!vars) {
        return false;
    }
    for (int i = 0; i < vars->GetNumKeyVals(); i++) {
        const vxKeyValue* kv = vars->GetKeyVal(i);
        const vxKeyValue* old = serverInfo.FindKey(kv->GetKey().c_str());
        if (!old) {
            return true;
        }
        const bool restartKey = kv->GetKey() == "si_pure" || kv->GetKey() == "si_map";
        if (restartKey && vxStr::Compare(kv->GetValue().c_str(), old->GetValue().c_str()) != 0) {
            return true;
        }
    }
    return false;
}

void vxGameLocal::SetMusicEntity(vxEntity* ent) {
    vxEntity* current = musicEntity.GetEntity();
    // Setting the same entity again doesn't stop its own music. Passing null stops music that is
    // playing and clears the holder.
    if (current && current != ent && entityCalls.musicPlaying(current)) {
        PostNamedEvent(current, "<stopMusic>");
        PrintWarning("Music entity '%s' was already playing: stopped", current->Name());
    }
    musicEntity = ent;
}

void vxGameLocal::StopMusic() {
    if (vxEntity* current = musicEntity.GetEntity()) {
        // Fades out, where SetMusicEntity stops at once. The entity stays registered, so a second
        // call posts the event again and gives no warning.
        PostNamedEvent(current, "<fadeOutMusic>");
        return;
    }
    PrintWarning("There's no music to stop!");
}

// The stored value is the argument plus 80, so 100 gives 180. Anything below 5 is replaced by 85,
// the same result as for 5.
void vxGameLocal::UpdateSeeDistances(float distance) {
    if (distance < 5.0f) {
        PrintWarning("UpdateSeeDistances: distance should be > 5\n");
        seeDistance = 85.0f;
        return;
    }
    seeDistance = distance + 80.0f;
}

void vxGameLocal::SetPortalSkyEntity(vxEntity* ent) { portalSkyEntity = ent; }
