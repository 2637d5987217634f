// Projectile launchers, random spawners and selectors, and radio chatter.
#include "game/entities/ProjLauncher.h"

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/items/Projectile.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "sound/SoundShader.h"
#include "ui/UserInterface.h"

namespace {

// Launches projectiles, spawns entities from a random list, chooses among targets at random and
// plays radio chatter with a matching hud state. A launcher resolves and tests its definition at
// spawn, and its activation and script events all go through FireProjectile. A random spawner
// counts its list and prepares a dictionary at spawn, then spawns from it on activation; the
// spawner selector reads those counts as weights. The chatter entity raises the hud state, then
// posts an event to itself that lowers it and activates the targets.
const int SND_CHANNEL_RADIO = 11;
const int RADIO_TAIL_MS = 150;
const int PERCENT = 100;

// The activator when it is a player, else the local player; null without one.
vxPlayer* ChatterPlayer(vxEntity* activator) {
    vxEntity* ent = activator && activator->IsOfClass(vxPlayer::Type) ? activator : gameLocal->LocalPlayer();
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

}  // namespace

vxProjLauncher::vxProjLauncher() : projectileDef(nullptr) {}

// A definition that is missing or has no keys counts as none, so projectileDef is either null or
// has something to spawn from.
const vxDict* vxProjLauncher::UsableDef(const char* defName) {
    const vxDict* def = gameLocal->FindEntityDefDict(defName, true);
    return def && def->GetNumKeyVals() ? def : nullptr;
}

void vxProjLauncher::Spawn() {
    projectileName = spawnArgs.GetString("def_projectile");
    projectileDef = nullptr;
    if (projectileName.Length() == 0) {
        return;
    }
    projectileDef = UsableDef(projectileName.c_str());
    if (!projectileDef) {
        gameLocal->PrintWarning("No projectile defined in '%s'", projectileName.c_str());
        // Save then writes an empty name, so Restore skips the lookup and the launcher stays
        // without a projectile.
        projectileName.Clear();
        return;
    }
    // One test spawn, so a definition of the wrong kind is found at load time.
    vxEntity* test = nullptr;
    gameLocal->SpawnEntityFromDict(*projectileDef, &test);
    if (!test) {
        gameLocal->RaiseError("Could not spawn entityDef '%s'", projectileDef->GetString("classname"));
    }
    if (!test->IsOfClass(vxProjectile::Type)) {
        // Copied before the delete so that the message does not depend on the destroyed entity.
        const vxStr className = test->ClassName();
        delete test;
        gameLocal->RaiseError("'%s' is not an vxProjectile", className.c_str());
    }
    delete test;
}

void vxProjLauncher::Save(vxSaveGame* savefile) const { savefile->WriteString(projectileName.c_str()); }

// The record holds only the name, so the definition is looked up again. The test spawn is not
// repeated.
void vxProjLauncher::Restore(vxRestoreGame* savefile) {
    savefile->ReadString(projectileName);
    projectileDef = projectileName.Length() ? UsableDef(projectileName.c_str()) : nullptr;
}

// Gives null on a client or without a definition, and the script events hand that null on to the
// script.
vxProjectile* vxProjLauncher::FireProjectile(const vxVec3& dir) {
    if (gameLocal->isClient || !projectileDef) {
        return nullptr;
    }
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(*projectileDef, &ent);
    if (!ent || !ent->IsOfClass(vxProjectile::Type)) {
        gameLocal->RaiseError("'%s' was not able to fire the projectile", name.c_str());
    }
    vxProjectile* proj = static_cast<vxProjectile*>(ent);
    if (projectileDef->GetBool("net_instanthit", "0")) {
        proj->entityFlags.networkSync = false;
    }
    const vxVec3 start = physics->GetOrigin();
    // A bound launcher names its bind master as owner of the shot but still fires from its own
    // origin.
    vxEntity* owner = bindMaster ? bindMaster : this;
    proj->PrepareLaunch(owner, start, dir);
    proj->Launch(start, dir, vxVec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f);
    return proj;
}

vxVec3 vxProjLauncher::Forward() const { return physics->GetAxis().ToAngles().ToForward(); }

// Gives the direction from the launcher's origin to the target's present position, with no lead
// for its movement. An offset of (30, 0, 40) has length 50 and becomes (0.6, 0, 0.8).
vxVec3 vxProjLauncher::GetAimDir(vxEntity* target) const {
    if (!target) {
        return Forward();
    }
    // A player is aimed at the head, another character at the chest, anything else at its middle.
    vxVec3 aimPoint = target->PhysicsObject()->GetAbsBounds().GetCenter();
    if (target->IsOfClass(vxActor::Type)) {
        vxVec3 head;
        vxVec3 chest;
        static_cast<vxActor*>(target)->GetAimPoints(target->PhysicsObject()->GetOrigin(), head, chest);
        aimPoint = target->IsOfClass(vxPlayer::Type) ? head : chest;
    }
    vxVec3 dir = aimPoint - physics->GetOrigin();
    dir.Normalize();
    return dir;
}

void vxProjLauncher::Event_Activate(vxEntity*) { FireProjectile(Forward()); }

// The vector carries three angles, not a direction; ToForward makes the direction from them.
void vxProjLauncher::Event_FireProjectile(const vxVec3* angles) {
    const vxAngles ang(angles->x, angles->y, angles->z);
    vxThread::ReturnEntity(FireProjectile(ang.ToForward()));
}

void vxProjLauncher::Event_FireProjAtTarget(vxEntity* target) {
    vxThread::ReturnEntity(FireProjectile(GetAimDir(target)));
}

vxRandomSpawner::vxRandomSpawner() : listCount(0) {}

void vxRandomSpawner::Spawn() {
    listCount = 0;
    Hide();
    physics->SetContents(0);
    const vxDict* list = gameLocal->FindEntityDefDict(spawnArgs.GetString("def_rndlist"), false);
    if (!list) {
        gameLocal->PrintWarning("No valid 'def_rndlist' found on %s.", name.c_str());
        return;
    }
    // Keys that begin with def are counted here, not chosen from: listCount serves as the test for
    // an empty list and as the weight in vxRandomSpawnerSelector.
    for (const vxKeyValue* kv = list->MatchPrefix("def"); kv; kv = list->MatchPrefix("def", kv)) {
        listCount++;
    }
    if (!listCount) {
        gameLocal->PrintWarning("%s 's list is empty (check 'def_rndlist' key).", name.c_str());
        return;
    }
    // Built only once the list is known to hold something, so a positive listCount goes with a
    // filled spawnDict. The name is removed so that the spawned entity does not carry the
    // spawner's own.
    spawnDict = spawnArgs;
    vxGameLocal::StripSpawnClassKeys(spawnDict);
    spawnDict.Delete("name");
    spawnDict.Delete("triggerOnSpawn");
    spawnDict.Set("random_class", "1");
    // Walks spawnArgs while deleting from the copy, so the deletions cannot disturb the iteration.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("editor"); kv; kv = spawnArgs.MatchPrefix("editor", kv)) {
        spawnDict.Delete(kv->GetKey().c_str());
    }
}

void vxRandomSpawner::Save(vxSaveGame* savefile) const {
    savefile->WriteDict(&spawnDict);
    savefile->WriteInt(listCount);
}

void vxRandomSpawner::Restore(vxRestoreGame* savefile) {
    savefile->ReadDict(spawnDict);
    savefile->ReadInt(listCount);
}

void vxRandomSpawner::Event_Activate(vxEntity* activator) {
    gameLocal->Print("*** vxRandomSpawner::Event_Activate: *** \n");
    if (listCount < 1) {
        gameLocal->PrintWarning("%s 's list is empty (check 'def_rndlist' key).", name.c_str());
        return;
    }
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(spawnDict, &ent);
    // Read from spawnArgs because Spawn removed the key from spawnDict.
    if (ent && spawnArgs.GetBool("triggerOnSpawn", "1")) {
        ent->PostEventAfterMs1(&EV_Activate, 0, activator);
    }
}

// Picks a spawner with a chance proportional to its list count. With counts 3, 0 and 5 the total
// is 8: draws 0 to 2 take the first, 3 to 7 the third, and the second is never taken.
void vxRandomSpawnerSelector::Event_Activate(vxEntity*) {
    if (!targets.Num()) {
        gameLocal->PrintWarning("%s has no targets!", name.c_str());
        return;
    }
    // Counts from a damaged save could be anything: only positive ones weigh, in 64 bits.
    long long total = 0;
    for (int i = 0; i < targets.Num(); i++) {
        const vxEntity* ent = targets[i].GetEntity();
        if (ent && ent->IsOfClass(vxRandomSpawner::Type)) {
            const int n = static_cast<const vxRandomSpawner*>(ent)->ListCount();
            total += n > 0 ? n : 0;
        }
    }
    if (total == 0) {
        gameLocal->PrintWarning("%s: its targets are empty!", name.c_str());
        return;
    }
    const long long r = gameLocal->random.RandomInt() % total;
    long long sum = 0;
    // This pass must count the same targets in the same way as the first, or the sum could end
    // below total and a draw would select nothing.
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = targets[i].GetEntity();
        if (!ent || !ent->IsOfClass(vxRandomSpawner::Type)) {
            continue;
        }
        const int n = static_cast<const vxRandomSpawner*>(ent)->ListCount();
        sum += n > 0 ? n : 0;
        if (r < sum) {
            ent->PostEventAfterMs1(&EV_Activate, 0, this);
            return;
        }
    }
}

void vxRandomTargetSelector::Event_Activate(vxEntity*) {
    const int pct = spawnArgs.GetInt("randomPct", "100");
    // At 100, the default, or more, no random number is drawn and the target always fires.
    if (pct < PERCENT) {
        // 99 always fires and 0 fires once in a hundred: only a draw above pct refuses.
        const int r = gameLocal->random.RandomInt() % PERCENT;
        if (r > pct) {
            return;
        }
    }
    vxEntity* target = RandomTarget(nullptr);
    if (!target) {
        gameLocal->PrintWarning("%s no target selected!", name.c_str());
        return;
    }
    target->PostEventAfterMs1(&EV_Activate, 0, this);
}

vxFuncRadioChatter::vxFuncRadioChatter() : chatterTime(0.0f) {}

void vxFuncRadioChatter::Spawn() { chatterTime = spawnArgs.GetFloat("time", "5.0"); }

void vxFuncRadioChatter::Save(vxSaveGame* savefile) const { savefile->WriteFloat(chatterTime); }

void vxFuncRadioChatter::Restore(vxRestoreGame* savefile) { savefile->ReadFloat(chatterTime); }

// With a sound, chatterTime follows its length: 2000 ms gives (2000 + 150) * 0.001 = 2.15 s.
// Without one the stored value stands, which Spawn took from the time key.
void vxFuncRadioChatter::Event_Activate(vxEntity* activator) {
    vxPlayer* player = ChatterPlayer(activator);
    if (!player) {
        return;
    }
    if (player->hud) {
        player->hud->HandleNamedEvent("radioChatterUp");
    }
    const char* sound = spawnArgs.GetString("snd_radiochatter");
    if (sound[0]) {
        const vxSoundShader* shader = declManager ? declManager->FindSoundShader(sound, true) : nullptr;
        int length = 0;
        player->StartSoundShader(shader, SND_CHANNEL_RADIO, SSF_GLOBAL, false, &length);
        chatterTime = (static_cast<float>(length) + static_cast<float>(RADIO_TAIL_MS)) * 0.001f;
    }
    // Posted even when there is no hud or sound, because the same event also activates the
    // targets.
    PostEventAfterSec1(&EV_ResetRadioHud, chatterTime, player);
}

// The targets fire here, once the chatter time has passed, and do so even when no player is found;
// the activator they get is then null.
void vxFuncRadioChatter::Event_Resetradiohud(vxEntity* activator) {
    vxPlayer* player = ChatterPlayer(activator);
    if (player && player->hud) {
        player->hud->HandleNamedEvent("radioChatterDown");
    }
    ActivateTargets(player);
}
