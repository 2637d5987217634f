// Turning an entity's spawn arguments into a live entity: registration, name, render and sound
// parameters, the default physics with its clip model, placement, model, the deferred steps,
// and the script object. Also renaming, targets, sound skins and curves from spawn keys.
#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/geometry/Curve.h"
#include "core/geometry/Curve_BSpline.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/LangDict.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameEdit.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityKey.h"
#include "game/entities/SpawnKeys.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptProgram.h"
#include "ui/UserInterface.h"

namespace {

// Values beginning with "#str_" become their text in the language dictionary.
void LocalizeSpawnArgs(vxDict& args) {
    vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    if (!strings) {
        return;
    }
    // The pairs lie in one array: it is read again only after a value is replaced.
    const int count = args.GetNumKeyVals();
    const vxKeyValue* pairs = args.GetKeyVal(0);
    for (int i = 0; i < count; i++) {
        const vxKeyValue* kv = &pairs[i];
        // The first byte first: nearly no value starts with it, and this runs for every key.
        const char* value = kv->GetValue().c_str();
        if (value[0] == '#' && strncmp(value, "#str_", 5) == 0) {
            const vxStr key = kv->GetKey();
            const vxStr text = strings->GetString(kv->GetValue().c_str());
            args.Set(key.c_str(), text.c_str());
            pairs = args.GetKeyVal(0);
        }
    }
}

int EntityDefIndex(const char* classname) {
    // Without the declaration types registered there are no definitions to number.
    if (!declManager || !classname[0] || declManager->GetNumDeclTypes() <= DECL_ENTITYDEF) {
        return -1;
    }
    const vxDecl* def = nullptr;
    if (gameLocal->isMultiplayer) {
        char mpName[1024];
        vxStr::snPrintf(mpName, sizeof(mpName), "%s_mp", classname);
        def = declManager->FindType(DECL_ENTITYDEF, mpName, false);
    }
    if (!def) {
        def = declManager->FindType(DECL_ENTITYDEF, classname, false);
    }
    return def ? def->Index() : -1;
}

// ASCII letters folded as the case-blind comparisons fold them.
char FoldedByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 'a' - 'A') : c; }

// Whether a key starts with the prefix (of two letters or more), as MatchPrefix finds: ruled out
// by its letters as a key is, and each key's first byte tested before the rest.
bool HasKeyWithPrefix(const vxDict& args, const vxKeyLetters& keys, const char* prefix) {
    if (!keys.MayHold(prefix)) {
        return false;
    }
    const int length = static_cast<int>(strlen(prefix));
    const char first = FoldedByte(prefix[0]);
    for (int i = 0; i < args.GetNumKeyVals(); i++) {
        const char* key = args.GetKeyVal(i)->GetKey().c_str();
        if (FoldedByte(key[0]) == first && vxStr::CompareNoCaseN(key, prefix, length) == 0) {
            return true;
        }
    }
    return false;
}

bool HasTargetKeys(const vxDict& args, const vxKeyLetters& keys) {
    return HasKeyWithPrefix(args, keys, "target") || HasKeyWithPrefix(args, keys, "guiTarget");
}

// The keys every spawn asks, hashed once.
const vxDictKey CLASSNAME_KEY("classname");
const vxDictKey SHADER_POST_KEY("shader_post");
const vxDictKey CAMERA_TARGET_KEY("cameraTarget");
const vxDictKey SOLID_FOR_TEAM_KEY("solidForTeam");
const vxDictKey NEVER_DORMANT_KEY("neverDormant");
const vxDictKey HIDE_KEY("hide");
const vxDictKey CINEMATIC_KEY("cinematic");
const vxDictKey NETWORK_SYNC_KEY("networkSync");
const vxDictKey NAME_KEY("name");
const vxDictKey HEALTH_KEY("health");
const vxDictKey MODEL_KEY("model");
const vxDictKey BIND_KEY("bind");
const vxDictKey SOUND_SKIN_KEY("def_sound_skin");
const vxDictKey SCRIPT_OBJECT_KEY("scriptobject");
const vxDictKey CLIPMODEL_KEY("clipmodel");
const vxDictKey NOCLIPMODEL_KEY("noclipmodel");
const vxDictKey MINS_KEY("mins");
const vxDictKey MAXS_KEY("maxs");
const vxDictKey SIZE_KEY("size");
const vxDictKey TARGET_KEY("target");

// "<class>_<classname>_<number>", the name of an entity its map leaves unnamed. Joined in place
// while it fits, as the formatter would write it; a longer one goes through the formatter, which
// warns of the cut.
void DefaultEntityName(char (&out)[1024], const char* className, const char* classname, int number) {
    char digits[16];
    int numDigits = 0;
    // Through the unsigned value, so the most negative number has its digits too.
    unsigned int rest = number < 0 ? 0u - static_cast<unsigned int>(number) : static_cast<unsigned int>(number);
    do {
        digits[numDigits++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (number < 0) {
        digits[numDigits++] = '-';
    }
    const size_t classLength = strlen(className);
    const size_t classnameLength = strlen(classname);
    if (classLength + classnameLength + static_cast<size_t>(numDigits) + 2 >= sizeof(out)) {
        vxStr::snPrintf(out, sizeof(out), "%s_%s_%d", className, classname, number);
        return;
    }
    char* at = out;
    memcpy(at, className, classLength);
    at += classLength;
    *at++ = '_';
    memcpy(at, classname, classnameLength);
    at += classnameLength;
    *at++ = '_';
    while (numDigits > 0) {
        *at++ = digits[--numDigits];
    }
    *at = '\0';
}

// At least 3; a count past what a trace model holds still reaches it and is warned about
// there, without overflowing its vertex arithmetic.
int ClampSides(int sides) {
    if (sides < 3) {
        return 3;
    }
    return sides > MAX_TRACE_MODEL_EDGES ? MAX_TRACE_MODEL_EDGES : sides;
}

}  // namespace

void vxEntity::Spawn() {
    gameLocal->RegisterEntity(this);

    // Held while the keys stay as they are: the default name is made of it too.
    const char* classname = spawnArgs.GetString(CLASSNAME_KEY);
    const uint64_t classnameRead = spawnArgs.ChangeCount();
    entityDefNumber = EntityDefIndex(classname);
    LocalizeSpawnArgs(spawnArgs);
    // Most of the keys asked below are absent: their letters rule them out without lookups. A
    // change to the keys on the way makes it look every key up again.
    const vxKeyLetters keys(spawnArgs);

    gameEditLocal.ParseEntitySpawnArgs(&spawnArgs, &renderEntity, keys);
    const char* postShaderName = keys.String(SHADER_POST_KEY);
    if (postShaderName[0]) {
        postShader = gameLocal->FindMaterial(postShaderName);
    }

    const vxVec3 origin = renderEntity.origin;
    const vxMat3 axis = renderEntity.axis;
    renderEntity.entityNum = entityNumber;

    // Cut off from the players at its first test, it goes dormant 80 ms later, not 3000.
    dormantStart = gameLocal->time - 2920;

    gameEditLocal.ParseSoundSpawnArgs(spawnArgs, keys, origin, &soundRef);

    cameraTarget = nullptr;
    soundRef.listenerId = entityNumber + 1;
    if (keys.String(CAMERA_TARGET_KEY)[0]) {
        PostEventAfterMs(&EV_UpdateCameraTarget, 0);
    }
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        UpdateGuiParms(renderEntity.gui[i], &spawnArgs);
    }

    entityFlags.solidForTeam = keys.Bool(SOLID_FOR_TEAM_KEY);
    entityFlags.neverDormant = keys.Bool(NEVER_DORMANT_KEY);
    entityFlags.hidden = keys.Bool(HIDE_KEY);
    if (entityFlags.hidden) {
        PostEventAfterMs(&EV_Hide, 0);
    }
    cinematic = keys.Bool(CINEMATIC_KEY);
    if (const vxKeyValue* networkSync = keys.Find(NETWORK_SYNC_KEY)) {
        entityFlags.networkSync = vxDict::BoolValue(networkSync->GetValue().c_str());
    }

    const vxKeyValue* nameKey = keys.Find(NAME_KEY);
    if (!nameKey) {
        char defaultName[1024];
        if (spawnArgs.ChangeCount() != classnameRead) {
            classname = spawnArgs.GetString(CLASSNAME_KEY);
        }
        DefaultEntityName(defaultName, ClassName(), classname, entityNumber);
        SetName(defaultName);
    } else {
        SetName(nameKey->GetValue().c_str());
        // A name cut to its length is the one the keys hold from here.
        if (name != spawnArgs.GetString(NAME_KEY)) {
            spawnArgs.Set("name", name.c_str());
        }
    }

    // Read at each touch of the player: checked here, so that a bad one warns once.
    for (const char* key : {"cameraLockedYpos", "cameraLockedZpos"}) {
        if (keys.MayHold(key)) {
            DefaultUnusableSpawnKey(this, key, "", SPAWN_WORLD_BOUND, "the entity's origin");
        }
    }

    if (gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
        if (HasTargetKeys(spawnArgs, keys)) {
            PostEventAfterMs(&EV_FindTargets, 0);
        }
    } else if (keys.MayHold(TARGET_KEY)) {
        // The search for the target keys is the one FindTargets makes: a key that only shares
        // their letters finds nothing there, as a guiTarget key did.
        FindTargets();
    }

    // Through the spawn arguments' own reading: "1e30" is refused, not read as 1.
    health = keys.MayHold(HEALTH_KEY) ? spawnArgs.GetInt(HEALTH_KEY) : 0;

    // Placed at the origin and axis already: the visuals follow them. No sound is referenced
    // yet, so this updates the model alone.
    InitClipModelFromSpawnArgs(origin, axis, keys);
    RefreshVisuals();

    const char* modelName = keys.String(MODEL_KEY);
    if (modelName[0]) {
        SetModel(modelName);
    }
    if (keys.Find(BIND_KEY)) {
        PostEventAfterMs(&EV_SpawnBind, 0);
    }
    AddSoundSkin(keys.String(SOUND_SKIN_KEY));

    if (soundRef.shader && !soundRef.waitfortrigger && gameLocal->isNewFrame) {
        StartSoundShader(soundRef.shader, 0, 0, false, nullptr);
    }

    if (!WantsScriptObjectAtSpawn()) {
        return;
    }
    const vxKeyValue* scriptObjectKey = keys.Find(SCRIPT_OBJECT_KEY);
    if (scriptObjectKey) {
        // Without a program no script type exists.
        if (!gameLocal->program || !scriptObject.SetType(scriptObjectKey->GetValue().c_str())) {
            gameLocal->RaiseError("Script object '%s' not found on entity '%s'.", scriptObjectKey->GetValue().c_str(),
                                  name.c_str());
        }
        ConstructScriptObject();
    }
}

// Names are formatted into fixed buffers all over the game: an endless one ended the map with a
// buffer overflow naming nothing. Two long names alike in their first characters must not become
// one, which ends the map: the later takes a numbered suffix within the length.
void vxEntity::CutLongName(const char* newname) {
    const int length = name.Length();
    name.Truncate(MAX_ENTITY_NAME_LENGTH);
    const vxEntity* holder = gameLocal->FindEntityByName(name.c_str());
    if (!holder || holder == this) {
        gameLocal->PrintWarning("entity name '%.40s...' is %d characters long; its first %d are used", newname, length,
                                MAX_ENTITY_NAME_LENGTH);
        return;
    }
    const vxStr cut = name;
    char suffix[16];
    for (int n = 1;; n++) {
        const int written = snprintf(suffix, sizeof(suffix), "_%d", n);
        name = cut;
        name.Truncate(MAX_ENTITY_NAME_LENGTH - written);
        name += suffix;
        holder = gameLocal->FindEntityByName(name.c_str());
        if (!holder || holder == this) {
            break;
        }
    }
    gameLocal->PrintWarning(
        "entity name '%.40s...' is %d characters long; its first %d are used, with '%s' to keep it "
        "unique",
        newname, length, MAX_ENTITY_NAME_LENGTH - static_cast<int>(strlen(suffix)), suffix);
}

void vxEntity::SetName(const char* newname) {
    // Only a registered entity is known by its name.
    const bool registered =
        entityNumber >= 0 && entityNumber < MAX_GENTITIES && gameLocal->entities[entityNumber] == this;
    if (name.Length() && registered) {
        gameLocal->RemoveEntityFromHash(name.c_str(), nameHashKey, this);
        if (gameLocal->program) {
            gameLocal->program->SetEntity(name.c_str(), nullptr);
        }
    }
    name = newname;
    if (name.Length() > MAX_ENTITY_NAME_LENGTH) {
        CutLongName(newname);
    }
    nameHashKey = vxGameLocal::EntityNameKey(name.c_str());
    if (!name.Length()) {
        return;
    }
    if (name == "NULL" || name == "null_entity") {
        gameLocal->RaiseError("Cannot name entity '%s'.  '%s' is reserved for script.", name.c_str(), name.c_str());
    }
    if (registered) {
        gameLocal->AddEntityToHash(name.c_str(), nameHashKey, this);
        if (gameLocal->program) {
            gameLocal->program->SetEntity(name.c_str(), this);
        }
    }
}

void vxEntity::FindTargets() {
    gameLocal->GetTargets(spawnArgs, targets, "target");
    for (int i = 0; i < targets.Num(); i++) {
        if (targets[i].GetEntity() == this) {
            gameLocal->RaiseError("Entity '%s' is targeting itself", name.c_str());
        }
    }
}

void vxEntity::InitClipModelFromSpawnArgs(const vxVec3& origin, const vxMat3& axis) {
    InitClipModelFromSpawnArgs(origin, axis, vxKeyLetters(spawnArgs));
}

void vxEntity::InitClipModelFromSpawnArgs(const vxVec3& origin, const vxMat3& axis, const vxKeyLetters& keys) {
    vxClipModel* clipModel = nullptr;
    const char* clipModelName = keys.String(CLIPMODEL_KEY);
    if (clipModelName[0] && vxClipModel::CheckModel(clipModelName) != 0) {
        clipModel = new vxClipModel(clipModelName);
    } else if (!keys.Bool(NOCLIPMODEL_KEY)) {
        vxBounds bounds;
        bool haveBounds = false;
        if (keys.Find(MINS_KEY) && keys.Find(MAXS_KEY)) {
            vxVec3 mins, maxs;
            spawnArgs.GetVector("mins", nullptr, mins);
            spawnArgs.GetVector("maxs", nullptr, maxs);
            if (mins.x > maxs.x || mins.y > maxs.y || mins.z > maxs.z) {
                gameLocal->RaiseError("Invalid bounds '%s'-'%s' on entity '%s'", mins.ToString(2), maxs.ToString(2),
                                      name.c_str());
            }
            bounds = vxBounds(mins, maxs);
            haveBounds = true;
        } else if (keys.Find(SIZE_KEY)) {
            vxVec3 size;
            spawnArgs.GetVector("size", nullptr, size);
            if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) {
                gameLocal->RaiseError("Invalid size '%s' on entity '%s'", size.ToString(2), name.c_str());
            }
            bounds =
                vxBounds(vxVec3(-size.x * 0.5f, -size.y * 0.5f, 0.0f), vxVec3(size.x * 0.5f, size.y * 0.5f, size.z));
            haveBounds = true;
        }
        if (haveBounds) {
            vxTraceModel trm;
            int sides;
            if (spawnArgs.GetInt("cylinder", "0", sides) && sides > 0) {
                trm.SetupCylinder(bounds, ClampSides(sides));
            } else if (spawnArgs.GetInt("cone", "0", sides) && sides > 0) {
                trm.SetupCone(bounds, ClampSides(sides));
            } else {
                trm.SetupBox(bounds);
            }
            clipModel = new vxClipModel(trm);
        } else {
            const char* modelName = keys.String(MODEL_KEY);
            if (modelName[0] && vxClipModel::CheckModel(modelName) != 0) {
                clipModel = new vxClipModel(modelName);
            }
        }
    }
    defaultPhysicsObj.SetSelf(this);
    // In place before it is placed: the one report of its bounds files the entity where it stands.
    physics = &defaultPhysicsObj;
    defaultPhysicsObj.PlaceClipModel(clipModel, origin, axis);
}

void vxEntity::ApplyChangeableSpawnArgs(const vxDict* source) {
    const vxDict* args = source ? source : &spawnArgs;
    cameraTarget = nullptr;
    if (args->GetString("cameraTarget")[0]) {
        PostEventAfterMs(&EV_UpdateCameraTarget, 0);
    }
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        UpdateGuiParms(renderEntity.gui[i], args);
    }
}

void vxEntity::UpdateGuiParms(vxUserInterface* gui, const vxDict* args) {
    if (!gui || !args) {
        return;
    }
    for (const vxKeyValue* kv = args->MatchPrefix("gui_parm"); kv; kv = args->MatchPrefix("gui_parm", kv)) {
        gui->SetStateString(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
    gui->SetStateBool("noninteractive", args->GetBool("gui_noninteractive", "0"));
    gui->StateChanged(gameLocal->time);
}

void vxEntity::AddSoundSkin(const char* defName) {
    const vxDict* def = defName[0] ? gameLocal->FindEntityDefDict(defName, false) : nullptr;
    if (!def) {
        return;
    }
    for (const vxKeyValue* kv = def->MatchPrefix("snd_"); kv; kv = def->MatchPrefix("snd_", kv)) {
        spawnArgs.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
}

vxCurve_Spline<vxVec3>* vxEntity::CurveFromSpawnArgs() const {
    const vxKeyValue* kv = spawnArgs.MatchPrefix("curve_");
    if (!kv) {
        return nullptr;
    }
    // The points are read before the curve exists, one by one: a count above the points given
    // is a lexer error at the first missing one, never an allocation of that count, and an
    // error leaves nothing behind.
    const vxStr& text = kv->GetValue();
    vxLexer lex(text.c_str(), text.Length(), kv->GetKey().c_str());
    const int numPoints = lex.ParseInt();
    lex.ExpectTokenString("(");
    vxList<vxVec3> points;
    for (int i = 0; i < numPoints && !lex.HadError(); i++) {
        vxVec3 point;
        point.x = lex.ParseFloat();
        point.y = lex.ParseFloat();
        point.z = lex.ParseFloat();
        if (!lex.HadError()) {
            points.Append(point);
        }
    }
    lex.ExpectTokenString(")");
    // A spline of no points has no value to answer at any time.
    if (points.Num() == 0) {
        gameLocal->PrintWarning("entity '%s': '%s' has no points; the entity has no curve", Name(),
                                kv->GetKey().c_str());
        return nullptr;
    }

    const char* curveType = kv->GetKey().c_str() + strlen("curve_");
    vxCurve_Spline<vxVec3>* curve;
    if (vxStr::CompareNoCase(curveType, "CatmullRomSpline") == 0) {
        curve = new vxCurve_CatmullRomSpline<vxVec3>();
    } else if (vxStr::CompareNoCase(curveType, "nubs") == 0) {
        vxCurve_NonUniformBSpline<vxVec3>* nubs = new vxCurve_NonUniformBSpline<vxVec3>();
        nubs->SetOrder(4);
        curve = nubs;
    } else if (vxStr::CompareNoCase(curveType, "nurbs") == 0) {
        vxCurve_NURBS<vxVec3>* nurbs = new vxCurve_NURBS<vxVec3>();
        nurbs->SetOrder(4);
        curve = nurbs;
    } else {
        vxCurve_BSpline<vxVec3>* bspline = new vxCurve_BSpline<vxVec3>();
        bspline->SetOrder(4);
        curve = bspline;
    }
    curve->SetBoundaryType(BoundaryClamped);
    for (int i = 0; i < points.Num(); i++) {
        curve->AddValue(100.0f * static_cast<float>(i), points[i]);
    }
    return curve;
}

void vxEntity::Event_UpdateCameraTarget() {
    cameraTarget = gameLocal->FindEntityByName(spawnArgs.GetString("cameraTarget"));
    vxEntity* target = cameraTarget.GetEntity();
    if (target) {
        const vxDict& keys = target->spawnArgs;
        for (const vxKeyValue* kv = keys.MatchPrefix("target"); kv; kv = keys.MatchPrefix("target", kv)) {
            vxEntity* aim = gameLocal->FindEntityByName(kv->GetValue().c_str());
            if (aim && vxStr::CompareNoCase(aim->EntityDefName(), "target_null") == 0) {
                vxVec3 dir = aim->PhysicsObject()->GetOrigin() - target->PhysicsObject()->GetOrigin();
                dir.Normalize();
                const vxMat3 aimAxis = dir.ToMat3();
                target->SetAxis(aimAxis);
                SetAxis(aimAxis);
                break;
            }
        }
    }
    RefreshVisuals();
}
