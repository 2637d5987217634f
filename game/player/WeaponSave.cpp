// The weapon's save-game record, and the reversed bit byte its particle and light records keep
// there. Restore checks what it reads: counts by the bytes left, names by their record fields,
// joints by the weapon model and objects by their class.
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/SaveGame.h"
#include "game/items/TrailManager.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptThread.h"
#include "renderer/Model.h"

namespace {

// Bytes each saved record takes at least: its bits, two empty strings or one, a time and a joint.
const int SAVED_PARTICLE_MIN_BYTES = 1 + 4 + 4 + 4 + 4;
const int SAVED_LIGHT_MIN_BYTES = 1 + 4 + 4 + 4 + 4;
const int MAX_SAVED_EFFECTS = 1024;

void WriteEntityRef(vxSaveGame* savefile, const vxEntityPtr<vxEntity>& ref) { savefile->WriteObject(ref.GetEntity()); }

void ReadEntityRef(vxRestoreGame* savefile, const vxWeapon* weapon, vxEntityPtr<vxEntity>& ref) {
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxEntity::Type)) {
        savefile->Error("vxWeapon::Restore: a '%s' where '%s' refers to an entity", obj->ClassName(), weapon->Name());
    }
    ref = static_cast<vxEntity*>(obj);
}

int ReadCount(vxRestoreGame* savefile, const vxWeapon* weapon, const char* what, int minBytesEach) {
    int count;
    savefile->ReadInt(count);
    if (count < 0 || count > MAX_SAVED_EFFECTS || count > savefile->Remaining() / minBytesEach) {
        savefile->Error("vxWeapon::Restore: bad %s count %d on '%s'", what, count, weapon->Name());
    }
    return count;
}

void ReadName(vxRestoreGame* savefile, const vxWeapon* weapon, char* dest, int size, const char* what) {
    vxStr name;
    savefile->ReadString(name);
    if (name.Length() >= size) {
        savefile->Error("vxWeapon::Restore: %s name of %d characters on '%s'", what, name.Length(), weapon->Name());
    }
    vxStr::Copynz(dest, name.c_str(), size);
}

const vxDeclEntityDef* FindDef(const char* name, bool makeDefault) {
    if (!name[0] || !declManager) {
        return nullptr;
    }
    return static_cast<const vxDeclEntityDef*>(declManager->FindType(DECL_ENTITYDEF, name, makeDefault));
}

}  // namespace

uint8_t WeaponBitsToSave(uint8_t bits) {
    uint8_t saved = 0;
    for (int i = 0; i < 8; i++) {
        if (bits & (1 << i)) {
            saved = static_cast<uint8_t>(saved | (0x80 >> i));
        }
    }
    return saved;
}

uint8_t WeaponBitsFromSave(uint8_t saved) { return WeaponBitsToSave(saved); }

void vxWeapon::ReadJointHandle(vxRestoreGame* savefile, int& joint) {
    savefile->ReadJoint(joint);
    if (joint != INVALID_JOINT && (joint < 0 || joint >= animator.NumJoints())) {
        savefile->Error("vxWeapon::Restore: joint %d out of range on '%s'", joint, Name());
    }
}

void vxWeapon::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(status);
    savefile->WriteObject(thread);
    savefile->WriteString(state.c_str());
    savefile->WriteString(idealState.c_str());
    savefile->WriteInt(animBlendFrames);
    savefile->WriteInt(animDoneTime);
    savefile->WriteBool(isLinked);
    savefile->WriteObject(owner);

    savefile->WriteInt(hideTime);
    savefile->WriteFloat(hideDistance);
    savefile->WriteInt(hideStartTime);
    savefile->WriteFloat(hideStart);
    savefile->WriteFloat(hideEnd);
    savefile->WriteBool(hide);
    savefile->WriteBool(disabled);
    savefile->WriteInt(frenzy);

    savefile->WriteVec3(playerViewOrigin);
    savefile->WriteMat3(playerViewAxis);
    savefile->WriteVec3(muzzleOrigin);
    savefile->WriteMat3(muzzleAxis);
    savefile->WriteVec3(pushVelocity);

    savefile->WriteString(weaponDef ? weaponDef->GetName() : "");
    savefile->WriteFloat(meleeDistance);
    savefile->WriteString(meleeDefName.c_str());
    savefile->WriteInt(brassDelay);
    savefile->WriteString(icon.c_str());

    savefile->WriteRenderHandle(muzzleFlashHandle);
    savefile->WriteRenderLight(muzzleFlash);
    savefile->WriteVec3(flashColor);
    savefile->WriteInt(muzzleFlashEnd);
    savefile->WriteInt(flashTime);
    savefile->WriteBool(lightOn);
    savefile->WriteBool(silentFire);

    savefile->WriteInt(ammoType);
    savefile->WriteInt(ammoRequired);
    savefile->WriteInt(clipSize);
    savefile->WriteInt(ammoClip);
    savefile->WriteInt(lowAmmo);
    savefile->WriteBool(powerAmmo);
    savefile->WriteInt(0);
    savefile->WriteInt(zoomFov);

    savefile->WriteJoint(flashJoint);
    savefile->WriteJoint(barrelJoint);
    savefile->WriteJoint(ejectJoint);
    savefile->WriteJoint(meleeJoint);

    savefile->WriteBool(autoMeleeActive);
    savefile->WriteBool(meleeTraceHasWidth);
    savefile->WriteFloat(autoMeleeDamageScale);
    savefile->WriteBounds(meleeTraceBounds);
    savefile->WriteInt(trailNum);
    const vxTrailManager* trails = gameLocal->trailManager;
    savefile->WriteInt(trail && trails ? trails->GetTrailUID(trail) : 0);
    savefile->WriteInt(trailLowOffset);
    savefile->WriteInt(trailHighOffset);
    savefile->WriteBool(splatSprayed);

    savefile->WriteSoundShader(hum);
    savefile->WriteParticle(muzzleSmoke);
    savefile->WriteInt(muzzleSmokeStartTime);
    savefile->WriteBool(continuousSmoke);
    savefile->WriteParticle(strikeSmoke);
    savefile->WriteInt(strikeSmokeStartTime);
    savefile->WriteVec3(strikePos);
    savefile->WriteMat3(strikeAxis);
    savefile->WriteInt(nextStrikeFx);
    savefile->WriteInt(nextMeleeSoundTime);

    savefile->WriteBool(nozzleFx);
    savefile->WriteInt(nozzleFxFade);
    savefile->WriteInt(lastAttack);
    savefile->WriteRenderHandle(nozzleGlowHandle);
    savefile->WriteRenderLight(nozzleGlow);
    savefile->WriteVec3(nozzleGlowColor);
    savefile->WriteMaterial(nozzleGlowShader);
    savefile->WriteFloat(nozzleGlowRadius);

    savefile->WriteInt(weaponAngleOffsetAverages);
    savefile->WriteFloat(weaponAngleOffsetScale);
    savefile->WriteFloat(weaponAngleOffsetMax);
    savefile->WriteFloat(weaponOffsetTime);
    savefile->WriteFloat(weaponOffsetScale);
    savefile->WriteBool(allowDrop);
    WriteEntityRef(savefile, projectileEnt);
    WriteEntityRef(savefile, autoMeleeLastHit);

    savefile->WriteInt(weaponParticles.Num());
    for (int i = 0; i < weaponParticles.Num(); i++) {
        const WeaponParticle* part = weaponParticles.GetIndex(i);
        savefile->WriteByte(WeaponBitsToSave(part->bits));
        savefile->WriteString(part->name);
        savefile->WriteString(part->particleName);
        savefile->WriteInt(part->startTime);
        savefile->WriteJoint(part->joint);
        if (!part->Has(WeaponParticle::SMOKE)) {
            savefile->WriteRenderEntity(part->renderEntity);
        }
        if (part->Has(WeaponParticle::HAS_DIR)) {
            savefile->WriteVec3(part->dir);
        }
        if (part->Has(WeaponParticle::HAS_OFFSET)) {
            savefile->WriteVec3(part->offset);
        }
    }

    savefile->WriteInt(weaponLights.Num());
    for (int i = 0; i < weaponLights.Num(); i++) {
        const WeaponLight* light = weaponLights.GetIndex(i);
        savefile->WriteByte(WeaponBitsToSave(light->bits));
        savefile->WriteString(light->name);
        savefile->WriteInt(light->startTime);
        savefile->WriteJoint(light->joint);
        savefile->WriteRenderHandle(light->lightHandle);
        savefile->WriteRenderLight(light->light);
        if (!light->Has(WeaponLight::ALWAYS_ON)) {
            savefile->WriteInt(light->endTime);
        }
        if (light->Has(WeaponLight::HAS_DIR)) {
            savefile->WriteVec3(light->dir);
        }
        if (light->Has(WeaponLight::HAS_OFFSET)) {
            savefile->WriteVec3(light->offset);
        }
    }

    savefile->WriteInt(maxAmmo);
    savefile->WriteInt(fireMode);
    savefile->WriteFloat(mouseAimOffsetY);
}

void vxWeapon::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(status);
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxThread::Type)) {
        savefile->Error("vxWeapon::Restore: a '%s' where '%s' keeps its thread", obj->ClassName(), Name());
    }
    thread = static_cast<vxThread*>(obj);
    savefile->ReadString(state);
    savefile->ReadString(idealState);
    savefile->ReadInt(animBlendFrames);
    savefile->ReadInt(animDoneTime);
    savefile->ReadBool(isLinked);
    if (isLinked) {
        LinkScriptVariables();
    }
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxPlayer::Type)) {
        savefile->Error("vxWeapon::Restore: a '%s' where '%s' names its owner", obj->ClassName(), Name());
    }
    owner = static_cast<vxPlayer*>(obj);

    savefile->ReadInt(hideTime);
    savefile->ReadFloat(hideDistance);
    savefile->ReadInt(hideStartTime);
    savefile->ReadFloat(hideStart);
    savefile->ReadFloat(hideEnd);
    savefile->ReadBool(hide);
    savefile->ReadBool(disabled);
    savefile->ReadInt(frenzy);

    savefile->ReadVec3(playerViewOrigin);
    savefile->ReadMat3(playerViewAxis);
    savefile->ReadVec3(muzzleOrigin);
    savefile->ReadMat3(muzzleAxis);
    savefile->ReadVec3(pushVelocity);

    vxStr defName;
    savefile->ReadString(defName);
    weaponDef = FindDef(defName.c_str(), true);
    savefile->ReadFloat(meleeDistance);
    savefile->ReadString(meleeDefName);
    meleeDef = nullptr;
    brassDict.Clear();
    if (weaponDef) {
        meleeDef = FindDef(weaponDef->keyValues.GetString("def_melee", ""), false);
        if (const vxDeclEntityDef* brassDef = FindDef(weaponDef->keyValues.GetString("def_ejectBrass", ""), false)) {
            brassDict = brassDef->keyValues;
        }
    }
    savefile->ReadInt(brassDelay);
    savefile->ReadString(icon);

    savefile->ReadInt(muzzleFlashHandle);
    savefile->ReadRenderLight(muzzleFlash);
    // A lit flash comes back in the load's render world, which has none of the saved lights.
    if (muzzleFlashHandle >= 0) {
        muzzleFlashHandle = gameRenderWorld ? gameRenderWorld->AddLightDef(&muzzleFlash) : -1;
    }
    savefile->ReadVec3(flashColor);
    savefile->ReadInt(muzzleFlashEnd);
    savefile->ReadInt(flashTime);
    savefile->ReadBool(lightOn);
    savefile->ReadBool(silentFire);

    savefile->ReadInt(ammoType);
    savefile->ReadInt(ammoRequired);
    savefile->ReadInt(clipSize);
    savefile->ReadInt(ammoClip);
    savefile->ReadInt(lowAmmo);
    savefile->ReadBool(powerAmmo);
    int unused;
    savefile->ReadInt(unused);
    savefile->ReadInt(zoomFov);

    ReadJointHandle(savefile, flashJoint);
    ReadJointHandle(savefile, barrelJoint);
    ReadJointHandle(savefile, ejectJoint);
    ReadJointHandle(savefile, meleeJoint);

    savefile->ReadBool(autoMeleeActive);
    savefile->ReadBool(meleeTraceHasWidth);
    savefile->ReadFloat(autoMeleeDamageScale);
    savefile->ReadBounds(meleeTraceBounds);
    savefile->ReadInt(trailNum);
    int trailUID;
    savefile->ReadInt(trailUID);
    if (gameLocal->trailManager) {
        trail = gameLocal->trailManager->FindTrailByUID(trailUID);
    }
    savefile->ReadInt(trailLowOffset);
    savefile->ReadInt(trailHighOffset);
    savefile->ReadBool(splatSprayed);

    savefile->ReadSoundShader(hum);
    savefile->ReadParticle(muzzleSmoke);
    savefile->ReadInt(muzzleSmokeStartTime);
    savefile->ReadBool(continuousSmoke);
    savefile->ReadParticle(strikeSmoke);
    savefile->ReadInt(strikeSmokeStartTime);
    savefile->ReadVec3(strikePos);
    savefile->ReadMat3(strikeAxis);
    savefile->ReadInt(nextStrikeFx);
    savefile->ReadInt(nextMeleeSoundTime);

    savefile->ReadBool(nozzleFx);
    savefile->ReadInt(nozzleFxFade);
    savefile->ReadInt(lastAttack);
    savefile->ReadInt(nozzleGlowHandle);
    savefile->ReadRenderLight(nozzleGlow);
    // The glow is never placed in a render world: a saved handle names nothing of the load's.
    nozzleGlowHandle = -1;
    savefile->ReadVec3(nozzleGlowColor);
    savefile->ReadMaterial(nozzleGlowShader);
    savefile->ReadFloat(nozzleGlowRadius);

    savefile->ReadInt(weaponAngleOffsetAverages);
    savefile->ReadFloat(weaponAngleOffsetScale);
    savefile->ReadFloat(weaponAngleOffsetMax);
    savefile->ReadFloat(weaponOffsetTime);
    savefile->ReadFloat(weaponOffsetScale);
    savefile->ReadBool(allowDrop);
    ReadEntityRef(savefile, this, projectileEnt);
    ReadEntityRef(savefile, this, autoMeleeLastHit);

    // The projectile is chosen again from the definition, unless one is prepared already.
    projectileDict.Clear();
    if (!projectileEnt.GetEntity() && owner) {
        const int slot = owner->currentWeapon;
        const int variant = slot >= 0 && slot < MAX_WEAPONS ? owner->projectileVariants[slot] : 0;
        if (!ChangeProjectileDef(variant)) {
            projectileDict.Clear();
        }
    }

    weaponParticles.Clear();
    const int numParticles = ReadCount(savefile, this, "weapon particle", SAVED_PARTICLE_MIN_BYTES);
    for (int i = 0; i < numParticles; i++) {
        WeaponParticle part;
        memset(static_cast<void*>(&part), 0, sizeof(part));
        unsigned char bits;
        savefile->ReadByte(bits);
        part.bits = WeaponBitsFromSave(bits);
        ReadName(savefile, this, part.name, sizeof(part.name), "weapon particle");
        ReadName(savefile, this, part.particleName, sizeof(part.particleName), "weapon particle declaration");
        savefile->ReadInt(part.startTime);
        ReadJointHandle(savefile, part.joint);
        part.renderEntity.axis.Identity();
        if (part.Has(WeaponParticle::SMOKE)) {
            part.particle =
                part.particleName[0] && declManager
                    ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, part.particleName, false))
                    : nullptr;
        } else {
            savefile->ReadRenderEntity(part.renderEntity);
        }
        part.modelDefHandle = -1;
        part.dir = vxVec3(1.0f, 0.0f, 0.0f);
        if (part.Has(WeaponParticle::HAS_DIR)) {
            savefile->ReadVec3(part.dir);
        }
        part.offset.Zero();
        if (part.Has(WeaponParticle::HAS_OFFSET)) {
            savefile->ReadVec3(part.offset);
        }
        weaponParticles.Set(part.name, part);
    }

    weaponLights.Clear();
    const int numLights = ReadCount(savefile, this, "weapon light", SAVED_LIGHT_MIN_BYTES);
    for (int i = 0; i < numLights; i++) {
        WeaponLight light;
        memset(static_cast<void*>(&light), 0, sizeof(light));
        unsigned char bits;
        savefile->ReadByte(bits);
        light.bits = WeaponBitsFromSave(bits);
        ReadName(savefile, this, light.name, sizeof(light.name), "weapon light");
        savefile->ReadInt(light.startTime);
        ReadJointHandle(savefile, light.joint);
        savefile->ReadInt(light.lightHandle);
        savefile->ReadRenderLight(light.light);
        if (!light.Has(WeaponLight::ALWAYS_ON)) {
            savefile->ReadInt(light.endTime);
        }
        light.dir = vxVec3(1.0f, 0.0f, 0.0f);
        if (light.Has(WeaponLight::HAS_DIR)) {
            savefile->ReadVec3(light.dir);
        }
        light.offset.Zero();
        if (light.Has(WeaponLight::HAS_OFFSET)) {
            savefile->ReadVec3(light.offset);
        }
        // The render world of the load has none of the saved lights: a lit one comes back.
        if (light.lightHandle >= 0) {
            light.lightHandle = gameRenderWorld ? gameRenderWorld->AddLightDef(&light.light) : -1;
        }
        weaponLights.Set(light.name, light);
    }

    savefile->ReadInt(maxAmmo);
    savefile->ReadInt(fireMode);
    savefile->ReadFloat(mouseAimOffsetY);
}
