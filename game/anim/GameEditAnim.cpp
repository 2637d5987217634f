// The game-edit model and anim lookups: tools and previews ask for models, offsets and anims
// by entity definition, straight from the declarations, without an entity or an animator.
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "framework/decls/DeclManager.h"
#include "game/GameEdit.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimCache.h"
#include "game/anim/MD5Anim.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderWorld.h"

namespace {

// Follows an entity definition's dictionary to its "model" key, from there to a model definition,
// and on to a render model or an anim. Where a definition or an anim is missing along the way, the
// anim lookups answer with null, zero or an empty name, which callers have to test for.
// CreatePosedModel joins these steps: it chooses an anim and a skin, builds the joint matrices of
// one frame and has the model instantiated with them.
const vxDeclModelDef* FindModelDef(const char* name) {
    return static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, name, false));
}

// The definition the "model" key names, when it has a render model.
const vxDeclModelDef* ModelDefFromDict(const vxDict* dict) {
    const vxDeclModelDef* def = FindModelDef(dict->GetString("model", ""));
    return def && def->RenderModel() ? def : nullptr;
}

const vxDict* EntityDef(const char* defName) { return gameLocal->LookupEntityDefDict(defName, false); }

}  // namespace

vxRenderModel* vxGameEditLocal::RenderModelFromEntityDefName(const char* defName) {
    const vxDict* dict = EntityDef(defName);
    return dict ? RenderModelFromEntityDef(dict) : nullptr;
}

// A zero offset can mean that the entity or its model definition is missing, or that the
// definition sets none; the caller cannot tell these apart.
vxVec3 vxGameEditLocal::ModelDefOffset(const char* defName) {
    const vxDict* dict = EntityDef(defName);
    const vxDeclModelDef* def = dict ? ModelDefFromDict(dict) : nullptr;
    return def ? def->ModelOffset() : vxVec3(0.0f, 0.0f, 0.0f);
}

// A default model counts as no model here, whereas ModelDefRenderModel passes it through.
vxRenderModel* vxGameEditLocal::RenderModelFromEntityDef(const vxDict* dict) {
    vxRenderModel* model = ModelDefRenderModel(dict->GetString("model", ""));
    return model && !model->IsDefaultModel() ? model : nullptr;
}

// The name is tried as a model definition first and then handed to the model manager as it stands,
// so a "model" key may name either a definition or a model.
vxRenderModel* vxGameEditLocal::ModelDefRenderModel(const char* modelDefName) {
    const vxDeclModelDef* def = FindModelDef(modelDefName);
    if (def && def->RenderModel()) {
        return def->RenderModel();
    }
    return renderModelManager->FindModel(modelDefName);
}

const vxMD5Anim* vxGameEditLocal::FindAnimByDef(const char* defName, const char* animName) {
    const vxDict* dict = EntityDef(defName);
    const vxDeclModelDef* def = dict ? FindModelDef(dict->GetString("model", "")) : nullptr;
    if (!def) {
        return nullptr;
    }
    // The lookup gives 0 for an unknown name, and the result of GetAnim is tested before use. A
    // name without a trailing digit can pick a different variant on each call.
    const vxModelAnim* anim = def->GetAnim(def->AnimNumByName(animName));
    return anim ? anim->SourceAnim(0) : nullptr;
}

int vxGameEditLocal::NumAnims(const vxDict* dict) {
    const vxDeclModelDef* def = FindModelDef(dict->GetString("model", ""));
    return def ? def->NumAnims() : 0;
}

// The number counts from 1, as AnimNumByName returns it.
const char* vxGameEditLocal::AnimFullName(const vxDict* dict, int animNum) {
    const vxDeclModelDef* def = FindModelDef(dict->GetString("model", ""));
    const vxModelAnim* anim = def ? def->GetAnim(animNum) : nullptr;
    return anim ? anim->FullName() : "";
}

const vxMD5Anim* vxGameEditLocal::FindAnimByFile(const char* fileName) { return animCache.GetAnim(fileName); }

// Builds a model posed at one frame of an anim, or returns null when the model, entity or anim is
// missing. The frame is turned into a time at 24 frames per second, so frame 12 becomes 500
// milliseconds.
vxRenderModel* vxGameEditLocal::CreatePosedModel(const vxRenderModel* model, const char* defName, const char* animName,
                                                 int frame, bool removeOriginOffset) {
    if (!model || model->IsDefaultModel()) {
        return nullptr;
    }
    const vxDict* dict = EntityDef(defName);
    if (!dict) {
        return nullptr;
    }
    renderEntity_t ent;
    memset(&ent, 0, sizeof(ent));
    // Comes after the memset, which would otherwise overwrite the cleared bounds.
    ent.bounds.Clear();

    const vxMD5Anim* md5anim = nullptr;
    vxVec3 offset(0.0f, 0.0f, 0.0f);
    const vxDeclModelDef* def = ModelDefFromDict(dict);
    if (!def) {
        vxStr fileName = animName;
        vxStr extension;
        fileName.ExtractFileExtension(extension);
        // Without a model definition, a name that has an extension is taken as a file. Another
        // name is looked up in the entity's own keys: "idle" reads the key "anim idle".
        if (!extension.Length()) {
            vxStr key = "anim ";
            key += animName;
            fileName = dict->GetString(key.c_str(), "");
        }
        md5anim = FindAnimByFile(fileName.c_str());
    } else {
        const vxModelAnim* anim = def->GetAnim(def->AnimNumByName(animName));
        if (!anim) {
            return nullptr;
        }
        md5anim = anim->SourceAnim(0);
        ent.customSkin = def->DefaultSkin();
        offset = def->ModelOffset();
    }
    if (!md5anim) {
        return nullptr;
    }
    const char* skinName = dict->GetString("skin", "");
    // A skin named by the entity replaces the model definition's default skin, so this has to come
    // after that one is set.
    if (skinName[0]) {
        ent.customSkin = declManager->FindSkin(skinName, true);
    }
    ent.numJoints = model->NumJoints();
    // The matrices live just until the model has been instantiated; they are freed before the
    // posed model is returned.
    ent.joints = static_cast<vxJointMat*>(Mem_Alloc16(ent.numJoints * static_cast<int>(sizeof(vxJointMat))));
    ::ANIM_CreateAnimFrame(model, md5anim, ent.numJoints, ent.joints, frame * 1000 / 24, offset, removeOriginOffset);
    vxRenderModel* posed = const_cast<vxRenderModel*>(model)->InstantiateDynamicModel(&ent, nullptr, nullptr);
    Mem_Free16(ent.joints);
    return posed;
}
