// The influence target: it gathers the lights, speakers, GUI entities and static models around
// it once, and on activation flashes the screen, fades the world's sounds down, moves the
// player's field of view and visuals and switches the gathered entities to their alternative
// settings; its restore puts everything back.
#include "framework/decls/DeclManager.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/EntityKey.h"
#include "game/entities/Light.h"
#include "game/entities/Speaker.h"
#include "game/entities/StaticEntity.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/Target.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

// Applies temporary changes on EV_Activate and undoes them on EV_RestoreInfluence, with much of
// the timing carried by events the target posts to itself. Spawn posts the gathering, which sorts
// entity numbers into four lists. ApplyAltSettings and RestoreAltSettings walk those same lists,
// so entities change only if the gathering has run before the activation. The undoing is either
// posted to follow after the "time" key or, with triggerActivate, run by the next trigger. Think
// carries just the field-of-view sweep.
CLASS_DECLARATION(vxTarget, vxTarget_SetInfluence)
EVENT(EV_Activate, vxTarget_SetInfluence::Event_Activate)
EVENT(EV_GatherEntities, vxTarget_SetInfluence::Event_GatherEntities)
EVENT(EV_RestoreInfluence, vxTarget_SetInfluence::Event_RestoreInfluence)
EVENT(EV_Flash, vxTarget_SetInfluence::Event_Flash)
EVENT(EV_ClearFlash, vxTarget_SetInfluence::Event_ClearFlash)
END_CLASS

const char* const vxTarget_SetInfluence::DEFAULT_LIGHT_MATERIAL = "lights/targets/restoredLight";

namespace {

const int LIST_GRANULARITY = 16;
// Level in decibels that the world's sounds are taken down to; Event_RestoreInfluence brings them
// back to 0.
const float WORLD_SOUND_FADE_DB = -40.0f;
const int WORLD_SOUND_CLASS = 0;

// Asked of every gathered candidate: hashed once, and found where they stood before.
const vxEntityKey COLOR_ALT_KEY("color_alt");
const vxEntityKey SOUND_ALT_KEY("snd_alt");
const vxEntityKey GUI_ALT_KEY("gui_alt");
const vxDictKey EFFECT_ALL_KEY("effect_all");
const vxDictKey EFFECT_LIGHTS_KEY("effect_lights");
const vxDictKey EFFECT_SOUNDS_KEY("effect_sounds");
const vxDictKey EFFECT_GUIS_KEY("effect_guis");
const vxDictKey TARGETS_ONLY_KEY("targetsOnly");
const vxDictKey RADIUS_KEY("radius");
// Seconds added to flashIn before the camera is triggered. With flashIn 0.5 the switch comes at
// 0.55, just after the screen has turned fully white.
const float CAMERA_AFTER_FLASH = 0.05f;
const int OVERLAY_SOUND_CHANNEL = 10;
const int FLASH_SOUND_CHANNEL = 1;
const int SOUND_CHANNEL_ALL = 0;

using vxGameTime::SecondsToMs;

// The entity a list entry names, while its slot holds one of that class.
vxEntity* ListEntity(int number, const vxClassRecord& type) {
    // The lists hold numbers, not pointers, and can come from a saved game, so range, slot and
    // class are checked at each use. The class test is what makes the callers' static_cast valid.
    if (number < 0 || number >= MAX_GENTITIES) {
        return nullptr;
    }
    vxEntity* ent = gameLocal->entities[number];
    return ent && ent->IsOfClass(type) ? ent : nullptr;
}

vxVec4 Opaque(const vxVec3& color) { return vxVec4(color.x, color.y, color.z, 1.0f); }

// The speaker stops all it plays and takes the sound of the key.
void SwitchSpeaker(vxEntity* ent, const char* shaderName) {
    vxSound* speaker = static_cast<vxSound*>(ent);
    speaker->StopSound(SOUND_CHANNEL_ALL, false);
    speaker->ChangeSound(shaderName);
}

}  // namespace

vxTarget_SetInfluence::vxTarget_SetInfluence()
    : flashIn(0.0f), flashOut(0.0f), delay(0.0f), soundFaded(false), restoreOnTrigger(false) {
    lightList.SetGranularity(LIST_GRANULARITY);
    guiList.SetGranularity(LIST_GRANULARITY);
    soundList.SetGranularity(LIST_GRANULARITY);
    modelList.SetGranularity(LIST_GRANULARITY);
}

void vxTarget_SetInfluence::Spawn() {
    // Posted, not called, so the gathering runs after Spawn has returned and entities spawned
    // after this one get a chance to be listed.
    PostEventAfterMs(&EV_GatherEntities, 0);
    flashIn = spawnArgs.GetFloat("flashIn", "0");
    flashOut = spawnArgs.GetFloat("flashOut", "0");
    flashInSound = spawnArgs.GetString("snd_flashin");
    flashOutSound = spawnArgs.GetString("snd_flashout");
    // Kept as a field because the first activation that waits uses it up by setting it to zero;
    // the spawn key itself stays as it was.
    delay = spawnArgs.GetFloat("delay", "0");
    soundFaded = false;
    restoreOnTrigger = false;
    cinematic = true;
}

void vxTarget_SetInfluence::Event_GatherEntities() {
    // effect_all stands in for the three separate keys. Static models have no such key and are
    // gathered whatever these say.
    const bool all = spawnArgs.GetInt(EFFECT_ALL_KEY) != 0;
    const bool lights = all || spawnArgs.GetInt(EFFECT_LIGHTS_KEY) != 0;
    const bool sounds = all || spawnArgs.GetInt(EFFECT_SOUNDS_KEY) != 0;
    const bool guis = all || spawnArgs.GetInt(EFFECT_GUIS_KEY) != 0;

    // Emptied, their storage kept for the next gathering. A second gathering would otherwise
    // list every model twice.
    lightList.SetNum(0);
    guiList.SetNum(0);
    soundList.SetNum(0);
    modelList.SetNum(0);

    // Static keeps an array of MAX_GENTITIES pointers off the stack. It is scratch space shared by
    // all targets of this class, and its contents mean nothing after the call.
    static vxEntity* candidates[MAX_GENTITIES];
    int numCandidates = 0;
    // With targetsOnly the candidates are this target's own targets, and the radius key is not
    // read.
    if (spawnArgs.GetInt(TARGETS_ONLY_KEY)) {
        for (int i = 0; i < targets.Num() && numCandidates < MAX_GENTITIES; i++) {
            if (vxEntity* ent = LiveTarget(i)) {
                candidates[numCandidates++] = ent;
            }
        }
    } else {
        numCandidates = gameLocal->EntitiesInRadius(physics->GetOrigin(), spawnArgs.GetFloat(RADIUS_KEY), candidates,
                                                    MAX_GENTITIES);
    }

    for (int i = 0; i < numCandidates; i++) {
        vxEntity* ent = candidates[i];
        // One class record serves the three class tests.
        const vxClassRecord* type = ent->GetType();
        // The chain puts an entity in one list at most, the first that fits. A light with both
        // color_alt and gui_alt goes to lightList when lights are wanted and its GUI is then left
        // alone. An entity without the alternative key for its kind falls through to the later
        // tests.
        if (lights && type->IsType(vxLight::Type) && COLOR_ALT_KEY.Find(ent)) {
            lightList.Append(ent->entityNumber);
        } else if (sounds && type->IsType(vxSound::Type) && SOUND_ALT_KEY.Find(ent)) {
            soundList.Append(ent->entityNumber);
        } else if (guis && ent->GetRenderEntity()->gui[0] && GUI_ALT_KEY.Find(ent)) {
            guiList.Append(ent->entityNumber);
        } else if (type->IsType(vxStaticEntity::Type) && COLOR_ALT_KEY.Find(ent)) {
            modelList.Append(ent->entityNumber);
        }
    }

    const char* cameraName = spawnArgs.GetString("switchToView");
    switchToCamera = cameraName[0] ? gameLocal->FindEntityByName(cameraName) : nullptr;
}

// Serves both directions: ApplyAltSettings passes the gui_alt keys with load set,
// RestoreAltSettings the gui keys without it. Returns whether at least one slot received a GUI.
bool vxTarget_SetInfluence::SwapGuis(vxEntity* ent, const char* firstKey, const char* keyFormat, bool load) {
    renderEntity_t* render = ent->GetRenderEntity();
    bool changed = false;
    for (int slot = 0; slot < MAX_RENDERENTITY_GUI; slot++) {
        if (!render->gui[slot]) {
            continue;
        }
        // Key numbers run one ahead of the slots, and the first has no number: slot 0 reads
        // "gui_alt", slot 1 "gui_alt2", slot 2 "gui_alt3".
        const char* key = slot == 0 ? firstKey : FormatTempString(keyFormat, slot + 1);
        const vxKeyValue* kv = ent->spawnArgs.FindKey(key);
        // When switching to the alternatives, a slot without a key keeps the GUI it has. On the
        // way back the lookup is made even without a key.
        if (load && !kv) {
            continue;
        }
        const char* guiName = kv ? kv->GetValue().c_str() : "";
        vxUserInterface* gui = userInterfaceManager ? userInterfaceManager->FindGui(guiName, load) : nullptr;
        // A GUI that cannot be had leaves the slot as it is.
        if (gui) {
            render->gui[slot] = gui;
            changed = true;
        }
    }
    // The render entity was edited in place, so the entity is refreshed and presented once, after
    // all slots are done.
    if (changed) {
        ent->RefreshVisuals();
        ent->Present();
    }
    return changed;
}

// Walks the gathered lists and switches each entity that still resolves. RestoreAltSettings is its
// counterpart, so a new kind of change made here needs its undoing there.
void vxTarget_SetInfluence::ApplyAltSettings() {
    const float fadeTime = spawnArgs.GetFloat("fade_time", "0.25");
    for (int i = 0; i < modelList.Num(); i++) {
        if (vxEntity* ent = ListEntity(modelList[i], vxStaticEntity::Type)) {
            vxVec3 color;
            ent->spawnArgs.GetVector("color_alt", "0 0 0", color);
            static_cast<vxStaticEntity*>(ent)->Fade(Opaque(color), fadeTime);
        }
    }
    for (int i = 0; i < lightList.Num(); i++) {
        vxEntity* ent = ListEntity(lightList[i], vxLight::Type);
        if (!ent) {
            continue;
        }
        vxLight* light = static_cast<vxLight*>(ent);
        // Without mat_alt the light keeps its material and just the colour fades.
        const char* material = light->spawnArgs.GetString("mat_alt");
        if (material[0]) {
            light->SetShader(material);
        }
        vxVec3 own, color;
        light->spawnArgs.GetVector("_color", "1 1 1", own);
        // The light's own _color, written as text, is the default for color_alt. It passes through
        // two decimals, so 0.256 becomes 0.26.
        light->spawnArgs.GetVector("color_alt", FormatTempString("%.2f %.2f %.2f", own.x, own.y, own.z), color);
        light->FadeTo(Opaque(color), fadeTime);
    }
    for (int i = 0; i < soundList.Num(); i++) {
        vxEntity* ent = ListEntity(soundList[i], vxSound::Type);
        // The gathering asked only whether the key exists, so its value may still be empty, and
        // such a speaker is left playing what it has.
        if (!ent || !ent->spawnArgs.GetString("snd_alt")[0]) {
            continue;
        }
        // overlayAlt plays the new sound on a channel of its own, on top of what the speaker
        // already plays; otherwise the old sound is stopped and replaced.
        if (ent->spawnArgs.GetInt("overlayAlt", "0")) {
            ent->PlaySoundByKey("snd_alt", OVERLAY_SOUND_CHANNEL, 0, false, nullptr);
        } else {
            SwitchSpeaker(ent, vxStr(ent->spawnArgs.GetString("snd_alt")).c_str());
        }
    }
    for (int i = 0; i < guiList.Num(); i++) {
        // Any entity can carry a GUI, so the base class is enough here.
        if (vxEntity* ent = ListEntity(guiList[i], vxEntity::Type)) {
            SwapGuis(ent, "gui_alt", "gui_alt%d", true);
        }
    }
}

// Reached by a trigger and also by the event this method posts to itself to sit out the delay. The
// order matters: the toggle comes first, then the delay, and the effects start only after both.
void vxTarget_SetInfluence::Event_Activate(vxEntity* activator) {
    vxPlayer* player = LocalPlayer();
    if (spawnArgs.GetInt("triggerActivate", "0")) {
        // With triggerActivate the triggers alternate: one applies the influence and sets
        // restoreOnTrigger, the next runs the restore at once and clears it.
        if (restoreOnTrigger) {
            ProcessEventNow(&EV_RestoreInfluence);
            restoreOnTrigger = false;
            return;
        }
        restoreOnTrigger = true;
    }

    const float soundFade = spawnArgs.GetFloat("fadeWorldSounds", "0");
    if (delay > 0.0f) {
        PostEventAfterSec1(&EV_Activate, delay, vxEventArg(static_cast<const vxEntity*>(activator)));
        // Zeroed so that the reposted activation is not put off again; later ones do not wait
        // either.
        delay = 0.0f;
        // The world's sounds begin to fade at the trigger itself, before the delay has passed.
        // soundFaded then keeps the reposted activation from starting the same fade twice.
        if (soundFade != 0.0f) {
            if (gameSoundWorld) {
                gameSoundWorld->FadeSoundClasses(WORLD_SOUND_CLASS, WORLD_SOUND_FADE_DB, soundFade);
            }
            soundFaded = true;
        }
        return;
    }
    if (soundFade != 0.0f && !soundFaded) {
        if (gameSoundWorld) {
            gameSoundWorld->FadeSoundClasses(WORLD_SOUND_CLASS, WORLD_SOUND_FADE_DB, soundFade);
        }
        soundFaded = true;
    }

    if (spawnArgs.GetInt("triggerTargets", "0")) {
        ActivateTargets(activator);
    }
    // The second argument tells Event_Flash the direction: 0 for the flash in, 1 for the flash out
    // that the restore posts.
    if (flashIn != 0.0f) {
        PostEventAfterSec2(&EV_Flash, 0.0f, vxEventArg(flashIn), vxEventArg(0));
    }
    const char* influenceSound = spawnArgs.GetString("snd_influence");
    if (influenceSound[0]) {
        // The entity base's own script event, posted so the sound starts when the flash is over.
        static const vxEventDef* const startSound = vxEventDef::FindEvent("startSoundShader");
        if (startSound) {
            PostEventAfterSec2(startSound, flashIn, vxEventArg(influenceSound), vxEventArg(0));
        }
    }
    if (vxEntity* camera = switchToCamera.GetEntity()) {
        camera->PostEventAfterSec1(&EV_Activate, flashIn + CAMERA_AFTER_FLASH,
                                   vxEventArg(static_cast<const vxEntity*>(this)));
    }

    const int fov = spawnArgs.GetInt("fov", "0");
    // Zero means no field-of-view change, and the target then has no need to think. Otherwise
    // Think sweeps from the base value to fov over fovTime seconds.
    if (fov != 0) {
        const float baseFov = player ? player->BaseFov() : g_fov.GetFloat();
        fovSetting.Init(static_cast<float>(gameLocal->time),
                        static_cast<float>(SecondsToMs(spawnArgs.GetFloat("fovTime", "0"))), baseFov,
                        static_cast<float>(fov));
        SetActivityFlags(THINK_LOGIC);
    }

    // The entities switch now, during the activation, while the flash, sound and camera above are
    // posted events that come later.
    ApplyAltSettings();

    // The activation may have removed the player.
    player = LocalPlayer();
    if (player) {
        player->ChangeInfluenceLevel(spawnArgs.GetInt("influenceLevel", "0"));
        const int snapAngle = spawnArgs.GetInt("snapAngle", "0");
        // Zero reads as no snap, so a player cannot be turned to angle 0 by writing 0 in the key.
        if (snapAngle != 0) {
            const vxAngles angles(0.0f, static_cast<float>(snapAngle), 0.0f);
            player->AlignViewAnglesOffset(angles);
            player->SetAngles(angles);
        }
        if (spawnArgs.GetInt("effect_vision", "0")) {
            const char* skinName = spawnArgs.GetString("skinVision");
            // No skin name, or no declaration manager, gives a null skin; the material and radius
            // are still passed on.
            const vxDeclSkin* skin = skinName[0] && declManager ? declManager->FindSkin(skinName, false) : nullptr;
            player->SetInfluenceVisuals(spawnArgs.GetString("mtrVision"),
                                        static_cast<float>(spawnArgs.GetInt("visionRadius", "0")), skin, this);
        }
    }
    const char* worldMaterial = spawnArgs.GetString("mtrWorld");
    if (worldMaterial[0]) {
        gameLocal->SetGlobalMaterial(gameLocal->FindMaterial(worldMaterial));
    }
    // The flag is set here only when triggerActivate is in use, and the next trigger then does the
    // restore. In the other case it is timed: a "time" of 5 restores after 5000 ms, and a missing
    // key posts it with no wait.
    if (!restoreOnTrigger) {
        PostEventAfterMs(&EV_RestoreInfluence, SecondsToMs(spawnArgs.GetFloat("time", "0")));
    }
}

void vxTarget_SetInfluence::RestoreAltSettings() {
    const float fadeTime = spawnArgs.GetFloat("fade_time", "0.25");
    for (int i = 0; i < modelList.Num(); i++) {
        if (vxEntity* ent = ListEntity(modelList[i], vxStaticEntity::Type)) {
            // Models fade to opaque white, since the colour they had before the activation is
            // recorded nowhere.
            static_cast<vxStaticEntity*>(ent)->Fade(vxVec4(1.0f, 1.0f, 1.0f, 1.0f), fadeTime);
        }
    }
    for (int i = 0; i < lightList.Num(); i++) {
        vxEntity* ent = ListEntity(lightList[i], vxLight::Type);
        if (!ent) {
            continue;
        }
        vxLight* light = static_cast<vxLight*>(ent);
        // leave_alt_mat keeps the present material but not the colour, which fades back either
        // way. A light without a texture key gets the default material.
        if (!light->spawnArgs.GetInt("leave_alt_mat", "0")) {
            light->SetShader(vxStr(light->spawnArgs.GetString("texture", DEFAULT_LIGHT_MATERIAL)).c_str());
        }
        vxVec3 color;
        light->spawnArgs.GetVector("_color", "1 1 1", color);
        light->FadeTo(Opaque(color), fadeTime);
    }
    // Overlaid sounds need no separate handling: SwitchSpeaker stops all channels, the overlay one
    // included, before it sets s_shader again.
    for (int i = 0; i < soundList.Num(); i++) {
        if (vxEntity* ent = ListEntity(soundList[i], vxSound::Type)) {
            SwitchSpeaker(ent, vxStr(ent->spawnArgs.GetString("s_shader")).c_str());
        }
    }
    for (int i = 0; i < guiList.Num(); i++) {
        if (vxEntity* ent = ListEntity(guiList[i], vxEntity::Type)) {
            SwapGuis(ent, "gui", "gui%d", false);
        }
    }
}

// Runs from the timed event or, through ProcessEventNow, from the second trigger. The settings go
// back in this call, so they do not wait for the flash posted first to reach full white.
void vxTarget_SetInfluence::Event_RestoreInfluence() {
    if (flashOut != 0.0f) {
        PostEventAfterSec2(&EV_Flash, 0.0f, vxEventArg(flashOut), vxEventArg(1));
    }
    // The same camera entity receives EV_Activate a second time, now without the flash offset.
    if (vxEntity* camera = switchToCamera.GetEntity()) {
        camera->PostEventAfterMs1(&EV_Activate, 0, vxEventArg(static_cast<const vxEntity*>(this)));
    }
    RestoreAltSettings();
    if (vxPlayer* player = LocalPlayer()) {
        player->ChangeInfluenceLevel(0);
        player->SetInfluenceVisuals(nullptr, 0.0f, nullptr, nullptr);
        // Also ends a field of view that leaveFOV kept in place after the sweep.
        player->influenceFov = 0.0f;
    }
    gameLocal->SetGlobalMaterial(nullptr);
    const float soundFade = spawnArgs.GetFloat("fadeWorldSounds", "0");
    if (soundFade != 0.0f && gameSoundWorld) {
        // The sounds return in half the time they took to fade: a fadeWorldSounds of 2 brings them
        // back in 1 second.
        gameSoundWorld->FadeSoundClasses(WORLD_SOUND_CLASS, 0.0f, soundFade * 0.5f);
    }
}

void vxTarget_SetInfluence::Event_Flash(float flash, int out) {
    const int ms = SecondsToMs(flash);
    vxPlayer* player = LocalPlayer();
    if (player) {
        player->screenView.Fade(vxVec4(1.0f, 1.0f, 1.0f, 1.0f), ms);
        const char* sound = nullptr;
        // A flash out with no sound of its own plays the flash-in sound if there is one.
        if (out && flashOutSound.Length()) {
            sound = flashOutSound.c_str();
        } else if (flashInSound.Length()) {
            sound = flashInSound.c_str();
        }
        if (sound && declManager) {
            player->StartSoundShader(declManager->FindSoundShader(sound), FLASH_SOUND_CHANNEL, 0, false, nullptr);
        }
    }
    // Posted even without a player; Event_ClearFlash looks the player up again, since one may have
    // come or gone in between.
    PostEventAfterSec1(&EV_ClearFlash, flash, vxEventArg(flash));
}

void vxTarget_SetInfluence::Event_ClearFlash(float flash) {
    if (vxPlayer* player = LocalPlayer()) {
        player->screenView.Fade(vxVec4(0.0f, 0.0f, 0.0f, 0.0f), SecondsToMs(flash));
    }
}

void vxTarget_SetInfluence::Think() {
    if (!(thinkFlags & THINK_LOGIC)) {
        ClearActivityFlags(thinkFlags);
        return;
    }
    const float now = static_cast<float>(gameLocal->time);
    vxPlayer* player = LocalPlayer();
    const float fov = fovSetting.GetCurrentValue(now);
    if (player) {
        player->influenceFov = fov;
    }
    if (fovSetting.IsDone(now)) {
        // Without leaveFOV the sweep ends by dropping the influence. With it the end value written
        // above stays until the restore sets it to 0.
        if (player && !spawnArgs.GetInt("leaveFOV", "0")) {
            player->influenceFov = 0.0f;
        }
        ClearActivityFlags(THINK_LOGIC);
    }
}

// The count goes first because ReadList needs it to know how many numbers follow.
static void WriteList(vxSaveGame* savefile, const vxList<int>& list) {
    savefile->WriteInt(list.Num());
    for (int i = 0; i < list.Num(); i++) {
        savefile->WriteInt(list[i]);
    }
}

void vxTarget_SetInfluence::ReadList(vxRestoreGame* savefile, vxList<int>& list) {
    int count;
    savefile->ReadInt(count);
    // Each entry takes four bytes: a count the file cannot hold is damage, not a list.
    if (count < 0 || count > savefile->Remaining() / 4) {
        savefile->Error("influence list of %d entries with %d bytes left", count, savefile->Remaining());
    }
    // Cleared first, so that the saved numbers replace what the list held and are not added to it.
    list.Clear();
    list.SetGranularity(LIST_GRANULARITY);
    for (int i = 0; i < count; i++) {
        int number;
        savefile->ReadInt(number);
        list.Append(number);
    }
}

// The fields have no names in the file, so Restore must read them in exactly this order and with
// the same types; a field added here has to be added there at the same place.
void vxTarget_SetInfluence::Save(vxSaveGame* savefile) const {
    WriteList(savefile, lightList);
    WriteList(savefile, guiList);
    WriteList(savefile, soundList);
    WriteList(savefile, modelList);
    savefile->WriteFloat(flashIn);
    savefile->WriteFloat(flashOut);
    // This is the delay still to be served, which is zero once an activation has used it, so a
    // loaded game does not wait a second time.
    savefile->WriteFloat(delay);
    savefile->WriteString(flashInSound.c_str());
    savefile->WriteString(flashOutSound.c_str());
    savefile->WriteObject(switchToCamera.GetEntity());
    savefile->WriteFloat(fovSetting.StartTime());
    savefile->WriteFloat(fovSetting.Duration());
    savefile->WriteFloat(fovSetting.StartValue());
    savefile->WriteFloat(fovSetting.EndValue());
    savefile->WriteBool(soundFaded);
    savefile->WriteBool(restoreOnTrigger);
}

void vxTarget_SetInfluence::Restore(vxRestoreGame* savefile) {
    ReadList(savefile, lightList);
    ReadList(savefile, guiList);
    ReadList(savefile, soundList);
    ReadList(savefile, modelList);
    savefile->ReadFloat(flashIn);
    savefile->ReadFloat(flashOut);
    savefile->ReadFloat(delay);
    savefile->ReadString(flashInSound);
    savefile->ReadString(flashOutSound);
    vxClass* camera = nullptr;
    savefile->ReadObject(camera);
    // A camera that is no entity resolves to none.
    switchToCamera = camera && camera->IsOfClass(vxEntity::Type) ? static_cast<vxEntity*>(camera) : nullptr;
    float start, duration, from, to;
    savefile->ReadFloat(start);
    savefile->ReadFloat(duration);
    savefile->ReadFloat(from);
    savefile->ReadFloat(to);
    // The sweep is rebuilt from its saved start time and duration, so it carries on from where it
    // stood instead of beginning anew.
    fovSetting.Init(start, duration, from, to);
    savefile->ReadBool(soundFaded);
    savefile->ReadBool(restoreOnTrigger);
}
