// Tracer effects: the owner-drawn tracer and beams, the speed tracers with their own render
// entity, and the rail beam with its smoke line.
#include "game/items/Tracer.h"

#include <algorithm>
#include <climits>

#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/entities/SmokeParticles.h"
#include "renderer/ModelManager.h"

namespace {

// Moves and shapes the visible streak of a projectile. The constructors look up a gate key in the
// owner's spawn arguments and stop early without it; after that, Update computes a new head
// position, or takes the owner's, and beams derive their tail from it. The direction of flight
// sits in the third axis row, which is why the axes are stored with their rows reversed. Speed
// tracers and the rail beam hold a render handle, where -1 stands for nothing in the world. The
// rail beam needs Fire before its Update has any effect.
const int SHADERPARM_BEAM_END_X = 8;
// The end point fills slots 8, 9 and 10, so the width sits right behind it.
const int SHADERPARM_BEAM_WIDTH = 11;
// Puffs of a smoke line without a usable spacing are this far apart.
const float DEFAULT_SMOKE_SPACING = 10.0f;

// a + b held in the int range: definition times can be anything.
int SaturatedSum(int a, int b) {
    // The sum is made in 64 bits because int overflow is undefined: 2147483000 + 2000 gives
    // 2147483647 instead of wrapping to a negative time.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, sum)));
}

// The one-step root: about 0.2 % short, enough for where a tracer is drawn.
float FastSqrt(float x) { return x * vxMath::RSqrt(x); }

// The gate key's value, null when it is missing or empty.
const char* GateKey(const vxEntity* owner, const char* key) {
    // The returned text belongs to the owner's spawn arguments, so it must not be kept beyond a
    // change to them.
    const vxKeyValue* kv = owner->spawnArgs.FindKey(key);
    return kv && kv->GetValue().Length() ? kv->GetValue().c_str() : nullptr;
}

// The end is a point in the same space as the entity's origin, not an offset from it. This fills
// in the parameters and no more; an entity already in the render world must still be updated
// there.
void SetBeamEnd(renderEntity_t& re, const vxVec3& end) {
    re.shaderParms[SHADERPARM_BEAM_END_X] = end.x;
    re.shaderParms[SHADERPARM_BEAM_END_X + 1] = end.y;
    re.shaderParms[SHADERPARM_BEAM_END_X + 2] = end.z;
}

// Colour and width from the owner's beam keys.
void SetBeamLook(const vxEntity* owner, renderEntity_t& re) {
    vxVec4 color;
    owner->spawnArgs.GetVec4("beam_color", "1.0 1.0 1.0 1.0", color);
    for (int i = 0; i < 4; i++) {
        re.shaderParms[SHADERPARM_RED + i] = color[i];
    }
    re.shaderParms[SHADERPARM_BEAM_WIDTH] = owner->spawnArgs.GetFloat("beam_width", "1.7f");
}

// The tail's end: head - length * row, but never behind the point it started from.
vxVec3 TailEnd(const vxVec3& head, const vxVec3& row, float length, const vxVec3& from) {
    // Squares are compared to save a root, and the row must have unit length for the length to be
    // in world units. With a length of 170, a head 100 units out gives 10000 < 28900 and the tail
    // stays at the start; at 200 units the tail lies 30 units out.
    const vxVec3 tail = row * length;
    return (head - from).LengthSqr() < tail.LengthSqr() ? from : head - tail;
}

// Null when there is no model manager, so a tracer can still be built without one.
vxRenderModel* FindModel(const char* name) {
    return renderModelManager ? renderModelManager->FindModel(name) : nullptr;
}

const vxDeclSkin* FindSkin(const char* name) { return declManager ? declManager->FindSkin(name, true) : nullptr; }

}  // namespace

vxTracer::vxTracer(vxEntity* owner, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis, float distanceScale)
    : vxTracer(owner, TRACER_EFFECT | TRACER_FOLLOWS, start, barrel, axis, distanceScale) {
    // The delegated constructor has already set inert, so returning here leaves the owner's model
    // untouched.
    const char* model = GateKey(owner, "model_tracer");
    if (!model) {
        return;
    }
    inert = false;
    owner->SetModel(model);
}

// Inside the initialisers the name axis in the brackets means the parameter, so its first row, the
// line of flight, lands in the member's third row, where FlightRow reads it. The object starts
// inert, and the calling constructor clears that once its own gate key is found.
vxTracer::vxTracer(vxEntity* owner, int flags, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis,
                   float distanceScale)
    : vxTracerEffect(owner, flags),
      startPoint(start),
      barrelPoint(barrel),
      axis(axis[2], axis[1], axis[0]),
      distanceScale(distanceScale),
      inert(true) {}

void vxTracer::Update() {
    if (inert) {
        return;
    }
    const vxVec3& origin = owner->PhysicsObject()->GetOrigin(0);
    // The scale is a ratio of squared distances, so it belongs under the root: 100 units travelled
    // with a scale of 1.21 give about 110.
    const float d = FastSqrt(distanceScale * (origin - startPoint).LengthSqr());
    renderEntity_t* re = owner->GetRenderEntity();
    re->axis = axis;
    // Worked out afresh from the barrel point in each call, so no error builds up. The render
    // entity is moved and the physics is left alone.
    re->origin = barrelPoint + FlightRow() * d;
}

vxBeamTracer::vxBeamTracer(vxEntity* owner, const vxVec3& start, const vxVec3& barrel, const vxMat3& axis,
                           float distanceScale)
    : vxTracer(owner, TRACER_EFFECT | TRACER_FOLLOWS | TRACER_BEAM, start, barrel, axis, distanceScale),
      beamLength(0.0f) {
    const char* skin = GateKey(owner, "beam_skin");
    if (!skin) {
        return;
    }
    inert = false;
    beamLength = owner->spawnArgs.GetFloat("beam_length", "170.0f");
    renderEntity_t* re = owner->GetRenderEntity();
    re->origin = barrelPoint;
    SetBeamLook(owner, *re);
    SetBeamEnd(*re, beamLength == 0.0f ? barrelPoint : re->origin - re->axis[2] * beamLength);
    owner->SetModel("_beam");
    owner->SetSkin(FindSkin(skin));
}

void vxBeamTracer::Update() {
    if (inert) {
        return;
    }
    // This must come first: it writes the origin and axis that the tail is measured from.
    vxTracer::Update();
    renderEntity_t* re = owner->GetRenderEntity();
    // A length of exactly zero pins the tail to the barrel, so the beam grows with the flight;
    // other lengths let the tail follow the head.
    SetBeamEnd(*re, beamLength == 0.0f ? barrelPoint : TailEnd(re->origin, re->axis[2], beamLength, barrelPoint));
}

vxBarrelLaunchedBeamTracer::vxBarrelLaunchedBeamTracer(vxEntity* owner)
    : vxTracerEffect(owner, TRACER_EFFECT | TRACER_BEAM), startPoint(0.0f, 0.0f, 0.0f), beamLength(0.0f), inert(true) {
    const char* skin = GateKey(owner, "beam_skin");
    if (!skin) {
        return;
    }
    inert = false;
    beamLength = owner->spawnArgs.GetFloat("beam_length", "170.0f");
    renderEntity_t* re = owner->GetRenderEntity();
    // Remembers where the owner was drawn at set-up; Update uses it as the limit for the tail.
    startPoint = re->origin;
    SetBeamLook(owner, *re);
    SetBeamEnd(*re, re->origin - re->axis[2] * beamLength);
    owner->SetModel("_beam");
    owner->SetSkin(FindSkin(skin));
}

void vxBarrelLaunchedBeamTracer::Update() {
    if (inert) {
        return;
    }
    renderEntity_t* re = owner->GetRenderEntity();
    // The head is read and not written here, as the owner moves it. Unlike in vxBeamTracer, a
    // length of zero puts the tail on the head.
    SetBeamEnd(*re, TailEnd(re->origin, re->axis[2], beamLength, startPoint));
}

vxSpeedTracer::vxSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed, float distance)
    : vxSpeedTracer(owner, start, axis, speed, distance, false) {}

vxSpeedTracer::vxSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed, float distance,
                             bool beam)
    : vxTracerEffect(owner, TRACER_EFFECT | TRACER_OWN_ENTITY),
      position(start),
      speed(0.0f),
      lastUpdateTime(0.0f),
      remainingDistance(0.0f),
      renderHandle(-1),
      renderEntity() {
    // There is no inert flag in this class: returning early leaves the handle at -1, and Advance
    // then refuses to move.
    const char* gate = GateKey(owner, beam ? "beam_skin" : "model_tracer");
    if (!gate) {
        return;
    }
    const float offset = owner->spawnArgs.GetFloat("tracer_offset", "0.0f");
    owner->SetModel("");
    // The start moves forward by the offset and the distance shrinks by the same amount, so the
    // end point stays put: 1000 units with an offset of 50 leave 950. An offset beyond the
    // distance makes the rest negative, and the first Advance at a forward speed ends the tracer.
    remainingDistance = distance - offset;
    position = start + axis[0] * offset;
    // From units per second to units per millisecond: 3000 becomes 3, or 48 units in a step of 16
    // ms.
    this->speed = speed * 0.001f;
    lastUpdateTime = static_cast<float>(gameLocal->time);

    renderEntity.axis = vxMat3(axis[2], axis[1], axis[0]);
    renderEntity.origin = position;
    if (beam) {
        // The beam speed tracer finishes its set-up and adds the entity itself.
        return;
    }
    for (int i = 0; i < 4; i++) {
        renderEntity.shaderParms[SHADERPARM_RED + i] = 1.0f;
    }
    // In this branch the gate holds a model name; for a beam it holds a skin, which is one reason
    // the beam case has left by now.
    renderEntity.hModel = FindModel(gate);
    if (gameRenderWorld) {
        renderHandle = gameRenderWorld->AddEntityDef(&renderEntity);
    }
}

// Finish sets the handle to -1, so an entity that has run its course is not freed a second time.
vxSpeedTracer::~vxSpeedTracer() {
    if (renderHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(renderHandle);
    }
}

void vxSpeedTracer::Update() {
    // Advance must run first: when it returns false the handle may just have been freed and must
    // not be updated.
    if (Advance() && gameRenderWorld) {
        gameRenderWorld->UpdateEntityDef(renderHandle, &renderEntity);
    }
}

bool vxSpeedTracer::Advance() {
    if (renderHandle == -1) {
        return false;
    }
    const float now = static_cast<float>(gameLocal->time);
    const float step = (now - lastUpdateTime) * speed;
    // The last step is not shortened: a step of 48 with 40 left removes the tracer before the end
    // point. A step equal to the rest is still drawn.
    if (step > remainingDistance) {
        Finish();
        return false;
    }
    remainingDistance -= step;
    position += FlightRow() * step;
    renderEntity.origin = position;
    lastUpdateTime = now;
    return true;
}

void vxSpeedTracer::Finish() {
    // The tracer needs no more frames, so the owner's particle thinking is switched off with it.
    if (owner->thinkFlags & THINK_PARTICLES) {
        owner->ClearActivityFlags(THINK_PARTICLES);
    }
    if (gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(renderHandle);
    }
    renderHandle = -1;
}

vxBeamSpeedTracer::vxBeamSpeedTracer(vxEntity* owner, const vxVec3& start, const vxMat3& axis, float speed,
                                     float distance)
    : vxSpeedTracer(owner, start, axis, speed, distance, true), anchorPoint(start), beamLength(0.0f) {
    // The base constructor tested the same key but cannot report the result, so it is tested again
    // before the set-up goes on.
    const char* skin = GateKey(owner, "beam_skin");
    if (!skin) {
        return;
    }
    // The base class has added tracer_offset to the position by now, so the tail stops at that
    // shifted point and not at the muzzle.
    anchorPoint = position;
    beamLength = owner->spawnArgs.GetFloat("beam_length", "170.0f");
    SetBeamLook(owner, renderEntity);
    SetBeamEnd(renderEntity, position - FlightRow() * beamLength);
    renderEntity.hModel = FindModel("_beam");
    renderEntity.customSkin = FindSkin(skin);
    if (gameRenderWorld) {
        // Added after the look, end, model and skin are set, so the world's first copy is
        // complete.
        renderHandle = gameRenderWorld->AddEntityDef(&renderEntity);
    }
}

void vxBeamSpeedTracer::Update() {
    if (!Advance()) {
        return;
    }
    // Uses the position that Advance has just moved.
    SetBeamEnd(renderEntity, TailEnd(position, FlightRow(), beamLength, anchorPoint));
    if (gameRenderWorld) {
        gameRenderWorld->UpdateEntityDef(renderHandle, &renderEntity);
    }
}

vxRailBeam::vxRailBeam(vxEntity* owner, const vxVec3& start)
    : vxTracerEffect(owner, TRACER_EFFECT | TRACER_RAIL),
      fadeDuration(0),
      fadeStartTime(0),
      beamDuration(0),
      endTime(0),
      lastUpdateTime(0),
      beamOffset(0.0f),
      smokeOffset(0.0f),
      smokeStart(0.0f, 0.0f, 0.0f),
      endWidth(0.0f),
      widthRate(0.0f),
      fadeColor(0.0f, 0.0f, 0.0f, 0.0f),
      colorRate(0.0f, 0.0f, 0.0f, 0.0f),
      renderHandle(-1),
      renderEntity(),
      smokeLength(0.0f),
      smokePuffs(0),
      smokeStartTime(0),
      smoke(nullptr),
      inert(true) {
    const char* skin = GateKey(owner, "beam_skin");
    if (!skin) {
        return;
    }
    inert = false;
    const vxDict& args = owner->spawnArgs;
    beamOffset = args.GetFloat("beam_offset", "0.0f");
    smokeOffset = args.GetFloat("beam_smoke_offset", "0.0f");
    owner->SetModel("");

    // Seconds become milliseconds, and the fade is a fraction of the whole time: 2 seconds with a
    // beam_fadeout of 0.25 give 2000 ms and a fade of 500 ms.
    beamDuration = vxMath::FloatToIntSat(args.GetFloat("beam_time", "2.0f") * 1000.0f);
    fadeDuration = vxMath::FloatToIntSat(static_cast<float>(beamDuration) * args.GetFloat("beam_fadeout", "0.0f"));

    vxVec4 color;
    args.GetVec4("beam_color", "1.0 1.0 1.0 1.0", color);
    args.GetVec4("beamfade_color", "0.0 0.0 0.0 0.0", fadeColor);
    // The test also guards the division. The rate is a loss per millisecond that Update subtracts:
    // from 1 to 0 in 500 ms is 0.002.
    if (fadeDuration > 0) {
        for (int i = 0; i < 4; i++) {
            colorRate[i] = (color[i] - fadeColor[i]) / static_cast<float>(fadeDuration);
        }
    }

    for (int i = 0; i < 4; i++) {
        renderEntity.shaderParms[SHADERPARM_RED + i] = color[i];
    }
    renderEntity.origin = start;
    const float width = args.GetFloat("beam_width", "1.7f");
    renderEntity.shaderParms[SHADERPARM_BEAM_WIDTH] = width;

    // Without its own end width the beam keeps one width, because the rate stays zero. From 2 to 6
    // in 2000 ms the rate is 0.002 per millisecond.
    const bool endWidthSet = args.GetFloat("beam_end_width", "1.7f", endWidth);
    widthRate = endWidthSet && beamDuration > 0 ? (endWidth - width) / static_cast<float>(beamDuration) : 0.0f;

    renderEntity.hModel = FindModel("_beam");
    renderEntity.customSkin = FindSkin(skin);

    const char* smokeName = args.GetString("beam_smoke", "");
    if (smokeName[0] && declManager) {
        smoke = static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, smokeName, false));
    }
    smokeLength = args.GetFloat("beam_smoke_length", "10");
}

// Update leaves the faded beam in the render world, so this is where it is taken out.
vxRailBeam::~vxRailBeam() {
    if (renderHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(renderHandle);
    }
}

void vxRailBeam::Fire(const vxVec3& end) {
    if (inert) {
        return;
    }
    const int now = gameLocal->time;
    endTime = SaturatedSum(now, beamDuration);
    // With now at 10000, a duration of 2000 and a fade of 500, the beam ends at 12000 and starts
    // to fade at 11500. The max keeps INT_MIN from being negated, which would overflow.
    fadeStartTime = SaturatedSum(endTime, -std::max(fadeDuration, -INT_MAX));
    lastUpdateTime = now;

    SetBeamEnd(renderEntity, end);
    vxVec3 dir = end - renderEntity.origin;
    dir.Normalize();
    if (beamOffset != 0.0f) {
        renderEntity.origin += dir * beamOffset;
    }
    // Measured from the origin already shifted by beamOffset, so the two offsets add up: 10 and 5
    // start the smoke 15 units along the line.
    smokeStart = renderEntity.origin + dir * smokeOffset;

    if (smoke) {
        // A spacing of zero would divide by zero below, and a negative one would give a negative
        // count.
        if (smokeLength <= 0.0f) {
            smokeLength = DEFAULT_SMOKE_SPACING;
        }
        const float length = FastSqrt((end - smokeStart).LengthSqr());
        // Whole spacings count: 245 units at a spacing of 10 give 24 puffs. A line of 800 units is
        // cut to 50, so its smoke ends 500 units from smokeStart.
        smokePuffs = std::min(vxMath::FloatToIntSat(length / smokeLength), MAX_SMOKE_PUFFS);
        vxVec3 line = end - smokeStart;
        line.Normalize();
        const vxMat3 m = line.ToMat3();
        // The third row points back along the line, which is why Update subtracts it to go
        // forward. Negating it also keeps the frame right-handed after the first and third rows
        // change places.
        renderEntity.axis = vxMat3(m[2], m[1], -m[0]);
        smokeStartTime = now;
    } else {
        smokePuffs = 0;
        renderEntity.axis = owner->PhysicsObject()->GetAxis(0);
    }

    // A second firing moves the beam it drew rather than leaving the first in the world.
    if (gameRenderWorld) {
        if (renderHandle == -1) {
            renderHandle = gameRenderWorld->AddEntityDef(&renderEntity);
        } else {
            gameRenderWorld->UpdateEntityDef(renderHandle, &renderEntity);
        }
    }
    // Keeps the owner thinking until Update finds both the beam and its smoke finished.
    owner->SetActivityFlags(THINK_PARTICLES);
}

void vxRailBeam::Update() {
    if (renderHandle == -1) {
        return;
    }
    const int now = gameLocal->time;
    int finished = 0;
    // Counting from 1 puts the first puff one spacing beyond smokeStart, not on it.
    for (int i = 1; i <= smokePuffs; i++) {
        const vxVec3 at = smokeStart - renderEntity.axis[2] * (static_cast<float>(i) * smokeLength);
        const float diversity = gameLocal->random.RandomFloat();
        // A puff counts as finished when the emitter returns false. A missing smoke system counts
        // the same way, or the owner would go on thinking for good.
        if (!gameLocal->smokeParticles ||
            !gameLocal->smokeParticles->EmitSmoke(smoke, smokeStartTime, diversity, at, renderEntity.axis)) {
            finished++;
        }
    }

    float* parms = renderEntity.shaderParms;
    // The end values are assigned outright, which removes what the small steps below have built up
    // in rounding.
    if (now >= endTime) {
        for (int i = 0; i < 4; i++) {
            parms[SHADERPARM_RED + i] = fadeColor[i];
        }
        if (widthRate != 0.0f) {
            parms[SHADERPARM_BEAM_WIDTH] = endWidth;
        }
        // With no smoke both counts are zero, so the owner stops at the first update from endTime
        // on.
        if (finished == smokePuffs) {
            owner->ClearActivityFlags(THINK_PARTICLES);
        }
    } else {
        // The changes are made in steps since the last update, so lastUpdateTime has to move on
        // below even before the fade begins; otherwise the same time would be counted twice.
        const float elapsed = static_cast<float>(now - lastUpdateTime);
        if (widthRate != 0.0f) {
            parms[SHADERPARM_BEAM_WIDTH] += elapsed * widthRate;
        }
        if (fadeStartTime > 0 && fadeStartTime <= now) {
            for (int i = 0; i < 4; i++) {
                parms[SHADERPARM_RED + i] -= elapsed * colorRate[i];
            }
        }
        lastUpdateTime = now;
    }
    if (gameRenderWorld) {
        gameRenderWorld->UpdateEntityDef(renderHandle, &renderEntity);
    }
}
