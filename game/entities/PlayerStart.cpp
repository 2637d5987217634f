// Player starts with their staged teleport, activators and path corners.
#include "game/entities/PlayerStart.h"

#include "core/lib/BitMsg.h"
#include "core/lib/Color.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/network/NetEventQueue.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundWorld.h"

namespace {

// Moves a player to a start point, at once or in three timed stages, fires triggers by contact and
// picks random path nodes. A teleport begins in Event_Activate, which either runs the stages
// through events the start posts to itself or, on a multiplayer server, sends the player's number
// to the clients and teleports directly. Both routes end in TeleportPlayer. A client turns the
// received number back into a player and feeds it to the same Event_Activate. The step reached is
// kept in teleportStage and saved, so a stage event handled after a load continues from there.
const int SND_CHANNEL_ANY = 0;
const int SND_CHANNEL_TELEPORT = 4;
const int ENTITY_NUMBER_BITS = 12;
const int TELEPORT_FLASH_MS = 125;
const int TELEPORT_INFLUENCE = 3;
const float TELEPORT_FADE_DB = -20.0f;
const float TELEPORT_RECOVER_SECONDS = 0.25f;
const int MAX_PATH_CANDIDATES = 4096;

vxPlayer* AsPlayer(vxEntity* ent) {
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

void FadeSoundClassZero(float to, float over) {
    if (gameSoundWorld) {
        gameSoundWorld->FadeSoundClasses(0, to, over);
    }
}

}  // namespace

vxPlayerStart::vxPlayerStart() : teleportStage(0) {}

void vxPlayerStart::Spawn() { teleportStage = 0; }

void vxPlayerStart::Save(vxSaveGame* savefile) const { savefile->WriteInt(teleportStage); }

void vxPlayerStart::Restore(vxRestoreGame* savefile) { savefile->ReadInt(teleportStage); }

void vxPlayerStart::Event_Activate(vxEntity* activator) {
    vxPlayer* player = AsPlayer(activator);
    if (!player) {
        player = AsPlayer(gameLocal->LocalPlayer());
    }
    if (!player) {
        return;
    }
    // The staged route returns before the network send below, so it sends no EVENT_TELEPORTPLAYER.
    // The stage is reset first because Event_TeleportStage acts on whatever step is stored.
    if (spawnArgs.GetInt("visualFx", "0")) {
        teleportStage = 0;
        Event_TeleportStage(player);
        return;
    }
    if (gameLocal->isMultiplayer && gameLocal->isServer) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        // ClientReceiveEvent must read the same number of bits; 12 bits hold the numbers 0 to
        // 4095.
        msg.WriteBits(player->entityNumber, ENTITY_NUMBER_BITS);
        ServerSendEvent(EVENT_TELEPORTPLAYER, &msg, false, -1);
    }
    TeleportPlayer(player);
}

// True means the event was consumed: a teleport event with a bad number or a non-player entity is
// dropped but still reported as handled. Other events go to the base class.
bool vxPlayerStart::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    if (event != EVENT_TELEPORTPLAYER) {
        return vxEntity::ClientReceiveEvent(event, time, msg);
    }
    // A short message reads -1.
    const int number = msg.ReadBits(ENTITY_NUMBER_BITS);
    if (number < 0 || number >= MAX_GENTITIES) {
        return true;
    }
    if (vxPlayer* player = AsPlayer(gameLocal->entities[number])) {
        Event_Activate(player);
    }
    return true;
}

// Runs one step per call and posts the event for the next. With teleportDelay 2, step 0 starts the
// flash, the visuals and the sound fade at 0 s, step 1 begins to bring the sound back at 2 s, and
// step 2 moves the player at 2.25 s, clears the effects and rewinds the stage to 0.
void vxPlayerStart::Event_TeleportStage(vxEntity* ent) {
    vxPlayer* player = AsPlayer(ent);
    if (!player) {
        gameLocal->PrintWarning("vxPlayerStart::Event_TeleportStage: entity is not an vxPlayer\n");
        return;
    }
    const float delay = spawnArgs.GetFloat("teleportDelay", "0");
    switch (teleportStage) {
        case 0:
            player->FadeScreenToClear(colorWhite, TELEPORT_FLASH_MS);
            player->ChangeInfluenceLevel(TELEPORT_INFLUENCE);
            player->SetInfluenceVisuals(spawnArgs.GetString("mtr_teleportFx"), 0.0f, nullptr, nullptr);
            FadeSoundClassZero(TELEPORT_FADE_DB, delay);
            player->PlaySoundByKey("snd_teleport_start", SND_CHANNEL_TELEPORT, 0, false, nullptr);
            // Advanced before the event is posted, so the next call finds step 1 even with a delay
            // of 0.
            teleportStage++;
            PostEventAfterSec1(&EV_TeleportStage, delay, player);
            break;
        case 1:
            FadeSoundClassZero(0.0f, TELEPORT_RECOVER_SECONDS);
            teleportStage++;
            PostEventAfterSec1(&EV_TeleportStage, TELEPORT_RECOVER_SECONDS, player);
            break;
        case 2:
            player->SetInfluenceVisuals(nullptr, 0.0f, nullptr, nullptr);
            TeleportPlayer(player);
            player->StopSound(SND_CHANNEL_TELEPORT, false);
            player->ChangeInfluenceLevel(0);
            teleportStage = 0;
            break;
        default: break;
    }
}

// visualEffect is both switch and duration: when it is nonzero and visualView names an existing
// entity, the player sees the arrival through that entity for that many seconds. If either is
// missing, the player is simply placed facing along the start's own axis.
void vxPlayerStart::TeleportPlayer(vxPlayer* player) {
    const float push = spawnArgs.GetFloat("push", "300");
    const float visualEffect = spawnArgs.GetFloat("visualEffect", "0");
    const char* viewName = spawnArgs.GetString("visualView", "");
    vxEntity* view = viewName[0] ? gameLocal->FindEntityByName(viewName) : nullptr;

    if (visualEffect != 0.0f && view) {
        player->Teleport(physics->GetOrigin(), vxAngles(0.0f, 0.0f, 0.0f), this);
        player->PlaySoundByKey("snd_teleport_enter", SND_CHANNEL_ANY, 0, false, nullptr);
        player->SetExternalCamera(view);
        if (!gameLocal->isClient) {
            player->PostEventAfterSec(&EV_Player_ExitTeleporter, visualEffect);
        }
        return;
    }
    player->Teleport(physics->GetOrigin(), physics->GetAxis().ToAngles(), nullptr);
    // The push follows the first row of the start's axis: the default 300 with a row of (0, 1, 0)
    // gives the velocity (0, 300, 0).
    if (gameLocal->isMultiplayer && player->PhysicsObject()) {
        player->PhysicsObject()->SetLinearVelocity(push * physics->GetAxis()[0], 0);
    }
}

vxActivator::vxActivator() : stayOn(false) {}

void vxActivator::Spawn() {
    spawnArgs.GetBool("stay_on", "0", stayOn);
    const bool startOff = spawnArgs.GetBool("start_off", "0");
    // Touches triggers but blocks nothing.
    physics->SetClipBox(vxBounds(vxVec3(-4.0f, -4.0f, -4.0f), vxVec3(4.0f, 4.0f, 4.0f)), 1.0f);
    physics->SetContents(0);
    if (!startOff) {
        SetActivityFlags(THINK_LOGIC);
    }
}

void vxActivator::Save(vxSaveGame* savefile) const { savefile->WriteBool(stayOn); }

// The think bits came back with the entity's own record: an activator switched off before the
// save stays off.
void vxActivator::Restore(vxRestoreGame* savefile) { savefile->ReadBool(stayOn); }

// Unless stayOn is set, the first think in which ContactTriggers reports a contact switches the
// activator off, and it needs another activation to work again. Physics and presentation go on
// either way.
void vxActivator::Think() {
    RunPhysics();
    if ((thinkFlags & THINK_LOGIC) && ContactTriggers() && !stayOn) {
        ClearActivityFlags(THINK_LOGIC);
    }
    Present();
}

void vxActivator::Event_Activate(vxEntity*) {
    if (thinkFlags & THINK_LOGIC) {
        ClearActivityFlags(THINK_LOGIC);
    } else {
        SetActivityFlags(THINK_LOGIC);
    }
}

// Collects the matching targets first and then draws one index, so a corner listed twice is twice
// as likely. Targets that no longer exist are skipped.
vxPathCorner* vxPathCorner::RandomPath(const vxEntity* source, const vxEntity* ignore) {
    vxPathCorner* candidates[MAX_PATH_CANDIDATES];
    int count = 0;
    // The count limit keeps the writes inside the stack array; entries after 4096 matches are not
    // considered.
    for (int i = 0; i < source->targets.Num() && count < MAX_PATH_CANDIDATES; i++) {
        vxEntity* ent = source->targets[i].GetEntity();
        if (ent && ent != ignore && ent->IsOfClass(vxPathCorner::Type)) {
            candidates[count++] = static_cast<vxPathCorner*>(ent);
        }
    }
    if (!count) {
        return nullptr;
    }
    return candidates[gameLocal->random.RandomInt() % count];
}

void vxPathCorner::DrawDebugInfo() {
    if (!gameRenderWorld) {
        return;
    }
    const vxBounds box(vxVec3(-4.0f, -4.0f, -8.0f), vxVec3(4.0f, 4.0f, 64.0f));
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (ent->IsOfClass(vxPathCorner::Type)) {
            gameRenderWorld->DebugBounds(colorRed, box, ent->PhysicsObject()->GetOrigin(), 0);
        }
    }
}

void vxPathCorner::Event_RandomPath() { vxThread::ReturnEntity(RandomPath(this, nullptr)); }
