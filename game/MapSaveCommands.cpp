// "saveSelected", "saveLights", "saveRagdolls", "saveMoveables" and "saveParticles" write the
// running map's entities back into its loaded map file and write the file out;
// "deleteSelected", "bindRagdoll" and "unbindRagdoll" act on the local player's dragger.
#include "core/geometry/MapFile.h"
#include "core/lib/CmdArgs.h"
#include "game/DragEntity.h"
#include "game/EditCommands.h"
#include "game/GameServices.h"
#include "game/actors/AFEntity.h"
#include "game/actors/AFGibbable.h"
#include "game/entities/Light.h"
#include "game/movers/Moveable.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"

namespace {

// Bounds the search for a free name: the suffixes tried run from 0 to 9998.
const int MAX_FRESH_NAMES = 9999;

// Null without a local player, or when that entity isn't a vxPlayer, so commands that need the
// dragger can simply return.
vxPlayer* CommandPlayer() {
    vxEntity* ent = gameLocal->LocalPlayer();
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

// The file a save writes: the map's own, or "maps/" and the argument.
vxStr OutputName(const vxCmdArgs& args, const vxMapFile* map) {
    if (args.Argc() > 1) {
        vxStr name = "maps/";
        name += args.Argv(1);
        return name;
    }
    return map->GetName();
}

void WriteMap(vxMapFile* map, const vxCmdArgs& args) { map->Write(OutputName(args, map).c_str(), ".map", true); }

// Both classes are handled as vxAFEntity_Base by the casts in this file, so a class added here
// must derive from it too.
bool IsRagdoll(const vxEntity* ent) {
    return ent->IsOfClass(vxAFEntity_Generic::Type) || ent->IsOfClass(vxAFEntity_WithAttachedHead::Type);
}

void CopyRagdollState(vxMapFile* map, vxEntity* ent) {
    vxDict state;
    static_cast<vxAFEntity_Base*>(ent)->CopyBindConstraintKeys(state);
    vxEditCommands::FindOrMakeMapEntity(map, ent)->epairs.Copy(state);
}

// Writes the live position and axes, not the spawn values. Without a physics object the map entity
// keeps the placement it had.
void SetPlacement(vxMapEntity* mapEnt, const vxEntity* ent) {
    const vxPhysics* phys = ent->PhysicsObject();
    if (!phys) {
        return;
    }
    mapEnt->epairs.Set("origin", phys->GetOrigin(0).ToString(8));
    mapEnt->epairs.Set("rotation", phys->GetAxis(0).ToString(8));
}

// The map file of a save, when the command may run at all.
vxMapFile* SaveTarget() {
    // Null when cheats are refused or no map file is loaded. The save commands call this before
    // they touch a map entity, so a refused command changes nothing.
    if (!gameLocal->CheatCommandAllowed(true)) {
        return nullptr;
    }
    return gameLocal->MapFile();
}

}  // namespace

// Looks the entity up by name and adds a map entity when there is none. In that case the live
// entity is renamed as well, so a name read before this call may be out of date after it.
vxMapEntity* vxEditCommands::FindOrMakeMapEntity(vxMapFile* map, vxEntity* ent) {
    if (vxMapEntity* found = map->FindEntity(ent->Name())) {
        return found;
    }
    vxMapEntity* mapEnt = new vxMapEntity;
    map->AddEntity(mapEnt);
    const vxStr defName = ent->EntityDefName();
    char name[1024];
    for (int i = 0; i < MAX_FRESH_NAMES; i++) {
        vxStr::snPrintf(name, sizeof(name), "%s_%d", defName.c_str(), i);
        // The name must be free in the running game and in the map file, as either may hold names
        // the other lacks. With light_0 spawned and light_1 in the file, the entity becomes
        // light_2.
        if (!gameLocal->FindEntityByName(name) && !map->FindEntity(name)) {
            break;
        }
    }
    // Through the setter, so the entity is found by its new name.
    ent->SetName(name);
    mapEnt->epairs.Set("classname", defName.c_str());
    mapEnt->epairs.Set("name", name);
    return mapEnt;
}

// A moveable saves its placement and a ragdoll its bind constraint keys. For other classes nothing
// is copied, but the entity gets an entry in the map if it had none.
void vxEditCommands::SaveSelected(const vxCmdArgs& args) {
    vxPlayer* player = CommandPlayer();
    if (!player) {
        return;
    }
    vxMapFile* map = SaveTarget();
    if (!map) {
        return;
    }
    vxEntity* ent = player->dragSupport.selected.GetEntity();
    if (!ent) {
        gameLocal->Print("no entity selected, set g_dragShowSelection 1 to show the current selection\n");
        return;
    }
    vxMapEntity* mapEnt = FindOrMakeMapEntity(map, ent);
    if (ent->IsOfClass(vxMoveable::Type)) {
        SetPlacement(mapEnt, ent);
    } else if (IsRagdoll(ent)) {
        vxDict state;
        static_cast<vxAFEntity_Base*>(ent)->CopyBindConstraintKeys(state);
        mapEnt->epairs.Copy(state);
    }
    WriteMap(map, args);
}

void vxEditCommands::SaveLights(const vxCmdArgs& args) {
    vxMapFile* map = SaveTarget();
    if (!map) {
        return;
    }
    // Walks the slots of the entity table, where unused ones are null.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (!ent || !ent->IsOfClass(vxLight::Type)) {
            continue;
        }
        vxDict state;
        // These keys are collected before FindOrMakeMapEntity may rename the light, so the name
        // has to be set again after the copy.
        static_cast<vxLight*>(ent)->CopyEditableKeys(state);
        vxMapEntity* mapEnt = FindOrMakeMapEntity(map, ent);
        mapEnt->epairs.Copy(state);
        // The spawn keys still hold the name the light was spawned with; the map keeps the one
        // the entity answers to, or the next save would add the light again under that name.
        mapEnt->epairs.Set("name", ent->Name());
    }
    WriteMap(map, args);
}

void vxEditCommands::SaveRagdolls(const vxCmdArgs& args) {
    vxMapFile* map = SaveTarget();
    if (!map) {
        return;
    }
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = gameLocal->entities[i];
        // Bound ragdolls are left out, so their map entries stay as they were.
        if (!ent || !IsRagdoll(ent) || ent->IsBound()) {
            continue;
        }
        // Movement brings a warning here and the ragdoll is still saved, unlike SaveMoveables,
        // which gives up on the whole save.
        if (!ent->IsAtRest()) {
            gameLocal->PrintWarning("the articulated figure for entity %s is not at rest", ent->Name());
        }
        CopyRagdollState(map, ent);
    }
    WriteMap(map, args);
}

void vxEditCommands::SaveMoveables(const vxCmdArgs& args) {
    vxMapFile* map = SaveTarget();
    if (!map) {
        return;
    }
    // A separate pass ahead of the writing: one moving entity cancels the command before any map
    // entity is altered. Joining the two loops could leave the loaded map half updated.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (ent && ent->IsOfClass(vxMoveable::Type) && !ent->IsBound() && !ent->IsAtRest()) {
            gameLocal->PrintWarning("map not saved because the moveable entity %s is not at rest", ent->Name());
            return;
        }
    }
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (ent && ent->IsOfClass(vxMoveable::Type) && !ent->IsBound()) {
            SetPlacement(FindOrMakeMapEntity(map, ent), ent);
        }
    }
    WriteMap(map, args);
}

// Updates entities the map file already has and adds none, since it uses FindEntity and not
// FindOrMakeMapEntity.
void vxEditCommands::SaveParticles(const vxCmdArgs& args) {
    vxMapFile* map = SaveTarget();
    if (!map) {
        return;
    }
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (!ent) {
            continue;
        }
        const vxStr model = ent->spawnArgs.GetString("model");
        // Find gives the position of the match, or -1 for none. "smoke.prt" gives 5 and passes,
        // while a bare ".prt" gives 0 and is skipped along with other models.
        if (model.Find(".prt") <= 0) {
            continue;
        }
        vxMapEntity* mapEnt = map->FindEntity(ent->Name());
        if (!mapEnt) {
            continue;
        }
        vxDict state;
        state.Set("model", model.c_str());
        if (ent->PhysicsObject()) {
            // Two decimals here, against the eight that SetPlacement asks for.
            state.Set("origin", ent->PhysicsObject()->GetOrigin(0).ToString(2));
        }
        mapEnt->epairs.Copy(state);
    }
    WriteMap(map, args);
}

// Like the two commands below, it does nothing without a local player. The player is tested first,
// so the cheat check isn't reached in that case.
void vxEditCommands::DeleteSelected(const vxCmdArgs&) {
    vxPlayer* player = CommandPlayer();
    if (player && gameLocal->CheatCommandAllowed(true)) {
        player->dragSupport.DeleteSelected();
    }
}

// Works on the dragger's own state, and the map file isn't written. Keeping the result takes a
// save command afterwards.
void vxEditCommands::BindRagdoll(const vxCmdArgs&) {
    vxPlayer* player = CommandPlayer();
    if (player && gameLocal->CheatCommandAllowed(true)) {
        player->dragSupport.BindRagdoll();
    }
}

void vxEditCommands::UnbindRagdoll(const vxCmdArgs&) {
    vxPlayer* player = CommandPlayer();
    if (player && gameLocal->CheatCommandAllowed(true)) {
        player->dragSupport.UnbindRagdoll();
    }
}
