// vxDeclFX: an effect, a timed list of actions (lights, particles, decals, models, sounds,
// shakes, attached lights and entities, launches, shock waves) that the game's effect
// entities play. Parsing loads the media the actions name.
#ifndef VX_FRAMEWORK_DECLS_DECLFX_H
#define VX_FRAMEWORK_DECLS_DECLFX_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/decls/DeclManager.h"

class vxLexer;

enum {
    FX_LIGHT = 0,
    FX_PARTICLE = 1,
    FX_DECAL = 2,
    FX_MODEL = 3,
    FX_SOUND = 4,
    FX_SHAKE = 5,
    FX_ATTACHLIGHT = 6,
    FX_ATTACHENTITY = 7,
    FX_LAUNCH = 8,
    FX_SHOCKWAVE = 9
};

struct vxFXAction {
    vxFXAction();

    int type;
    int linkedAction;  // index in the effect's actions of the light or model reused
    vxStr mediaName;
    vxStr name;
    vxStr fire;
    float delay;
    float duration;
    float restart;
    float size;
    float fadeIn;
    float fadeOut;
    float shakeDuration;
    float shakeStrength;
    float shakeRange;
    float shakePush;
    float lightRange;
    float rotate;
    float randomMin;
    float randomMax;
    vxVec3 lightTint;
    vxVec3 offset;
    vxMat3 axis;
    bool shakeFades;
    bool ignoreMaster;
    bool axisGiven;
    bool noshadows;
    bool particleTrackVelocity;
    bool followOrigin;
};

class vxDeclFX : public vxDecl {
public:
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override { return sizeof(vxDeclFX); }
    void List() const override;
    void Print() const override;

    vxList<vxFXAction> actions;
    vxStr bindJoint;

private:
    void ParseSingleFXAction(vxLexer& src, vxFXAction& action);
};

#endif
