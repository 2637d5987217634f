// The game-edit interface's global and the game's parsing of render and sound spawn keys.
#include "game/GameEdit.h"

#include <cstdio>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/math/Angles.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundShader.h"
#include "ui/UserInterface.h"

vxGameEdit* gameEdit = nullptr;
vxGameEditLocal gameEditLocal;

namespace {

// Present and not empty.
const char* NonEmpty(const vxDict& args, const char* key) {
    const char* value = args.GetString(key);
    return value[0] ? value : nullptr;
}

}  // namespace

void vxGameEditLocal::ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity) {
    memset(static_cast<void*>(renderEntity), 0, sizeof(*renderEntity));

    // Model definitions arrive with the animator: a model name is the model manager's.
    if (const char* modelName = NonEmpty(*args, "model")) {
        renderEntity->hModel = renderModelManager ? renderModelManager->FindModel(modelName) : nullptr;
    }
    if (renderEntity->hModel) {
        renderEntity->bounds = renderEntity->hModel->Bounds(renderEntity);
    } else {
        renderEntity->bounds.Zero();
    }
    if (const char* skinName = NonEmpty(*args, "skin")) {
        renderEntity->customSkin = declManager ? declManager->FindSkin(skinName) : nullptr;
    }
    if (const char* shaderName = NonEmpty(*args, "shader")) {
        renderEntity->customShader = gameLocal ? gameLocal->FindMaterial(shaderName) : nullptr;
    }

    args->GetVector("origin", "0 0 0", renderEntity->origin);
    if (args->FindKey("rotation")) {
        args->GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", renderEntity->axis);
    } else {
        const float yaw = args->GetFloat("angle", "0");
        if (yaw != 0.0f) {
            renderEntity->axis = vxAngles(0.0f, yaw, 0.0f).ToMat3();
        } else {
            renderEntity->axis.Identity();
        }
    }
    renderEntity->referenceSound = nullptr;

    vxVec3 color;
    args->GetVector("_color", "1 1 1", color);
    renderEntity->shaderParms[0] = color.x;
    renderEntity->shaderParms[1] = color.y;
    renderEntity->shaderParms[2] = color.z;
    renderEntity->shaderParms[3] = args->GetFloat("shaderParm3", "1");
    for (int i = 4; i < MAX_ENTITY_SHADER_PARMS; i++) {
        char key[32];
        snprintf(key, sizeof(key), "shaderParm%d", i);
        renderEntity->shaderParms[i] = args->GetFloat(key, "0");
    }

    renderEntity->noDynamicInteractions = args->GetBool("noDynamicInteractions", "0");
    renderEntity->noShadow = args->GetBool("noshadows", "0");
    renderEntity->noSelfShadow = args->GetBool("noselfshadows", "0");

    // A GUI whose state the keys change is a private copy.
    const bool unique = args->MatchPrefix("gui_parm") != nullptr;
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        char key[16];
        if (i == 0) {
            snprintf(key, sizeof(key), "gui");
        } else {
            snprintf(key, sizeof(key), "gui%d", i + 1);
        }
        const char* guiName = NonEmpty(*args, key);
        if (!guiName || !userInterfaceManager) {
            continue;
        }
        renderEntity->gui[i] = userInterfaceManager->FindGui(guiName, true, unique);
        if (renderEntity->gui[i]) {
            vxEntity::UpdateGuiParms(renderEntity->gui[i], args);
        }
    }
}

void vxGameEditLocal::ParseSoundSpawnArgs(const vxDict* args, soundReference_t* soundRef) {
    memset(static_cast<void*>(soundRef), 0, sizeof(*soundRef));
    vxSoundShaderParms& parms = soundRef->parms;
    parms.minDistance = args->GetFloat("s_mindistance", "0");
    parms.maxDistance = args->GetFloat("s_maxdistance", "0");
    parms.volume = args->GetFloat("s_volume", "0");
    parms.shakes = args->GetFloat("s_shakes", "0");
    args->GetVector("origin", "0 0 0", soundRef->origin);
    soundRef->referenceSound = nullptr;
    soundRef->diversity = args->GetFloat("s_diversity", "-1");
    soundRef->waitfortrigger = args->GetBool("s_waitfortrigger", "0");
    if (args->GetBool("s_omni", "0")) {
        parms.soundShaderFlags |= SSF_OMNIDIRECTIONAL;
    }
    if (args->GetBool("s_looping", "0")) {
        parms.soundShaderFlags |= SSF_LOOPING;
    }
    if (args->GetBool("s_occlusion", "0")) {
        parms.soundShaderFlags |= SSF_NO_OCCLUSION;
    }
    if (args->GetBool("s_global", "0")) {
        parms.soundShaderFlags |= SSF_GLOBAL;
    }
    if (args->GetBool("s_unclamped", "0")) {
        parms.soundShaderFlags |= SSF_UNCLAMPED;
    }
    parms.soundClass = args->GetInt("s_soundClass", "0");
    if (const char* shaderName = NonEmpty(*args, "s_shader")) {
        soundRef->shader = declManager ? declManager->FindSoundShader(shaderName) : nullptr;
    }
}

namespace {

// A row that is nearly a unit axis becomes exactly that axis; the tests are exact on purpose,
// so an editor's tilted light stays tilted.
void SnapLightAxisRow(vxVec3& row) {
    float* v = &row.x;
    if (v[0] == 0.0f && v[1] == 0.0f) {
        v[2] = v[2] > 0.0f ? 1.0f : -1.0f;
        return;
    }
    if (v[0] == 0.0f && v[2] == 0.0f) {
        v[1] = v[1] > 0.0f ? 1.0f : -1.0f;
        return;
    }
    if (v[1] == 0.0f && v[2] == 0.0f) {
        v[0] = v[0] > 0.0f ? 1.0f : -1.0f;
        return;
    }
    for (int i = 0; i < 3; i++) {
        if (fabsf(v[i]) == 1.0f) {
            v[(i + 1) % 3] = 0.0f;
            v[(i + 2) % 3] = 0.0f;
            return;
        }
    }
}

}  // namespace

void vxGameEditLocal::ParseLightSpawnArgs(const vxDict* args, renderLight_t* renderLight) {
    memset(renderLight, 0, sizeof(*renderLight));

    if (!args->GetVector("light_origin", "", renderLight->origin)) {
        args->GetVector("origin", "", renderLight->origin);
    }
    const bool gotTarget = args->GetVector("light_target", "", renderLight->target);
    const bool gotUp = args->GetVector("light_up", "", renderLight->up);
    const bool gotRight = args->GetVector("light_right", "", renderLight->right);
    args->GetVector("light_start", "0 0 0", renderLight->start);
    if (!args->GetVector("light_end", "", renderLight->end)) {
        renderLight->end = renderLight->target;
    }
    if (gotTarget != gotUp || gotTarget != gotRight) {
        const vxVec3& o = renderLight->origin;
        gameLocal->Print("Light at (%f,%f,%f) has bad target info\n", o.x, o.y, o.z);
        return;
    }
    if (!gotTarget) {
        renderLight->pointLight = true;
        args->GetVector("light_center", "0 0 0", renderLight->lightCenter);
        if (!args->GetVector("light_radius", "300 300 300", renderLight->lightRadius)) {
            float radius;
            args->GetFloat("light", "300", radius);
            renderLight->lightRadius.Set(radius, radius, radius);
        }
    }

    vxMat3 axis;
    if (!args->GetMatrix("light_rotation", "1 0 0 0 1 0 0 0 1", axis) &&
        !args->GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis)) {
        float angle;
        args->GetFloat("angle", "0", angle);
        if (angle >= 360.0f || angle < 0.0f) {
            angle -= floorf(angle / 360.0f) * 360.0f;
        }
        axis = vxAngles(0.0f, angle, 0.0f).ToMat3();
    }
    for (int i = 0; i < 3; i++) {
        SnapLightAxisRow(axis[i]);
    }
    renderLight->axis = axis;

    vxVec3 color;
    args->GetVector("_color", "1 1 1", color);
    renderLight->shaderParms[SHADERPARM_RED] = color.x;
    renderLight->shaderParms[SHADERPARM_GREEN] = color.y;
    renderLight->shaderParms[SHADERPARM_BLUE] = color.z;
    args->GetFloat("shaderParm3", "1", renderLight->shaderParms[SHADERPARM_ALPHA]);
    if (!args->GetFloat("shaderParm4", "0", renderLight->shaderParms[SHADERPARM_TIMEOFFSET])) {
        // Without its own clock offset a light's material starts when the light does.
        renderLight->shaderParms[SHADERPARM_TIMEOFFSET] = -(gameLocal->time * 0.001f);
    }
    args->GetFloat("shaderParm5", "0", renderLight->shaderParms[5]);
    args->GetFloat("shaderParm6", "0", renderLight->shaderParms[6]);
    args->GetFloat("shaderParm7", "0", renderLight->shaderParms[7]);
    args->GetBool("noshadows", "0", renderLight->noShadows);
    args->GetBool("nospecular", "0", renderLight->noSpecular);
    args->GetBool("parallel", "0", renderLight->parallel);

    // No declarations (a tool or a fuzz target without them): the renderer's default light shader.
    const char* texture = args->GetString("texture", "lights/squarelight1");
    renderLight->shader = declManager ? declManager->FindMaterial(texture, false) : nullptr;
}
