// The item base: spawn, spin and bob, the highlight shell and its pulse, pickup and respawn,
// save, snapshot and network events.
#include "game/items/Item.h"

#include <cmath>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "framework/decls/DeclManager.h"
#include "game/SaveGame.h"
#include "game/entities/SpawnKeys.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

// Spawn turns the map keys into contents, flags and posted events; after that touch and activation
// both lead to Pickup, which gives the item and then hides it, until a posted event respawns or
// removes it. Think places the item from restOrigin and the game time, then Present keeps a second
// render entity, the shell, in step with the model, and the renderer calls back to set its
// brightness. The server sends pickups and respawns as events, and clients replay only their
// visible and audible side.
const vxEventDef EV_DropToFloor("<dropToFloor>");
const vxEventDef EV_RespawnItem("respawn");
const vxEventDef EV_RespawnFx("<respawnFx>");
const vxEventDef EV_CheckWeaponNum("<checkWeaponNum>");
const vxEventDef EV_GetPlayerPos("<getplayerpos>");
const vxEventDef EV_HideObjective("<hideobjective>", "e");
const vxEventDef EV_CamShot("<camshot>");

CLASS_DECLARATION(vxEntity, vxItem)
EVENT(EV_DropToFloor, vxItem::Event_DropToFloor)
EVENT(EV_Touch, vxItem::Event_Touch)
EVENT(EV_Activate, vxItem::Event_Activate)
EVENT(EV_RespawnItem, vxItem::Event_Respawn)
EVENT(EV_RespawnFx, vxItem::Event_RespawnFx)
EVENT(EV_CheckWeaponNum, vxItem::Event_CheckWeaponNum)
END_CLASS

namespace {

const int SND_CHANNEL_ITEM = 7;
const int CONTENTS_CORPSE_MASK = 0x400;
const float FLOOR_SEARCH = 64.0f;
const float SPIN_FLOAT_HEIGHT = 32.0f;
const int REMOVE_AFTER_PICKUP_MS = 5000;
const float MULTIPLAYER_RESPAWN = 20.0f;

// Saturates, so a huge respawn time from a map does not overflow the int.
int SecondsToMs(float seconds) { return vxMath::FloatToIntSat(seconds * 1000.0f); }

// The turn and the bob depend on the game time alone, so every spinning item of a frame shares
// them: worked out once per game time (the game thread is the only caller).
struct vxSpinFrame {
    int time;
    vxMat3 axis;
    float bob;
};

// The returned reference is to one static record, which the next call with another time
// overwrites. The valid flag forces the first call to compute, even for a time equal to the
// initial -1.
const vxSpinFrame& SpinFrameAt(int time) {
    static vxSpinFrame frame = {-1, vxAngles(0.0f, 0.0f, 0.0f).ToMat3(), 0.0f};
    static bool valid = false;
    if (!valid || frame.time != time) {
        frame.time = time;
        // A full turn takes 4096 ms, as 4096 * 0.087890625 is 360; at time 1024 the yaw is -90
        // degrees. The mask keeps the value small, so the float stays exact in long games, and it
        // wraps just where the turn closes.
        frame.axis = vxAngles(0.0f, static_cast<float>(time & 4095) * -0.087890625f, 0.0f).ToMat3();
        // Ranges from 0 to 8 units, so the bob never takes the item below restOrigin. One swing
        // lasts about 1257 ms.
        frame.bob = 4.0f * (std::cos(static_cast<float>(time + 2000) * 0.005f) + 1.0f);
        valid = true;
    }
    return frame;
}

const vxMaterial* FindMaterial(const char* name) {
    return declManager ? declManager->FindMaterial(name, true) : nullptr;
}

}  // namespace

// Maps the position within a cycle to brightness: up over the first tenth, full for the second,
// down over the third, dark for the rest. Both 0.05 and 0.25 give 0.5. With the 2000 ms cycle of
// ModelCallback each of these phases lasts 200 ms.
float ItemShellPulse(float frac) {
    if (frac < 0.1f) {
        return frac * 10.0f;
    }
    if (frac < 0.2f) {
        return 1.0f;
    }
    if (frac < 0.3f) {
        return 1.0f - (frac - 0.2f) * 10.0f;
    }
    return 0.0f;
}

vxItem::vxItem()
    : pickupEnabled(true),
      weaponIndex(-1),
      restOrigin(0.0f, 0.0f, 0.0f),
      spin(false),
      pulse(false),
      shellHandle(-1),
      shellMaterial(nullptr),
      shellSeen(false),
      pulseStartTime(0),
      lastPulseCycle(0),
      lastShellViewTime(-1) {
    entityFlags.networkSync = true;
}

vxItem::~vxItem() { FreeShell(); }

// May be called repeatedly, since the handle goes back to -1. Without a render world the handle is
// just forgotten.
void vxItem::FreeShell() {
    if (shellHandle != -1) {
        if (gameRenderWorld) {
            gameRenderWorld->FreeEntityDef(shellHandle);
        }
        shellHandle = -1;
    }
}

void vxItem::Spawn() {
    if (spawnArgs.GetBool("dropToFloor", "0")) {
        // Posted rather than called, so the drop runs after the rest of Spawn has set spin and
        // restOrigin, which it uses and changes.
        PostEventAfterMs(&EV_DropToFloor, 0);
    }

    if (spawnArgs.FindKey("triggersize")) {
        // The size is half the edge: a triggersize of 16 makes a cube 32 units wide. The clip
        // model is linked again because its bounds changed.
        const float size = spawnArgs.GetFloat("triggersize", "0");
        vxTraceModel trm;
        trm.SetupBox(vxBounds(vxVec3(-size, -size, -size), vxVec3(size, size, size)));
        if (vxClipModel* clipModel = PhysicsObject()->GetClipModel(0)) {
            clipModel->LoadTraceModel(trm);
        }
        PhysicsObject()->LinkClip();
    }

    if (spawnArgs.GetBool("start_off", "0")) {
        PhysicsObject()->SetContents(0, -1);
        Hide();
    } else {
        PhysicsObject()->SetContents(CONTENTS_TRIGGER, -1);
    }

    const char* ownerName = spawnArgs.GetString("owner", "");
    if (ownerName[0]) {
        vxEntity* owner = gameLocal->FindEntityByName(ownerName);
        if (!owner) {
            gameLocal->RaiseError("Item couldn't find owner '%s'", ownerName);
        }
        // Gives the item to its owner through the ordinary touch path. The touch is handled after
        // Spawn, when pickupEnabled has its final value, and it has no effect unless the owner is
        // a player.
        PostEventAfterMs2(&EV_Touch, 0, owner, static_cast<vxTraceResult*>(nullptr));
    }

    spin = spawnArgs.GetBool("spin", "0") || gameLocal->isMultiplayer;
    if (spin) {
        SetActivityFlags(THINK_LOGIC);
    }
    pulse = !spawnArgs.GetBool("nopulse", "0");
    restOrigin = PhysicsObject()->GetOrigin(0);
    // Either key blocks pickup by touch. With triggerFirst the first activation lifts the block;
    // with no_touch alone the item can still be taken by activation.
    pickupEnabled = !(spawnArgs.GetBool("triggerFirst", "0") || spawnArgs.GetBool("no_touch", "0"));
    pulseStartTime = -1000;
    lastPulseCycle = -1;
    shellHandle = -1;
    SetShellMaterial("itemHighlightShell");

    if (spawnArgs.MatchPrefix("inv_weapon")) {
        // The weapon index is looked up through the local player, so during map loading the lookup
        // is put off by a millisecond of game time.
        if (gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
            PostEventAfterMs(&EV_CheckWeaponNum, 1);
        } else {
            Event_CheckWeaponNum();
        }
    }
}

void vxItem::SetShellMaterial(const char* name) { shellMaterial = FindMaterial(name); }

// The position is built from restOrigin each time instead of from the current origin, so the bob
// cannot drift. It is set before Present, so the model and the shell show this frame's place.
void vxItem::Think() {
    if ((thinkFlags & THINK_LOGIC) && spin) {
        const vxSpinFrame& frame = SpinFrameAt(gameLocal->time);
        SetAxis(frame.axis);
        vxVec3 origin = restOrigin;
        origin.z += frame.bob;
        PlaceAt(origin);
    }
    Present();
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

// A hidden item only stops updating its shell here; the shell already in the render world remains
// until FreeShell, which is why a pickup calls both.
void vxItem::Present() {
    vxEntity::Present();
    if (!IsHidden() && pulse) {
        UpdateShell();
    }
}

void vxItem::UpdateShell() {
    if (!gameRenderWorld) {
        return;
    }
    // The shell is a copy of the item's own render entity with another material, so it follows the
    // model, axis and origin exactly. The entity number is what lets the callback find the item
    // again.
    renderEntity_t shell = renderEntity;
    shell.customShader = shellMaterial;
    shell.callback = ModelCallback;
    shell.entityNum = entityNumber;
    if (shellHandle == -1) {
        shellHandle = gameRenderWorld->AddEntityDef(&shell);
    } else {
        gameRenderWorld->UpdateEntityDef(shellHandle, &shell);
    }
}

// Works out the pulse at the moment of drawing and returns true only when it has changed the
// shader parms. It is handed a render entity, not an item, so it looks the item up by number and
// checks range and class first.
bool vxItem::ModelCallback(renderEntity_t* renderEntity, const renderView_t* renderView) {
    if (!renderView) {
        return false;
    }
    const int number = renderEntity->entityNum;
    vxEntity* ent = number >= 0 && number < MAX_GENTITIES ? gameLocal->entities[number] : nullptr;
    vxItem* item = ent && ent->IsOfClass(vxItem::Type) ? static_cast<vxItem*>(ent) : nullptr;
    if (!item) {
        // Raised inside the renderer's front end this would unwind through it.
        gameLocal->PrintWarning("vxItem::ModelCallback: callback with NULL game entity");
        return false;
    }
    // One update per view time is enough; further calls for the same time leave the entity as it
    // is.
    if (item->lastShellViewTime == renderView->time) {
        return false;
    }
    item->lastShellViewTime = renderView->time;
    // Counts cycles of 2000 ms since pulseStartTime; 500 ms after the start this gives 0.25, a
    // half faded pulse.
    const float cycle = static_cast<float>(renderView->time - item->pulseStartTime) * 0.0005f;
    // On the first sight of the shell the cycle restarts at the current view time, so the pulse
    // begins with its rise instead of somewhere in the middle.
    if (!item->shellSeen) {
        item->shellSeen = true;
        if (cycle > static_cast<float>(item->lastPulseCycle)) {
            item->pulseStartTime = renderView->time;
            renderEntity->shaderParms[SHADERPARM_TIMEOFFSET] = 0.0f;
            return true;
        }
    }
    const float frac = cycle - std::trunc(cycle);
    renderEntity->shaderParms[SHADERPARM_TIMEOFFSET] = ItemShellPulse(frac);
    return true;
}

// Strips the prefix, so a key inv_health with value 25 becomes the attribute health with value 25.
void vxItem::GetAttributes(vxDict& attributes) const {
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("inv_"); kv; kv = spawnArgs.MatchPrefix("inv_", kv)) {
        // The prefix match ignores case; the attributes are the keys that begin with it exactly.
        if (std::strncmp(kv->GetKey().c_str(), "inv_", 4) == 0) {
            attributes.Set(kv->GetKey().c_str() + 4, kv->GetValue().c_str());
        }
    }
}

// A carried item hands over its spawn arguments, any other is offered as an entity. False means
// the player did not take it.
bool vxItem::GiveToPlayer(vxPlayer* player) {
    if (!player) {
        return false;
    }
    if (spawnArgs.GetBool("inv_carry", "0")) {
        return player->GiveInventoryItem(&spawnArgs);
    }
    return player->GiveItem(this);
}

// The order matters: when the player refuses the item, FinishPickup does not run and the item
// stays where it is.
bool vxItem::Pickup(vxPlayer* player) { return GiveToPlayer(player) && FinishPickup(player); }

void vxItem::CallPickupScript() {
    const char* funcName = spawnArgs.GetString("call", "");
    if (!funcName[0] || !gameLocal->program) {
        return;
    }
    if (const vxScriptFunction* func = gameLocal->program->FindFunction(funcName)) {
        vxThread* thread = new vxThread(func);
        thread->DelayedStart(0);
    }
}

// Runs after the item was given, and always returns true. With its contents cleared the item
// cannot be touched again while it waits, hidden, for a respawn or its removal.
bool vxItem::FinishPickup(vxPlayer* player) {
    if (gameLocal->isServer) {
        ServerSendEvent(EVENT_PICKUP, nullptr, false, -1);
    }
    PlaySoundByKey("snd_acquire", SND_CHANNEL_ITEM, 0, false, nullptr);
    CallPickupScript();
    ActivateTargets(player);
    PhysicsObject()->SetContents(0, -1);
    Hide();
    FreeShell();

    // In multiplayer a missing or zero respawn time becomes 20 seconds, so the effect is due at
    // 19500 ms and the item at 20000. Dropped items never respawn and go on to the removal test.
    float respawn = spawnArgs.GetFloat("respawn", "0");
    if (gameLocal->isMultiplayer && respawn == 0.0f) {
        respawn = MULTIPLAYER_RESPAWN;
    }
    const bool noRespawn = spawnArgs.GetBool("no_respawn", "0");
    if (respawn != 0.0f && !spawnArgs.GetBool("dropped", "0") && !noRespawn) {
        if (spawnArgs.GetString("fxRespawn", "")[0]) {
            PostEventAfterMs(&EV_RespawnFx, SecondsToMs(respawn - 0.5f));
        }
        // An item with no_respawn takes neither branch: it stays in the game hidden. The same
        // holds for objectives and carried items that have no respawn time.
        PostEventAfterMs(&EV_RespawnItem, SecondsToMs(respawn));
    } else if (!spawnArgs.GetBool("inv_objective", "0") && !noRespawn && !spawnArgs.GetBool("inv_carry", "0")) {
        // Time for the pickup sound.
        PostEventAfterMs(&EV_ImmediateRemove, REMOVE_AFTER_PICKUP_MS);
    }
    ClearActivityFlags(THINK_LOGIC);
    return true;
}

// Shared by the server's event and the clients' network event, so it sends nothing itself. The
// pending respawn is cancelled at the end, or an item brought back early would respawn a second
// time.
void vxItem::Respawn() {
    SetActivityFlags(THINK_LOGIC);
    Show();
    pulseStartTime = -1000;
    lastPulseCycle = -1;
    PhysicsObject()->SetContents(CONTENTS_TRIGGER, -1);
    PlaceAt(restOrigin);
    PlaySoundByKey("snd_respawn", SND_CHANNEL_ITEM, 0, false, nullptr);
    CancelEvents(&EV_RespawnItem);
}

void vxItem::Event_Respawn() {
    if (gameLocal->isServer) {
        ServerSendEvent(EVENT_RESPAWN, nullptr, false, -1);
    }
    Respawn();
}

// The null origin and axis put the effect at the item's own place, and it is bound there, with -1
// for no joint.
void vxItem::StartRespawnFx() {
    const char* fx = spawnArgs.GetString("fxRespawn", "");
    if (fx[0]) {
        vxEntityFx::StartFxOnEntity(fx, nullptr, nullptr, this, true, true, -1);
    }
}

void vxItem::Event_RespawnFx() {
    if (gameLocal->isServer) {
        ServerSendEvent(EVENT_RESPAWNFX, nullptr, false, -1);
    }
    StartRespawnFx();
}

// Bound items are left to their master. Otherwise the item's bounds are swept 64 units down; if
// nothing is hit, it ends up at the bottom of the sweep.
void vxItem::Event_DropToFloor() {
    if (GetBindMaster() && GetBindMaster() != this) {
        return;
    }
    const vxVec3 start = renderEntity.origin;
    vxVec3 end = start;
    end.z -= FLOOR_SEARCH;
    vxTraceResult trace;
    gameLocal->clip.TraceBounds(trace, start, end, renderEntity.bounds,
                                spin ? CONTENTS_SOLID : (CONTENTS_SOLID | CONTENTS_CORPSE_MASK), this);
    // A spinning item floats: with the sweep ending at height 100 it rests at 132 and bobs up to
    // 140. The next Think lifts it there from the floor position set below.
    if (spin) {
        restOrigin = trace.endpos;
        restOrigin.z += SPIN_FLOAT_HEIGHT;
    }
    PlaceAt(trace.endpos);
}

// Without a local player weaponIndex keeps its value, -1 from the constructor.
void vxItem::Event_CheckWeaponNum() {
    if (vxEntity* local = gameLocal->LocalPlayer()) {
        weaponIndex = static_cast<vxPlayer*>(local)->WeaponIndexForItem(this);
    }
}

void vxItem::Event_Touch(vxEntity* other, vxTraceResult*) {
    if (other && other->IsOfClass(vxPlayer::Type) && pickupEnabled) {
        Pickup(static_cast<vxPlayer*>(other));
    }
}

// With triggerFirst the first activation only arms the item, whoever triggers it; from then on
// touching works, and so does another activation by a player.
void vxItem::Event_Activate(vxEntity* activator) {
    if (!pickupEnabled && spawnArgs.GetBool("triggerFirst", "0")) {
        pickupEnabled = true;
        return;
    }
    if (activator && activator->IsOfClass(vxPlayer::Type)) {
        Pickup(static_cast<vxPlayer*>(activator));
    }
}

// Thinks only on new frames, so a frame that is run again does not repeat the work.
void vxItem::ClientThink() {
    if (gameLocal->isNewFrame) {
        Think();
    }
}

// A single bit, which ReadFromSnapshot must read back with the same width to keep the message
// aligned.
void vxItem::WriteToSnapshot(vxBitMsgDelta& msg) const { msg.WriteBits(IsHidden() ? 1 : 0, 1); }

void vxItem::ReadFromSnapshot(vxBitMsgDelta& msg) {
    if (msg.ReadBits(1)) {
        Hide();
    } else {
        Show();
    }
}

// A pickup here plays the sound and removes the visuals but gives nothing, starts no script and
// fires no targets; those happen in FinishPickup. Unknown events go to the base class.
bool vxItem::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    switch (event) {
        case EVENT_PICKUP:
            PlaySoundByKey("snd_acquire", SND_CHANNEL_ITEM, 0, false, nullptr);
            Hide();
            FreeShell();
            return true;
        case EVENT_RESPAWN: Respawn(); return true;
        case EVENT_RESPAWNFX: StartRespawnFx(); return true;
        default: return vxEntity::ClientReceiveEvent(event, time, msg);
    }
}

// The order must match Restore. The shell handle is left out, as it is only valid in the render
// world that issued it.
void vxItem::Save(vxSaveGame* savefile) const {
    savefile->WriteVec3(restOrigin);
    savefile->WriteBool(spin);
    savefile->WriteBool(pulse);
    savefile->WriteBool(pickupEnabled);
    savefile->WriteMaterial(shellMaterial);
    savefile->WriteBool(shellSeen);
    savefile->WriteInt(pulseStartTime);
    savefile->WriteInt(lastPulseCycle);
    savefile->WriteInt(lastShellViewTime);
    savefile->WriteInt(weaponIndex);
}

void vxItem::Restore(vxRestoreGame* savefile) {
    savefile->ReadVec3(restOrigin);
    savefile->ReadBool(spin);
    savefile->ReadBool(pulse);
    savefile->ReadBool(pickupEnabled);
    savefile->ReadMaterial(shellMaterial);
    savefile->ReadBool(shellSeen);
    savefile->ReadInt(pulseStartTime);
    savefile->ReadInt(lastPulseCycle);
    savefile->ReadInt(lastShellViewTime);
    savefile->ReadInt(weaponIndex);
    // The shell is added again at the next presentation.
    shellHandle = -1;
}
