// The player's save-game record, the dictionary it carries across a map change, and the
// movement settings its spawn keys may set. A restore refuses what a damaged file cannot
// honour: counts beyond their limit or the bytes left, weapon and joint numbers outside their
// tables, references to objects of the wrong class, toggle names that do not fit their entry.
#include <cstdio>
#include <cstring>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclPDA.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "renderer/Model.h"
#include "ui/UserInterface.h"

namespace {

// Far beyond any map's navigation files or any player's toggle keys; more is a damaged file.
const int MAX_SAVED_AAS_LOCATIONS = 64;
const int MAX_SAVED_WEAPON_TOGGLES = 1024;
const int MAX_SAVED_TOGGLE_SLOTS = 1024;

// The bytes an entry takes at least: an area and a position; a name's length word and a count.
const int AAS_LOCATION_BYTES = 4 + 12;
const int WEAPON_TOGGLE_MIN_BYTES = 4 + 4;

// Must pass before a list is sized by a number from the file. With 160 bytes left and 16 bytes an
// entry, at most 10 entries are believed. Dividing the remainder, rather than multiplying the
// count, cannot overflow. The check relies on Error to end the load, since nothing after it
// corrects the count.
int ReadSavedCount(vxRestoreGame* savefile, const vxPlayer* player, const char* what, int limit, int minBytesEach) {
    int count;
    savefile->ReadInt(count);
    if (count < 0 || count > limit || count > savefile->Remaining() / minBytesEach) {
        savefile->Error("vxPlayer::Restore: bad %s count %d on '%s'", what, count, player->Name());
    }
    return count;
}

// A weapon number, -1 for none.
void ReadWeaponNum(vxRestoreGame* savefile, const vxPlayer* player, int& weaponNum) {
    savefile->ReadInt(weaponNum);
    if (weaponNum < -1 || weaponNum >= MAX_WEAPONS) {
        savefile->Error("vxPlayer::Restore: weapon %d out of range on '%s'", weaponNum, player->Name());
    }
}

// A joint of the player's own body, -1 for none.
void ReadJoint(vxRestoreGame* savefile, vxPlayer* player, int& joint) {
    savefile->ReadJoint(joint);
    const vxAnimator* animator = player->GetAnimator();
    if (joint != INVALID_JOINT && (joint < 0 || joint >= animator->NumJoints())) {
        savefile->Error("vxPlayer::Restore: joint %d out of range on '%s'", joint, player->Name());
    }
}

// For references that Save wrote with WriteObject. The static_cast checks nothing itself, so the
// class test has to come first. A null object is accepted and leaves the reference empty.
void ReadEntity(vxRestoreGame* savefile, const vxPlayer* player, vxEntityPtr<vxEntity>& ref) {
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxEntity::Type)) {
        savefile->Error("vxPlayer::Restore: a '%s' where '%s' refers to an entity", obj->ClassName(), player->Name());
    }
    ref = static_cast<vxEntity*>(obj);
}

// For references that Save wrote as a bare spawn id. Only a number is read, so there is no object
// whose class could be checked at this point.
void ReadHandle(vxRestoreGame* savefile, vxEntityPtr<vxEntity>& ref) {
    int spawnId;
    savefile->ReadInt(spawnId);
    ref.SetSpawnId(spawnId);
}

// Start time, duration, start value, end value: ReadInterpolate takes the four floats in this
// order.
void WriteInterpolate(vxSaveGame* savefile, const vxPlayerInterpolate& interp) {
    savefile->WriteFloat(interp.startTime);
    savefile->WriteFloat(interp.duration);
    savefile->WriteFloat(interp.startValue);
    savefile->WriteFloat(interp.endValue);
}

// The cached answer is not saved: the next question computes it again.
void ReadInterpolate(vxRestoreGame* savefile, vxPlayerInterpolate& interp) {
    float start, duration, startValue, endValue;
    savefile->ReadFloat(start);
    savefile->ReadFloat(duration);
    savefile->ReadFloat(startValue);
    savefile->ReadFloat(endValue);
    interp.Init(start, duration, startValue, endValue);
}

// The first PDA's declaration lists the inventory's e-mails again.
void GiveEmailsToFirstPDA(const vxPlayerInventory& inventory) {
    if (!inventory.pdas.Num() || !declManager) {
        return;
    }
    const vxDecl* decl = declManager->FindType(DECL_PDA, inventory.pdas[0].c_str(), false);
    if (!decl) {
        return;
    }
    const vxDeclPDA* pda = static_cast<const vxDeclPDA*>(decl);
    for (int i = 0; i < inventory.emails.Num(); i++) {
        pda->AddEmail(inventory.emails[i].c_str());
    }
}

// Without a language dictionary the key itself is returned, so the caller always has some text to
// show.
const char* LanguageString(const char* name) {
    vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    return strings ? strings->GetString(name) : name;
}

void SetInt(vxDict& dict, const char* key, int value) {
    // The longest int, -2147483648, takes 11 characters and the terminator, which fits.
    char text[16];
    snprintf(text, sizeof(text), "%i", value);
    dict.Set(key, text);
}

}  // namespace

// The record has no field names or tags: Restore must read the same types in the same order, and
// one value added or dropped on one side shifts everything behind it. Any change here needs its
// twin in Restore. Although const, the method does alter the HUD's message text.
void vxPlayer::Save(vxSaveGame* savefile) const {
    savefile->WriteUserCmd(userCmd);
    screenView.Save(savefile);

    savefile->WriteBool(noClip);
    savefile->WriteBool(godMode);
    savefile->WriteBool(animMoveFrozen);
    savefile->WriteInt(animMoveType);
    savefile->WriteBool(animMoveOption2);
    savefile->WriteBool(animMoveOption1);
    savefile->WriteBool(facingRealignPending);

    savefile->WriteAngles(spawnAngles);
    savefile->WriteAngles(viewAngles);
    savefile->WriteAngles(cmdAngles);
    savefile->WriteInt(buttonMask);
    savefile->WriteInt(oldButtons);
    savefile->WriteInt(oldFlags);
    savefile->WriteInt(lastHitTime);
    savefile->WriteInt(lastSoundHitTime);
    savefile->WriteInt(spareTime);

    inventory.Save(savefile);

    // The weapon is stored by its spawn id, a plain number, and not as an object reference.
    // Restore has to read it back the same way.
    savefile->WriteInt(weapon.GetSpawnId());
    // An earlier save's notice is no part of the game: the file never holds its text, so a
    // load has none to clear and saves again what it read.
    if (hud && hud->GetStateString("message")[0]) {
        hud->SetStateString("message", "");
    }
    // The pointer is tested before IsUniqued is asked, so a player without a HUD writes a null
    // interface and false. The PDA and the cursor below follow the same pattern.
    savefile->WriteUserInterface(hud, hud && hud->IsUniqued());
    savefile->WriteUserInterface(pdaGui, pdaGui && pdaGui->IsUniqued());
    savefile->WriteBool(pdaOpen);
    savefile->WriteInt(weaponSlotHomingCube);
    savefile->WriteInt(weaponSlotPda);
    savefile->WriteInt(weaponSlotFists);
    savefile->WriteInt(heartRate);
    WriteInterpolate(savefile, heartRateInterp);
    savefile->WriteInt(lastHeartAdjustTime);
    savefile->WriteInt(lastHeartBeatTime);
    savefile->WriteInt(lastDamageTime);
    savefile->WriteInt(deathSkinEndTime);
    savefile->WriteBool(deathSkinActive);
    savefile->WriteInt(lastArmorPulseTime);
    savefile->WriteFloat(stamina);
    savefile->WriteFloat(healthPool);
    savefile->WriteInt(nextHealthPulseTime);
    savefile->WriteBool(healthPulse);
    savefile->WriteInt(nextHealthTakeTime);
    savefile->WriteBool(healthTake);
    savefile->WriteBool(weaponsHidden);
    // A spawn id again, read back by ReadHandle; teleportEntity further down is the other
    // reference of this kind.
    savefile->WriteInt(homingCubeProjectile.GetSpawnId());
    savefile->WriteInt(spectatedClient);
    savefile->WriteVec3(colorBar);
    savefile->WriteInt(colorBarIndex);
    savefile->WriteBool(scoreboardOpen);
    savefile->WriteBool(forceScoreboard);
    savefile->WriteBool(forceRespawn);
    savefile->WriteBool(spectating);
    savefile->WriteInt(lastSpectateTeleport);
    savefile->WriteBool(lastHitToggle);
    savefile->WriteBool(forcedReady);
    savefile->WriteBool(wantSpectate);
    savefile->WriteBool(weaponGone);
    savefile->WriteBool(useInitialSpawns);
    savefile->WriteInt(latchedTeam);
    savefile->WriteInt(reservedA);
    savefile->WriteInt(reservedB);
    savefile->WriteInt(teleportEntity.GetSpawnId());
    savefile->WriteInt(teleportKiller);
    savefile->WriteInt(minRespawnTime);
    savefile->WriteInt(maxRespawnTime);
    savefile->WriteVec3(firstPersonViewOrigin);
    savefile->WriteMat3(firstPersonViewAxis);

    savefile->WriteJoint(hipJoint);
    savefile->WriteJoint(chestJoint);
    savefile->WriteJoint(headJoint);
    // The physics is a member of the player and not an object of its own, so its state is written
    // in place.
    savefile->WriteStaticObject(physics);

    // The count goes first, then 4 bytes of area and 12 of position for each entry.
    // AAS_LOCATION_BYTES states the same 16 bytes and has to follow if an entry changes.
    savefile->WriteInt(aasLocations.Num());
    for (int i = 0; i < aasLocations.Num(); i++) {
        savefile->WriteInt(aasLocations[i].areaNum);
        savefile->WriteVec3(aasLocations[i].pos);
    }

    savefile->WriteFloat(horizontalSpeed);
    savefile->WriteFloat(legsIdealYaw);
    savefile->WriteFloat(legsYaw);
    savefile->WriteBool(legsForward);
    savefile->WriteFloat(oldViewYaw);
    savefile->WriteInt(landingChange);
    savefile->WriteInt(landingTime);
    savefile->WriteInt(currentWeapon);
    savefile->WriteInt(idealWeapon);
    savefile->WriteInt(previousWeapon);
    savefile->WriteInt(lastSelectedWeapon);
    savefile->WriteInt(weaponSwitchTime);
    savefile->WriteBool(weaponEnabled);
    savefile->WriteBool(showWeaponModel);
    savefile->WriteSkin(skin);
    savefile->WriteSkin(powerUpSkin);
    savefile->WriteString(baseSkinName.c_str());
    savefile->WriteInt(projectilesFired);
    savefile->WriteInt(projectileHits);
    savefile->WriteBool(noAir);
    savefile->WriteInt(airTics);
    savefile->WriteInt(lastAirDamageTime);
    savefile->WriteBool(gibDeath);
    savefile->WriteBool(gibsLaunched);
    savefile->WriteVec3(gibsDirection);

    // One byte: the same on either byte order.
    savefile->WriteByte(stateBits);
    // No count is written, here or for the logged angles and accelerations below. The array sizes
    // are therefore part of the layout, and changing MAX_WEAPONS changes the format.
    for (int i = 0; i < MAX_WEAPONS; i++) {
        savefile->WriteByte(projectileVariants[i]);
    }

    WriteInterpolate(savefile, zoomFov);
    WriteInterpolate(savefile, centerView);
    savefile->WriteBool(fxFovActive);
    savefile->WriteFloat(influenceFov);
    savefile->WriteInt(influenceLevel);
    savefile->WriteFloat(influenceRadius);
    // Entities written as objects are read back by ReadEntity, which refuses an object that is not
    // an entity.
    savefile->WriteObject(influenceEntity.GetEntity());
    savefile->WriteMaterial(influenceMaterial);
    savefile->WriteSkin(influenceSkin);
    savefile->WriteObject(externalCamera.GetEntity());

    for (int i = 0; i < NUM_LOGGED_VIEW_ANGLES; i++) {
        savefile->WriteAngles(loggedViewAngles[i]);
    }
    for (int i = 0; i < NUM_LOGGED_ACCELS; i++) {
        savefile->WriteInt(accelLog[i].time);
        savefile->WriteVec3(accelLog[i].dir);
    }
    savefile->WriteInt(currentAccel);

    savefile->WriteObject(focusGuiEntity.GetEntity());
    savefile->WriteObject(focusCharacter.GetEntity());
    savefile->WriteInt(talkCursor);
    savefile->WriteInt(focusTime);
    savefile->WriteObject(focusVehicle.GetEntity());
    savefile->WriteUserInterface(cursor, cursor && cursor->IsUniqued());
    savefile->WriteInt(lastMouseX);
    savefile->WriteInt(lastMouseY);
    savefile->WriteString(pdaAudioName.c_str());
    savefile->WriteString(pdaVideoName.c_str());
    savefile->WriteString(pdaVideoWaveName.c_str());
    savefile->WriteBool(tipUp);
    savefile->WriteBool(objectiveUp);
    savefile->WriteInt(lastDamageDef);
    savefile->WriteVec3(lastDamageDir);
    savefile->WriteInt(lastDamageLocation);
    savefile->WriteInt(smoothedFrame);
    savefile->WriteBool(smoothedOriginUpdated);
    savefile->WriteVec3(smoothedOrigin);
    savefile->WriteAngles(smoothedAngles);
    savefile->WriteBool(ready);
    savefile->WriteBool(respawning);
    savefile->WriteBool(spareFlag);
    savefile->WriteInt(lastSpectateChange);
    savefile->WriteInt(lastTeleportFxTime);

    // A console variable's value, not a member. Restore sets it back after the spawn keys have
    // been applied.
    savefile->WriteFloat(pm_stamina.GetFloat());
    // Saving shows a notice; none of it is in the file.
    if (hud) {
        hud->SetStateString("message", LanguageString("#str_02916"));
        hud->HandleNamedEvent("Message");
    }

    // Each toggle is its name, the number of slots and the slots. The smallest possible one has an
    // empty name and no slots and takes 8 bytes, the figure by which Restore judges the count.
    savefile->WriteInt(weaponToggles.Num());
    for (int i = 0; i < weaponToggles.Num(); i++) {
        const vxWeaponToggle* toggle = weaponToggles.GetIndex(i);
        savefile->WriteString(toggle->name);
        savefile->WriteInt(toggle->toggleList.Num());
        for (int j = 0; j < toggle->toggleList.Num(); j++) {
            savefile->WriteInt(toggle->toggleList[j]);
        }
    }

    savefile->WriteInt(statDamageTaken);
    savefile->WriteInt(hudWeaponSlot);
    savefile->WriteFloat(facingInput);
    savefile->WriteVec3(cameraPrevPos);
    savefile->WriteBool(forcedMoveSavedPin);
    // A second time: the stored layout carries it twice.
    savefile->WriteBool(facingRealignPending);
    savefile->WriteBool(forcedMovePositive);
    savefile->WriteInt(forcedMoveState);
    savefile->WriteBool(forcedMoveAbortable);
    savefile->WriteBool(forcedMoveGroundOnly);
    savefile->WriteVec3(forcedMoveDelta);
    savefile->WriteVec3(forcedMoveStart);
    savefile->WriteObject(forcedMoveTarget.GetEntity());
    savefile->WriteBool(cameraSnapZ);
    savefile->WriteBool(cameraBlendY);
    savefile->WriteBool(cameraBlendX);
    savefile->WriteInt(inputBlockedUntil);
    savefile->WriteInt(interactCooldownUntil);
    // This is the camera as it is now. The checkpointCamera values below are the copy taken when
    // the checkpoint was reached, and the two can differ.
    savefile->WriteBool(cameraLockedY);
    savefile->WriteBool(cameraLockedZ);
    savefile->WriteFloat(cameraLockedYpos);
    savefile->WriteFloat(cameraLockedZpos);
    savefile->WriteFloat(cameraDist);
    savefile->WriteFloat(cameraHeight);
    savefile->WriteInt(checkpointNumber);
    savefile->WriteVec3(checkpointOrigin);
    savefile->WriteBool(checkpointCamera.lockedY);
    savefile->WriteBool(checkpointCamera.lockedZ);
    savefile->WriteFloat(checkpointCamera.lockedYpos);
    savefile->WriteFloat(checkpointCamera.lockedZpos);
    savefile->WriteFloat(checkpointCamera.dist);
    savefile->WriteFloat(checkpointCamera.height);
    savefile->WriteBool(bodyAnglesFrozen);
    savefile->WriteInt(numLives);
    savefile->WriteInt(score);
    savefile->WriteInt(interactionMask);
    savefile->WriteInt(interactionWeapon);
    savefile->WriteBool(cursorSkipOnce);
    // Only the name of the kick's definition is stored; Restore looks up the pointer again.
    savefile->WriteString(kickDefName.c_str());
    savefile->WriteObject(kickLastEntity.GetEntity());
    savefile->WriteInt(kickFxTime);
    savefile->WriteInt(kickSoundTime);
    savefile->WriteBool(kicking);
    savefile->WriteFloat(kickScale);
    savefile->WriteFloat(kickDistance);
    savefile->WriteBounds(kickBounds);
    savefile->WriteJoint(kickFromJoint);
    savefile->WriteJoint(kickToJoint);
    savefile->WriteBool(cursorResetPending);
    savefile->WriteInt(cursorX);
    savefile->WriteInt(cursorY);
    savefile->WriteInt(commonEnemy);
    // When the charges last refilled: without it a loaded game refilled them at once.
    savefile->WriteInt(chargeTime);
}

// Mirrors Save value for value. Between the reads stand steps whose place matters, such as the
// spawn keys before the saved stamina, and resets of state that the file does not hold. Counts,
// weapon numbers, joints and entity references go through the checking helpers, so a new field of
// these kinds should use them too.
void vxPlayer::Restore(vxRestoreGame* savefile) {
    savefile->ReadUserCmd(userCmd);
    screenView.Restore(savefile);

    savefile->ReadBool(noClip);
    savefile->ReadBool(godMode);
    savefile->ReadBool(animMoveFrozen);
    savefile->ReadInt(animMoveType);
    savefile->ReadBool(animMoveOption2);
    savefile->ReadBool(animMoveOption1);
    savefile->ReadBool(facingRealignPending);

    savefile->ReadAngles(spawnAngles);
    savefile->ReadAngles(viewAngles);
    savefile->ReadAngles(cmdAngles);
    // The next commands' angles start at zero: the offset takes the saved commands' angles, so
    // that commands and offset give what they gave when saved. The offset itself is the saved
    // one (the side camera turns the view angles after the frame set the offset).
    vxAngles offset = ViewAnglesOffset();
    for (int i = 0; i < 3; i++) {
        // A command angle counts 65536 units to the circle. With a command of 16384 and an offset
        // of 10 degrees, the offset becomes 100 and the command 0, so their sum is still 100.
        offset[i] += static_cast<float>(userCmd.angles[i]) * (360.0f / 65536.0f);
        userCmd.angles[i] = 0;
    }
    SetViewAnglesOffset(offset);
    spawnAnglesSet = true;
    savefile->ReadInt(buttonMask);
    savefile->ReadInt(oldButtons);
    savefile->ReadInt(oldFlags);
    // The saved oldFlags is read only to keep the place in the record. Both flag words then start
    // at zero, so the load itself does not look like a change of flags.
    userCmd.flags = 0;
    oldFlags = 0;
    savefile->ReadInt(lastHitTime);
    savefile->ReadInt(lastSoundHitTime);
    savefile->ReadInt(spareTime);

    LinkScriptVariables();
    inventory.Restore(savefile);

    int weaponSpawnId;
    savefile->ReadInt(weaponSpawnId);
    weapon.SetSpawnId(weaponSpawnId);
    // Needs the PDA and e-mail lists that inventory.Restore has just filled.
    GiveEmailsToFirstPDA(inventory);
    savefile->ReadUserInterface(hud);
    savefile->ReadUserInterface(pdaGui);
    savefile->ReadBool(pdaOpen);
    ReadWeaponNum(savefile, this, weaponSlotHomingCube);
    ReadWeaponNum(savefile, this, weaponSlotPda);
    ReadWeaponNum(savefile, this, weaponSlotFists);
    savefile->ReadInt(heartRate);
    ReadInterpolate(savefile, heartRateInterp);
    savefile->ReadInt(lastHeartAdjustTime);
    savefile->ReadInt(lastHeartBeatTime);
    savefile->ReadInt(lastDamageTime);
    savefile->ReadInt(deathSkinEndTime);
    savefile->ReadBool(deathSkinActive);
    savefile->ReadInt(lastArmorPulseTime);
    savefile->ReadFloat(stamina);
    savefile->ReadFloat(healthPool);
    savefile->ReadInt(nextHealthPulseTime);
    savefile->ReadBool(healthPulse);
    savefile->ReadInt(nextHealthTakeTime);
    savefile->ReadBool(healthTake);
    savefile->ReadBool(weaponsHidden);
    ReadHandle(savefile, homingCubeProjectile);
    savefile->ReadInt(spectatedClient);
    savefile->ReadVec3(colorBar);
    savefile->ReadInt(colorBarIndex);
    savefile->ReadBool(scoreboardOpen);
    savefile->ReadBool(forceScoreboard);
    savefile->ReadBool(forceRespawn);
    savefile->ReadBool(spectating);
    savefile->ReadInt(lastSpectateTeleport);
    savefile->ReadBool(lastHitToggle);
    savefile->ReadBool(forcedReady);
    savefile->ReadBool(wantSpectate);
    savefile->ReadBool(weaponGone);
    savefile->ReadBool(useInitialSpawns);
    savefile->ReadInt(latchedTeam);
    savefile->ReadInt(reservedA);
    savefile->ReadInt(reservedB);
    ReadHandle(savefile, teleportEntity);
    savefile->ReadInt(teleportKiller);
    savefile->ReadInt(minRespawnTime);
    savefile->ReadInt(maxRespawnTime);
    savefile->ReadVec3(firstPersonViewOrigin);
    savefile->ReadMat3(firstPersonViewAxis);
    // Dragging is not in the record, so whatever was being dragged before the load is let go.
    dragSupport.StopDragging();
    dragSupport.Reset();

    ReadJoint(savefile, this, hipJoint);
    ReadJoint(savefile, this, chestJoint);
    ReadJoint(savefile, this, headJoint);
    savefile->ReadStaticObject(physics);
    // Whatever the file names, the physics is the player's own: its destruction must give
    // the player back its default physics, never touch another object.
    physics.SetSelf(this);
    ReplacePhysicsObject(&physics);

    // The list is sized only after the count has passed its limit and the bytes left, so a damaged
    // count cannot ask for a huge allocation.
    aasLocations.SetNum(ReadSavedCount(savefile, this, "navigation", MAX_SAVED_AAS_LOCATIONS, AAS_LOCATION_BYTES));
    for (int i = 0; i < aasLocations.Num(); i++) {
        savefile->ReadInt(aasLocations[i].areaNum);
        savefile->ReadVec3(aasLocations[i].pos);
    }

    savefile->ReadFloat(horizontalSpeed);
    savefile->ReadFloat(legsIdealYaw);
    savefile->ReadFloat(legsYaw);
    savefile->ReadBool(legsForward);
    savefile->ReadFloat(oldViewYaw);
    savefile->ReadInt(landingChange);
    savefile->ReadInt(landingTime);
    // The four weapon numbers are checked one by one; -1 is valid for each of them.
    ReadWeaponNum(savefile, this, currentWeapon);
    ReadWeaponNum(savefile, this, idealWeapon);
    ReadWeaponNum(savefile, this, previousWeapon);
    ReadWeaponNum(savefile, this, lastSelectedWeapon);
    savefile->ReadInt(weaponSwitchTime);
    savefile->ReadBool(weaponEnabled);
    savefile->ReadBool(showWeaponModel);
    savefile->ReadSkin(skin);
    savefile->ReadSkin(powerUpSkin);
    savefile->ReadString(baseSkinName);
    savefile->ReadInt(projectilesFired);
    savefile->ReadInt(projectileHits);
    savefile->ReadBool(noAir);
    savefile->ReadInt(airTics);
    savefile->ReadInt(lastAirDamageTime);
    savefile->ReadBool(gibDeath);
    savefile->ReadBool(gibsLaunched);
    savefile->ReadVec3(gibsDirection);

    // The fixed run of bytes that follows has no count in the file and must be as long as the one
    // Save wrote.
    savefile->ReadByte(stateBits);
    for (int i = 0; i < MAX_WEAPONS; i++) {
        savefile->ReadByte(projectileVariants[i]);
    }

    ReadInterpolate(savefile, zoomFov);
    ReadInterpolate(savefile, centerView);
    savefile->ReadBool(fxFovActive);
    savefile->ReadFloat(influenceFov);
    savefile->ReadInt(influenceLevel);
    savefile->ReadFloat(influenceRadius);
    ReadEntity(savefile, this, influenceEntity);
    savefile->ReadMaterial(influenceMaterial);
    savefile->ReadSkin(influenceSkin);
    ReadEntity(savefile, this, externalCamera);

    for (int i = 0; i < NUM_LOGGED_VIEW_ANGLES; i++) {
        savefile->ReadAngles(loggedViewAngles[i]);
    }
    for (int i = 0; i < NUM_LOGGED_ACCELS; i++) {
        savefile->ReadInt(accelLog[i].time);
        savefile->ReadVec3(accelLog[i].dir);
    }
    savefile->ReadInt(currentAccel);

    ReadEntity(savefile, this, focusGuiEntity);
    // The interface pointer is not saved. One left from before the load need not belong to the
    // entity just read, so it is cleared.
    focusUI = nullptr;
    ReadEntity(savefile, this, focusCharacter);
    savefile->ReadInt(talkCursor);
    savefile->ReadInt(focusTime);
    ReadEntity(savefile, this, focusVehicle);
    savefile->ReadUserInterface(cursor);
    savefile->ReadInt(lastMouseX);
    savefile->ReadInt(lastMouseY);
    savefile->ReadString(pdaAudioName);
    savefile->ReadString(pdaVideoName);
    savefile->ReadString(pdaVideoWaveName);
    savefile->ReadBool(tipUp);
    savefile->ReadBool(objectiveUp);
    savefile->ReadInt(lastDamageDef);
    savefile->ReadVec3(lastDamageDir);
    savefile->ReadInt(lastDamageLocation);
    savefile->ReadInt(smoothedFrame);
    savefile->ReadBool(smoothedOriginUpdated);
    savefile->ReadVec3(smoothedOrigin);
    savefile->ReadAngles(smoothedAngles);
    savefile->ReadBool(ready);
    savefile->ReadBool(respawning);
    savefile->ReadBool(spareFlag);
    savefile->ReadInt(lastSpectateChange);
    savefile->ReadInt(lastTeleportFxTime);

    // Comes before the stamina is read: a pm_stamina spawn key may set the same variable, and the
    // saved value has to be the one that stays.
    ApplyMovementKeys();
    float savedStamina;
    savefile->ReadFloat(savedStamina);
    pm_stamina.SetFloat(savedStamina);
    // Made again, and linked where it was: the saved game's traces met it.
    const bool hitModelLinked = hitModel && hitModel->IsLinked();
    SetHitModel();
    if (hitModelLinked) {
        LinkHitModel();
    }

    // Toggles the player already has are dropped first, or those missing from the file would
    // remain beside the restored ones.
    weaponToggles.Clear();
    const int numToggles =
        ReadSavedCount(savefile, this, "weapon toggle", MAX_SAVED_WEAPON_TOGGLES, WEAPON_TOGGLE_MIN_BYTES);
    for (int i = 0; i < numToggles; i++) {
        // This local hides the entity's own name, which is why the message below asks Name() for
        // the player.
        vxStr name;
        savefile->ReadString(name);
        vxWeaponToggle toggle;
        // A length equal to the buffer is refused as well, because the terminator needs a byte.
        // Copynz alone would cut a long name short, and the toggle would then be filed under a
        // different one.
        if (name.Length() >= static_cast<int>(sizeof(toggle.name))) {
            savefile->Error("vxPlayer::Restore: weapon toggle name of %d characters on '%s'", name.Length(), Name());
        }
        vxStr::Copynz(toggle.name, name.c_str(), sizeof(toggle.name));
        // A slot is one int, so at least 4 bytes must be left for each slot the file claims.
        toggle.toggleList.SetNum(ReadSavedCount(savefile, this, "weapon toggle slot", MAX_SAVED_TOGGLE_SLOTS, 4));
        for (int j = 0; j < toggle.toggleList.Num(); j++) {
            savefile->ReadInt(toggle.toggleList[j]);
        }
        weaponToggles.Set(toggle.name, toggle);
    }

    savefile->ReadInt(statDamageTaken);
    savefile->ReadInt(hudWeaponSlot);
    savefile->ReadFloat(facingInput);
    savefile->ReadVec3(cameraPrevPos);
    savefile->ReadBool(forcedMoveSavedPin);
    // Takes the second copy in the layout. It overwrites the first with the value Save wrote
    // twice, and leaving it out would shift every later field.
    savefile->ReadBool(facingRealignPending);
    savefile->ReadBool(forcedMovePositive);
    savefile->ReadInt(forcedMoveState);
    savefile->ReadBool(forcedMoveAbortable);
    savefile->ReadBool(forcedMoveGroundOnly);
    savefile->ReadVec3(forcedMoveDelta);
    savefile->ReadVec3(forcedMoveStart);
    ReadEntity(savefile, this, forcedMoveTarget);
    savefile->ReadBool(cameraSnapZ);
    savefile->ReadBool(cameraBlendY);
    savefile->ReadBool(cameraBlendX);
    savefile->ReadInt(inputBlockedUntil);
    savefile->ReadInt(interactCooldownUntil);
    savefile->ReadBool(cameraLockedY);
    savefile->ReadBool(cameraLockedZ);
    savefile->ReadFloat(cameraLockedYpos);
    savefile->ReadFloat(cameraLockedZpos);
    savefile->ReadFloat(cameraDist);
    savefile->ReadFloat(cameraHeight);
    savefile->ReadInt(checkpointNumber);
    savefile->ReadVec3(checkpointOrigin);
    savefile->ReadBool(checkpointCamera.lockedY);
    savefile->ReadBool(checkpointCamera.lockedZ);
    savefile->ReadFloat(checkpointCamera.lockedYpos);
    savefile->ReadFloat(checkpointCamera.lockedZpos);
    savefile->ReadFloat(checkpointCamera.dist);
    savefile->ReadFloat(checkpointCamera.height);
    savefile->ReadBool(bodyAnglesFrozen);
    savefile->ReadInt(numLives);
    savefile->ReadInt(score);
    savefile->ReadInt(interactionMask);
    savefile->ReadInt(interactionWeapon);
    savefile->ReadBool(cursorSkipOnce);
    savefile->ReadString(kickDefName);
    // An empty name is not looked up, and a name without a definition gives null, so kickDef can
    // be null after a load. The cast below rests on having asked for DECL_ENTITYDEF.
    const vxDecl* kick = kickDefName.Length() && declManager
                             ? declManager->FindType(DECL_ENTITYDEF, kickDefName.c_str(), false)
                             : nullptr;
    kickDef = static_cast<const vxDeclEntityDef*>(kick);
    ReadEntity(savefile, this, kickLastEntity);
    savefile->ReadInt(kickFxTime);
    savefile->ReadInt(kickSoundTime);
    savefile->ReadBool(kicking);
    savefile->ReadFloat(kickScale);
    savefile->ReadFloat(kickDistance);
    savefile->ReadBounds(kickBounds);
    ReadJoint(savefile, this, kickFromJoint);
    ReadJoint(savefile, this, kickToJoint);
    // None of these five is in the record. They go back to neutral so that input from before the
    // load does not carry over into the restored game.
    runPressed = false;
    runHeld = false;
    forwardChanged = false;
    forwardFlipped = false;
    facingYaw = 0.0f;
    savefile->ReadBool(cursorResetPending);
    savefile->ReadInt(cursorX);
    savefile->ReadInt(cursorY);
    playerScreenX = 0.0f;
    savefile->ReadInt(commonEnemy);
    savefile->ReadInt(chargeTime);

    // Clears any mark left on the two camera settings, so that a later test of it reports only
    // changes made after this point.
    pm_thirdPersonRange.ClearModified();
    pm_thirdPersonHeight.ClearModified();
    // A notice an older file kept is cleared; an absent one stays absent.
    if (hud && hud->GetStateString("message")[0]) {
        hud->SetStateString("message", "");
    }
    // Called once the whole record has been read, so the view is built from restored values and
    // not from a mixture of old and new.
    RestoreRenderView();
}

// Passing the last match back to MatchPrefix moves on to the next key; it returns null after the
// last one. A refused key is warned about and skipped, and the rest still apply. The values land
// in console variables, which are not part of the player and keep them afterwards.
void vxPlayer::ApplyMovementKeys() {
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("pm_"); kv; kv = spawnArgs.MatchPrefix("pm_", kv)) {
        // Map data may tune the game's own movement settings, never the player's saved
        // preferences nor any other variable.
        vxCVar* cvar = cvarSystem ? cvarSystem->Find(kv->GetKey().c_str()) : nullptr;
        // An unknown variable gets flags 0 and fails the test below like a forbidden one. A
        // variable with GAME and STATIC passes; the same one with ARCHIVE as well is refused.
        const int flags = cvar ? cvar->GetFlags() : 0;
        const bool movement = (flags & CVF_GAME) && (flags & CVF_STATIC) && !(flags & CVF_ARCHIVE);
        if (!movement) {
            gameLocal->PrintWarning("'%s' on '%s' is not a player movement setting; ignored", kv->GetKey().c_str(),
                                    Name());
            continue;
        }
        cvar->SetString(kv->GetValue().c_str());
    }
}

// Each client has one dictionary, indexed by entity number, so numbers outside the client range
// are turned away before the array is touched. The keys written here are the ones
// RestorePersistentInfo reads, and a new value needs a line in both.
void vxPlayer::SavePersistentInfo() {
    if (entityNumber < 0 || entityNumber >= MAX_CLIENTS) {
        return;
    }
    vxDict& info = gameLocal->clientPersistentInfo[entityNumber];
    // Emptied first, so that a key from an earlier map that is no longer written does not come
    // back.
    info.Clear();
    inventory.WritePersistentData(info);
    SetInt(info, "health", health);
    SetInt(info, "current_weapon", currentWeapon);
    SetInt(info, "doubleJump", physics.airJumpEnabled ? 1 : 0);
    SetInt(info, "wallJump", physics.wallJumpEnabled ? 1 : 0);
    SetInt(info, "numLives", numLives);
    SetInt(info, "score", score);
}

// The carried values are copied into spawnArgs, and both the inventory and the lines below read
// them from there. Where a key is absent the default applies: health 100, weapon 1, no jumps, no
// lives and score 0.
void vxPlayer::RestorePersistentInfo() {
    if (entityNumber < 0 || entityNumber >= MAX_CLIENTS) {
        return;
    }
    vxDict& info = gameLocal->clientPersistentInfo[entityNumber];
    // Nothing carries over between multiplayer maps.
    if (gameLocal->isMultiplayer) {
        info.Clear();
    }
    spawnArgs.Copy(info);
    inventory.ReadPersistentData(this, spawnArgs);
    health = spawnArgs.GetInt("health", "100");
    if (!gameLocal->isClient) {
        // The weapon carried over becomes the wanted one, not the current one; currentWeapon is
        // not touched here. A client leaves its choice as it was.
        idealWeapon = spawnArgs.GetInt("current_weapon", "1");
    }
    physics.airJumpEnabled = spawnArgs.GetInt("doubleJump", "0") != 0;
    physics.wallJumpEnabled = spawnArgs.GetInt("wallJump", "0") != 0;
    numLives = spawnArgs.GetInt("numLives", "0");
    score = spawnArgs.GetInt("score", "0");
}
