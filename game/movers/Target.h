// Targets: invisible map entities that do one thing when "activate" reaches them. vxTarget is the
// inert base; each class below is one kind of action on the targets its "target" keys name, on
// the local player, the session command, the world entity or the sound world. The simple
// classes live in Target.cpp, the rest in TargetFade.cpp, TargetShader.cpp, TargetLevel.cpp,
// TargetPlayer.cpp and TargetInfluence.cpp.
#ifndef VX_GAME_MOVERS_TARGET_H
#define VX_GAME_MOVERS_TARGET_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxPlayer;

extern const vxEventDef EV_RestoreInfluence;
extern const vxEventDef EV_GatherEntities;
extern const vxEventDef EV_Flash;
extern const vxEventDef EV_ClearFlash;
extern const vxEventDef EV_TipOff;
// "<getplayerpos>" is the item family's EV_GetPlayerPos, shared by the tip target.
extern const vxEventDef EV_RestoreVolume;

// A value moved linearly over game time: the start value before the start, the end value once
// the duration is over (done), linear between; integers truncate.
template <class T>
class vxInterpolate {
public:
    void Init(float start, float duration, const T& from, const T& to) {
        startTime = start;
        this->duration = duration;
        startValue = from;
        endValue = to;
        currentTime = start - 1.0f;
        currentValue = from;
    }
    T GetCurrentValue(float time) {
        if (time != currentTime) {
            currentTime = time;
            if (time <= startTime) {
                currentValue = startValue;
            } else if (time >= startTime + duration) {
                currentValue = endValue;
            } else {
                const float frac = (time - startTime) / duration;
                const float from = static_cast<float>(startValue);
                currentValue = FromFloat(from + (static_cast<float>(endValue) - from) * frac, currentValue);
            }
        }
        return currentValue;
    }
    bool IsDone(float time) const { return time >= startTime + duration; }
    float StartTime() const { return startTime; }
    float Duration() const { return duration; }
    const T& StartValue() const { return startValue; }
    const T& EndValue() const { return endValue; }

private:
    // Restored values may be anything: integers saturate instead of overflowing.
    static int FromFloat(float v, int) { return vxMath::FloatToIntSat(v); }
    static float FromFloat(float v, float) { return v; }

    float startTime = 0.0f;
    float duration = 0.0f;
    T startValue = T{};
    T endValue = T{};
    float currentTime = 0.0f;
    T currentValue = T{};
};

// The plain target: activating it does nothing.
class vxTarget : public vxEntity {
public:
    CLASS_PROTOTYPE(vxTarget);

    // The local player as a player; null without one.
    static vxPlayer* LocalPlayer();
    // The player entity of each client slot in turn, then null; start with index 0.
    static vxPlayer* NextClientPlayer(int& index);
    // The live entity of a target entry; null for a removed one.
    vxEntity* LiveTarget(int index) const { return targets[index].GetEntity(); }
};

class vxTarget_Remove : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Remove);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_Show : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Show);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_Show_Repeat : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Show_Repeat);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_Hide_Repeat : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Hide_Repeat);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_Damage : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Damage);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SessionCommand : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SessionCommand);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_EndLevel : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_EndLevel);

private:
    void Event_Activate(vxEntity* activator);
};

// Waits for a fresh press of the attack button, then fires its targets.
class vxTarget_WaitForButton : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_WaitForButton);

    void Think() override;

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SetGlobalShaderTime : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetGlobalShaderTime);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SetShaderParm : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetShaderParm);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SetShaderTime : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetShaderTime);

private:
    void Event_Activate(vxEntity* activator);
};

// Fades its targets' colour to its own, in its think.
class vxTarget_FadeEntity : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_FadeEntity);

    vxTarget_FadeEntity();

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;

    const vxVec4& FadeFrom() const { return fadeFrom; }
    int FadeStart() const { return fadeStart; }
    int FadeEnd() const { return fadeEnd; }

private:
    void Event_Activate(vxEntity* activator);

    vxVec4 fadeFrom;
    int fadeStart;
    int fadeEnd;
};

class vxTarget_LightFadeIn : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_LightFadeIn);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_LightFadeOut : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_LightFadeOut);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_Give : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Give);

    void Spawn();

    // The number the next given entity is named with; shared by every give target of the run.
    static int GiveNum();

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_GiveEmail : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_GiveEmail);

    void Spawn() {}

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SetModel : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetModel);

    void Spawn();

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SetKeyVal : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetKeyVal);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SetPrimaryObjective : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetPrimaryObjective);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_LockDoor : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_LockDoor);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_CallObjectFunction : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_CallObjectFunction);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_EnableLevelWeapons : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_EnableLevelWeapons);

private:
    void Event_Activate(vxEntity* activator);
};

// Shows a tip and takes it away once the player has walked off.
class vxTarget_Tip : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Tip);

    vxTarget_Tip();

    void Spawn() {}
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    const vxVec3& PlayerPos() const { return playerPos; }

private:
    void Event_Activate(vxEntity* activator);
    void Event_GetPlayerPos();
    void Event_TipOff();

    vxVec3 playerPos;
};

class vxTarget_GiveSecurity : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_GiveSecurity);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_RemoveWeapons : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_RemoveWeapons);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_LevelTrigger : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_LevelTrigger);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_EnableStamina : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_EnableStamina);

private:
    void Event_Activate(vxEntity* activator);
};

// Fades one class of world sounds, and back after a while.
class vxTarget_FadeSoundClass : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_FadeSoundClass);

private:
    // "fadeClass" when it names a sound class; -1 (after a warning) otherwise.
    int CheckedFadeClass();
    void Event_Activate(vxEntity* activator);
    void Event_RestoreVolume();
};

class vxTarget_StopMusic : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_StopMusic);

private:
    void Event_Activate(vxEntity* activator);
};

// Moves the player's field of view over time, in its think.
class vxTarget_SetFov : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetFov);

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;

    const vxInterpolate<int>& FovSetting() const { return fovSetting; }

private:
    void Event_Activate(vxEntity* activator);

    vxInterpolate<int> fovSetting;
};

class vxTarget_PlayerUtils : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_PlayerUtils);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_Camera : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Camera);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_EnableTargets : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_EnableTargets);

    vxTarget_EnableTargets();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool Toggle() const { return toggle; }
    bool Enable() const { return enable; }

private:
    void Event_Activate(vxEntity* activator);

    bool toggle;
    bool enable;
};

class vxTarget_Secret : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_Secret);

    vxTarget_Secret();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool Found() const { return found; }

private:
    void Event_Activate(vxEntity* activator);

    bool found;
};

class vxTarget_NoLockPath : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_NoLockPath);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTarget_SetPlatPos : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetPlatPos);

private:
    void Event_Activate(vxEntity* activator);
};

// Puts the player under an influence for a while: flashes, a world-sound fade, a field-of-view
// change, view visuals and the alternative settings of nearby lights, speakers, GUIs and models;
// later it puts everything back.
class vxTarget_SetInfluence : public vxTarget {
public:
    CLASS_PROTOTYPE(vxTarget_SetInfluence);

    vxTarget_SetInfluence();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;

    const vxList<int>& LightList() const { return lightList; }
    const vxList<int>& GuiList() const { return guiList; }
    const vxList<int>& SoundList() const { return soundList; }
    const vxList<int>& ModelList() const { return modelList; }
    bool SoundFaded() const { return soundFaded; }
    bool RestoreOnTrigger() const { return restoreOnTrigger; }
    float Delay() const { return delay; }
    vxEntity* SwitchToCamera() const { return switchToCamera.GetEntity(); }
    const vxInterpolate<float>& FovSetting() const { return fovSetting; }

    // The material a light takes back at restore when it names none of its own.
    static const char* const DEFAULT_LIGHT_MATERIAL;

private:
    void Event_Activate(vxEntity* activator);
    void Event_GatherEntities();
    void Event_RestoreInfluence();
    void Event_Flash(float flash, int out);
    void Event_ClearFlash(float flash);

    void ApplyAltSettings();
    void RestoreAltSettings();
    // GUI slots 1 to 3 of the entity take the GUIs the keys name; true when one changed.
    static bool SwapGuis(vxEntity* ent, const char* firstKey, const char* keyFormat, bool load);
    static void ReadList(vxRestoreGame* savefile, vxList<int>& list);

    vxList<int> lightList;
    vxList<int> guiList;
    vxList<int> soundList;
    vxList<int> modelList;
    float flashIn;
    float flashOut;
    float delay;
    vxStr flashInSound;
    vxStr flashOutSound;
    vxEntityPtr<vxEntity> switchToCamera;
    vxInterpolate<float> fovSetting;
    bool soundFaded;
    bool restoreOnTrigger;
};

#endif
