// What the item and effect fuzz targets share: an effect declaration with an action of every
// type (lights and models reused, a fade, a restart, a random delay, a fire by name), a clip
// world without geometry whose every model name gives a small box, and the three entities they
// act on: a waiting item, a moveable item and a running effect.
#ifndef VX_FUZZ_ITEMFXFUZZSUPPORT_H
#define VX_FUZZ_ITEMFXFUZZSUPPORT_H

#include "core/geometry/TraceModel.h"
#include "framework/decls/DeclFX.h"
#include "fuzz/EntityFuzzSupport.h"
#include "fuzz/ProjectileFuzzSupport.h"
#include "game/items/EntityFx.h"
#include "game/items/Item.h"
#include "game/items/MoveableItem.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"

namespace {

class vxItemFxDecls : public vxDeclManagerDouble {
public:
    vxDeclFX fx;
    vxDeclRecordDouble record{&fx, "fx/fuzz", DECL_FX};
    vxItemFxDecls() {
        for (int type = FX_LIGHT; type <= FX_SHOCKWAVE; type++) {
            vxFXAction action;
            action.type = type;
            action.delay = (type % 3) * 0.05f - 0.05f;
            action.duration = (type % 2) * 0.1f;
            action.restart = type == FX_MODEL ? 1.0f : 0.0f;
            action.fadeIn = type == FX_LIGHT ? 0.1f : 0.0f;
            action.fadeOut = type == FX_PARTICLE ? 0.1f : 0.0f;
            action.randomMin = type == FX_DECAL ? 0.01f : 0.0f;
            action.randomMax = type == FX_DECAL ? 0.02f : 0.0f;
            action.followOrigin = true;
            action.shakeRange = 64.0f;
            action.mediaName = type == FX_SHOCKWAVE ? "<none>" : "fuzz_missing";
            action.linkedAction = type == FX_ATTACHLIGHT ? 0 : (type == FX_ATTACHENTITY ? 3 : -1);
            action.name = type == FX_DECAL ? "decal" : "<none>";
            action.fire = type == FX_LIGHT ? "DECAL" : "<none>";
            fx.actions.Append(action);
        }
    }
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        return type == DECL_FX && vxStr::CompareNoCase(name, "fx/fuzz") == 0 ? &fx : nullptr;
    }
    int GetNumDecls(declType_t type) override { return type == DECL_FX ? 1 : 0; }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        return type == DECL_FX && index == 0 ? &fx : nullptr;
    }
};

// Every named model is a box of 8 units, so moveable items get their bodies.
class vxBoxCollision : public vxEmptyCollisionWorld {
public:
    bool TrmFromModel(const char* name, vxTraceModel& trm) override {
        if (!name || !name[0]) {
            return false;
        }
        trm.SetupBox(vxBounds(vxVec3(-4, -4, -4), vxVec3(4, 4, 4)));
        return true;
    }
};

vxItemFxDecls itemFxDecls;
vxBoxCollision boxCollision;

enum { FUZZ_ITEM, FUZZ_MOVEABLE, FUZZ_FX, FUZZ_NUM_SUBJECTS };

void StartItemFxFuzz() {
    StartFuzzGame();
    declManager = &itemFxDecls;
    collisionModelManager = &boxCollision;
    fuzzGame.defs["fuzz_item"].Set("spawnclass", "vxItem");
    fuzzGame.defs["fuzz_moveable"].Set("spawnclass", "vxMoveableItem");
    fuzzGame.defs["fuzz_fx"].Set("spawnclass", "vxEntityFx");
}

// One of the three subjects, spawned as a map would; null when the spawn was refused.
vxEntity* SpawnSubject(int subject) {
    vxDict args;
    switch (subject) {
        case FUZZ_ITEM:
            args.Set("classname", "fuzz_item");
            args.Set("spin", "1");
            args.Set("respawn", "1");
            args.Set("fxRespawn", "fx/fuzz");
            args.Set("inv_carry", "1");
            break;
        case FUZZ_MOVEABLE:
            args.Set("classname", "fuzz_moveable");
            args.Set("model", "models/crate");
            args.Set("smoke_trail", "smoke");
            args.Set("respawn", "1");
            break;
        default:
            args.Set("classname", "fuzz_fx");
            args.Set("fx", "fx/fuzz");
            args.Set("start", "1");
            break;
    }
    args.Set("origin", "16 0 32");
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const std::exception&) {
        fprintf(stderr, "fuzz subject refused: %s\n", fuzzGame.lastError);
        __builtin_trap();  // these keys always spawn
    }
    // A few frames on the server: the effect starts, the moveable falls.
    vxEvent::ServiceEvents();
    for (int i = 0; i < 3 && ent; i++) {
        fuzzGame.time += 16;
        ent->Think();
    }
    return ent;
}

}  // namespace

#endif
