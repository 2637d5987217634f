// The player in a multiplayer game: user information, teams and skins, spectating, the lag
// check, its snapshot fields and the entity events between client and server.
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/lib/LangDict.h"
#include "framework/Common.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "game/SysCvar.h"
#include "game/anim/Anim.h"
#include "game/entities/WorldSpawn.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"
#include "session/NetworkSystem.h"
#include "ui/UserInterface.h"

namespace {

// Indexed by team number, 0 for red and 1 for blue, the same numbering that the "ui_team"
// comparison and BalanceTeam use.
const char* const TEAM_SKINS[2] = {"skins/characters/player/marine_mp_red", "skins/characters/player/marine_mp_blue"};
const char* const DEFAULT_MP_SKIN = "skins/characters/player/marine_mp";

// Searched in this order: a name holding two of them takes the first.
const char* const COLOR_BAR_WORDS[] = {"red", "green", "blue", "yellow"};
// Entry 0 is the grey used when a skin name holds no colour word; the other four follow
// COLOR_BAR_WORDS shifted by one. A new word therefore needs a colour at the matching place here
// and a higher loop bound in ColorBarIndexForSkin.
const vxVec3 COLOR_BAR_TABLE[] = {
    vxVec3(0.25f, 0.25f, 0.25f), vxVec3(1.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.8f, 0.1f),
    vxVec3(0.2f, 0.5f, 0.8f),    vxVec3(1.0f, 0.8f, 0.1f),
};

// Six bits hold 0 to 63. The weapon travels as its number plus one, so -1 to 62 can be sent.
const int ASYNC_PLAYER_IDEAL_WEAPON_BITS = 6;
const int ASYNC_PLAYER_SPECTATED_BITS = 6;
const int ASYNC_PLAYER_DAMAGE_DIR_BITS = 9;
const int ASYNC_PLAYER_ARMOR_BITS = 8;
const int ASYNC_PLAYER_AMMO_BITS = 10;
// The minus sign asks for a signed field, as the -16 widths for health and damage location do.
// Writer and reader must pass the same sign, or negative counts come back wrong.
const int ASYNC_PLAYER_CLIP_BITS = -7;
const int MAX_PICKUP_NAME = 128;
const int SOUND_CHANNEL_VOICE = 1;
// What a client is shown of another player's ammunition.
const int REMOTE_AMMO = 999;

// Copies the bytes instead of casting a pointer, which would break the aliasing rules. The view
// offsets go through the integer delta calls this way and come back bit for bit through
// BitsToFloat.
int FloatToBits(float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsToFloat(int bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Case is ignored, so "ready" matches "Ready". A missing dictionary gives false, and a missing key
// compares as an empty string, so it matches none of the words tested here.
bool UserInfoIs(const vxDict* userInfo, const char* key, const char* value) {
    return userInfo && vxStr::CompareNoCase(userInfo->GetString(key, ""), value) == 0;
}

// A script variable that is not linked reads as false here, and SetScriptFlag skips writing to it,
// so callers need no null test of their own.
bool ScriptFlag(const int* var) { return var && *var; }
void SetScriptFlag(int* var, bool value) {
    if (var) {
        *var = value ? 1 : 0;
    }
}

// The class test comes before the cast because a client slot may be empty or hold another kind of
// entity. Both cases give null, which callers must check.
vxPlayer* PlayerOfClient(int clientNum) {
    vxEntity* ent = gameLocal->EntityByClientNum(clientNum);
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

}  // namespace

// The result is an index into COLOR_BAR_TABLE, not into the word list: "marine_mp_blue" matches
// word 2 and returns 3, while plain "marine_mp" matches nothing and returns 0. The search is
// case-sensitive.
int vxPlayer::ColorBarIndexForSkin(const char* skinName) {
    for (int i = 0; i < 4; i++) {
        if (strstr(skinName, COLOR_BAR_WORDS[i])) {
            return i + 1;
        }
    }
    return 0;
}

// A player's entity number doubles as its client number, so it picks the slot directly. Outside 0
// to MAX_CLIENTS - 1 there is no slot and the result is null.
const vxDict* vxPlayer::UserInfo() const {
    const int clientNum = entityNumber;
    return clientNum >= 0 && clientNum < MAX_CLIENTS ? &gameLocal->clientUserInfo[clientNum] : nullptr;
}

vxDict* vxPlayer::MutableUserInfo() {
    return entityNumber >= 0 && entityNumber < MAX_CLIENTS ? &gameLocal->clientUserInfo[entityNumber] : nullptr;
}

// Carries the client's user info into the player's state and returns true when it had to rewrite
// an entry, meaning the stored copy no longer matches what was asked for. Rewriting needs
// canModify. The team must be settled, balancing included, before UpdateSkinSetup, since in team
// play the skin follows from it.
bool vxPlayer::ApplyUserInfo(bool canModify) {
    vxDict* userInfo = MutableUserInfo();
    // Set before the multiplayer test so that the setting also takes effect in single player.
    showWeaponModel = userInfo ? userInfo->GetBool("ui_showGun", "0") : false;
    if (!gameLocal->isMultiplayer || !userInfo) {
        return false;
    }
    bool modified = false;
    vxMultiplayerGame& mp = gameLocal->mpGame;

    const bool asksToSpectate = UserInfoIs(userInfo, "ui_spectate", "Spectate");
    if (gameLocal->serverInfo.GetBool("si_spectators", "0")) {
        // The request is turned back to "Spectate" and wantSpectate is left true, so no respawn is
        // asked for. Outside sudden death, going from watching to playing sets forceRespawn in the
        // other branch.
        if (canModify && mp.state == SUDDENDEATH && !asksToSpectate && wantSpectate) {
            // A spectator cannot join during sudden death.
            userInfo->Set("ui_spectate", "Spectate");
            modified = true;
        } else {
            if (!asksToSpectate && wantSpectate) {
                forceRespawn = true;
            }
            wantSpectate = asksToSpectate;
        }
    } else {
        // With spectators disallowed, a request to watch is rewritten to "Play" when that is
        // permitted. Otherwise a player still spectating is marked for respawn. Either way
        // wantSpectate ends up false.
        if (canModify && asksToSpectate) {
            userInfo->Set("ui_spectate", "Play");
            modified = true;
        } else if (spectating) {
            forceRespawn = true;
        }
        wantSpectate = false;
    }

    const bool isReady = UserInfoIs(userInfo, "ui_ready", "Ready");
    // The chat line is added just when the value changes during warmup and the player is not
    // asking to spectate. The flag itself is stored below in every state, so a later call compares
    // against the latest value.
    if (ready != isReady && mp.state == WARMUP && !wantSpectate) {
        vxLangDict* lang = common ? common->GetLanguageDict() : nullptr;
        const char* format = lang ? lang->GetString("#str_07180") : "#str_07180";
        const char* state = isReady ? "#str_04300" : "#str_04301";
        state = lang ? lang->GetString(state) : state;
        // The peer's name is its own text: never a format.
        mp.AddChatLine("%s", FormatTempString(format, userInfo->GetString("ui_name", ""), state));
    }
    ready = isReady;

    SetTeamNumber(UserInfoIs(userInfo, "ui_team", "Blue") ? 1 : 0);
    // Balancing is limited to a client not yet in the game, so nobody is moved in mid-match. The
    // bound on entityNumber protects the clients array, and SetTeamNumber has already run so that
    // the count includes the requested team.
    if (canModify && gameLocal->gameType == GAME_TDM && entityNumber < MP_MAX_CLIENTS &&
        !mp.clients[entityNumber].inGame && g_balanceTDM.GetBool()) {
        modified |= BalanceTeam();
    }

    UpdateSkinSetup(false);
    chatting = userInfo->GetBool("ui_chat", "0") ? 1 : 0;
    // A dead player cannot stay in chat. The key is cleared along with the flag, otherwise the
    // next pass over the user info would switch chatting on again.
    if (canModify && chatting && ScriptFlag(aiDead)) {
        chatting = 0;
        userInfo->Set("ui_chat", "0");
        modified = true;
    }
    return modified;
}

// This class and vxActor each have a member called team. Both are written here so that code
// reading either one sees the same side; assigning one alone would let them drift apart.
void vxPlayer::SetTeamNumber(int newTeam) {
    team = newTeam;
    vxActor::team = newTeam;
}

// With restart the team is read again from the user info; without it the current team stands,
// which keeps the result of BalanceTeam. The skin name then comes from the team in team deathmatch
// or from "ui_skin" elsewhere, and both the skin and the colour bar are derived from that name.
void vxPlayer::UpdateSkinSetup(bool restart) {
    const vxDict* userInfo = UserInfo();
    if (restart) {
        SetTeamNumber(UserInfoIs(userInfo, "ui_team", "Blue") ? 1 : 0);
    }
    if (gameLocal->gameType == GAME_TDM) {
        baseSkinName = TEAM_SKINS[team ? 1 : 0];
        // The game is told of a switch by the side that is not a client, and it needs the old team
        // as well as the new one. latchedTeam is therefore updated after the call, which also
        // makes each change reported once.
        if (!gameLocal->isClient && team != latchedTeam) {
            gameLocal->mpGame.SwitchToTeam(entityNumber, latchedTeam, team);
        }
        latchedTeam = team;
    } else {
        baseSkinName = userInfo ? userInfo->GetString("ui_skin", "") : "";
    }
    if (baseSkinName.Length() == 0) {
        baseSkinName = DEFAULT_MP_SKIN;
    }
    skin = declManager ? declManager->FindSkin(baseSkinName.c_str(), false) : nullptr;
    colorBarIndex = ColorBarIndexForSkin(baseSkinName.c_str());
    colorBar = COLOR_BAR_TABLE[colorBarIndex];
}

// Moves this player to the smaller team and returns true if it did. This player is part of the
// count: with four red, two blue and this player red, the result is three each. Equal teams, or
// already being on the smaller one, change nothing.
bool vxPlayer::BalanceTeam() {
    int teamCount[2] = {0, 0};
    for (int i = 0; i < gameLocal->numClients && i < MAX_CLIENTS; i++) {
        const vxPlayer* player = PlayerOfClient(i);
        if (player) {
            teamCount[player->team ? 1 : 0]++;
        }
    }
    if (teamCount[0] == teamCount[1]) {
        return false;
    }
    const int smaller = teamCount[0] < teamCount[1] ? 0 : 1;
    if (team == smaller) {
        return false;
    }
    gameLocal->DeveloperPrint("team balance: forcing player %d to %s team\n", entityNumber, smaller ? "blue" : "red");
    SetTeamNumber(smaller);
    // The user info must follow the move, or the next ApplyUserInfo would read the old choice and
    // put the player back.
    if (vxDict* userInfo = MutableUserInfo()) {
        userInfo->Set("ui_team", smaller ? "Blue" : "Red");
    }
    return true;
}

// Switches the mode and everything that hangs on it, but does not choose a position; SetSpectating
// does that. Asking for the current mode returns at once, so repeated calls send no extra events
// and do not reset the player.
void vxPlayer::Spectate(bool spectate) {
    if (spectate == spectating) {
        return;
    }
    spectating = spectate;
    // Sent before the test for a body, so clients learn the mode even of a player that has not
    // spawned yet. Clients reach this method through EVENT_SPECTATE and skip this block, so the
    // event is not sent back.
    if (gameLocal->isServer) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteBits(spectate ? 1 : 0, 1);
        ServerSendEvent(EVENT_SPECTATE, &msg, false, -1);
    }
    // A player not yet spawned has no body to hide or show: its spawn takes the mode as it is.
    if (!PhysicsObject()) {
        return;
    }
    const bool noWeapons = gameLocal->world && gameLocal->world->spawnArgs.GetBool("no_Weapons", "0");
    if (spectating) {
        for (int i = 0; i < MAX_POWERUPS; i++) {
            if (PowerUpActive(i)) {
                ClearPowerUp(i);
            }
        }
        // Following its own number means flying free. UpdateSpectating relies on this to tell a
        // free camera from one attached to another player.
        spectatedClient = entityNumber;
        for (int i = 0; i < MAX_POWERUPS; i++) {
            inventory.powerUpEndTime[i] = 0;
        }
        inventory.powerUpBits = 0;
        Init(false);
        StopAF();
        // The ragdoll may have been the active physics. The player's own object is put back before
        // its clipping is switched off, so that the change applies to what now moves the player.
        ReplacePhysicsObject(&physics);
        physics.DisableClip();
        Hide();
        weaponsHidden = noWeapons;
        weaponEnabled = false;
        if (vxWeapon* ent = weapon.GetEntity()) {
            ent->EnterCinematic();
        }
        if (hud) {
            hud->HandleNamedEvent("aim_clear");
            mpAimFadeTime = 0;
        }
    } else {
        currentWeapon = -1;
        Show();
        weaponsHidden = noWeapons;
        weaponEnabled = true;
        if (vxWeapon* ent = weapon.GetEntity()) {
            ent->ExitCinematic();
        }
    }
    SetClipModel();
}

// Changes the mode and places the player to suit. Starting to spectate lifts the view from where
// the player stood; asking to spectate again does nothing. A request to play picks a spawn point
// even if the player was already playing, so it also serves as a respawn.
void vxPlayer::SetSpectating(bool spectate) {
    if (spectate != spectating) {
        Spectate(spectate);
        if (spectate) {
            if (!PhysicsObject()) {
                return;
            }
            vxVec3 origin = physics.GetOrigin();
            // Raises the free camera 25 units above the eyes, so it starts over the place where
            // the body was.
            origin.z += EyeHeight() + 25.0f;
            physics.SetOrigin(origin);
            return;
        }
        // In deathmatch a player returning from spectating starts again at zero frags. A respawn
        // without a mode change does not come through here and keeps the score.
        if (gameLocal->gameType == GAME_DM && entityNumber >= 0 && entityNumber < MP_MAX_CLIENTS) {
            gameLocal->mpGame.clients[entityNumber].frags = 0;
        }
    } else if (spectate) {
        return;
    }
    if (!PhysicsObject()) {
        return;
    }
    vxVec3 origin;
    vxAngles angles;
    SelectInitialSpawnPoint(origin, angles);
    SpawnToPoint(origin, angles, false);
}

// Checks in order of urgency: a lost target first, then the jump key for free flight, then the
// button for the next player. Changes made by key are spaced by lastSpectateChange: one at time
// 10000 sets 10500, so the next is accepted from 10501.
void vxPlayer::UpdateSpectating() {
    if (!gameLocal->isMultiplayer) {
        return;
    }
    const vxPlayer* followed = PlayerOfClient(spectatedClient);
    // A free-flying spectator follows itself and is of course spectating, hence the exception for
    // this. Without it the camera would be reset on each update.
    if (!followed || (followed->spectating && followed != this)) {
        SpectateFreeFly(true);
    } else if (userCmd.upMove > 0) {
        SpectateFreeFly(false);
    } else if ((userCmd.buttons & 1) && lastSpectateChange < gameLocal->time) {
        spectatedClient = NextSpectatedClient(spectatedClient);
        lastSpectateChange = gameLocal->time + 500;
    }
}

// Walks the client numbers from start and stops at the first player who is not spectating. Coming
// back round to start returns it unchanged. The guard ends the loop even if start is not met
// again, for example because that client has left.
int vxPlayer::NextSpectatedClient(int start) const {
    int client = start;
    for (int guard = 0; guard < MAX_CLIENTS + 1; guard++) {
        client = gameLocal->NextClientNum(client);
        const vxPlayer* player = PlayerOfClient(client);
        if (client == start || (player && !player->spectating)) {
            return client;
        }
    }
    return start;
}

// Detaches the camera. It begins above the player followed until now, if that one is still playing
// and not teleporting, and otherwise above a spawn point. The old target must be looked up before
// spectatedClient is overwritten. With force the half-second wait is skipped, as a lost target
// cannot wait.
void vxPlayer::SpectateFreeFly(bool force) {
    if (!force && lastSpectateChange >= gameLocal->time) {
        return;
    }
    const vxPlayer* previous = PlayerOfClient(spectatedClient);
    spectatedClient = entityNumber;
    vxVec3 origin;
    vxAngles angles;
    if (previous && previous != this && !previous->spectating && !previous->teleportEntity.GetEntity()) {
        const float viewHeight =
            previous->physics.IsCrouching() ? pm_crouchviewheight.GetFloat() : pm_normalviewheight.GetFloat();
        const vxVec3 base = previous->physics.GetOrigin();
        const vxVec3 target = base + vxVec3(0.0f, 0.0f, viewHeight + 25.0f);
        const float edge = pm_spectatebbox.GetFloat();
        // Half an edge up puts the underside of the centred box level with the player's origin: an
        // edge of 32 starts 16 up and spans 0 to 32. The box is then swept to 25 units over the
        // eyes, and fraction cuts the move short at an obstacle, so a low ceiling stops the
        // camera.
        const vxVec3 start = base + vxVec3(0.0f, 0.0f, edge * 0.5f);
        vxBounds box(vxVec3(-edge * 0.5f, -edge * 0.5f, -edge * 0.5f), vxVec3(edge * 0.5f, edge * 0.5f, edge * 0.5f));
        vxTraceResult trace;
        gameLocal->clip.TraceBounds(trace, start, target, box, 0x109, previous);
        origin = start + (target - start) * trace.fraction;
        angles = vxAngles(previous->viewAngles.pitch, previous->viewAngles.yaw, 0.0f);
    } else {
        SelectInitialSpawnPoint(origin, angles);
        origin.z += pm_normalviewheight.GetFloat() + 25.0f;
    }
    physics.SetOrigin(origin);
    vxAngles offset;
    for (int i = 0; i < 3; i++) {
        // The command holds absolute angles in 65536 steps per turn, so the offset is what must be
        // added to reach the wanted view. To face yaw 120 with a command of 16384, which is 90
        // degrees, the offset is 30. Without this the view would jump to the mouse's own angle.
        offset[i] = angles[i] - userCmd.angles[i] * (360.0f / 65536.0f);
    }
    SetViewAnglesOffset(offset);
    viewAngles = angles;
    lastSpectateChange = gameLocal->time + 500;
}

// Stores the verdict as well as returning it, because WriteToSnapshot passes isLagged on to the
// clients. With no network system the age counts as 0.
bool vxPlayer::CheckClientPrediction() {
    // The server asks about this player's own client, not about its own link to a server.
    const int age = networkSystem ? networkSystem->ServerGetClientTimeSinceLastPacket(entityNumber) : 0;
    isLagged = age > net_clientMaxPrediction.GetInteger();
    return isLagged;
}

// The local player gets 0 whatever its lag or chat state.
int vxPlayer::HeadIconStatus() const {
    if (entityNumber == gameLocal->localClientNum) {
        return 0;
    }
    return isLagged ? 1 : chatting;
}

// The order and widths here are the format itself: ReadFromSnapshot must take the same fields in
// the same sequence, since nothing in the stream names them. Change both together.
void vxPlayer::WriteToSnapshot(vxBitMsgDelta& msg) const {
    physics.WriteToSnapshot(msg);
    WriteBindToSnapshot(msg);
    const vxAngles offset = ViewAnglesOffset();
    msg.WriteDelta(0, FloatToBits(offset.pitch), 32);
    msg.WriteDelta(0, FloatToBits(offset.yaw), 32);
    msg.WriteDelta(0, FloatToBits(offset.roll), 32);
    msg.WriteBits(health, -16);
    // Declaration numbers may differ between machines, so the index is translated for the network
    // here and translated back by ClientRemapDecl on reading.
    msg.WriteBits(gameLocal->ServerRemapDecl(-1, DECL_ENTITYDEF, lastDamageDef), gameLocal->entityDefBits);
    msg.WriteBits(vxBitMsg::DirToBits(lastDamageDir, ASYNC_PLAYER_DAMAGE_DIR_BITS), ASYNC_PLAYER_DAMAGE_DIR_BITS);
    msg.WriteBits(lastDamageLocation, -16);
    // Sent one up so that -1, no weapon, fits the unsigned field.
    msg.WriteBits(idealWeapon + 1, ASYNC_PLAYER_IDEAL_WEAPON_BITS);
    msg.WriteBits(inventory.weaponBits, 32);
    msg.WriteBits(weapon.GetSpawnId(), 32);
    msg.WriteBits(spectatedClient, ASYNC_PLAYER_SPECTATED_BITS);
    // A hit is signalled by the bit changing, not by its value; the reader compares it with the
    // state it holds.
    msg.WriteBits(lastHitToggle ? 1 : 0, 1);
    msg.WriteBits(weaponGone ? 1 : 0, 1);
    msg.WriteBits(isLagged ? 1 : 0, 1);
    msg.WriteBits(chatting ? 1 : 0, 1);
}

// All fields are read before the weapon, health and HUD react to them, so those steps see one
// consistent state. The old health is kept aside first, because death, revival and damage are
// recognised by comparing it with the new value.
void vxPlayer::ReadFromSnapshot(vxBitMsgDelta& msg) {
    const int oldHealth = health;
    const int oldSequence = lastSnapshotSequence;
    lastSnapshotSequence = snapshotSequence;
    // True when at least one snapshot was missed: from 10 to 11 is normal, from 10 to 14 is stale.
    // One-off effects are then left out or caught up with, since their moment has passed. The
    // wider type keeps the subtraction from overflowing.
    const bool stale = static_cast<int64_t>(snapshotSequence) - oldSequence > 1;

    physics.ReadFromSnapshot(msg);
    ReadBindFromSnapshot(msg);
    vxAngles offset;
    offset.pitch = BitsToFloat(msg.ReadDelta(0, 32));
    offset.yaw = BitsToFloat(msg.ReadDelta(0, 32));
    offset.roll = BitsToFloat(msg.ReadDelta(0, 32));
    SetViewAnglesOffset(offset);
    health = msg.ReadBits(-16);
    lastDamageDef = gameLocal->ClientRemapDecl(DECL_ENTITYDEF, msg.ReadBits(gameLocal->entityDefBits));
    lastDamageDir = vxBitMsg::BitsToDir(msg.ReadBits(ASYNC_PLAYER_DAMAGE_DIR_BITS), ASYNC_PLAYER_DAMAGE_DIR_BITS);
    lastDamageLocation = msg.ReadBits(-16);
    const int newIdealWeapon = msg.ReadBits(ASYNC_PLAYER_IDEAL_WEAPON_BITS) - 1;
    inventory.weaponBits = msg.ReadBits(32);
    const int weaponSpawnId = msg.ReadBits(32);
    spectatedClient = msg.ReadBits(ASYNC_PLAYER_SPECTATED_BITS);
    const bool newHitToggle = msg.ReadBits(1) != 0;
    weaponGone = msg.ReadBits(1) != 0;
    isLagged = msg.ReadBits(1) != 0;
    chatting = static_cast<uint8_t>(msg.ReadBits(1));

    // Must come before the health step, because a death there notifies whatever weapon is held at
    // that moment.
    ApplySnapshotWeapon(weaponSpawnId);
    if (entityNumber != gameLocal->localClientNum) {
        for (int i = 0; i < MAX_AMMO_TYPES; i++) {
            inventory.ammo[i] = REMOTE_AMMO;
        }
    }
    ApplySnapshotHealth(oldHealth, stale);
    // Catches a living player whose ragdoll is still running although this snapshot showed no step
    // from dead to alive, which is the case that ApplySnapshotHealth handles itself.
    if (health > 0 && IsActiveAF()) {
        StopAF();
        ReplacePhysicsObject(&physics);
        physics.EnableClip();
    }
    if (newIdealWeapon != idealWeapon) {
        // The six-bit field can carry numbers that are no weapon slot. Such a value is reported
        // and dropped, and the previous choice stays.
        if (newIdealWeapon < -1 || newIdealWeapon >= MAX_WEAPONS) {
            gameLocal->PrintWarning("NET: player %d: ideal weapon %d out of range", entityNumber, newIdealWeapon);
        } else {
            if (stale) {
                weaponCatchup = true;
            }
            idealWeapon = newIdealWeapon;
            RefreshHudWeapons(false);
        }
    }
    if (newHitToggle != lastHitToggle) {
        SetLastHitTime(gameLocal->realClientTime);
    }
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

// Resolves the spawn id to a local entity and takes it over as the weapon. If the entity does not
// exist here yet, the old weapon stays; the ids then still differ, so the next snapshot tries
// again.
void vxPlayer::ApplySnapshotWeapon(int spawnId) {
    if (spawnId == weapon.GetSpawnId()) {
        return;
    }
    vxEntityPtr<vxEntity> ref;
    ref.SetSpawnId(spawnId);
    vxEntity* ent = ref.GetEntity();
    // Only a weapon entity can stand in for the weapon: anything else keeps the current one.
    if (!ent || !ent->IsOfClass(vxWeapon::Type)) {
        return;
    }
    vxWeapon* newWeapon = static_cast<vxWeapon*>(ent);
    weapon = newWeapon;
    newWeapon->SetOwner(this);
    currentWeapon = -1;
}

// Turns a change of health into its effects: 100 to 0 is a death, 0 to 100 a revival, 100 to 75 a
// wound of 25. A body going from 0 to -20 matches no branch. On a stale snapshot the sound, the
// pain feedback and the pulse are left out.
void vxPlayer::ApplySnapshotHealth(int oldHealth, bool stale) {
    if (oldHealth > 0 && health <= 0) {
        if (stale) {
            UpdateDeathSkin(true);
        }
        SetScriptFlag(aiDead, true);
        ClearPowerUps();
        SetAnimState(ANIMCHANNEL_LEGS, "Legs_Death", 4);
        SetAnimState(ANIMCHANNEL_TORSO, "Torso_Death", 4);
        SetPendingAction("");
        animator.ClearJointMods();
        if (entityNumber == gameLocal->localClientNum) {
            screenView.Fade(vxVec4(0.0f, 0.0f, 0.0f, 1.0f), 12000);
        }
        // The death animation states are set and the joint changes cleared before the ragdoll
        // takes over the body.
        StartRagdoll();
        physics.SetMovementType(PMTYPE_DEAD);
        if (!stale) {
            PlaySoundByKey("snd_death", SOUND_CHANNEL_VOICE, 0, false, nullptr);
        }
        if (vxWeapon* ent = weapon.GetEntity()) {
            ent->OwnerDied();
        }
    } else if (oldHealth <= 0 && health > 0) {
        Init(false);
        StopAF();
        ReplacePhysicsObject(&physics);
        physics.EnableClip();
        EnableHitModel(true);
    } else if (oldHealth > health && health > 0) {
        if (stale) {
            lastDamageTime = gameLocal->time;
        } else {
            ApplySnapshotDamageFeedback(oldHealth - health);
        }
    } else if (health > oldHealth && PowerUpActive(POWERUP_MEGAHEALTH) && !stale) {
        healthPulse = true;
    }
}

// Needs a valid damage definition; without one it warns and returns, leaving the pain flag and
// damage time alone. Multiplying by the transposed view axis turns the world direction into one
// relative to the view, so the screen kicks the right way.
void vxPlayer::ApplySnapshotDamageFeedback(int damage) {
    const vxDecl* decl = declManager && lastDamageDef >= 0 && lastDamageDef < declManager->GetNumDecls(DECL_ENTITYDEF)
                             ? declManager->DeclByIndex(DECL_ENTITYDEF, lastDamageDef, false)
                             : nullptr;
    const vxDeclEntityDef* def = static_cast<const vxDeclEntityDef*>(decl);
    if (!def) {
        gameLocal->PrintWarning("NET: no damage def for damage feedback '%d'\n", lastDamageDef);
        return;
    }
    screenView.DamageImpulse(lastDamageDir * firstPersonViewAxis.Transpose(), &def->keyValues);
    SetScriptFlag(aiPain, Pain(nullptr, nullptr, damage, lastDamageDir, lastDamageLocation));
    lastDamageTime = gameLocal->time;
}

// Sends the exact inventory, unlike WriteToSnapshot, which carries just the weapon bits.
// ReadStateFromSnapshot must mirror the order and widths: armor has 0 to 255 and each ammunition
// type 0 to 1023.
void vxPlayer::WriteStateToSnapshot(vxBitMsgDelta& msg) const {
    msg.WriteBits(inventory.weaponBits, 32);
    msg.WriteBits(inventory.armor, ASYNC_PLAYER_ARMOR_BITS);
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        msg.WriteBits(inventory.ammo[i], ASYNC_PLAYER_AMMO_BITS);
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        msg.WriteBits(inventory.clip[i], ASYNC_PLAYER_CLIP_BITS);
    }
}

void vxPlayer::ReadStateFromSnapshot(vxBitMsgDelta& msg) {
    inventory.weaponBits = msg.ReadBits(32);
    inventory.armor = msg.ReadBits(ASYNC_PLAYER_ARMOR_BITS);
    // Ammunition this client spent is its own until the server has seen the shots.
    const bool takeAmmo = gameLocal->time >= inventory.lastAmmoUseTime;
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        // The count is read even when it will be dropped; skipping the read would shift the clip
        // values behind it.
        const int count = msg.ReadBits(ASYNC_PLAYER_AMMO_BITS);
        if (takeAmmo) {
            inventory.ammo[i] = count;
        }
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        inventory.clip[i] = msg.ReadBits(ASYNC_PLAYER_CLIP_BITS);
    }
}

// Offers the event to the base class first and then handles the impulse alone, a number from 0 to
// 63. During a full-body animation the impulse is discarded, yet the event still counts as
// handled.
bool vxPlayer::ServerReceiveEvent(int event, int time, const vxBitMsg& msg) {
    if (vxEntity::ServerReceiveEvent(event, time, msg)) {
        return true;
    }
    if (event != EVENT_IMPULSE) {
        return false;
    }
    const int impulse = msg.ReadBits(6);
    if (gameLocal->isClient) {
        SendImpulse(impulse);
    }
    if (!IsFullBodyAnim()) {
        PerformImpulse(impulse);
    }
    return true;
}

bool vxPlayer::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    switch (event) {
        case EVENT_IMPULSE:
            // The server's number 2 is the animated entity's own event.
            return spectating ? true : vxActor::ClientReceiveEvent(event, time, msg);
        case EVENT_EXIT_TELEPORTER: Event_ExitTeleporter(); return true;
        // The camera is released for everyone, but a spectator stays hidden, since its body must
        // not appear when the teleport is broken off.
        case EVENT_ABORT_TELEPORTER:
            SetExternalCamera(nullptr);
            if (!spectating) {
                Show();
            }
            return true;
        // The message is a short with the power-up number, then one bit: 1 gives it, 0 takes it
        // away.
        case EVENT_POWERUP: {
            const int powerup = msg.ReadShort();
            if (msg.ReadBits(1)) {
                GivePowerUp(powerup, 0);
            } else {
                ClearPowerUp(powerup);
            }
            return true;
        }
        // Calls Spectate rather than SetSpectating, so the client changes mode without picking a
        // spawn point of its own.
        case EVENT_SPECTATE: Spectate(msg.ReadBits(1) != 0); return true;
        case EVENT_PICKUPNAME: {
            char name[MAX_PICKUP_NAME];
            msg.ReadString(name, sizeof(name));
            inventory.AddPickupNotice(name, "", this);
            return true;
        }
        default: return vxActor::ClientReceiveEvent(event, time, msg);
    }
}
