// The game-edit interface's global and the game's parsing of render and sound spawn keys.
#include "game/GameEdit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/lib/Dict.h"
#include "core/math/Angles.h"
#include "framework/decls/DeclAF.h"
#include "framework/decls/DeclManager.h"
#include "game/EditSelection.h"
#include "game/GameServices.h"
#include "game/actors/AFGibbable.h"
#include "game/anim/Anim.h"
#include "game/anim/MD5Anim.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityKey.h"
#include "game/entities/SpawnArgs.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderWorld.h"
#include "renderer/models/ModelMD5.h"
#include "sound/SoundShader.h"
#include "ui/UserInterface.h"

// Starts null, so it has to be pointed at an implementation before anything calls through it.
vxGameEdit* gameEdit = nullptr;
vxGameEditLocal gameEditLocal;

namespace {

// Present and not empty.
const char* NonEmpty(const vxKeyLetters& letters, const vxDictKey& key) {
    // The first character is read without a null test, so this relies on an absent key reading as
    // an empty string. Callers then treat absent and empty alike.
    const char* value = letters.String(key);
    return value[0] ? value : nullptr;
}

// Every entity's spawn reads these keys, most of them absent: each is hashed once, and an absent
// vector takes its default's value without parsing the default's text.
const vxDictKey MODEL_KEY("model");
const vxDictKey SKIN_KEY("skin");
const vxDictKey SHADER_KEY("shader");
const vxDictKey ORIGIN_KEY("origin");
const vxDictKey ROTATION_KEY("rotation");
const vxDictKey ANGLE_KEY("angle");
const vxDictKey COLOR_KEY("_color");
const vxDictKey SHADER_PARM_KEYS[MAX_ENTITY_SHADER_PARMS] = {
    vxDictKey("shaderParm0"), vxDictKey("shaderParm1"), vxDictKey("shaderParm2"),  vxDictKey("shaderParm3"),
    vxDictKey("shaderParm4"), vxDictKey("shaderParm5"), vxDictKey("shaderParm6"),  vxDictKey("shaderParm7"),
    vxDictKey("shaderParm8"), vxDictKey("shaderParm9"), vxDictKey("shaderParm10"), vxDictKey("shaderParm11")};
const vxDictKey NO_DYNAMIC_INTERACTIONS_KEY("noDynamicInteractions");
const vxDictKey NO_SHADOWS_KEY("noshadows");
const vxDictKey NO_SELF_SHADOWS_KEY("noselfshadows");
const vxDictKey GUI_KEYS[MAX_RENDERENTITY_GUI] = {vxDictKey("gui"), vxDictKey("gui2"), vxDictKey("gui3")};
const vxDictKey S_MINDISTANCE_KEY("s_mindistance");
const vxDictKey S_MAXDISTANCE_KEY("s_maxdistance");
const vxDictKey S_VOLUME_KEY("s_volume");
const vxDictKey S_SHAKES_KEY("s_shakes");
const vxDictKey S_DIVERSITY_KEY("s_diversity");
const vxDictKey S_WAITFORTRIGGER_KEY("s_waitfortrigger");
const vxDictKey S_OMNI_KEY("s_omni");
const vxDictKey S_LOOPING_KEY("s_looping");
const vxDictKey S_OCCLUSION_KEY("s_occlusion");
const vxDictKey S_GLOBAL_KEY("s_global");
const vxDictKey S_UNCLAMPED_KEY("s_unclamped");
const vxDictKey S_SOUNDCLASS_KEY("s_soundClass");
const vxDictKey S_SHADER_KEY("s_shader");

// One whole number of at most seven digits, with an optional minus, ending at `end`: read as the
// C library reads it (below 2^24 every such number is an exact float, and "-0" is minus zero).
bool SmallWholeComponent(const char*& at, char end, float& out) {
    // The cursor and the output change only on success. For "-128 64 0" the first call stores -128
    // and leaves the cursor on the 6. After the last component it stands one past the terminator
    // and must not be read.
    const bool negative = *at == '-';
    const char* digit = negative ? at + 1 : at;
    int value = 0;
    int count = 0;
    for (; *digit >= '0' && *digit <= '9'; digit++) {
        // The limit keeps the sum far inside an int and, at 9999999 or less, exactly representable
        // as a float.
        if (++count > 7) {
            return false;
        }
        value = value * 10 + (*digit - '0');
    }
    if (count == 0 || *digit != end) {
        return false;
    }
    // The sign is applied after the conversion to float, since an integer zero could not carry the
    // minus of "-0".
    out = negative ? -static_cast<float>(value) : static_cast<float>(value);
    at = digit + 1;
    return true;
}

// Map editors write most origins as three whole numbers: those are read without the C library's
// scanner, everything else through the dictionary's own reading.
vxVec3 SpawnVectorValue(const char* text) {
    vxVec3 value;
    const char* at = text;
    // All three parts must fit or the whole text is read again from its start. "0 64 12.5" stops
    // at the point in the third part, and the two components already stored are dropped with the
    // local.
    if (SmallWholeComponent(at, ' ', value.x) && SmallWholeComponent(at, ' ', value.y) &&
        SmallWholeComponent(at, '\0', value.z)) {
        return value;
    }
    return vxDict::VectorValue(text);
}

// The value of the key read as a vector, or the value of the default text when it is absent.
vxVec3 VectorOrDefault(const vxKeyLetters& letters, const vxDictKey& key, const vxVec3& absent) {
    const vxKeyValue* kv = letters.Find(key);
    // The default stands in for a missing key only; a key that is present but empty still goes
    // through the parser.
    return kv ? SpawnVectorValue(kv->GetValue().c_str()) : absent;
}

}  // namespace

void vxGameEditLocal::ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity) {
    ParseEntitySpawnArgs(args, renderEntity, vxKeyLetters(*args));
}

// Fills the render entity from the keys, with the letters index answering most lookups. The index
// must have been built from the same dictionary, because the rotation matrix and the GUI
// parameters are read from args directly.
void vxGameEditLocal::ParseEntitySpawnArgs(const vxDict* args, renderEntity_t* renderEntity,
                                           const vxKeyLetters& letters) {
    // Later steps lean on this clearing: the model, skin, shader and GUI pointers stay null and
    // the higher shader parms stay 0 when their keys are absent. Anything the caller had stored in
    // the structure is lost.
    memset(static_cast<void*>(renderEntity), 0, sizeof(*renderEntity));

    // A model definition's name gives the definition's render model; only a name that is no
    // definition is the model manager's, so no box is made under a definition's name.
    const vxDeclModelDef* modelDef = nullptr;
    if (const char* modelName = NonEmpty(letters, MODEL_KEY)) {
        modelDef = declManager
                       ? static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, modelName, false))
                       : nullptr;
        if (modelDef != nullptr) {
            renderEntity->hModel = modelDef->RenderModel();
        } else {
            renderEntity->hModel = renderModelManager ? renderModelManager->FindModel(modelName) : nullptr;
        }
    }
    if (renderEntity->hModel) {
        // The bounds are asked for while the rest of the entity is still zeroed, so they cannot
        // depend on its skin, shader or joints.
        renderEntity->bounds = renderEntity->hModel->Bounds(renderEntity);
    } else {
        renderEntity->bounds.Zero();
    }
    // An explicit skin key wins, even when it resolves to null; the model definition's default
    // skin is used only when no skin is named.
    if (const char* skinName = NonEmpty(letters, SKIN_KEY)) {
        renderEntity->customSkin = declManager ? declManager->FindSkin(skinName) : nullptr;
    } else if (modelDef != nullptr) {
        renderEntity->customSkin = modelDef->DefaultSkin();
    }
    if (const char* shaderName = NonEmpty(letters, SHADER_KEY)) {
        renderEntity->customShader = gameLocal ? gameLocal->FindMaterial(shaderName) : nullptr;
    }

    renderEntity->origin = VectorOrDefault(letters, ORIGIN_KEY, vxVec3(0.0f, 0.0f, 0.0f));
    // A rotation matrix takes precedence, and then "angle" is not looked at. Without either, or
    // with a yaw of 0, the axis is an exact identity rather than the result of trigonometry.
    if (letters.Find(ROTATION_KEY)) {
        args->GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", renderEntity->axis);
    } else {
        const float yaw = letters.Float(ANGLE_KEY, 0.0f);
        if (yaw != 0.0f) {
            renderEntity->axis = vxAngles(0.0f, yaw, 0.0f).ToMat3();
        } else {
            renderEntity->axis.Identity();
        }
    }
    renderEntity->referenceSound = nullptr;

    // The colour fills the first three parms, so an entity without the key is white, not the black
    // that the cleared memory would give.
    const vxVec3 color = VectorOrDefault(letters, COLOR_KEY, vxVec3(1.0f, 1.0f, 1.0f));
    renderEntity->shaderParms[0] = color.x;
    renderEntity->shaderParms[1] = color.y;
    renderEntity->shaderParms[2] = color.z;
    // The parm keys share their first letters: without them, every parm has its default.
    renderEntity->shaderParms[3] = 1.0f;
    // This test serves to rule the keys out. When it passes, a parm may still be missing, so each
    // lookup carries its own default: 1 for the fourth parm, 0 for those after it.
    if (letters.MayHold(SHADER_PARM_KEYS[3])) {
        renderEntity->shaderParms[3] = letters.Float(SHADER_PARM_KEYS[3], 1.0f);
        for (int i = 4; i < MAX_ENTITY_SHADER_PARMS; i++) {
            renderEntity->shaderParms[i] = letters.Float(SHADER_PARM_KEYS[i], 0.0f);
        }
    }

    renderEntity->noDynamicInteractions = letters.Bool(NO_DYNAMIC_INTERACTIONS_KEY);
    renderEntity->noShadow = letters.Bool(NO_SHADOWS_KEY);
    renderEntity->noSelfShadow = letters.Bool(NO_SELF_SHADOWS_KEY);

    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        const char* guiName = NonEmpty(letters, GUI_KEYS[i]);
        // GUI slots are independent: a missing "gui" does not stop "gui2" from filling its own
        // slot.
        if (!guiName || !userInterfaceManager) {
            continue;
        }
        // A GUI whose state the keys change is a private copy. Asked only with a GUI to find:
        // the search walks every key.
        const bool unique = args->MatchPrefix("gui_parm") != nullptr;
        renderEntity->gui[i] = userInterfaceManager->FindGui(guiName, true, unique);
        // Parameters are applied only to a GUI that was found; a failed lookup leaves the slot
        // null and the parse goes on.
        if (renderEntity->gui[i]) {
            vxEntity::UpdateGuiParms(renderEntity->gui[i], args);
        }
    }
}

// Builds the letters index and reads the origin for callers that have neither; callers that do can
// use the next overload and save the second pass.
void vxGameEditLocal::ParseSoundSpawnArgs(const vxDict* args, soundReference_t* soundRef) {
    const vxKeyLetters letters(*args);
    ParseSoundSpawnArgs(letters, VectorOrDefault(letters, ORIGIN_KEY, vxVec3(0.0f, 0.0f, 0.0f)), soundRef);
}

// Reads the sound keys without looking up the origin, which the caller supplies already parsed.
void vxGameEditLocal::ParseSoundSpawnArgs(const vxKeyLetters& letters, const vxVec3& origin,
                                          soundReference_t* soundRef) {
    memset(static_cast<void*>(soundRef), 0, sizeof(*soundRef));
    soundRef->origin = origin;
    soundRef->referenceSound = nullptr;
    // Set before the early return below, because the default diversity is -1 and not the 0 left by
    // the clearing.
    soundRef->diversity = -1.0f;
    // Every sound key starts "s_": without those letters, every one has its default.
    if (!letters.MayHold(S_SHADER_KEY)) {
        return;
    }
    vxSoundShaderParms& parms = soundRef->parms;
    parms.minDistance = letters.Float(S_MINDISTANCE_KEY, 0.0f);
    parms.maxDistance = letters.Float(S_MAXDISTANCE_KEY, 0.0f);
    parms.volume = letters.Float(S_VOLUME_KEY, 0.0f);
    parms.shakes = letters.Float(S_SHAKES_KEY, 0.0f);
    // Absent, it is -1 without reading the default's text, which is no small whole number.
    if (const vxKeyValue* diversity = letters.Find(S_DIVERSITY_KEY)) {
        soundRef->diversity = vxDict::FloatValue(diversity->GetValue().c_str());
    }
    soundRef->waitfortrigger = letters.Bool(S_WAITFORTRIGGER_KEY);
    // The flags are added to a field cleared above, so each key can only turn its flag on; a key
    // set to "0" has the same effect as an absent one.
    if (letters.Bool(S_OMNI_KEY)) {
        parms.soundShaderFlags |= SSF_OMNIDIRECTIONAL;
    }
    if (letters.Bool(S_LOOPING_KEY)) {
        parms.soundShaderFlags |= SSF_LOOPING;
    }
    // The sense is reversed from the key's name: a true "s_occlusion" sets the flag that switches
    // occlusion off.
    if (letters.Bool(S_OCCLUSION_KEY)) {
        parms.soundShaderFlags |= SSF_NO_OCCLUSION;
    }
    if (letters.Bool(S_GLOBAL_KEY)) {
        parms.soundShaderFlags |= SSF_GLOBAL;
    }
    if (letters.Bool(S_UNCLAMPED_KEY)) {
        parms.soundShaderFlags |= SSF_UNCLAMPED;
    }
    parms.soundClass = letters.Int(S_SOUNDCLASS_KEY);
    // With no shader named, or no declaration manager, the shader stays null while the other sound
    // settings are kept.
    if (const char* shaderName = NonEmpty(letters, S_SHADER_KEY)) {
        soundRef->shader = declManager ? declManager->FindSoundShader(shaderName) : nullptr;
    }
}

namespace {

bool FiniteVector(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteAxis(const vxMat3& axis) { return FiniteVector(axis[0]) && FiniteVector(axis[1]) && FiniteVector(axis[2]); }

// A value the fast reading made not finite is read again through the entity's own getter, which
// warns naming the entity and gives the default; finite values, nearly all, cost one test each.
void MendFloat(const vxSpawnArgs& args, const vxDictKey& key, const char* defaultText, float& value) {
    // The default text must match the one the fast parse uses for the same key, or an unreadable
    // value would end up different from an absent one.
    if (!std::isfinite(value)) {
        value = args.GetFloat(key, defaultText);
    }
}

// The render keys of an entity the fast parse read: what is not finite takes what the key's
// absence gives ("rotation" falls back to "angle", as an absent one does).
void MendRenderKeys(const vxSpawnArgs& args, renderEntity_t* renderEntity) {
    // Runs after the fast parse and touches only what came out infinite or not a number, so the
    // ordinary entity keeps its values without a second parse.
    if (!FiniteVector(renderEntity->origin)) {
        args.GetVector("origin", "0 0 0", renderEntity->origin);
    }
    if (!FiniteAxis(renderEntity->axis)) {
        vxMat3 rotation;
        // A refused matrix reports false just as a missing one does, which leads on to the angle.
        // If the angle is refused too, its default of 0 gives the identity axis.
        if (args.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", rotation)) {
            renderEntity->axis = rotation;
        } else {
            const float yaw = args.GetFloat(ANGLE_KEY, "0");
            renderEntity->axis = yaw != 0.0f ? vxAngles(0.0f, yaw, 0.0f).ToMat3() : mat3Identity;
        }
    }
    const float* parms = renderEntity->shaderParms;
    // One bad component causes the whole colour to be read again, so red, green and blue come from
    // a single reading and not a mix of two.
    if (!std::isfinite(parms[0]) || !std::isfinite(parms[1]) || !std::isfinite(parms[2])) {
        vxVec3 color;
        args.GetVector("_color", "1 1 1", color);
        renderEntity->shaderParms[0] = color.x;
        renderEntity->shaderParms[1] = color.y;
        renderEntity->shaderParms[2] = color.z;
    }
    for (int i = 3; i < MAX_ENTITY_SHADER_PARMS; i++) {
        MendFloat(args, SHADER_PARM_KEYS[i], i == 3 ? "1" : "0", renderEntity->shaderParms[i]);
    }
}

// The same for the sound keys; the sound class is read again as a whole number ("1e30" is no
// class, where the fast reading took its leading 1).
void MendSoundKeys(const vxSpawnArgs& args, const vxKeyLetters& letters, soundReference_t* soundRef) {
    vxSoundShaderParms& parms = soundRef->parms;
    MendFloat(args, S_MINDISTANCE_KEY, "0", parms.minDistance);
    MendFloat(args, S_MAXDISTANCE_KEY, "0", parms.maxDistance);
    MendFloat(args, S_VOLUME_KEY, "0", parms.volume);
    MendFloat(args, S_SHAKES_KEY, "0", parms.shakes);
    MendFloat(args, S_DIVERSITY_KEY, "-1", soundRef->diversity);
    // Looked up whenever the key is present, not on a finiteness test, because a wrongly read
    // whole number gives no sign of it.
    if (letters.Find(S_SOUNDCLASS_KEY)) {
        parms.soundClass = args.GetInt(S_SOUNDCLASS_KEY, "0");
    }
}

}  // namespace

// Chosen when the caller holds entity spawn args rather than a plain dictionary; this path adds
// the mending step.
void vxGameEditLocal::ParseEntitySpawnArgs(const vxSpawnArgs* args, renderEntity_t* renderEntity) {
    ParseEntitySpawnArgs(args, renderEntity, vxKeyLetters(*args));
}

void vxGameEditLocal::ParseEntitySpawnArgs(const vxSpawnArgs* args, renderEntity_t* renderEntity,
                                           const vxKeyLetters& letters) {
    // The cast selects the plain dictionary overload. Without it the call would match this same
    // function and recurse without end.
    ParseEntitySpawnArgs(static_cast<const vxDict*>(args), renderEntity, letters);
    MendRenderKeys(*args, renderEntity);
}

void vxGameEditLocal::ParseSoundSpawnArgs(const vxSpawnArgs* args, soundReference_t* soundRef) {
    const vxKeyLetters letters(*args);
    vxVec3 origin = VectorOrDefault(letters, ORIGIN_KEY, vxVec3(0.0f, 0.0f, 0.0f));
    // The origin is mended here because the sound mending afterwards covers the sound keys alone.
    if (!FiniteVector(origin)) {
        args->GetVector("origin", "0 0 0", origin);
    }
    ParseSoundSpawnArgs(*args, letters, origin, soundRef);
}

// The origin is passed on unchecked, so a caller that parsed it itself must already have made it
// finite.
void vxGameEditLocal::ParseSoundSpawnArgs(const vxSpawnArgs& args, const vxKeyLetters& letters, const vxVec3& origin,
                                          soundReference_t* soundRef) {
    ParseSoundSpawnArgs(letters, origin, soundRef);
    // Without the "s_" letters every sound key has its default already.
    if (letters.MayHold(S_SHADER_KEY)) {
        MendSoundKeys(args, letters, soundRef);
    }
}

namespace {

// A row that is nearly a unit axis becomes exactly that axis; the tests are exact on purpose,
// so an editor's tilted light stays tilted.
void SnapLightAxisRow(vxVec3& row) {
    // Treats x, y and z as three consecutive floats so that the loop below can rotate through them
    // by index.
    float* v = &row.x;
    // With two components exactly zero, the row already lies on an axis and only its length can be
    // off: (0, 0, 0.98) becomes (0, 0, 1).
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
        // Catches rounding left by trigonometry. A quarter turn can give (-0.00000004, 1, 0); the
        // middle component is exactly 1, so the other two are cleared. A row such as (0.6, 0.8, 0)
        // passes through unchanged.
        if (fabsf(v[i]) == 1.0f) {
            v[(i + 1) % 3] = 0.0f;
            v[(i + 2) % 3] = 0.0f;
            return;
        }
    }
}

// Read through the getters of the keys' own type: an entity's refuse a number that is not
// finite, as if the key were absent, and warn naming the entity.
template <class Keys>
void ParseLightKeys(const Keys* args, renderLight_t* renderLight) {
    // Clearing first gives the parse its quiet defaults: a light is not a point light and has no
    // shader until the steps below say so.
    memset(renderLight, 0, sizeof(*renderLight));

    // The light's own origin key wins; the entity's general origin is the fallback.
    if (!args->GetVector("light_origin", "", renderLight->origin)) {
        args->GetVector("origin", "", renderLight->origin);
    }
    const bool gotTarget = args->GetVector("light_target", "", renderLight->target);
    const bool gotUp = args->GetVector("light_up", "", renderLight->up);
    const bool gotRight = args->GetVector("light_right", "", renderLight->right);
    args->GetVector("light_start", "0 0 0", renderLight->start);
    // Has to follow the reading of the target, whose value becomes the end when no end is given.
    if (!args->GetVector("light_end", "", renderLight->end)) {
        renderLight->end = renderLight->target;
    }
    // Target, up and right describe a projected light together, so either all three are present or
    // none. A partial set prints a message and returns early, leaving the axis, colour and shader
    // as cleared.
    if (gotTarget != gotUp || gotTarget != gotRight) {
        const vxVec3& o = renderLight->origin;
        gameLocal->Print("Light at (%f,%f,%f) has bad target info\n", o.x, o.y, o.z);
        return;
    }
    // No target means a point light. A "light_radius" vector wins; otherwise the single "light"
    // number serves all three axes, so "200" gives (200, 200, 200), and with neither key the
    // radius is 300.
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
    // Three sources in order: the light's own rotation, the entity's rotation, then a plain yaw.
    // The second is not consulted when the first succeeds.
    if (!args->GetMatrix("light_rotation", "1 0 0 0 1 0 0 0 1", axis) &&
        !args->GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis)) {
        float angle;
        args->GetFloat("angle", "0", angle);
        // Wraps the yaw into one turn: -90 divided by 360 has the floor -1, so 360 is added and
        // 270 results; 725 loses two turns and becomes 5.
        if (angle >= 360.0f || angle < 0.0f) {
            angle -= floorf(angle / 360.0f) * 360.0f;
        }
        axis = vxAngles(0.0f, angle, 0.0f).ToMat3();
    }
    // Applied whichever key gave the axis, so a light meant to be square to the world gets exact
    // zeros and ones.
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
    // The false argument asks for no default material, so an unknown texture name can leave the
    // shader null as well.
    renderLight->shader = declManager ? declManager->FindMaterial(texture, false) : nullptr;
}

}  // namespace

// Reads through the plain dictionary's getters; the overload below runs the same template with the
// getters of an entity's spawn args.
void vxGameEditLocal::ParseLightSpawnArgs(const vxDict* args, renderLight_t* renderLight) {
    ParseLightKeys(args, renderLight);
}

void vxGameEditLocal::ParseLightSpawnArgs(const vxSpawnArgs* args, renderLight_t* renderLight) {
    ParseLightKeys(args, renderLight);
}

// The anim preview's answers that need nothing beyond the md5 anim.

int vxGameEditLocal::AnimLength(const vxMD5Anim* anim) { return anim ? anim->Length() : 0; }

int vxGameEditLocal::AnimFrameCount(const vxMD5Anim* anim) { return anim ? anim->NumFrames() : 0; }

// Forwards to the global function of the same name. The leading scope operator in the call
// matters: without it the method would call itself.
void vxGameEditLocal::ANIM_CreateAnimFrame(const vxRenderModel* model, const vxMD5Anim* anim, int numJoints,
                                           vxJointMat* frame, int time, const vxVec3& offset, bool removeOriginOffset) {
    ::ANIM_CreateAnimFrame(model, anim, numJoints, frame, time, offset, removeOriginOffset);
}

// The entity selection.

void vxGameEditLocal::ClearEntitySelection() {
    // The selection is held in two places, a flag on each entity and the editSelection object, so
    // both are cleared.
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        ent->entityFlags.selected = false;
    }
    if (gameLocal->editSelection) {
        gameLocal->editSelection->Clear();
    }
}

// Returns how many entries were written. Entities come in spawn-list order, and selected ones
// beyond max are left out without notice, so a result equal to max may be incomplete.
int vxGameEditLocal::GetSelectedEntities(vxEntity* list[], int max) {
    int count = 0;
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent && count < max; ent = ent->spawnNode.Next()) {
        if (ent->entityFlags.selected) {
            list[count++] = ent;
        }
    }
    return count;
}

// Hands the entity to the selection object and sets no flag itself. Without that object, or with a
// null entity, nothing happens.
void vxGameEditLocal::AddSelectedEntity(vxEntity* ent) {
    if (ent && gameLocal->editSelection) {
        gameLocal->editSelection->Add(ent);
    }
}

void vxGameEditLocal::TriggerSelectedEntities() {
    vxEntity* activator = gameLocal->LocalPlayer();
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (ent->entityFlags.selected) {
            // The activation is processed immediately, inside the walk, rather than queued. The
            // activator is null when there is no local player.
            ent->ProcessEventNow1(&EV_Activate, activator);
        }
    }
}

// Entity definitions and live entities.

const vxDict* vxGameEditLocal::FindEntityDefDict(const char* name, bool makeDefault) {
    return name ? gameLocal->LookupEntityDefDict(name, makeDefault) : nullptr;
}

bool vxGameEditLocal::SpawnEntityDef(const vxDict* args, vxEntity** ent) {
    // Cleared before anything can fail, so a caller that ignores the result still finds null and
    // not an old pointer. The out pointer itself is optional.
    if (ent) {
        *ent = nullptr;
    }
    return args && gameLocal->SpawnEntityFromDict(*args, ent, true);
}

vxEntity* vxGameEditLocal::FindEntity(const char* name) { return name ? gameLocal->FindEntityByName(name) : nullptr; }

const char* vxGameEditLocal::MakeUniqueEntityName(const char* prefix) {
    // The result lives in this one static buffer and is overwritten by the next call, so a caller
    // that needs two names must copy the first.
    static char name[1024];
    const char* base = prefix ? prefix : "";
    int n = 0;
    // Tries suffixes from 0 upward and takes the first free one: with light_0 and light_1 in use,
    // "light" gives light_2. The name is not reserved, so two calls with no spawn in between
    // return the same one.
    for (; n < MAX_GENTITIES; n++) {
        vxStr::snPrintf(name, sizeof(name), "%s_%d", base, n);
        if (!gameLocal->FindEntityByName(name)) {
            return name;
        }
    }
    // Reached when all MAX_GENTITIES suffixes are taken; the next number is used without a lookup.
    vxStr::snPrintf(name, sizeof(name), "%s_%d", base, n);
    return name;
}

bool vxGameEditLocal::GetEntityOrigin(vxEntity* ent, vxVec3& origin) {
    // On false the caller's origin is left as it was, so the result has to be checked before the
    // value is used.
    if (!ent || !ent->PhysicsObject()) {
        return false;
    }
    origin = ent->PhysicsObject()->GetOrigin(0);
    return true;
}

bool vxGameEditLocal::GetEntityAxis(vxEntity* ent, vxMat3& axis) {
    if (!ent || !ent->PhysicsObject()) {
        return false;
    }
    axis = ent->PhysicsObject()->GetAxis(0);
    return true;
}

void vxGameEditLocal::SetEntityOrigin(vxEntity* ent, const vxVec3& origin) {
    if (ent) {
        ent->PlaceAt(origin);
    }
}

void vxGameEditLocal::SetEntityAxis(vxEntity* ent, const vxMat3& axis) {
    if (ent) {
        ent->SetAxis(axis);
    }
}

void vxGameEditLocal::TranslateEntity(vxEntity* ent, const vxVec3& translation) {
    // Goes straight to the physics object, unlike the origin and axis setters above, which go
    // through the entity; an entity without physics is left where it is.
    if (ent && ent->PhysicsObject()) {
        ent->PhysicsObject()->Translate(translation, -1);
    }
}

// Points into the entity itself, so it is valid only while the entity lives and shows later
// changes to its keys.
const vxDict* vxGameEditLocal::GetEntitySpawnArgs(vxEntity* ent) { return ent ? &ent->spawnArgs : nullptr; }

void vxGameEditLocal::ApplyChangeableSpawnArgs(vxEntity* ent, const vxDict* args) {
    if (ent) {
        ent->ApplyChangeableSpawnArgs(args);
    }
}

void vxGameEditLocal::UpdateEntitySpawnArgs(vxEntity* ent, const vxDict* args) {
    if (!ent || !args) {
        return;
    }
    // The source must not be the entity's own spawn args: deleting keys while walking the same
    // dictionary would shift the indices under the loop.
    for (int i = 0; i < args->GetNumKeyVals(); i++) {
        const vxKeyValue* kv = args->GetKeyVal(i);
        // An empty value means remove the key. Only the stored keys change here; the running
        // entity does not act on them until something else applies them.
        if (kv->GetValue().Length() == 0) {
            ent->spawnArgs.Delete(kv->GetKey().c_str());
        } else {
            ent->spawnArgs.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
        }
    }
}

void vxGameEditLocal::RefreshEntityVisuals(vxEntity* ent) {
    if (ent) {
        ent->RefreshVisuals();
    }
}

void vxGameEditLocal::SetEntityModel(vxEntity* ent, const char* modelName) {
    if (ent) {
        const char* name = modelName ? modelName : "";
        // The key is stored along with the live change, so the spawn args and the visible model
        // agree. A null name is treated as an empty one.
        ent->spawnArgs.Set("model", name);
        ent->SetModel(name);
    }
}

void vxGameEditLocal::StopEntitySound(vxEntity* ent) {
    if (ent) {
        ent->StopSound(0, false);
    }
}

// Deleting null does nothing. Afterwards the pointer is dead, as are copies of it in a list filled
// by GetSelectedEntities and the pointer from GetEntitySpawnArgs.
void vxGameEditLocal::DeleteEntity(vxEntity* ent) { delete ent; }

void vxGameEditLocal::SetEntityColor(vxEntity* ent, const vxVec3& color) {
    if (ent) {
        ent->SetColorVec3(color);
    }
}

// The local player.

namespace {

// The local player is handed out as a plain entity, so its class is checked before the cast; a
// local entity of another class counts as no player.
vxPlayer* EditPlayer() {
    vxEntity* ent = gameLocal->LocalPlayer();
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

}  // namespace

// Tests for an entity only, without the class check of EditPlayer, so true does not guarantee that
// the view queries below will give an answer.
bool vxGameEditLocal::LocalPlayerExists() { return gameLocal->LocalPlayer() != nullptr; }

// Reports nothing on failure: without a player or its physics the caller's value stays as it was,
// so it should be initialised first. The other local player queries behave the same way.
void vxGameEditLocal::LocalPlayerOrigin(vxVec3& origin) {
    vxEntity* ent = gameLocal->LocalPlayer();
    if (ent && ent->PhysicsObject()) {
        origin = ent->PhysicsObject()->GetOrigin(0);
    }
}

void vxGameEditLocal::LocalPlayerAxis(vxMat3& axis) {
    vxEntity* ent = gameLocal->LocalPlayer();
    if (ent && ent->PhysicsObject()) {
        axis = ent->PhysicsObject()->GetAxis(0);
    }
}

void vxGameEditLocal::LocalPlayerViewAngles(vxAngles& angles) {
    if (vxPlayer* player = EditPlayer()) {
        angles = player->viewAngles;
    }
}

void vxGameEditLocal::LocalPlayerEyePosition(vxVec3& origin) {
    if (vxPlayer* player = EditPlayer()) {
        origin = player->EyePoint();
    }
}

// The loaded map file.

namespace {

// The common gate for edits by name: no loaded map, a null name or an empty name all give null,
// which the callers turn into doing nothing.
vxMapEntity* NamedMapEntity(const char* name) {
    vxMapFile* map = gameLocal->MapFile();
    if (!map || !name || !name[0]) {
        return nullptr;
    }
    return map->FindEntity(name);
}

}  // namespace

// Returns the map entity's own dictionary, not a copy. The pointer stops being valid when
// RemoveMapEntity drops that entity.
const vxDict* vxGameEditLocal::FindMapEntity(const char* name) {
    vxMapEntity* mapEnt = NamedMapEntity(name);
    return mapEnt ? &mapEnt->epairs : nullptr;
}

bool vxGameEditLocal::SaveMapFile(const char* name) {
    vxMapFile* map = gameLocal->MapFile();
    if (!map) {
        return false;
    }
    // Without a name the map is written under the name it already has, replacing the file it came
    // from.
    return map->Write(name ? name : map->GetName(), ".map", true);
}

void vxGameEditLocal::SetMapEntityKey(const char* name, const char* key, const char* value) {
    vxMapEntity* mapEnt = NamedMapEntity(name);
    if (mapEnt && key) {
        // A null value is stored as an empty one. The key stays in the map entity, where
        // UpdateEntitySpawnArgs would delete it from a live one.
        mapEnt->epairs.Set(key, value ? value : "");
    }
}

void vxGameEditLocal::CopyKeysToMapEntity(const char* name, const vxDict* args) {
    vxMapEntity* mapEnt = NamedMapEntity(name);
    if (!mapEnt || !args) {
        return;
    }
    // Merges rather than replaces: keys present in args overwrite, and keys the map entity has
    // beyond those stay.
    for (int i = 0; i < args->GetNumKeyVals(); i++) {
        const vxKeyValue* kv = args->GetKeyVal(i);
        mapEnt->epairs.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
}

// Collects the values of the key, not the names of the entities that hold it. Entities without the
// key or with an empty value are skipped.
int vxGameEditLocal::FindMapEntitiesWithKey(const char* key, const char* list[], int max) {
    vxMapFile* map = gameLocal->MapFile();
    if (!map || !key) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < map->GetNumEntities(); i++) {
        const vxMapEntity* mapEnt = map->GetEntity(i);
        if (!mapEnt) {
            continue;
        }
        const vxKeyValue* kv = mapEnt->epairs.FindKey(key);
        if (kv && kv->GetValue().Length() > 0 && count < max) {
            // These pointers belong to the map's dictionaries, so they must be used or copied
            // before those keys are changed or their entities removed.
            list[count++] = kv->GetValue().c_str();
        }
    }
    return count;
}

void vxGameEditLocal::AddMapEntity(const vxDict* args) {
    vxMapFile* map = gameLocal->MapFile();
    if (!map || !args) {
        return;
    }
    // The new entity is handed to the map and not deleted here. Its name is not checked against
    // those already in the map.
    vxMapEntity* mapEnt = new vxMapEntity;
    mapEnt->epairs = *args;
    map->AddEntity(mapEnt);
}

int vxGameEditLocal::FindMapSoundGroupEntities(const char* className, const char* group, const char* list[], int max) {
    vxMapFile* map = gameLocal->MapFile();
    if (!map || !className) {
        return 0;
    }
    // A null or empty group turns the group filter off, and then all entities of the class are
    // listed.
    const bool byGroup = group && group[0];
    int count = 0;
    for (int i = 0; i < map->GetNumEntities() && count < max; i++) {
        const vxMapEntity* mapEnt = map->GetEntity(i);
        if (!mapEnt || vxStr::CompareNoCase(mapEnt->epairs.GetString("classname"), className) != 0) {
            continue;
        }
        if (byGroup && vxStr::CompareNoCase(mapEnt->epairs.GetString("soundgroup"), group) != 0) {
            continue;
        }
        // Lists names, which point into the map's own dictionaries. An entity without a name still
        // takes up a place in the list.
        list[count++] = mapEnt->epairs.GetString("name");
    }
    return count;
}

void vxGameEditLocal::RemoveMapEntity(const char* name) {
    vxMapEntity* mapEnt = NamedMapEntity(name);
    if (mapEnt) {
        // NamedMapEntity returned an entity, so a map is loaded and needs no second test.
        gameLocal->MapFile()->RemoveEntity(mapEnt);
    }
}

// Moves the entry in the loaded map, not the live entity, for which TranslateEntity is the
// counterpart. A missing origin counts as 0 0 0, so a move by (0, 0, 8) writes an origin 8 units
// up.
void vxGameEditLocal::TranslateMapEntity(const char* name, const vxVec3& translation) {
    vxMapEntity* mapEnt = NamedMapEntity(name);
    if (!mapEnt) {
        return;
    }
    vxVec3 origin;
    mapEnt->epairs.GetVector("origin", "0 0 0", origin);
    origin += translation;
    mapEnt->epairs.Set("origin", origin.ToString(2));
}

// The articulated-figure editor's services.

namespace {

const float TEST_FIGURE_DISTANCE = 80.0f;
const float TEST_FIGURE_LIFT = 1.0f;
// Must stay equal to the number a body's modelKind holds for a bone, because DeclaredBodyAxis
// compares the two directly.
const int TRACE_MODEL_BONE = 6;
// Must differ from the declared joint modifications, since it marks the joints that no body moves.
const int NO_JOINT_MOD = -1;
const char* const BODY_POSE_PREFIX = "body ";

// The declaration resolves its joint vectors against the posed joints of the mesh, by name.
bool MeshJointTransform(void* model, const void* frame, const char* jointName, vxVec3& origin, vxMat3& axis) {
    // The untyped pointers are the ones CreateArticulatedFigureMesh gives to ResolveVectors, so
    // these casts and that call have to change together. The frame must hold at least as many
    // matrices as the model has joints.
    const vxRenderModel* renderModel = static_cast<const vxRenderModel*>(model);
    const vxJointMat* joints = static_cast<const vxJointMat*>(frame);
    const vxMD5Joint* md5Joints = renderModel->GetJoints();
    for (int i = 0; i < renderModel->NumJoints(); i++) {
        if (vxStr::CompareNoCase(md5Joints[i].name.c_str(), jointName) == 0) {
            origin = joints[i].ToVec3();
            axis = joints[i].ToMat3();
            return true;
        }
    }
    return false;
}

int MeshJointByName(const vxRenderModel* model, const char* name) {
    const vxMD5Joint* joints = model->GetJoints();
    for (int i = 0; i < model->NumJoints(); i++) {
        if (vxStr::CompareNoCase(joints[i].name.c_str(), name) == 0) {
            return i;
        }
    }
    // An index of 0 is a real joint, so a miss is reported as -1 and callers test for a negative
    // result.
    return -1;
}

// A bone lies along its two points; any other body turns by its declared angles.
vxMat3 DeclaredBodyAxis(const vxDeclAFBody& body) {
    // Bodies of other kinds do not use the two points. For a bone both points must already be
    // resolved, which is why the mesh builder calls ResolveVectors before asking for axes.
    if (body.modelKind != TRACE_MODEL_BONE) {
        return body.angles.ToMat3();
    }
    vxVec3 dir = body.modelV2.value - body.modelV1.value;
    dir.Normalize();
    vxMat3 axis;
    axis[2] = dir;
    const float horizontal = dir.x * dir.x + dir.y * dir.y;
    // A bone pointing straight up or down has no horizontal part to build a side vector from, and
    // dividing by it would fail, so x is used. A bone along x gets the side (0, 1, 0) and the
    // third vector (0, 0, 1).
    if (horizontal > 0.0f) {
        const float s = 1.0f / std::sqrt(horizontal);
        axis[0] = vxVec3(-dir.y * s, dir.x * s, 0.0f);
    } else {
        axis[0] = vxVec3(1.0f, 0.0f, 0.0f);
    }
    axis[1] = dir.Cross(axis[0]);
    return axis;
}

// The key's value, else the entity definition's; "" when neither has one.
const char* KeyOrDefinition(const vxDict& args, const vxDict* def, const char* key) {
    const char* value = args.GetString(key);
    // The entity's own value wins when not empty. The returned text belongs to one of the two
    // dictionaries and must not outlive it.
    return value[0] || !def ? value : def->GetString(key);
}

// Calls the function on every spawned figure entity whose figure has that name.
template <class F>
void ForFiguresNamed(const char* figureName, F call) {
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (!ent->IsOfClass(vxAFEntity_Base::Type)) {
            continue;
        }
        vxAFEntity_Base* figure = static_cast<vxAFEntity_Base*>(ent);
        // Names are compared without regard to case. Several entities may share one figure, and
        // the function is called for each of them.
        if (vxStr::CompareNoCase(figure->GetAFName(), figureName) == 0) {
            call(figure);
        }
    }
}

}  // namespace

bool vxGameEditLocal::SpawnArticulatedFigureEntity(const char* afName) {
    vxEntity* local = gameLocal->LocalPlayer();
    // Needs a real player in front of whom to place the figure, and permission to use cheats;
    // failing either, nothing is spawned.
    if (!local || !local->IsOfClass(vxPlayer::Type) || !gameLocal->CheatCommandAllowed(false)) {
        return false;
    }
    vxPlayer* player = static_cast<vxPlayer*>(local);
    const vxDecl* decl = declManager ? declManager->FindType(DECL_AF, afName, true) : nullptr;
    if (!decl) {
        return false;
    }
    const vxDeclAF* figure = static_cast<const vxDeclAF*>(decl);

    // The body's level facing: the side camera rewrites the view angles every frame.
    const vxVec3 forward = player->ViewAxis()[0];
    const float yaw = forward.ToYaw();
    const vxVec3 origin =
        player->PhysicsObject()->GetOrigin() + forward * TEST_FIGURE_DISTANCE + vxVec3(0.0f, 0.0f, TEST_FIGURE_LIFT);
    vxDict args;
    vxStr angle;
    // Adding half a turn makes the figure face the player: a player facing yaw 90 gets a figure
    // with angle 270.
    vxStr::Format(angle, "%f", yaw + 180.0f);
    args.Set("angle", angle.c_str());
    args.Set("origin", origin.ToString(2));
    args.Set("spawnclass", "vxAFEntity_Generic");
    // A declaration that names no model is taken to share its name with the model.
    args.Set("model", figure->model.Length() ? figure->model.c_str() : afName);
    if (figure->skin.Length()) {
        args.Set("skin", figure->skin.c_str());
    }
    args.Set("articulatedFigure", afName);
    args.Set("nodrop", "1");

    vxEntity* ent = gameLocal->CreateEntityInstance(vxAFEntity_Generic::Type, &args);
    // Tested before the cast and the setup below, which would otherwise work on a null entity.
    if (!ent) {
        return false;
    }
    vxAFEntity_Generic* ragdoll = static_cast<vxAFEntity_Generic*>(ent);
    // Thinking and physics are kept on so that the figure goes on simulating while it is edited,
    // and it is then selected for the player's dragging.
    ragdoll->SetActivityFlags(THINK_LOGIC);
    ragdoll->KeepRunningPhysics();
    ragdoll->entityFlags.forcePhysicsUpdate = true;
    player->dragSupport.SetSelectedEntity(ragdoll);
    return true;
}

void vxGameEditLocal::ReloadArticulatedFigures(const char* afName) {
    // Works on a copy, so the extension is stripped without touching the caller's text;
    // "ragdoll.af" matches figures named "ragdoll".
    vxStr figureName = afName ? afName : "";
    figureName.StripFileExtension();
    ForFiguresNamed(figureName.c_str(), [](vxAFEntity_Base* figure) {
        figure->LoadAF();
        // The reloaded figure is put to rest at once, so changing its declaration does not set it
        // moving.
        figure->GetAF()->GetPhysics()->PutToRest();
    });
}

void vxGameEditLocal::RevertModifiedArticulatedFigures() {
    if (!declManager) {
        return;
    }
    const int count = declManager->GetNumDecls(DECL_AF);
    for (int i = 0; i < count; i++) {
        const vxDeclAF* figure = static_cast<const vxDeclAF*>(declManager->DeclByIndex(DECL_AF, i, false));
        // Unmodified declarations are skipped, so figures that were not edited are not reloaded.
        if (!figure || !figure->modified) {
            continue;
        }
        // The name outlives the invalidation: it belongs to the declaration's record.
        const vxStr figureName = figure->GetName();
        const_cast<vxDeclAF*>(figure)->Invalidate();
        // Looking the name up again brings the declaration back after its invalidation. This has
        // to happen before the entities reload, since they build their figures from it.
        declManager->FindType(DECL_AF, figureName.c_str(), true);
        ForFiguresNamed(figureName.c_str(), [](vxAFEntity_Base* ent) { ent->LoadAF(); });
    }
}

vxRenderModel* vxGameEditLocal::CreateArticulatedFigureMesh(const vxDict* args, vxVec3& meshOrigin, vxMat3& meshAxis,
                                                            bool& poseIsSet) {
    // The outputs are set before the first possible return, so a null result still leaves an
    // identity placement and a false flag.
    poseIsSet = false;
    meshOrigin.Zero();
    meshAxis.Identity();
    if (!args || !declManager) {
        return nullptr;
    }
    // The definition may be null, for instance for an unknown class; the keys in args are then the
    // sole source of both names.
    const vxDict* def = gameLocal->FindEntityDefDict(args->GetString("classname"), false);
    const char* afName = KeyOrDefinition(*args, def, "articulatedFigure");
    const char* modelName = KeyOrDefinition(*args, def, "model");
    const vxDeclAF* af = static_cast<const vxDeclAF*>(declManager->FindType(DECL_AF, afName, true));
    const vxDeclModelDef* modelDef =
        af ? static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, modelName, false)) : nullptr;
    if (!modelDef) {
        return nullptr;
    }
    vxRenderModel* model = modelDef->RenderModel();
    // Joints and poses are needed below, so a model that is not in memory yet is loaded now. A
    // default model is refused, because its skeleton would not be the figure's.
    if (model && !model->IsLoaded()) {
        model->LoadModel();
    }
    if (!model || model->IsDefaultModel()) {
        return nullptr;
    }
    const int poseNum = modelDef->AnimNumByName("af_pose");
    // Animation number 0 stands for not found. Without the "af_pose" animation there is no
    // reference pose, and no mesh is made.
    const vxModelAnim* pose = poseNum ? modelDef->GetAnim(poseNum) : nullptr;
    if (!pose) {
        return nullptr;
    }

    // The figure's pose frame, against which its joint vectors resolve.
    const int numJoints = model->NumJoints();
    // At least one matrix is allocated, so the frame pointer is usable even for a model without
    // joints.
    std::vector<vxJointMat> frame(numJoints > 0 ? numJoints : 1);
    vxMat3 identity;
    identity.Identity();
    for (vxJointMat& joint : frame) {
        joint.SetRotation(identity);
        joint.SetTranslation(vxVec3(0, 0, 0));
    }
    renderEntity_t ent;
    memset(static_cast<void*>(&ent), 0, sizeof(ent));
    ent.customSkin = modelDef->DefaultSkin();
    ent.bounds.Clear();
    ent.numJoints = numJoints;
    ent.joints = frame.data();
    ::ANIM_CreateAnimFrame(model, pose->SourceAnim(0), numJoints, frame.data(), 1, modelDef->ModelOffset(), false);
    // Writes the resolved vectors into the shared declaration, hence the cast. It must run after
    // the frame is posed and before the body origins and bone points are read below.
    const_cast<vxDeclAF*>(af)->ResolveVectors(MeshJointTransform, frame.data(), model);

    // The bodies where the figure declares them, then where the saved poses put them.
    const int numBodies = af->bodies.Num();
    std::vector<vxVec3> initialOrigin(numBodies), newOrigin(numBodies);
    std::vector<vxMat3> initialAxis(numBodies), newAxis(numBodies);
    for (int i = 0; i < numBodies; i++) {
        // Both copies start out equal, so a body without a saved pose counts as not moved.
        initialOrigin[i] = newOrigin[i] = af->bodies[i]->origin.value;
        initialAxis[i] = newAxis[i] = DeclaredBodyAxis(*af->bodies[i]);
    }
    // Passing the previous match back in continues the search after it, so the loop visits the
    // saved poses one by one.
    for (const vxKeyValue* kv = args->MatchPrefix(BODY_POSE_PREFIX); kv; kv = args->MatchPrefix(BODY_POSE_PREFIX, kv)) {
        vxStr bodyName = kv->GetKey();
        // Leaves the bare body name: the key "body pelvis" becomes "pelvis". A pose for a body the
        // figure no longer declares is skipped further down.
        bodyName.StripLeadingString(BODY_POSE_PREFIX);
        bodyName.StripTrailingString(BODY_POSE_PREFIX);
        int body = -1;
        for (int i = 0; i < numBodies && body < 0; i++) {
            if (vxStr::CompareNoCase(af->bodies[i]->name.c_str(), bodyName.c_str()) == 0) {
                body = i;
            }
        }
        if (body < 0) {
            continue;
        }
        vxVec3 origin(0, 0, 0);
        vxAngles angles(0, 0, 0);
        // The value holds an origin followed by pitch, yaw and roll. Numbers missing at the end
        // keep the zeros set above.
        sscanf(kv->GetValue().c_str(), "%f %f %f %f %f %f", &origin.x, &origin.y, &origin.z, &angles.pitch, &angles.yaw,
               &angles.roll);
        // The body tied to "origin" places the whole mesh instead of bending a joint. With an
        // unturned body declared at (0, 0, 40) and saved at (100, 0, 40), the mesh origin becomes
        // (100, 0, 0).
        if (vxStr::CompareNoCase(af->bodies[body]->joint.c_str(), "origin") == 0) {
            meshAxis = initialAxis[body].Transpose() * angles.ToMat3();
            meshOrigin = origin - initialOrigin[body] * meshAxis;
            poseIsSet = true;
        } else {
            newOrigin[body] = origin;
            newAxis[body] = angles.ToMat3();
        }
    }

    // The joints the bodies move, then the whole skeleton again from its root, parent first.
    std::vector<vxMat3> initialRotation(numJoints), finalRotation(numJoints), modifiedAxis(numJoints);
    std::vector<vxVec3> initialTranslation(numJoints), finalTranslation(numJoints), modifiedOrigin(numJoints);
    std::vector<int> modification(numJoints, NO_JOINT_MOD);
    for (int j = 0; j < numJoints; j++) {
        initialRotation[j] = finalRotation[j] = frame[j].ToMat3();
        initialTranslation[j] = finalTranslation[j] = frame[j].ToVec3();
        modifiedAxis[j].Zero();
        modifiedOrigin[j].Zero();
    }
    for (int i = 0; i < numBodies; i++) {
        const vxDeclAFBody& body = *af->bodies[i];
        // This body was already turned into the mesh placement, so it must not modify a joint as
        // well.
        if (vxStr::CompareNoCase(body.joint.c_str(), "origin") == 0) {
            continue;
        }
        const int j = MeshJointByName(model, body.joint.c_str());
        if (j < 0) {
            continue;
        }
        // If two bodies name the same joint, the later one in the declaration decides.
        modification[j] = body.mod;
        // Applies the body's turn since the declared pose to the joint, with the mesh's own turn
        // taken out first. For an unmoved body and an unturned mesh the product is the joint's
        // initial rotation. It relies on meshAxis being final, so it comes after all saved poses
        // are read.
        modifiedAxis[j] =
            (initialAxis[i] * initialRotation[j].Transpose()).Transpose() * (newAxis[i] * meshAxis.Transpose());
        modifiedOrigin[j] = initialTranslation[j];
    }
    const vxMD5Joint* md5Joints = model->GetJoints();
    // Starts at 1, so the first joint keeps its pose. The loop depends on parents standing before
    // their children in the array: a child reads its parent's final values, which must be ready.
    for (int j = 1; j < numJoints; j++) {
        // The parent is stored as a pointer into the joint array, and subtracting the start gives
        // its index. A joint without a parent is hung on joint 0.
        const int p = md5Joints[j].parent ? static_cast<int>(md5Joints[j].parent - md5Joints) : 0;
        // The transpose serves as the inverse, which holds because these are pure rotations.
        const vxMat3 parentInverse = initialRotation[p].Transpose();
        const vxMat3 localRotation = initialRotation[j] * parentInverse;
        const vxVec3 localTranslation = (initialTranslation[j] - initialTranslation[p]) * parentInverse;
        const bool axisMod = modification[j] == DECLAF_JOINTMOD_AXIS || modification[j] == DECLAF_JOINTMOD_BOTH;
        const bool originMod = modification[j] == DECLAF_JOINTMOD_ORIGIN || modification[j] == DECLAF_JOINTMOD_BOTH;
        finalRotation[j] = axisMod ? modifiedAxis[j] : localRotation * finalRotation[p];
        // An unmodified joint keeps its offset in the parent's space. If it sat 5 units along the
        // parent's z and that axis now points along world x, the joint ends up 5 units along x
        // from the parent.
        finalTranslation[j] = originMod ? modifiedOrigin[j] : finalTranslation[p] + localTranslation * finalRotation[p];
        frame[j].SetRotation(finalRotation[j]);
        frame[j].SetTranslation(finalTranslation[j]);
    }
    // The render entity points at the local joint array, so the model has to take the pose during
    // this call; the array is gone once the function returns.
    return model->InstantiateDynamicModel(&ent, nullptr, nullptr);
}
