// The bot's life cycle: construction, its script links, spawning and attaching its weapons, save
// and restore, death and destruction.
#include "game/ai/AIBot.h"

#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/ai/AIMath.h"
#include "game/items/Item.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"

namespace {

// Kinds passed to GetVariable: the boolean kind goes with links written through an int pointer,
// the float kind with a float pointer. An entry's kind in LinkScriptVariables and the cast of its
// result have to change together.
const int SCRIPT_BOOLEAN_KIND = 14;
const int SCRIPT_FLOAT_KIND = 4;

// With this prefix a key "def_weapon_shotgun" yields the weapon name "shotgun". The bare name is
// then itself a key in the bot's spawn arguments, holding the enabled flag.
const char* const WEAPON_PREFIX = "def_weapon_";

const float DROP_SPEED = 150.0f;
const float DROP_PITCH = -60.0f;
const int DROP_ACTIVATE_MS = 200;

}  // namespace

// A new bot is unarmed, and its script links stay null until LinkScriptVariables runs. SetBotBool
// skips a null link, so flags may be set before then without effect.
vxAI_Bot::vxAI_Bot()
    : leaveNodeToFight(nullptr),
      sayHint(nullptr),
      canSpeak(false),
      currentWeapon(-1),
      lastEnemyUpdateTime(0),
      hitCheckResult(false),
      hitCheckTime(0),
      noSelfDamageResult(false),
      noSelfDamageTime(0),
      lastWeaponChangeTime(0),
      weaponChanged(nullptr),
      weaponNeedReload(nullptr) {
    weapons.SetGranularity(1);
    // The locks are static, so constructing one bot moves the chatter locks of every bot to the
    // present time.
    for (int& lock : botChatterLockTimes) {
        lock = gameLocal->time;
    }
}

vxAI_Bot::~vxAI_Bot() {
    // The script's destructor may still ask for the weapons: run it before they go.
    DeconstructScriptObject();
    // The script object is freed only once its destructor has run, since that destructor still
    // works on it.
    scriptObject.Free();
    RemoveWeaponEntities();
    // In any other game state the squad is left alone and the bot goes without telling it.
    if (gameLocal->GameState() == GAME_STATE_RUNNING) {
        LeaveSquad();
    }
    // The records go last, because RemoveWeaponEntities walks them to find the entities and the
    // clip models it frees.
    weapons.Clear();
}

// Fetches pointers into the script object's variables. They are addresses and are not saved, so
// both Spawn and Restore have to call this. All four variables are required, even where a bot's
// script has no use for one.
void vxAI_Bot::LinkScriptVariables() {
    static const struct {
        const char* name;
        int kind;
    } vars[] = {
        {"AI_WEAPON_CHANGED", SCRIPT_BOOLEAN_KIND},
        {"AI_WEAPON_NEED_RELOAD", SCRIPT_BOOLEAN_KIND},
        {"AI_LEAVE_NODE_TO_FIGHT", SCRIPT_BOOLEAN_KIND},
        {"AI_SAY_HINT", SCRIPT_FLOAT_KIND},
    };
    unsigned char* found[4];
    for (int i = 0; i < 4; i++) {
        found[i] = scriptObject.GetVariable(vars[i].name, vars[i].kind);
        if (!found[i]) {
            // The map ends, not the program: a mistyped script object is bad input.
            gameLocal->RaiseError("Missing '%s' field in script object '%s'", vars[i].name, scriptObject.GetTypeName());
        }
    }
    // The indices follow the order of the table above. Moving a row without moving its assignment
    // would link a flag to another variable.
    weaponChanged = reinterpret_cast<int*>(found[0]);
    weaponNeedReload = reinterpret_cast<int*>(found[1]);
    leaveNodeToFight = reinterpret_cast<int*>(found[2]);
    sayHint = reinterpret_cast<float*>(found[3]);
}

// The order matters: weapons must exist before one can be selected, and the selection must stand
// before the others are hidden, because ShowCurrentWeaponOnly goes by currentWeapon.
void vxAI_Bot::Spawn() {
    LinkScriptVariables();
    SpawnWeapons();
    SelectInitialWeapon();
    ShowCurrentWeaponOnly();
    canSpeak = spawnArgs.GetBool("can_speak", "0");
}

void vxAI_Bot::SpawnWeapons() {
    // Passing the previous pair back makes the search go on from there, so each matching key gives
    // one weapon. The weapon's index is therefore its place in this walk.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix(WEAPON_PREFIX, nullptr); kv;
         kv = spawnArgs.MatchPrefix(WEAPON_PREFIX, kv)) {
        vxEntity* ent = SpawnAttachmentEntity(kv->GetValue().c_str());
        vxStr weaponName = kv->GetKey();
        weaponName.StripLeadingString(WEAPON_PREFIX);
        weaponName.StripTrailingString(WEAPON_PREFIX);
        AddWeapon(ent, weaponName.c_str());
    }
}

// Fills only the bind joint and channel of the record. It places the weapon at the joint's
// position for the current game time, then binds it to the bot.
void vxAI_Bot::AttachWeapon(vxEntity* weapon, vxBotWeapon& record) {
    const char* jointName = weapon->spawnArgs.GetString("bindJoint", "");
    record.bindJoint = animator.GetJointHandle(jointName);
    // A handle of -1 means the model has no such joint. The weapon would have nothing to hang on,
    // so the map ends here.
    if (record.bindJoint == -1) {
        gameLocal->RaiseError("Joint '%s' not found for attaching '%s' on '%s'", jointName,
                              weapon->spawnArgs.GetString("classname"), Name());
    }
    record.bindChannel = animator.GetChannelForJoint(record.bindJoint);

    vxAngles angles(0.0f, 0.0f, 0.0f);
    weapon->spawnArgs.GetAngles("angles", "0 0 0", angles);
    vxVec3 offset(0.0f, 0.0f, 0.0f);
    weapon->spawnArgs.GetVector("origin", "0 0 0", offset);

    vxVec3 jointOrigin;
    vxMat3 jointAxis;
    JointWorldTransform(record.bindJoint, gameLocal->time, jointOrigin, jointAxis);
    // The "origin" offset is turned by the axis of the bot's model, not by that of the joint,
    // while the "angles" on the next line are relative to the joint. Both are set before the bind,
    // so the weapon already sits in place when it is attached.
    weapon->PlaceAt(jointOrigin + offset * renderEntity.axis);
    weapon->SetAxis(angles.ToMat3() * jointAxis);
    weapon->BindToJointHandle(this, record.bindJoint, true);
    // Copied once at the attachment; a later change of the bot's own flag does not pass through
    // here.
    weapon->cinematic = cinematic;
}

// Appends a record and makes it the current weapon for the time being, since CreateProjectile
// works on the current weapon and MeasureProjectile needs it. SelectInitialWeapon later replaces
// this provisional choice.
void vxAI_Bot::AddWeapon(vxEntity* weapon, const char* weaponName) {
    weapons.Append(vxBotWeapon());
    currentWeapon = weapons.Num() - 1;
    // The reference is taken after the Append, because growing the list may move its records.
    vxBotWeapon& w = weapons[currentWeapon];
    w.entity = weapon;
    AttachWeapon(weapon, w);

    vxAnimator* weaponAnim = weapon->GetAnimator();
    if (weaponAnim && weaponAnim->ModelHandle()) {
        w.fireJoint = weaponAnim->GetJointHandle(weapon->spawnArgs.GetString("fireJoint", "barrel"));
        w.flashJoint = weaponAnim->GetJointHandle("flash");
    } else {
        // Without a fire joint WeaponMuzzle falls back to the bind joint on the bot, so such a
        // weapon can still fire.
        w.fireJoint = -1;
        w.flashJoint = -1;
    }
    w.name = weaponName;
    // The flag comes from the bot's arguments, not the weapon's. A bot with "def_weapon_shotgun"
    // also needs "shotgun" set to a nonzero number, else the weapon is carried but disabled.
    w.enabled = spawnArgs.GetInt(weaponName, "0") != 0;

    const vxDict& args = weapon->spawnArgs;
    const char* projectileName = args.GetString("def_projectile", "");
    // A weapon without a projectile keeps the record's defaults. Its null projectileDef is what
    // the fire checks and the launch test to refuse it.
    if (*projectileName) {
        MeasureProjectile(w, projectileName);
        vxBotWeapon& m = w;
        m.attackAccuracy = args.GetFloat("attack_accuracy", "1");
        m.projectileSpread = args.GetFloat("projectile_spread", "0");
        m.numProjectiles = args.GetInt("num_projectiles", "1");
        m.fireMode = args.GetInt("fireMode", "0");
        m.clipSize = args.GetInt("clipSize", "0");
        // A negative size becomes 0, which stands for unlimited ammunition, so later code needs to
        // test only for sizes above 0.
        if (m.clipSize < 0) {
            m.clipSize = 0;
        }
        m.ammoInClip = m.clipSize;
        m.reloadTolerance = args.GetInt("reloadTolerance", "0");
        m.minSelfDmgDistance = args.GetFloat("minSelfDmgDistance", "0");
        args.GetVector("flashColor", "0 0 0", m.flashColor);
        m.flashRadius = args.GetFloat("flashRadius", "0");
        // Given in seconds and kept in milliseconds: the default 0.25 becomes 250.
        m.flashTime = vxAIMath::MsFromSeconds(args.GetFloat("flashTime", "0.25"));
        // Unlike the other flash settings, the material is read from the bot's arguments, so it is
        // shared by all its weapons.
        const char* shader = spawnArgs.GetString("mtr_flashShader", "muzzleflash");
        m.flashShader = declManager ? declManager->FindMaterial(shader, false) : nullptr;
    }
    vxBotWeapon& r = w;
    // Priority and balancing apply to weapons without a projectile too, so they are read outside
    // the branch above.
    r.priorityLevel = args.GetInt("priorityLevel", "0");
    r.projectileClipModel = nullptr;
    r.balancingScore = 0;
    r.balancingMultiplier = args.GetInt("balancing_multiplier", "0");
    r.inBalancing = false;
}

// Spawns a real projectile at the world origin to read the radius of its clip model, then deletes
// it. Velocity and gravity come from the definition instead.
void vxAI_Bot::MeasureProjectile(vxBotWeapon& w, const char* projectileName) {
    // This has to be set before CreateProjectile, which loads the definition from the weapon's
    // record.
    w.projectileDef = gameLocal->FindEntityDefDict(projectileName, true);
    const vxDict* def = w.projectileDef;
    // The launch slot spawns the current weapon's projectile, which this new weapon now is.
    vxProjectile* proj = CreateProjectile(vxVec3(0.0f, 0.0f, 0.0f), viewAxis[0]);
    vxBotWeapon& m = w;
    // The radius stays 0 when no projectile or clip model is available, and the fire checks then
    // trace a point.
    m.projectileRadius = 0.0f;
    if (proj && proj->PhysicsObject()->GetClipModel()) {
        m.projectileRadius = proj->PhysicsObject()->GetClipModel()->GetBounds().GetRadius();
    }
    if (def) {
        m.projectileVelocity = vxProjectile::GetVelocityKey(*def);
        m.projectileGravity = vxProjectile::GetGravityKey(*def);
    }
    // The speed is the length of the velocity vector: (300, 0, 400) gives 500.
    m.projectileSpeed = m.projectileVelocity.Length();
    // The measured projectile still sits in the launch slot. It is deleted at once and the slot
    // emptied, so proj must not be used beyond this point.
    if (vxEntity* ent = projectile.GetEntity()) {
        delete ent;
    }
    projectile = nullptr;
}

void vxAI_Bot::SelectInitialWeapon() {
    // Undoes the provisional choice that AddWeapon left behind; otherwise the last weapon would
    // count as selected even when disabled.
    currentWeapon = -1;
    const char* initial = spawnArgs.GetString("initialWeapon", "");
    if (*initial) {
        // An unknown name gives -1, which SelectWeapon refuses with a warning, as it does a
        // disabled weapon. currentWeapon then stays -1 and the search below takes over.
        SelectWeapon(GetWeaponNumByName(initial));
    }
    // Searches from the last weapon down and stops once one is selected. Of three weapons with
    // only 0 and 1 enabled, it picks 1. With none enabled the bot stays unarmed.
    for (int i = weapons.Num() - 1; currentWeapon == -1 && i >= 0; i--) {
        if (weapons[i].enabled) {
            SelectWeapon(i);
        }
    }
}

int vxAI_Bot::GetWeaponNumByName(const char* weaponName) const {
    // Searches in spawn order, so of two equal names the lower index wins.
    for (int i = 0; i < weapons.Num(); i++) {
        if (weapons[i].name == weaponName) {
            return i;
        }
    }
    return -1;
}

// With currentWeapon at -1 no index matches and every weapon is hidden. Records whose entity is
// gone are passed over.
void vxAI_Bot::ShowCurrentWeaponOnly() {
    for (int i = 0; i < weapons.Num(); i++) {
        vxEntity* ent = weapons[i].entity.GetEntity();
        if (!ent) {
            continue;
        }
        if (i == currentWeapon) {
            ent->Show();
        } else {
            ent->Hide();
        }
    }
}

void vxAI_Bot::Show() {
    vxAI::Show();
    // This follows the base call, so the weapons not in use end up hidden whatever that call has
    // shown.
    ShowCurrentWeaponOnly();
}

void vxAI_Bot::RemoveWeaponEntities() {
    for (int i = 0; i < weapons.Num(); i++) {
        if (vxEntity* ent = weapons[i].entity.GetEntity()) {
            // Posted as an event rather than deleted here, so the entity is not destroyed inside
            // the caller's own call.
            ent->PostEventAfterMs(&EV_ImmediateRemove, 0);
        }
        delete weapons[i].projectileClipModel;
        // Cleared because the record outlives this call: a second pass then deletes a null
        // pointer, which does nothing.
        weapons[i].projectileClipModel = nullptr;
    }
}

void vxAI_Bot::ClearWeapons() {
    RemoveWeaponEntities();
    weapons.Clear();
    // Reset together with the list, so that currentWeapon never points past its end. Code that was
    // using a weapon when this ran has to check its index again, as LaunchProjectile does.
    currentWeapon = -1;
}

void vxAI_Bot::Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) {
    // The base handler runs first, while the bot still has its weapons.
    vxAI::Killed(inflictor, attacker, damage, dir, location);
    ClearWeapons();
    // flashJoint is a joint of the weapon's own model, so it means nothing once the weapons are
    // gone.
    flashJoint = -1;
    LeaveSquad();
}

// Only spawns the item: the weapon entity and its record stay, and removing them is up to the
// caller. A bad index, a dead entity or an empty "def_dropItem" drops nothing.
void vxAI_Bot::DropWeapon(int index) {
    if (index < 0 || index >= weapons.Num()) {
        return;
    }
    const vxBotWeapon& w = weapons[index];
    vxEntity* weapon = w.entity.GetEntity();
    if (!weapon) {
        return;
    }
    const char* itemClass = weapon->spawnArgs.GetString("def_dropItem", "");
    if (!*itemClass) {
        return;
    }
    const vxVec3 velocity = vxAngles(DROP_PITCH, currentYaw, 0.0f).ToForward() * DROP_SPEED;
    vxEntity* item = vxItem::SpawnDroppedItem(itemClass, weapon->PhysicsObject()->GetOrigin(),
                                              weapon->PhysicsObject()->GetAxis(), velocity, DROP_ACTIVATE_MS, -1, true);
    // A weapon with unlimited ammunition has no clip to hand over, so the item keeps the amount
    // from its own definition.
    if (!item || w.clipSize <= 0) {
        return;
    }
    if (const vxKeyValue* ammo = item->spawnArgs.MatchPrefix("inv_ammo_", nullptr)) {
        // The key is copied before Set changes the dictionary that the found pair belongs to.
        const vxStr key = ammo->GetKey();
        // The item carries at least one round: 7 left in the clip gives "7", while 0 gives "1".
        // Only the first "inv_ammo_" key is changed.
        item->spawnArgs.Set(key.c_str(), FormatTempString("%d", w.ammoInClip > 1 ? w.ammoInClip : 1));
    }
}

// Save games.

void vxAI_Bot::Save(vxSaveGame* savefile) const {
    // Restore reads these values back in the same order and with the same types. A field added or
    // moved here must be added or moved there too.
    savefile->WriteInt(squad.GetSpawnId());
    savefile->WriteInt(currentWeapon);
    savefile->WriteInt(lastEnemyUpdateTime);
    savefile->WriteBool(hitCheckResult);
    savefile->WriteInt(hitCheckTime);
    savefile->WriteBool(noSelfDamageResult);
    savefile->WriteInt(noSelfDamageTime);
    savefile->WriteInt(lastWeaponChangeTime);
    savefile->WriteBool(canSpeak);
    savefile->WriteInt(weapons.Num());
    for (int i = 0; i < weapons.Num(); i++) {
        const vxBotWeapon& w = weapons[i];
        savefile->WriteInt(w.entity.GetSpawnId());
        savefile->WriteInt(w.bindChannel);
        savefile->WriteJoint(w.fireJoint);
        savefile->WriteJoint(w.bindJoint);
        savefile->WriteJoint(w.flashJoint);
        savefile->WriteInt(w.priorityLevel);
        savefile->WriteBool(w.enabled);
        savefile->WriteString(w.name.c_str());
        savefile->WriteFloat(w.minSelfDmgDistance);
        const vxEntity* ent = w.entity.GetEntity();
        // The definition pointer cannot be saved, so its name is, taken from the live weapon
        // entity. If that entity is gone, the name is empty and the weapon comes back without a
        // projectile.
        savefile->WriteString(ent ? ent->spawnArgs.GetString("def_projectile", "") : "");
        savefile->WriteFloat(w.projectileRadius);
        savefile->WriteFloat(w.projectileSpeed);
        savefile->WriteVec3(w.projectileVelocity);
        savefile->WriteVec3(w.projectileGravity);
        savefile->WriteFloat(w.attackAccuracy);
        savefile->WriteFloat(w.projectileSpread);
        savefile->WriteInt(w.numProjectiles);
        savefile->WriteInt(w.fireMode);
        savefile->WriteInt(w.balancingScore);
        savefile->WriteInt(w.balancingMultiplier);
        savefile->WriteBool(w.inBalancing);
        savefile->WriteInt(w.clipSize);
        savefile->WriteInt(w.ammoInClip);
        savefile->WriteInt(w.reloadTolerance);
        savefile->WriteMaterial(w.flashShader);
        savefile->WriteVec3(w.flashColor);
        savefile->WriteFloat(w.flashRadius);
        savefile->WriteInt(w.flashTime);
    }
}

void vxAI_Bot::Restore(vxRestoreGame* savefile) {
    // A kept muzzle describes the bot before the load.
    muzzleMemo = vxMuzzleMemo();
    int id;
    savefile->ReadInt(id);
    squad.SetSpawnId(id);
    savefile->ReadInt(currentWeapon);
    savefile->ReadInt(lastEnemyUpdateTime);
    savefile->ReadBool(hitCheckResult);
    savefile->ReadInt(hitCheckTime);
    savefile->ReadBool(noSelfDamageResult);
    savefile->ReadInt(noSelfDamageTime);
    savefile->ReadInt(lastWeaponChangeTime);
    savefile->ReadBool(canSpeak);

    // The smallest weapon record: every field but the two strings' text.
    const int count = ReadCount(savefile, 100);
    // currentWeapon was read before the count, so it can be checked only now. With two weapons -1,
    // 0 and 1 pass; with none only -1 does.
    if (currentWeapon < -1 || currentWeapon >= count) {
        savefile->Error("vxAI_Bot::Restore: bad current weapon %d on '%s'", currentWeapon, Name());
    }
    // The old records own their clip models, which must be freed before Clear drops the pointers.
    for (int i = 0; i < weapons.Num(); i++) {
        delete weapons[i].projectileClipModel;
    }
    weapons.Clear();
    weapons.SetGranularity(1);
    weapons.SetNum(count);
    for (int i = 0; i < count; i++) {
        vxBotWeapon& w = weapons[i];
        // Starts from the defaults, so that a field the save lacks, such as projectileClipModel,
        // is null and is made again when first needed.
        w = vxBotWeapon();
        savefile->ReadInt(id);
        w.entity.SetSpawnId(id);
        savefile->ReadInt(w.bindChannel);
        savefile->ReadJoint(w.fireJoint);
        savefile->ReadJoint(w.bindJoint);
        savefile->ReadJoint(w.flashJoint);
        savefile->ReadInt(w.priorityLevel);
        savefile->ReadBool(w.enabled);
        savefile->ReadString(w.name);
        savefile->ReadFloat(w.minSelfDmgDistance);
        vxStr projectileName;
        savefile->ReadString(projectileName);
        w.projectileDef =
            projectileName.Length() ? gameLocal->FindEntityDefDict(projectileName.c_str(), true) : nullptr;
        savefile->ReadFloat(w.projectileRadius);
        savefile->ReadFloat(w.projectileSpeed);
        savefile->ReadVec3(w.projectileVelocity);
        savefile->ReadVec3(w.projectileGravity);
        savefile->ReadFloat(w.attackAccuracy);
        savefile->ReadFloat(w.projectileSpread);
        savefile->ReadInt(w.numProjectiles);
        savefile->ReadInt(w.fireMode);
        savefile->ReadInt(w.balancingScore);
        savefile->ReadInt(w.balancingMultiplier);
        savefile->ReadBool(w.inBalancing);
        savefile->ReadInt(w.clipSize);
        savefile->ReadInt(w.ammoInClip);
        savefile->ReadInt(w.reloadTolerance);
        savefile->ReadMaterial(w.flashShader);
        savefile->ReadVec3(w.flashColor);
        savefile->ReadFloat(w.flashRadius);
        savefile->ReadInt(w.flashTime);
    }
    LinkScriptVariables();
    // Comes last, because it needs the restored list and currentWeapon.
    UpdateMuzzleFlashFromWeapon();
}

// Drops the pointers without freeing anything, since the bot owns none of what they point to. From
// here SetBotBool does nothing, and weapons with a null projectileDef are refused by the fire
// checks.
void vxAI_Bot::ForgetRestoredLinks() {
    leaveNodeToFight = nullptr;
    sayHint = nullptr;
    weaponChanged = nullptr;
    weaponNeedReload = nullptr;
    for (int i = 0; i < weapons.Num(); i++) {
        weapons[i].projectileDef = nullptr;
    }
    vxAI::ForgetRestoredLinks();
}
