// The cheats that change the local player or one named entity: god mode, notarget, noclip, gifts,
// the view position, teleports, spawning, triggering, damaging and removing entities, and the
// damage and death tests. Each needs a local player, then the game's permission, then its count.
#include <algorithm>
#include <cmath>

#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/math/Math.h"
#include "game/GameCommands.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/Event.h"
#include "game/player/AmmoTypes.h"
#include "game/player/Player.h"

namespace {

// The class is checked before the cast, so a caller gets either a real vxPlayer or null, also when
// the local slot is empty or holds another kind of entity.
vxPlayer* LocalPlayer() {
    vxEntity* ent = gameLocal->LocalPlayer();
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

// The local player when there is one and the game allows the cheat.
vxPlayer* CheatingPlayer(bool requireAlive) {
    // The player is looked up first, so without one the command ends silently; a refusal by
    // CheatCommandAllowed prints its own reason. Callers therefore just return on null. With the
    // developer cvar on, the alive test is passed over, so even with requireAlive the player
    // returned may be dead.
    vxPlayer* player = LocalPlayer();
    if (!player || !gameLocal->CheatCommandAllowed(requireAlive)) {
        return nullptr;
    }
    return player;
}

// The lookup ignores letter case, and of two names that differ only in case it finds the one
// entered last. The message is printed here, so callers return on null without another.
vxEntity* FindNamedEntity(const char* name) {
    vxEntity* ent = gameLocal->FindEntityByName(name);
    if (!ent) {
        gameLocal->Print("entity not found\n");
    }
    return ent;
}

// Call it after the flag has changed: it prints the state it is given as the new one.
void PrintToggle(const char* what, bool on) { gameLocal->Print("%s %s\n", what, on ? "ON" : "OFF"); }

void FillAmmo(vxPlayer* player) {
    // Each count is set, not added to, so filling twice gives the same result. A type number
    // without a name gets 0.
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        const char* name = GetAmmoNameForNum(i);
        player->inventory.ammo[i] = name ? player->inventory.MaxAmmoForType(player, name) : 0;
    }
}

// A map that starts its players without weapons gives them back: each selects its first weapon.
void AllowWeapons() {
    vxWorldspawn* world = gameLocal->world;
    if (!world || world->spawnArgs.GetInt("no_Weapons", "0") == 0) {
        return;
    }
    // Clearing the key makes later calls return at the test above, so the weapon selection is
    // posted once and not with every gift.
    world->spawnArgs.Set("no_Weapons", "0");
    // The event is the player's script event; without it nothing can select.
    const vxEventDef* selectWeapon = vxEventDef::FindEvent("selectWeapon");
    // The clients' players hold the lowest slots of the entity table, so walking the first
    // numClients entries reaches them; an empty slot is skipped.
    for (int i = 0; i < gameLocal->numClients && selectWeapon; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (ent) {
            // The half second's delay lets the rest of the Give command run before the selection
            // does.
            ent->PostEventAfterSec1(selectWeapon, 0.5f, ent->spawnArgs.GetString("def_weapon0", ""));
        }
    }
}

// A gift never takes health away: a player above its maximum (a megahealth) keeps what it has.
void GiveFullHealth(vxPlayer* player) { player->health = std::max(player->health, player->inventory.maxHealth); }

void GiveAllStats(vxPlayer* player) {
    GiveFullHealth(player);
    gameLocal->Print("Health, armor and ammo given.\nUse 'give weapons' to spawn the weapons.\n");
    FillAmmo(player);
    // Armor is set outright to the maximum, while GiveFullHealth only ever raises health.
    player->inventory.armor = player->inventory.maxArmor;
}

// The named gifts; false when the word is none of them.
bool GiveNamed(vxPlayer* player, const char* name, const vxCmdArgs& args) {
    if (vxStr::CompareNoCase(name, "health") == 0) {
        GiveFullHealth(player);
    } else if (vxStr::CompareNoCase(name, "weapons") == 0) {
        player->SpawnAllWeapons();
    } else if (vxStr::CompareNoCase(name, "ammo") == 0) {
        FillAmmo(player);
    } else if (vxStr::CompareNoCase(name, "armor") == 0) {
        player->inventory.armor = player->inventory.maxArmor;
    } else if (vxStr::CompareNoCase(name, "frenzy") == 0) {
        player->GivePowerUp(0, 30000);
    } else if (vxStr::CompareNoCase(name, "invis") == 0) {
        player->GivePowerUp(1, 30000);
    } else if (vxStr::CompareNoCase(name, "pda") == 0) {
        player->GivePDA(args.Argv(2), nullptr);
    } else if (vxStr::CompareNoCase(name, "video") == 0) {
        player->GiveVideo(args.Argv(2), nullptr);
    } else {
        return false;
    }
    return true;
}

// The eye position and yaw of the view.
void PrintViewPosition(vxPlayer* player) {
    vxVec3 origin;
    vxMat3 axis;
    // The render view is preferred when the player has one; otherwise GetViewPosition fills both
    // values. Either way origin and axis are set before they are printed.
    if (const renderView_t* view = player->GetRenderView()) {
        origin = view->viewOrigin;
        axis = view->viewAxis;
    } else {
        player->GetViewPosition(origin, axis);
    }
    // The numbers come in the order SetViewPos takes them: x, y, z, then yaw in degrees.
    gameLocal->Print("(%s) %.1f\n", origin.ToString(2), axis[0].ToYaw());
}

}  // namespace

void vxGameCommands::God(const vxCmdArgs&) {
    if (vxPlayer* player = CheatingPlayer(true)) {
        player->godMode = !player->godMode;
        PrintToggle("godmode", player->godMode);
    }
}

void vxGameCommands::Notarget(const vxCmdArgs&) {
    if (vxPlayer* player = CheatingPlayer(true)) {
        player->entityFlags.notarget = !player->entityFlags.notarget;
        PrintToggle("notarget", player->entityFlags.notarget);
    }
}

void vxGameCommands::Noclip(const vxCmdArgs&) {
    if (vxPlayer* player = CheatingPlayer(true)) {
        player->noClip = !player->noClip;
        PrintToggle("noclip", player->noClip);
    }
}

// The order of the tests matters. Prefixes that name a class go first, then "all", then the fixed
// words, and what is left goes to the inventory as a key and value.
void vxGameCommands::Give(const vxCmdArgs& args) {
    vxPlayer* player = CheatingPlayer(true);
    if (!player) {
        return;
    }
    const char* name = args.Argv(1);
    const bool giveAll = vxStr::CompareNoCase(name, "all") == 0;
    // Six letters match both "weapons" and a class such as "weapon_x", so either lifts the map's
    // ban before anything is given.
    if (giveAll || vxStr::CompareN(name, "weapon", 6) == 0) {
        AllowWeapons();
    }
    if (vxStr::CompareN(name, "weapon_", 7) == 0 || vxStr::CompareN(name, "item_", 5) == 0) {
        player->SpawnItemInFront(name, 1, 0);
        return;
    }
    // The underscore tells one class from the whole: "ammo_x" gives that item, while plain "ammo"
    // fails this test and reaches GiveNamed, which fills every type.
    if (vxStr::CompareN(name, "ammo_", 5) == 0) {
        player->GiveItemByClass(name);
        return;
    }
    if (giveAll) {
        GiveAllStats(player);
        return;
    }
    if (GiveNamed(player, name, args)) {
        return;
    }
    if (!player->inventory.Give(player, player->spawnArgs, name, args.Argv(2), true)) {
        gameLocal->Print("unknown item\n");
    }
}

// Only reads and prints, so it needs a local player but not the game's permission.
void vxGameCommands::Where(const vxCmdArgs&) {
    if (vxPlayer* player = LocalPlayer()) {
        PrintViewPosition(player);
    }
}

void vxGameCommands::SetViewPos(const vxCmdArgs& args) {
    vxPlayer* player = CheatingPlayer(true);
    if (!player) {
        return;
    }
    // Argc counts the command itself: 4 is x, y and z, and 5 adds the yaw, which otherwise stays
    // 0.
    if (args.Argc() != 4 && args.Argc() != 5) {
        gameLocal->Print("usage: setviewpos <x> <y> <z> <yaw>\n");
        return;
    }
    vxAngles angles(0.0f, 0.0f, 0.0f);
    if (args.Argc() == 5) {
        angles.yaw = FloatArgument(args.Argv(4));
    }
    vxVec3 origin;
    for (int i = 0; i < 3; i++) {
        origin[i] = FloatArgument(args.Argv(i + 1));
    }
    // The point given is where the eyes go.
    origin.z -= pm_normalviewheight.GetFloat() - 0.25f;
    player->Teleport(origin, angles, nullptr);
}

void vxGameCommands::CenterView(const vxCmdArgs&) {
    if (vxPlayer* player = LocalPlayer()) {
        // Pitch goes to 0 while yaw and roll are kept, so the view levels without turning.
        player->AlignViewAnglesOffset(vxAngles(0.0f, player->viewAngles.yaw, player->viewAngles.roll));
    }
}

void vxGameCommands::TeleportTo(const vxCmdArgs& args) {
    vxPlayer* player = CheatingPlayer(true);
    if (!player) {
        return;
    }
    if (args.Argc() != 2) {
        gameLocal->Print("usage: teleport <name of entity to teleport to>\n");
        return;
    }
    vxEntity* ent = FindNamedEntity(args.Argv(1));
    if (!ent) {
        return;
    }
    // Only the target's yaw is taken. Pitch and roll stay 0, so a tilted entity does not tilt the
    // player's view.
    const vxAngles angles(0.0f, ent->PhysicsObject()->GetAxis()[0].ToYaw(), 0.0f);
    player->Teleport(ent->PhysicsObject()->GetOrigin(), angles, ent);
}

void vxGameCommands::PlayerModel(const vxCmdArgs& args) {
    vxPlayer* player = CheatingPlayer(true);
    if (!player) {
        return;
    }
    if (args.Argc() < 2) {
        gameLocal->Print("usage: playerModel <modelname>\n");
        return;
    }
    player->spawnArgs.Set("model", args.Argv(1));
    // Placing the player again at its own origin and view angles applies the new model without
    // moving it.
    player->PlaceAtSpawnPoint(player->PhysicsObject()->GetOrigin(), player->viewAngles);
}

void vxGameCommands::Trigger(const vxCmdArgs& args) {
    vxPlayer* player = CheatingPlayer(true);
    if (!player) {
        return;
    }
    if (args.Argc() != 2) {
        gameLocal->Print("usage: trigger <name of entity to trigger>\n");
        return;
    }
    vxEntity* ent = FindNamedEntity(args.Argv(1));
    if (!ent) {
        return;
    }
    // The signal comes first, then the activation event, run at once with the player as its
    // argument, and the GUIs are updated last, after the entity has reacted.
    ent->FireSignal(SIG_TRIGGER);
    ent->ProcessEventNow1(&EV_Activate, player);
    ent->UpdateGuis();
}

void vxGameCommands::Spawn(const vxCmdArgs& args) {
    vxPlayer* player = LocalPlayer();
    // Passing false lets a dead player spawn things; a local player must still exist, because the
    // place and the facing come from it.
    if (!player || !gameLocal->CheatCommandAllowed(false)) {
        return;
    }
    // The class, then whole key and value pairs.
    if (args.Argc() < 2 || (args.Argc() & 1) != 0) {
        gameLocal->Print("usage: spawn classname [key/value pairs]\n");
        return;
    }
    // The body's level facing, not the view angles, which the side camera rewrites every frame:
    // by them a crate landed behind a player facing the other way.
    const vxVec3 forward = player->ViewAxis()[0];
    vxDict dict;
    dict.Set("classname", args.Argv(1));
    vxStr angle;
    // Half a turn from the player's facing, so the entity looks back at the player: a yaw of 90
    // gives 270.
    vxStr::Format(angle, "%f", forward.ToYaw() + 180.0f);
    dict.Set("angle", angle.c_str());
    // The place is 80 units ahead of the player's origin and 1 unit up.
    const vxVec3 origin = player->PhysicsObject()->GetOrigin() + forward * 80.0f + vxVec3(0.0f, 0.0f, 1.0f);
    dict.Set("origin", origin.ToString(2));
    // The typed pairs are set after the defaults, so an "angle" or "origin" among them replaces
    // the computed one.
    for (int i = 2; i + 1 < args.Argc(); i += 2) {
        dict.Set(args.Argv(i), args.Argv(i + 1));
    }
    gameLocal->SpawnEntityFromDict(dict, nullptr, true);
}

void vxGameCommands::DamageEntity(const vxCmdArgs& args) {
    if (!LocalPlayer() || !gameLocal->CheatCommandAllowed(false)) {
        return;
    }
    if (args.Argc() != 3) {
        gameLocal->Print("usage: damage <name of entity to damage> <damage>\n");
        return;
    }
    vxEntity* ent = FindNamedEntity(args.Argv(1));
    if (!ent) {
        return;
    }
    vxEntity* world = gameLocal->world;
    // The world stands in both places where the player's own tests pass null, and the direction is
    // straight up. The typed whole number goes in where those tests pass 1.0.
    ent->Damage(world, world, vxVec3(0.0f, 0.0f, 1.0f), "damage_moverCrush",
                static_cast<float>(IntArgument(args.Argv(2))), -1);
}

void vxGameCommands::Remove(const vxCmdArgs& args) {
    if (!LocalPlayer() || !gameLocal->CheatCommandAllowed(false)) {
        return;
    }
    if (args.Argc() != 2) {
        gameLocal->Print("usage: remove <name of entity to remove>\n");
        return;
    }
    // The pointer lives only inside this test, so nothing here can use it after the delete.
    if (vxEntity* ent = FindNamedEntity(args.Argv(1))) {
        delete ent;
    }
}

void vxGameCommands::TestDamage(const vxCmdArgs& args) {
    vxPlayer* player = CheatingPlayer(true);
    if (!player) {
        return;
    }
    if (args.Argc() != 2 && args.Argc() != 3) {
        gameLocal->Print("usage: testDamage <damageDefName> [angle]\n");
        return;
    }
    vxVec3 dir(0.0f, 0.0f, 0.0f);
    if (args.Argc() == 3) {
        // The angle is typed in degrees: 90 gives a direction of about (0, 1, 0). Without an angle
        // the direction stays zero.
        const float angle = vxMath::DegToRad * (FloatArgument(args.Argv(2)));
        dir.Set(cosf(angle), sinf(angle), 0.0f);
    }
    // The effects show; the health stays.
    player->health = player->inventory.maxHealth;
    // Health is set before the hit as well as after, so a wounded player takes it from full
    // health. A player who was below the maximum ends at the maximum.
    player->Damage(nullptr, nullptr, dir, args.Argv(1), 1.0f, -1);
    player->health = player->inventory.maxHealth;
}

void vxGameCommands::TestDeath(const vxCmdArgs& args) {
    vxPlayer* player = CheatingPlayer(true);
    if (!player) {
        return;
    }
    // The direction is fixed at 45 degrees, about (0.71, 0.71, 0), and serves both the damage and
    // the gibs.
    const float angle = vxMath::DegToRad * (45.0f);
    const vxVec3 dir(cosf(angle), sinf(angle), 0.0f);
    // Set ahead of the damage, so that whatever the hit runs already sees the cvar on.
    g_testDeath.SetBool(true);
    player->Damage(nullptr, nullptr, dir, "damage_triggerhurt_1000", 1.0f, -1);
    // Any further word asks for gibs; what it says is not read.
    if (args.Argc() >= 2) {
        player->SpawnGibs(dir, "damage_triggerhurt_1000");
    }
}

void vxGameCommands::WeaponSplat(const vxCmdArgs&) {
    // The weapon's blood splats come with the weapon class; until then a player holds none.
    CheatingPlayer(true);
}
