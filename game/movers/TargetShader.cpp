// The targets that change their target entities directly: colours and shader parms, material
// time, the global shader parms, spawn keys and GUI state, models and script functions.
#include <cstring>

#include "collision/CollisionModel.h"
#include "framework/decls/DeclManager.h"
#include "game/entities/Light.h"
#include "game/movers/Target.h"
#include "game/script/ScriptThread.h"
#include "game/script/ScriptTypes.h"
#include "renderer/ModelManager.h"
#include "ui/UserInterface.h"

// Applies changes straight to the entities in a target's list when it is activated. The handlers
// walk the list through LiveTarget and skip entries that give null; the global shader time is the
// exception and writes a game-wide array instead. Two targets do more than pass a value on: the
// shader parm target may rewrite its own keys to alternate between activations, and the model
// target loads its model at spawn, ahead of the switch.
CLASS_DECLARATION(vxTarget, vxTarget_SetShaderParm)
EVENT(EV_Activate, vxTarget_SetShaderParm::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_SetShaderTime)
EVENT(EV_Activate, vxTarget_SetShaderTime::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_SetGlobalShaderTime)
EVENT(EV_Activate, vxTarget_SetGlobalShaderTime::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_SetKeyVal)
EVENT(EV_Activate, vxTarget_SetKeyVal::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_SetModel)
EVENT(EV_Activate, vxTarget_SetModel::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_CallObjectFunction)
EVENT(EV_Activate, vxTarget_CallObjectFunction::Event_Activate)
END_CLASS

namespace {

const int NUM_TARGET_SHADER_PARMS = 12;

// The game time in seconds, negated: a material's time restarts from zero.
float NegatedGameSeconds() { return -(static_cast<float>(gameLocal->time) * 0.001f); }

}  // namespace

void vxTarget_SetShaderParm::Event_Activate(vxEntity*) {
    vxVec3 color;
    // Without a "_color" key the targets keep their colours; the white default is not applied.
    if (spawnArgs.GetVector("_color", "1 1 1", color)) {
        for (int i = 0; i < targets.Num(); i++) {
            if (vxEntity* ent = LiveTarget(i)) {
                ent->SetColor(color.x, color.y, color.z);
            }
        }
    }
    const bool toggle = spawnArgs.GetInt("toggle", "0") != 0;
    for (int parm = 0; parm < NUM_TARGET_SHADER_PARMS; parm++) {
        const char* key = FormatTempString("shaderParm%d", parm);
        float value;
        // A parm without a key is left alone on the targets rather than reset to 0.
        if (!spawnArgs.GetFloat(key, "0", value)) {
            continue;
        }
        for (int i = 0; i < targets.Num(); i++) {
            if (vxEntity* ent = LiveTarget(i)) {
                ent->SetShaderParm(parm, value);
            }
        }
        // The flipped value is for the next activation: 1 is applied now and "0.000000" stored,
        // then 0 is applied and "1.000000" stored. Values such as 0.5 do not toggle.
        if (toggle && (value == 0.0f || value == 1.0f)) {
            spawnArgs.Set(FormatTempString("shaderParm%d", parm), FormatTempString("%f", 1.0f - value));
        }
    }
}

void vxTarget_SetShaderTime::Event_Activate(vxEntity*) {
    // Taken once so that the targets share one start: at 12500 ms the offset is -12.5.
    const float time = NegatedGameSeconds();
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = LiveTarget(i);
        if (!ent) {
            continue;
        }
        ent->SetShaderParm(SHADERPARM_TIMEOFFSET, time);
        if (ent->IsOfClass(vxLight::Type)) {
            static_cast<vxLight*>(ent)->SetLightParm(SHADERPARM_TIMEOFFSET, time);
        }
    }
}

void vxTarget_SetGlobalShaderTime::Event_Activate(vxEntity*) {
    const int parm = spawnArgs.GetInt("globalParm", "0");
    // The key may hold any number, so it is checked against both limits before it indexes the
    // array; a value outside them is ignored.
    if (parm >= 0 && parm < NUM_TARGET_SHADER_PARMS && parm < MAX_GLOBAL_SHADER_PARMS) {
        gameLocal->globalShaderParms[parm] = NegatedGameSeconds();
    }
}

void vxTarget_SetKeyVal::Event_Activate(vxEntity*) {
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = LiveTarget(i);
        if (!ent) {
            continue;
        }
        // The count is taken first: a target that names itself adds keys while the walk runs.
        const int numKeys = spawnArgs.GetNumKeyVals();
        for (int k = 0; k < numKeys; k++) {
            const vxKeyValue* kv = spawnArgs.GetKeyVal(k);
            if (!kv || vxStr::CompareNoCaseN(kv->GetKey().c_str(), "keyval", 6) != 0) {
                continue;
            }
            // Copied because a target that names itself makes the Set below change the dictionary
            // kv points into.
            const vxStr pair = kv->GetValue();
            const int split = pair.Find(';');
            // Rejects a value with no separator and one with an empty key.
            if (split < 1) {
                continue;
            }
            vxStr key, value;
            // "gui_text;Hello" has 14 characters and splits at 8: the key is "gui_text" and the
            // value the last 14 - 8 - 1 = 5, "Hello". Later semicolons stay in the value.
            pair.Left(split, key);
            pair.Right(pair.Length() - split - 1, value);
            ent->spawnArgs.Set(key.c_str(), value.c_str());
            if (vxStr::CompareNoCaseN(key.c_str(), "gui_", 4) != 0) {
                continue;
            }
            renderEntity_t* render = ent->GetRenderEntity();
            for (int g = 0; render && g < MAX_RENDERENTITY_GUI; g++) {
                if (vxUserInterface* gui = render->gui[g]) {
                    gui->SetStateString(key.c_str(), value.c_str());
                    gui->StateChanged(gameLocal->time);
                }
            }
        }
        // Done once after the last pair, so the entity takes up the complete set of keys.
        ent->ApplyChangeableSpawnArgs();
        ent->RefreshVisuals();
        ent->Present();
    }
}

void vxTarget_SetModel::Spawn() {
    const char* model = spawnArgs.GetString("newmodel");
    // A name that is a model definition is not loaded here; the calls below are for other model
    // names.
    if (!model[0] || !declManager || declManager->FindType(DECL_MODELDEF, model, false)) {
        return;
    }
    if (renderModelManager) {
        renderModelManager->FindModel(model);
    }
    if (collisionModelManager) {
        collisionModelManager->LoadModel(model, true);
    }
}

void vxTarget_SetModel::Event_Activate(vxEntity*) {
    const vxStr model = spawnArgs.GetString("newmodel");
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->SetModel(model.c_str());
        }
    }
}

void vxTarget_CallObjectFunction::Event_Activate(vxEntity*) {
    const vxStr funcName = spawnArgs.GetString("call");
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = LiveTarget(i);
        if (!ent || !ent->scriptObject.HasObject()) {
            continue;
        }
        const vxScriptFunction* func = ent->scriptObject.GetFunction(funcName.c_str());
        if (!func) {
            // The code after this check uses func, so it depends on RaiseError not returning.
            gameLocal->RaiseError("Function '%s' not found on entity '%s' for function call from '%s'",
                                  funcName.c_str(), ent->Name(), Name());
        }
        // The single parameter is the object itself, and the check below wants its type to be the
        // entity's script type or a base of it.
        if (func->type->NumParameters() != 1) {
            gameLocal->RaiseError(
                "Function '%s' on entity '%s' has the wrong number of parameters for function call from '%s'",
                funcName.c_str(), ent->Name(), Name());
        }
        if (!ent->scriptObject.GetTypeDef()->Inherits(func->type->GetParmType(0))) {
            gameLocal->RaiseError("Function '%s' on entity '%s' is the wrong type for function call from '%s'",
                                  funcName.c_str(), ent->Name(), Name());
        }
        // Each target gets a thread of its own, so a function that waits does not hold up the next
        // target.
        vxThread* thread = new vxThread();
        thread->CallFunction(ent, func, true);
        thread->Start();
    }
}
