// Reading a weapon definition into the weapon: its keys, the world model and its joints, the
// named weapon particles and lights, and caching a definition's media ahead of use.
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/gamesys/GameTime.h"
#include "game/player/AmmoTypes.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptThread.h"
#include "renderer/ModelManager.h"
#include "ui/UserInterface.h"

namespace {

const int SND_CHANNEL_HUM = 3;

// The entity definition of a name as a declaration; in multiplayer a "<name>_mp" one first.
const vxDeclEntityDef* LookupEntityDef(const char* name, bool makeDefault) {
    if (!declManager || !name) {
        return nullptr;
    }
    if (gameLocal->isMultiplayer) {
        vxStr mpName;
        vxStr::Format(mpName, "%s_mp", name);
        if (const vxDecl* mp = declManager->FindType(DECL_ENTITYDEF, mpName.c_str(), false)) {
            return static_cast<const vxDeclEntityDef*>(mp);
        }
    }
    return static_cast<const vxDeclEntityDef*>(declManager->FindType(DECL_ENTITYDEF, name, makeDefault));
}

// A time key in seconds as whole milliseconds, truncated toward zero.
int SecondsToMs(const vxDict& dict, const char* key, const char* defaultValue) {
    // The default takes the same path as a written value, so it is given in seconds too: "0.25"
    // becomes 250.
    return vxGameTime::SecondsToMs(dict.GetFloat(key, defaultValue));
}

// A missing key yields the vector parsed from defaultString, so callers that must tell a missing
// key from a written default ask FindKey as well.
vxVec3 DictVector(const vxDict& dict, const char* key, const char* defaultString) {
    vxVec3 out;
    dict.GetVector(key, defaultString, out);
    return out;
}

// An empty name gives null without a lookup, and an unknown one gives null instead of a default
// material. The name must not be null itself, as its first character is read.
const vxMaterial* FindMaterialNoDefault(const char* name) {
    return name[0] && declManager ? declManager->FindMaterial(name, false) : nullptr;
}

// Follows the same rules as FindMaterialNoDefault: null for an empty or unknown name, so a
// mistyped particle shows nothing instead of a placeholder.
const vxDeclParticle* FindParticleNoDefault(const char* name) {
    if (!name[0] || !declManager) {
        return nullptr;
    }
    return static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, name, false));
}

// The script booleans in the order they are bound.
struct vxWeaponScriptLink {
    const char* name;
    // A pointer to one of the weapon's int* members; applied to a weapon with ->* it selects which
    // boolean pointer to fill.
    int* vxWeapon::*member;
};

// LinkScriptVariables binds just what is listed here, so a new script boolean needs a row as well
// as its member. Each name must match a boolean field in every weapon's script object, since a
// missing field stops the load.
const vxWeaponScriptLink WEAPON_SCRIPT_LINKS[] = {
    {"WEAPON_ATTACK", &vxWeapon::WEAPON_ATTACK},
    {"WEAPON_SPECIAL", &vxWeapon::WEAPON_SPECIAL},
    {"WEAPON_SPECIAL_HOLD", &vxWeapon::WEAPON_SPECIAL_HOLD},
    {"WEAPON_RELOAD", &vxWeapon::WEAPON_RELOAD},
    {"WEAPON_NETRELOAD", &vxWeapon::WEAPON_NETRELOAD},
    {"WEAPON_NETENDRELOAD", &vxWeapon::WEAPON_NETENDRELOAD},
    {"WEAPON_NETFIRING", &vxWeapon::WEAPON_NETFIRING},
    {"WEAPON_RAISEWEAPON", &vxWeapon::WEAPON_RAISEWEAPON},
    {"WEAPON_LOWERWEAPON", &vxWeapon::WEAPON_LOWERWEAPON},
};

// A name for a fixed-size record field; longer names are refused so that two effects never
// share a cut-down name.
bool CopyEffectName(char* dest, int size, const char* name, const char* what, const char* defName) {
    // The terminator needs a place too, hence >= and not >: a field of 64 takes names of up to 63
    // characters and refuses one of 64.
    if (static_cast<int>(strlen(name)) >= size) {
        gameLocal->PrintWarning("%s name '%s' of %d characters is too long on '%s' (at most %d)", what, name,
                                static_cast<int>(strlen(name)), defName, size - 1);
        return false;
    }
    vxStr::Copynz(dest, name, size);
    return true;
}

// Builds the keys that describe one effect: name "steam" with suffix "_offset" reads the key
// "steam_offset".
vxStr EffectKey(const char* name, const char* suffix) {
    vxStr key(name);
    key += suffix;
    return key;
}

}  // namespace

// Looks each table name up in the script object and stores the address found in the matching
// member. The script object must already have its type, because the fields are looked up in that
// type.
void vxWeapon::LinkScriptVariables() {
    for (const vxWeaponScriptLink& link : WEAPON_SCRIPT_LINKS) {
        unsigned char* var = scriptObject.GetVariable(link.name, KIND_BOOLEAN);
        if (!var) {
            // The code relies on RaiseError not returning; otherwise a null address would be
            // stored on the next line. The same holds for the other error checks in LoadWeaponDef.
            gameLocal->RaiseError("Missing '%s' field in script object '%s'", link.name, scriptObject.GetTypeName());
        }
        // The member now points into the script object's own storage, so a write through it is
        // what the script reads. Giving the script object another type calls for binding again.
        this->*link.member = reinterpret_cast<int*>(var);
    }
}

// Loads in a fixed order: clear, read the keys, set up the world model, bind the script, choose
// the projectile, start the script, then build the effects. Later steps use what earlier ones
// leave behind, so they can't be moved freely. An ammoinclip that is negative or above the clip
// size asks for a fresh clip.
void vxWeapon::LoadWeaponDef(const char* objectname, int ammoinclip) {
    // Runs before the name is checked, so loading an empty or null name just leaves the weapon
    // cleared. The owner has to survive this call, as it is required right below.
    Clear();
    if (!objectname || !objectname[0]) {
        return;
    }
    if (!owner) {
        gameLocal->RaiseError("vxWeapon::LoadWeaponDef: no owner");
    }

    // A default may be made for the weapon itself, whereas melee and brass names are looked up
    // without one.
    weaponDef = LookupEntityDef(objectname, true);
    if (!weaponDef) {
        gameLocal->RaiseError("Unknown weaponDef '%s'", objectname);
    }
    const vxDict& dict = weaponDef->keyValues;
    const char* defName = weaponDef->GetName();

    const char* ammoName = dict.GetString("ammoType", "");
    ammoType = GetAmmoNumForName(ammoName);
    ammoRequired = dict.GetInt("ammoRequired", "0");
    clipSize = dict.GetInt("clipSize", "0");
    lowAmmo = dict.GetInt("lowAmmo", "0");
    maxAmmo = owner->inventory.MaxAmmoForType(owner, dict.GetString("ammoType", ""));
    fireMode = dict.GetInt("fireMode", "0");
    icon = dict.GetString("icon", "");
    silentFire = dict.GetBool("silent_fire", "0");
    powerAmmo = dict.GetBool("powerAmmo", "0");
    hideTime = SecondsToMs(dict, "hide_time", "0.3");
    hideDistance = dict.GetFloat("hide_distance", "-15");

    const char* smokeName = dict.GetString("smoke_muzzle", "");
    muzzleSmoke = FindParticleNoDefault(smokeName);
    continuousSmoke = dict.GetBool("continuousSmoke", "0");
    // Continuous smoke counts from the moment of loading; any other muzzle smoke keeps a start
    // time of 0 here.
    muzzleSmokeStartTime = continuousSmoke ? gameLocal->time : 0;
    strikeSmoke = FindParticleNoDefault(dict.GetString("smoke_strike", ""));
    trailLowOffset = dict.GetInt("trailLowOffset", "0");
    trailHighOffset = dict.GetInt("trailHighOffset", "0");
    strikeSmokeStartTime = 0;
    strikePos.Zero();
    strikeAxis.Identity();
    nextStrikeFx = 0;
    nextMeleeSoundTime = 0;

    // Must come before LoadWeaponEffects, which resolves joint names against the model that is set
    // up here.
    InitWorldModel(weaponDef);

    for (const vxKeyValue* kv = dict.MatchPrefix("snd_"); kv; kv = dict.MatchPrefix("snd_", kv)) {
        spawnArgs.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
    }

    // The muzzle flash: drawn in every view but the owner's own.
    const vxMaterial* flashShader = FindMaterialNoDefault(dict.GetString("mtr_flashShader", ""));
    const bool flashPointLight = dict.GetBool("flashPointLight", "1");
    flashColor = DictVector(dict, "flashColor", "0 0 0");
    const float flashRadius = static_cast<float>(dict.GetInt("flashRadius", "0"));
    flashTime = SecondsToMs(dict, "flashTime", "0.25");
    const vxVec3 flashTarget = DictVector(dict, "flashTarget", "0 0 0");
    const vxVec3 flashUp = DictVector(dict, "flashUp", "0 0 0");
    const vxVec3 flashRight = DictVector(dict, "flashRight", "0 0 0");
    // Wipes whatever an earlier definition left in the light, so every field that matters has to
    // be filled after this line.
    memset(static_cast<void*>(&muzzleFlash), 0, sizeof(muzzleFlash));
    // View ids are the entity number plus one: the player with entity number 0 gets view 1, which
    // keeps 0 free to mean no view.
    muzzleFlash.suppressLightInViewId = owner->entityNumber + 1;
    muzzleFlash.lightId = owner->entityNumber + 1;
    muzzleFlash.pointLight = flashPointLight;
    muzzleFlash.shader = flashShader;
    muzzleFlash.lightRadius = vxVec3(flashRadius, flashRadius, flashRadius);
    muzzleFlash.shaderParms[SHADERPARM_RED] = flashColor[0];
    muzzleFlash.shaderParms[SHADERPARM_GREEN] = flashColor[1];
    muzzleFlash.shaderParms[SHADERPARM_BLUE] = flashColor[2];
    muzzleFlash.shaderParms[SHADERPARM_TIMESCALE] = 1.0f;
    // The target, right and up vectors shape a projected light only; for a point light they stay
    // zero and the radius alone counts.
    if (!flashPointLight) {
        muzzleFlash.target = flashTarget;
        muzzleFlash.right = flashRight;
        muzzleFlash.up = flashUp;
        muzzleFlash.end = flashTarget;
    }
    // The nozzle glow is drawn only in the owner's view.
    nozzleGlow.allowLightInViewId = owner->entityNumber + 1;

    nozzleFx = dict.GetBool("nozzleFx", "0");
    nozzleFxFade = dict.GetInt("nozzleFxFade", "1500");
    nozzleGlowColor = DictVector(dict, "nozzleGlowColor", "1 1 1");
    nozzleGlowRadius = dict.GetFloat("nozzleGlowRadius", "10");
    nozzleGlowShader = FindMaterialNoDefault(dict.GetString("mtr_nozzleGlowShader", ""));

    meleeDistance = dict.GetFloat("melee_distance", "0");
    meleeDefName = dict.GetString("def_melee", "");
    // Melee is optional, but a name that is given must resolve or the load fails. An unknown brass
    // name further down only draws a warning and leaves brassDict empty.
    if (meleeDefName.Length()) {
        meleeDef = LookupEntityDef(meleeDefName.c_str(), false);
        if (!meleeDef) {
            gameLocal->RaiseError("Unknown melee '%s'", meleeDefName.c_str());
        }
    }

    brassDict.Clear();
    brassDelay = dict.GetInt("ejectBrassDelay", "0");
    const char* brassName = dict.GetString("def_ejectBrass", "");
    if (brassName[0]) {
        if (const vxDeclEntityDef* brassDef = LookupEntityDef(brassName, false)) {
            brassDict = brassDef->keyValues;
        } else {
            gameLocal->PrintWarning("Unknown brass '%s'", brassName);
        }
    }

    // The cast turns a negative number into a huge one, so a single comparison catches both ends
    // of the range. Loading goes on after the warning.
    if (static_cast<unsigned int>(ammoType) > MAX_AMMO_TYPES - 1) {
        gameLocal->PrintWarning("Unknown ammotype in object '%s'", defName);
    }

    ammoClip = ammoinclip;
    // A clip within 0 to clipSize is kept as it is, 0 included. Otherwise the clip is filled as
    // far as the supply allows: with a clip size of 12, passing -1 while 5 shots are available
    // gives 5, and with 30 available gives 12.
    if (ammoClip < 0 || ammoClip > clipSize) {
        ammoClip = clipSize;
        // An unlimited supply (-1) is below any clip too, and so replaces it.
        const int shots = owner->inventory.AvailableShots(ammoType, ammoRequired);
        if (shots < ammoClip) {
            ammoClip = shots;
        }
    }

    // Reset first so that a definition without a "gui" key doesn't go on showing the previous
    // weapon's screen.
    renderEntity.gui[0] = nullptr;
    const char* guiName = dict.GetString("gui", "");
    if (guiName[0] && userInterfaceManager) {
        renderEntity.gui[0] = userInterfaceManager->FindGui(guiName, true, false, true);
    }

    zoomFov = dict.GetInt("zoomFov", "70");
    frenzy = dict.GetInt("frenzy", "2");
    mouseAimOffsetY = dict.GetFloat("mouseAimOffsetY", "0");
    weaponAngleOffsetAverages = dict.GetInt("weaponAngleOffsetAverages", "10");
    weaponAngleOffsetScale = dict.GetFloat("weaponAngleOffsetScale", "0.25");
    weaponAngleOffsetMax = dict.GetFloat("weaponAngleOffsetMax", "10");
    weaponOffsetTime = dict.GetFloat("weaponOffsetTime", "400");
    weaponOffsetScale = dict.GetFloat("weaponOffsetScale", "0.005");

    const vxKeyValue* scriptKey = dict.FindKey("weapon_scriptobject");
    if (!scriptKey) {
        gameLocal->RaiseError("No 'weapon_scriptobject' set on '%s'.", defName);
    }
    if (!scriptObject.SetType(scriptKey->GetValue().c_str())) {
        gameLocal->RaiseError("Script object '%s' not found on weapon '%s'.", scriptKey->GetValue().c_str(), defName);
    }

    // Has to follow SetType, which gives the object its fields, and precede ConstructScriptObject,
    // so that the nine pointers are valid once the script begins.
    LinkScriptVariables();

    // Replaces all spawn arguments with the definition's keys, the sound keys copied earlier among
    // them. The hum below is read from this copy.
    spawnArgs = dict;
    projectileDict.Clear();
    if (projectileEnt.GetEntity()) {
        gameLocal->Print("Projectile Entity exists \n ");
    } else {
        const int slot = owner->currentWeapon;
        // The owner keeps a projectile variant per weapon slot; a slot outside the array falls
        // back to variant 0 instead of reading past its end.
        const int variant = slot >= 0 && slot < MAX_WEAPONS ? owner->projectileVariants[slot] : 0;
        ChangeProjectileDef(variant);
    }

    const char* humName = spawnArgs.GetString("snd_hum", "");
    if (humName[0] && declManager) {
        hum = declManager->FindSoundShader(humName, true);
        StartSoundShader(hum, SND_CHANNEL_HUM, 0, false, nullptr);
    }

    // Set ahead of the script's construction, so code that runs during it already sees a linked
    // weapon.
    isLinked = true;
    ConstructScriptObject();

    if (isLinked) {
        // "UpdateSkin" is optional for a script object: without it the weapon still loads, with a
        // warning.
        const vxScriptFunction* updateSkin = scriptObject.GetFunction("UpdateSkin");
        if (updateSkin) {
            gameLocal->CallFrameFunction(this, updateSkin);
        } else {
            gameLocal->PrintWarning("Can't find function 'UpdateSkin' in object '%s'", scriptObject.GetTypeName());
        }
    }

    // Comes last because it reads weaponDef and asks the animator for joints, both of which must
    // be in place.
    LoadWeaponEffects();
}

void vxWeapon::InitWorldModel(const vxDeclEntityDef* def) {
    const vxDict& dict = def->keyValues;
    const char* model = dict.GetString("model_world", "");
    const char* attach = dict.GetString("joint_attach", "");
    // Both the model and the joint to hang it on are needed; with either one missing the weapon
    // gets an empty model.
    if (model[0] && attach[0]) {
        SetModel(model);
        // The world model only shows: nothing collides with it.
        defaultPhysicsObj.SetContents(0);
        defaultPhysicsObj.SetClipModel(nullptr, 1.0f);
        BindToJoint(owner, attach, true);
        defaultPhysicsObj.SetOrigin(vxVec3(0.0f, 0.0f, 0.0f));
        defaultPhysicsObj.SetAxis(mat3Identity);
        // Hidden in the owner's own view, shadows included.
        renderEntity.suppressSurfaceInViewId = owner->entityNumber + 1;
        renderEntity.suppressShadowInViewId = owner->entityNumber + 1;
        renderEntity.suppressShadowInLightId = owner->entityNumber + 100;
    } else {
        SetModel("");
    }

    // Joint handles belong to the model set above, so they are looked up after SetModel and again
    // at every load. Only the barrel's joint name can be changed by the definition.
    barrelJoint = animator.GetJointHandle(dict.GetString("world_barrel_joint", "barrel"));
    flashJoint = animator.GetJointHandle("flash");
    ejectJoint = animator.GetJointHandle("eject");
    meleeJoint = animator.GetJointHandle("melee");

    meleeTraceBounds.Zero();
    meleeTraceHasWidth = false;
    // The value is a half extent: 2 gives a box from -2 to 2 on each axis, 4 across. Zero,
    // negative or missing leaves the zero-size bounds and the cleared flag set just before.
    const float width = dict.GetFloat("melee_tracerWidth", "0");
    if (width > 0.0f) {
        meleeTraceBounds[0] = vxVec3(-width, -width, -width);
        meleeTraceBounds[1] = vxVec3(width, width, width);
        meleeTraceHasWidth = true;
    }
}

// Each "weapon_particle..." or "weapon_light..." key only names an effect, and its settings sit in
// keys that begin with that name. The records are built stopped, with no render handle, and stored
// by name for the script to start and stop. Without a definition nothing is built.
void vxWeapon::LoadWeaponEffects() {
    if (!weaponDef) {
        return;
    }
    const vxDict& dict = weaponDef->keyValues;
    const char* defName = weaponDef->GetName();
    const int ownerView = owner ? owner->entityNumber + 1 : 0;

    for (const vxKeyValue* kv = dict.MatchPrefix("weapon_particle"); kv; kv = dict.MatchPrefix("weapon_particle", kv)) {
        const char* name = kv->GetValue().c_str();
        WeaponParticle part;
        // Has to precede every other write to the record. It leaves all bits off, and in a smoke
        // particle the render entity unused, in any other the particle pointer null.
        memset(static_cast<void*>(&part), 0, sizeof(part));
        if (!CopyEffectName(part.name, sizeof(part.name), name, "Weapon particle", defName)) {
            continue;
        }
        const vxStr offsetKey = EffectKey(name, "_offset");
        const vxStr dirKey = EffectKey(name, "_dir");
        part.offset = DictVector(dict, offsetKey.c_str(), "0 0 0");
        // Records that the key exists, not that it differs from zero: a written "0 0 0" still sets
        // the bit.
        part.Set(WeaponParticle::HAS_OFFSET, dict.FindKey(offsetKey.c_str()) != nullptr);
        part.dir = DictVector(dict, dirKey.c_str(), "1 0 0");
        part.Set(WeaponParticle::HAS_DIR, dict.FindKey(dirKey.c_str()) != nullptr);
        part.Set(WeaponParticle::USE_VIEW_DIR, dict.GetBool(EffectKey(name, "_useViewDir").c_str(), "0"));
        part.Set(WeaponParticle::ON_WORLD_MODEL, dict.GetBool(EffectKey(name, "_onWorldModel").c_str(), "0"));
        const char* jointName = dict.GetString(EffectKey(name, "_joint").c_str(), "");
        part.Set(WeaponParticle::SMOKE, dict.GetBool(EffectKey(name, "_smoke").c_str(), "0"));
        const char* particleName = dict.GetString(EffectKey(name, "_particle").c_str(), "");
        // A particle name that is too long drops the whole effect, so no record is stored under
        // its name.
        if (!CopyEffectName(part.particleName, sizeof(part.particleName), particleName, "Weapon particle declaration",
                            defName)) {
            continue;
        }
        part.Set(WeaponParticle::CONTINUOUS, dict.GetBool(EffectKey(name, "_continuous").c_str(), "1"));
        const bool depthHack = dict.GetBool(EffectKey(name, "_weaponDepthHack").c_str(), "0");

        // The "_joint" key counts only on the world model; elsewhere it is read but ignored.
        part.joint = part.Has(WeaponParticle::ON_WORLD_MODEL) ? animator.GetJointHandle(jointName) : INVALID_JOINT;
        part.startTime = 0;
        // The zero left by memset could pass for a real handle, so "none" has to be written as -1.
        part.modelDefHandle = -1;
        // A smoke effect uses the particle declaration and any other a render entity with a model,
        // so just one of the two is filled in. An unknown smoke particle is still stored, with a
        // null declaration.
        if (part.Has(WeaponParticle::SMOKE)) {
            part.particle = FindParticleNoDefault(part.particleName);
        } else {
            // After the memset the axis is all zeros, which is no rotation at all, and the first
            // four shader parameters are 0; both need real starting values.
            part.renderEntity.axis.Identity();
            for (int i = 0; i < 4; i++) {
                part.renderEntity.shaderParms[i] = 1.0f;
            }
            // World model effects are hidden in the owner's view, while the others appear in that
            // view alone. Only the latter honor "_weaponDepthHack".
            if (part.Has(WeaponParticle::ON_WORLD_MODEL)) {
                part.renderEntity.suppressSurfaceInViewId = ownerView;
            } else {
                part.renderEntity.weaponDepthHack = depthHack;
                part.renderEntity.allowSurfaceInViewId = ownerView;
            }
            if (declManager) {
                // The result is dropped on purpose: the model definition is looked up, or made by
                // default, before the model manager is asked for the same name.
                declManager->FindType(DECL_MODELDEF, part.particleName, true);
            }
            part.renderEntity.hModel = renderModelManager ? renderModelManager->FindModel(part.particleName) : nullptr;
        }
        // The table keeps its own copy, since part ends with this pass of the loop. A name listed
        // by two keys reads the same settings twice and ends up as one record.
        weaponParticles.Set(part.name, part);
    }

    for (const vxKeyValue* kv = dict.MatchPrefix("weapon_light"); kv; kv = dict.MatchPrefix("weapon_light", kv)) {
        const char* name = kv->GetValue().c_str();
        WeaponLight light;
        memset(static_cast<void*>(&light), 0, sizeof(light));
        if (!CopyEffectName(light.name, sizeof(light.name), name, "Weapon light", defName)) {
            continue;
        }
        // The zeroed matrix would collapse the light's orientation, so it starts as identity.
        light.light.axis.Identity();
        const vxStr offsetKey = EffectKey(name, "_offset");
        const vxStr dirKey = EffectKey(name, "_dir");
        light.offset = DictVector(dict, offsetKey.c_str(), "0 0 0");
        light.Set(WeaponLight::HAS_OFFSET, dict.FindKey(offsetKey.c_str()) != nullptr);
        light.dir = DictVector(dict, dirKey.c_str(), "1 0 0");
        light.Set(WeaponLight::HAS_DIR, dict.FindKey(dirKey.c_str()) != nullptr);
        light.light.shader = FindMaterialNoDefault(dict.GetString(EffectKey(name, "_shader").c_str(), ""));
        const float radius = dict.GetFloat(EffectKey(name, "_radius").c_str(), "0");
        light.light.lightRadius = vxVec3(radius, radius, radius);
        // Lights burn until stopped unless the definition says otherwise; only the timed ones get
        // an endTime below.
        light.Set(WeaponLight::ALWAYS_ON, dict.GetBool(EffectKey(name, "_alwaysOn").c_str(), "1"));
        // The default here is a projected light, the opposite of the muzzle flash, whose
        // "flashPointLight" defaults to on.
        light.light.pointLight = dict.GetBool(EffectKey(name, "_pointLight").c_str(), "0");
        light.light.noShadows = dict.GetBool(EffectKey(name, "_noShadows").c_str(), "0");
        if (!light.light.pointLight) {
            light.light.target = DictVector(dict, EffectKey(name, "_target").c_str(), "0 0 0");
            light.light.up = DictVector(dict, EffectKey(name, "_up").c_str(), "0 0 0");
            light.light.right = DictVector(dict, EffectKey(name, "_right").c_str(), "0 0 0");
            light.light.end = light.light.target;
        }
        if (!light.Has(WeaponLight::ALWAYS_ON)) {
            // Holds a duration for now, not a moment in game time: without the key it is 250 ms.
            light.endTime = SecondsToMs(dict, EffectKey(name, "_endTime").c_str(), "0.25");
        }
        const vxVec3 color = DictVector(dict, EffectKey(name, "_color").c_str(), "1 1 1");
        light.light.shaderParms[SHADERPARM_RED] = color[0];
        light.light.shaderParms[SHADERPARM_GREEN] = color[1];
        light.light.shaderParms[SHADERPARM_BLUE] = color[2];
        light.light.shaderParms[SHADERPARM_TIMESCALE] = 1.0f;
        light.Set(WeaponLight::ON_WORLD_MODEL, dict.GetBool(EffectKey(name, "_onWorldModel").c_str(), "0"));
        const char* jointName = dict.GetString(EffectKey(name, "_joint").c_str(), "");
        // As with the particles, a world model light follows a joint and is hidden from the owner,
        // and any other is seen by the owner alone.
        if (light.Has(WeaponLight::ON_WORLD_MODEL)) {
            light.joint = animator.GetJointHandle(jointName);
            light.light.suppressLightInViewId = ownerView;
        } else {
            light.joint = INVALID_JOINT;
            light.light.allowLightInViewId = ownerView;
        }
        light.lightHandle = -1;
        weaponLights.Set(light.name, light);
    }
}

// Asks for the brass model and the gui in advance and throws the results away; the gain is that
// the managers have dealt with them before the weapon is used. It is static, so no weapon or owner
// is needed, and an unknown name returns quietly instead of raising an error.
void vxWeapon::CacheWeapon(const char* weaponName) {
    const vxDeclEntityDef* def = LookupEntityDef(weaponName, false);
    if (!def) {
        return;
    }
    const vxDict& dict = def->keyValues;
    const char* brassName = dict.GetString("def_ejectBrass", "");
    if (brassName[0]) {
        if (const vxDeclEntityDef* brassDef = LookupEntityDef(brassName, false)) {
            const char* clipModel = brassDef->keyValues.GetString("clipmodel", "");
            // Brass without a "clipmodel" collides with its visible model, so that name is used in
            // its place.
            if (!clipModel[0]) {
                clipModel = brassDef->keyValues.GetString("model", "");
            }
            vxTraceModel trm;
            if (collisionModelManager) {
                collisionModelManager->TrmFromModel(clipModel, trm);
            }
        }
    }
    const char* guiName = dict.GetString("gui", "");
    if (guiName[0] && userInterfaceManager) {
        // Uses the same arguments as LoadWeaponDef, so the request made ahead of time matches the
        // later one.
        userInterfaceManager->FindGui(guiName, true, false, true);
    }
}
