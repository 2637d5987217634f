// Tracer effects; the bodies follow.
#include "game/items/Tracer.h"

vxTracer::vxTracer(vxEntity* owner, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis, float distanceScale)
    : vxTracer(owner, TRACER_EFFECT | TRACER_FOLLOWS, start, barrel, axis, distanceScale) {}

vxTracer::vxTracer(vxEntity* owner, int flags, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis,
                   float distanceScale)
    : vxTracerEffect(owner, flags),
      startPoint(start),
      barrelPoint(barrel),
      axis(axis[2], axis[1], axis[0]),
      distanceScale(distanceScale),
      inert(true) {}

void vxTracer::Update() {}

vxBeamTracer::vxBeamTracer(vxEntity* owner, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis,
                           float distanceScale)
    : vxTracer(owner, TRACER_EFFECT | TRACER_FOLLOWS | TRACER_BEAM, start, barrel, axis, distanceScale),
      beamLength(0.0f) {}

void vxBeamTracer::Update() {}

vxBarrelLaunchedBeamTracer::vxBarrelLaunchedBeamTracer(vxEntity* owner)
    : vxTracerEffect(owner, TRACER_EFFECT | TRACER_BEAM), beamLength(0.0f), inert(true) {}

void vxBarrelLaunchedBeamTracer::Update() {}

vxSpeedTracer::vxSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed, float distance)
    : vxSpeedTracer(owner, start, axis, speed, distance, false) {}

vxSpeedTracer::vxSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3&, float, float, bool)
    : vxTracerEffect(owner, TRACER_EFFECT | TRACER_OWN_ENTITY),
      position(start),
      speed(0.0f),
      lastUpdateTime(0.0f),
      remainingDistance(0.0f),
      renderHandle(-1),
      renderEntity() {}

vxSpeedTracer::~vxSpeedTracer() {}

void vxSpeedTracer::Update() {}

bool vxSpeedTracer::Advance() { return false; }

void vxSpeedTracer::Finish() {}

vxBeamSpeedTracer::vxBeamSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed,
                                     float distance)
    : vxSpeedTracer(owner, start, axis, speed, distance, true), anchorPoint(start), beamLength(0.0f) {}

void vxBeamSpeedTracer::Update() {}

vxRailBeam::vxRailBeam(vxEntity* owner, const vxVec3&)
    : vxTracerEffect(owner, TRACER_EFFECT | TRACER_RAIL),
      fadeDuration(0),
      fadeStartTime(0),
      beamDuration(0),
      endTime(0),
      lastUpdateTime(0),
      beamOffset(0.0f),
      smokeOffset(0.0f),
      endWidth(0.0f),
      widthRate(0.0f),
      renderHandle(-1),
      renderEntity(),
      smokeLength(0.0f),
      smokePuffs(0),
      smokeStartTime(0),
      smoke(nullptr),
      inert(true) {}

vxRailBeam::~vxRailBeam() {}

void vxRailBeam::Update() {}

void vxRailBeam::Fire(const vxVec3&) {}
