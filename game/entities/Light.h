// vxLight, a light placed in the map. It owns one render light that follows its physics object,
// steps down through brightness levels on activation, fades to a colour, breaks, and can share
// another light's sound emitter so a sound-driven material flickers in step.
#ifndef VX_GAME_ENTITIES_LIGHT_H
#define VX_GAME_ENTITIES_LIGHT_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxLight : public vxEntity {
public:
    CLASS_PROTOTYPE(vxLight);

    vxLight();
    ~vxLight() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void ApplyChangeableSpawnArgs(const vxDict* source = nullptr) override;
    void Think() override;
    void ClientThink() override;
    void Present() override;
    void SetColor(float red, float green, float blue) override;
    void SetColorVec3(const vxVec3& color) override;
    void GetColorVec3(vxVec3& out) const override;
    void SetColorVec4(const vxVec4& color) override;
    void GetColorVec4(vxVec4& out) const override;
    void FreeLightDef() override;
    bool ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    void ShowEditingDialog() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;

    // The network event of a light breaking on the server.
    enum { EVENT_BECOMEBROKEN = EVENT_MAXEVENTS, EVENT_MAXEVENTS };

    void TurnOn();
    void TurnOff();
    void SetLightLevel();
    void FadeTo(const vxVec4& color, float seconds);
    void FadeOut(float seconds);
    void FadeIn(float seconds);
    void SetShader(const char* materialName);
    void SetLightParm(int index, float value);
    void SetLightParms(float p0, float p1, float p2, float p3);
    void SetRadiusXYZ(float x, float y, float z);
    void SetRadius(float radius);
    void Break(vxEntity* activator);
    void CopyEditableKeys(vxDict& destination) const;

    const renderLight_t& LightParms() const { return lightParms; }
    int LightHandle() const { return lightHandle; }
    int Level() const { return level; }
    int NumLevels() const { return numLevels; }
    const vxVec3& BaseColor() const { return baseColor; }
    const char* BrokenModelName() const { return brokenModelName.c_str(); }
    vxLight* SoundSource() const { return soundSource.GetEntity(); }

private:
    void PushLightDef();
    void PushModelDef();
    // The emitter the render light and model play: the sound source's while it lives.
    vxSoundEmitter* SharedEmitter() const;
    void CheckLightParmIndex(int index) const;
    void BreakSound();

    void Event_SetShader(const char* materialName) { SetShader(materialName); }
    void Event_GetLightParm(int index);
    void Event_SetLightParm(int index, float value) { SetLightParm(index, value); }
    void Event_SetLightParms(float p0, float p1, float p2, float p3) { SetLightParms(p0, p1, p2, p3); }
    void Event_SetRadiusXYZ(float x, float y, float z) { SetRadiusXYZ(x, y, z); }
    void Event_SetRadius(float radius) { SetRadius(radius); }
    void Event_Hide();
    void Event_Show();
    void Event_On() { TurnOn(); }
    void Event_Off() { TurnOff(); }
    void Event_ToggleOnOff(vxEntity* activator);
    void Event_SetSoundHandles();
    void Event_FadeOut(float seconds) { FadeOut(seconds); }
    void Event_FadeIn(float seconds) { FadeIn(seconds); }

    renderLight_t lightParms;
    vxVec3 lightOffset;      // from the physics origin, in the physics axis frame
    vxMat3 lightAxisOffset;  // from the physics axis
    int lightHandle;
    vxStr brokenModelName;
    int numLevels;
    int level;
    vxVec3 baseColor;
    bool breakOnActivate;
    int activationsNeeded;
    int activationCount;
    // A handle rather than a pointer: a removed source must never hand out its freed emitter.
    vxEntityPtr<vxLight> soundSource;
    vxVec4 fadeStartColor;
    vxVec4 fadeEndColor;
    int fadeStartTime;
    int fadeEndTime;
    bool soundStoppedByOff;
};

#endif
