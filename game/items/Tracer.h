// Tracer effects: what a projectile draws along its flight. They are plain objects the projectile
// owns and updates once a frame, not entities: no spawn, no events, nothing saved. Each reads its
// settings from the owner's spawn arguments and draws either through the owner's own render
// entity or through one of its own. A missing "model_tracer" or "beam_skin" leaves a tracer
// inert and silent: it changes nothing and draws nothing.
#ifndef VX_GAME_ITEMS_TRACER_H
#define VX_GAME_ITEMS_TRACER_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/RenderWorld.h"

class vxEntity;
class vxDeclParticle;

// The tracer flag bits; the projectile asks them what the tracer is.
enum {
    TRACER_EFFECT = 1,      // every tracer effect
    TRACER_FOLLOWS = 2,     // the model or beam follows the owner's physics
    TRACER_OWN_ENTITY = 4,  // moves a render entity of its own at its own speed
    TRACER_BEAM = 8,        // draws as a beam through the owner's render entity
    TRACER_RAIL = 32        // a rail beam
};

class vxTracerEffect {
public:
    explicit vxTracerEffect(vxEntity* owner, int flags) : owner(owner), flags(flags) {}
    virtual ~vxTracerEffect() = default;
    vxTracerEffect(const vxTracerEffect&) = delete;
    vxTracerEffect& operator=(const vxTracerEffect&) = delete;

    // Once per game frame, by the owner.
    virtual void Update() = 0;

    int Flags() const { return flags; }
    vxEntity* Owner() const { return owner; }

protected:
    vxEntity* owner;  // the projectile that holds the tracer
    int flags;
};

// The tracer model drawn on the owner, its physics mapped from the eye's line onto the barrel's.
class vxTracer : public vxTracerEffect {
public:
    // start: the launch origin of the owner's physics; barrel: the muzzle; axis: first row the
    // direction from the barrel to the aim point; distanceScale: the squared distance from start to
    // the aim point over the squared distance from the barrel to it.
    vxTracer(vxEntity* owner, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis, float distanceScale);

    void Update() override;

    bool IsInert() const { return inert; }

protected:
    // The beam tracer's set-up shares the fields but reads its own gate key.
    vxTracer(vxEntity* owner, int flags, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis,
             float distanceScale);
    // The line of flight: the first row passed in, stored as the third.
    const vxVec3& FlightRow() const { return axis[2]; }

    vxVec3 startPoint;
    vxVec3 barrelPoint;
    vxMat3 axis;  // rows in reverse order: third, second, first
    float distanceScale;
    bool inert;
};

// The tracer drawn as a beam whose tail never reaches behind the barrel.
class vxBeamTracer : public vxTracer {
public:
    vxBeamTracer(vxEntity* owner, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis, float distanceScale);

    void Update() override;

private:
    float beamLength;
};

// The beam of a projectile launched from the barrel: the owner carries the head, the tail follows.
class vxBarrelLaunchedBeamTracer : public vxTracerEffect {
public:
    explicit vxBarrelLaunchedBeamTracer(vxEntity* owner);

    void Update() override;

    bool IsInert() const { return inert; }

private:
    vxVec3 startPoint;
    float beamLength;
    bool inert;
};

// A tracer model of its own that flies along a fixed line at its own speed for a fixed distance.
class vxSpeedTracer : public vxTracerEffect {
public:
    // start: the muzzle; axis: first row the line of flight; speed in units per second; distance:
    // from the muzzle to the aim point.
    vxSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed, float distance);
    ~vxSpeedTracer() override;

    void Update() override;

    // -1 once the tracer has finished (or never started).
    int RenderHandle() const { return renderHandle; }
    const renderEntity_t& RenderEntity() const { return renderEntity; }
    const vxVec3& Position() const { return position; }

protected:
    vxSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed, float distance, bool beam);
    // The frame's step; false when the distance is used up and the tracer has gone.
    bool Advance();
    void Finish();
    const vxVec3& FlightRow() const { return renderEntity.axis[2]; }

    vxVec3 position;
    float speed;  // units per millisecond
    float lastUpdateTime;
    float remainingDistance;
    int renderHandle;
    renderEntity_t renderEntity;
};

// The speed tracer drawn as a beam whose tail never reaches behind its start.
class vxBeamSpeedTracer : public vxSpeedTracer {
public:
    vxBeamSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed, float distance);

    void Update() override;

private:
    vxVec3 anchorPoint;
    float beamLength;
};

// A beam from the muzzle to the impact point that stands, fades and leaves a line of smoke puffs.
class vxRailBeam : public vxTracerEffect {
public:
    static constexpr int MAX_SMOKE_PUFFS = 50;

    vxRailBeam(vxEntity* owner, const vxVec3& start);
    ~vxRailBeam() override;

    void Update() override;
    // Once, when the end is known: the contact point, or the owner's origin when it left the view.
    void Fire(const vxVec3& end);

    int RenderHandle() const { return renderHandle; }
    const renderEntity_t& RenderEntity() const { return renderEntity; }
    int PuffCount() const { return smokePuffs; }
    bool IsInert() const { return inert; }

private:
    int fadeDuration;
    int fadeStartTime;
    int beamDuration;
    int endTime;
    int lastUpdateTime;
    float beamOffset;
    float smokeOffset;
    vxVec3 smokeStart;
    float endWidth;
    float widthRate;
    vxVec4 fadeColor;
    vxVec4 colorRate;
    int renderHandle;
    renderEntity_t renderEntity;
    float smokeLength;
    int smokePuffs;
    int smokeStartTime;
    const vxDeclParticle* smoke;
    bool inert;
};

#endif
