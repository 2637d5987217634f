// The steam pipe: a figure whose outlet the steam jitters about.
#include "game/actors/AFSteamPipe.h"

#include <cstring>

#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/anim/Anim.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"

// Pushes one body of an articulated figure with a force drawn anew on each logic think, and can
// keep a render model placed on that body. Spawn and Restore both go through SetUpPipe, which
// loads the figure first because the body id, the force and the steam model are all taken from it.
// Think then applies the force, moves the model to the body and hands over to the base class.
CLASS_DECLARATION(vxAFEntity_Base, vxAFEntity_SteamPipe)
END_CLASS

vxAFEntity_SteamPipe::vxAFEntity_SteamPipe()
    : steamBody(0), steamForce(0.0f), steamUpForce(0.0f), steamModelDefHandle(-1) {
    memset(static_cast<void*>(&steamRenderEntity), 0, sizeof(steamRenderEntity));
}

vxAFEntity_SteamPipe::~vxAFEntity_SteamPipe() {
    if (steamModelDefHandle >= 0 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(steamModelDefHandle);
    }
}

void vxAFEntity_SteamPipe::Spawn() { SetUpPipe(); }

void vxAFEntity_SteamPipe::SetUpPipe() {
    LoadAF();
    SetHitModel();
    ReplacePhysicsObject(af.GetPhysics());
    entityFlags.takedamage = true;

    const char* steamBodyName = spawnArgs.GetString("steamBody", "");
    steamForce = spawnArgs.GetFloat("steamForce", "2000");
    steamUpForce = spawnArgs.GetFloat("steamUpForce", "10");
    steamBody = af.GetPhysics()->GetBodyId(steamBodyName);
    // The point is in the body's own space: its origin.
    force.SetPosition(af.GetPhysics(), steamBody, vxVec3(0, 0, 0));

    InitSteamRenderEntity();
    SetActivityFlags(THINK_LOGIC);
}

void vxAFEntity_SteamPipe::InitSteamRenderEntity() {
    // Setup can run more than once, so a definition still held is freed before its handle is
    // overwritten.
    if (steamModelDefHandle >= 0 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(steamModelDefHandle);
    }
    steamModelDefHandle = -1;
    memset(static_cast<void*>(&steamRenderEntity), 0, sizeof(steamRenderEntity));
    steamRenderEntity.shaderParms[SHADERPARM_RED] = 1.0f;
    steamRenderEntity.shaderParms[SHADERPARM_GREEN] = 1.0f;
    steamRenderEntity.shaderParms[SHADERPARM_BLUE] = 1.0f;
    const char* modelName = spawnArgs.GetString("model_steam", "");
    // Without a model name the handle stays -1, which makes Think skip the render update and the
    // destructor skip the free.
    if (!modelName[0]) {
        return;
    }
    // A name without an extension may be a model definition.
    if (!strchr(modelName, '.') && declManager) {
        const vxDecl* decl = declManager->FindType(DECL_MODELDEF, modelName, false);
        if (decl) {
            steamRenderEntity.hModel = static_cast<const vxDeclModelDef*>(decl)->RenderModel();
        }
    }
    if (!steamRenderEntity.hModel && renderModelManager) {
        steamRenderEntity.hModel = renderModelManager->FindModel(modelName);
    }
    if (steamRenderEntity.hModel) {
        steamRenderEntity.bounds = steamRenderEntity.hModel->Bounds(&steamRenderEntity);
    } else {
        steamRenderEntity.bounds.Zero();
    }
    steamRenderEntity.origin = af.GetPhysics()->GetOrigin(steamBody);
    steamRenderEntity.axis = af.GetPhysics()->GetAxis(steamBody);
    if (gameRenderWorld) {
        steamModelDefHandle = gameRenderWorld->AddEntityDef(&steamRenderEntity);
    }
}

void vxAFEntity_SteamPipe::Think() {
    if (thinkFlags & THINK_LOGIC) {
        // Separate statements fix the order of the two draws; C++ leaves the order of evaluation
        // among arguments open. With steamForce 2000, draws of 0.5 and -0.25 push 1000 and -500
        // sideways, while the upward part stays at steamUpForce.
        const float r1 = gameLocal->random.CRandomFloat();
        const float r2 = gameLocal->random.CRandomFloat();
        force.SetForce(vxVec3(r1 * steamForce, r2 * steamForce, steamUpForce));
        force.Evaluate(gameLocal->time);
    }
    if (steamModelDefHandle >= 0) {
        steamRenderEntity.origin = af.GetPhysics()->GetOrigin(steamBody);
        steamRenderEntity.axis = af.GetPhysics()->GetAxis(steamBody);
        if (gameRenderWorld) {
            gameRenderWorld->UpdateEntityDef(steamModelDefHandle, &steamRenderEntity);
        }
    }
    vxAFEntity_Base::Think();
}

// Nothing is written because Restore derives the whole state from the spawn arguments; a value
// added here needs a matching read there.
void vxAFEntity_SteamPipe::Save(vxSaveGame*) const {}

void vxAFEntity_SteamPipe::Restore(vxRestoreGame*) { SetUpPipe(); }
