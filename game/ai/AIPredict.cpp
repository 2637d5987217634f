// Move prediction: the entity's clip model walked or slid frame by frame with stepping, sliding
// and gravity, ending early at the stop events asked for.
#include "game/ai/AI.h"

#include "core/lib/Color.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "game/entities/WorldSpawn.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "renderer/RenderWorld.h"

namespace {

// Three bits in one mask, 256 + 16 + 1. The clip sweeps below pass it on, so contents sharing no
// bit with it do not stop a prediction.
const int PREDICT_CONTENTS = 273;  // solid, monster clip and body
// The first try is a plain forward sweep; a later one starts from the raised position.
const int MAX_STEPS = 3;
const int MAX_SLIDES = 5;
const float OVERCLIP = 1.001f;
// Weighed against squared distances, so it is not a length: if the plain try ended 10 units from
// the start (100), the stepped one must reach at least 100.1.
const float STEP_EPSILON = 0.1f;

void DebugMoveLine(const vxVec3& start, const vxVec3& end) {
    if (ai_debugMove.GetBool() && gameRenderWorld) {
        gameRenderWorld->DebugLine(colorRed, start, end, 16, false);
    }
}

// A point trace for an entity without a clip model.
const vxClipModel* ClipOf(const vxEntity* ent) {
    return ent && ent->PhysicsObject() ? ent->PhysicsObject()->GetClipModel() : nullptr;
}

const vxMat3& AxisOf(const vxEntity* ent) {
    const vxClipModel* clip = ClipOf(ent);
    return clip ? clip->GetAxis() : mat3Identity;
}

// Removes the part of the vector into the surface; a little more, so the move leaves it.
vxVec3 ClipAgainst(const vxVec3& v, const vxVec3& normal) {
    // With v (10, 0, -10) and normal (0, 0, 1) the dot product is -10, scaled to -10.01, and z
    // ends at 0.01. A vector already leaving the surface is divided instead, so it too keeps a
    // small outward part.
    float backoff = v * normal;
    backoff = backoff < 0.0f ? backoff * OVERCLIP : backoff / OVERCLIP;
    return v - normal * backoff;
}

}  // namespace

// Sweeps one straight piece of the move. True means an asked-for ledge or obstacle area ended the
// prediction, with the end fields filled in; false means the caller must judge the trace itself.
// Those two events come from area flags, so without AAS settings they never occur.
bool TracePredictedMove(const vxEntity* ent, const vxAAS* aas, const vxVec3& start, const vxVec3& end, int stopEvent,
                        vxPredictedMoveTrace& trace, vxMovePrediction& prediction, vxClipTraceCache* sweepCache) {
    trace.fraction = 0.0f;
    // The start may be a reference to trace.endPos itself, as in the step down of PredictPath. The
    // sweeps therefore have to run before endPos takes a new value.
    trace.endPos = start;
    trace.normal = vxVec3(0, 0, 0);
    trace.blockingEntity = nullptr;
    vxTraceResult tr;
    if (!aas || !aas->GetSettings()) {
        if (sweepCache) {
            tr = gameLocal->clip.CachedTranslation(*sweepCache, start, end, ClipOf(ent), AxisOf(ent), PREDICT_CONTENTS,
                                                   ent);
        } else {
            gameLocal->clip.Translation(tr, start, end, ClipOf(ent), AxisOf(ent), PREDICT_CONTENTS, ent);
        }
        trace.fraction = tr.fraction;
        trace.endPos = tr.endpos;
        trace.normal = tr.c.normal;
        trace.blockingEntity = tr.fraction < 1.0f ? gameLocal->GetTraceEntity(tr) : nullptr;
    } else {
        vxAASTrace aasTrace;
        aasTrace.getOutOfSolid = 1;
        // Asks the area trace to stop at such areas as well as at solid ones, so a stop alone does
        // not tell which it was; the blocking area's flags are read again afterwards.
        if (stopEvent & STOP_LEDGE_AREA) {
            aasTrace.flags |= AREA_LEDGE;
        }
        if (stopEvent & STOP_OBSTACLE_AREA) {
            aasTrace.travelFlags |= TRAVEL_DISABLED;
        }
        aas->Trace(aasTrace, start, end);
        // Entities are swept only as far as the area trace got, so a hit here lies nearer than the
        // stop in the world and takes precedence over it.
        gameLocal->clip.TranslationEntities(tr, start, aasTrace.endpos, ClipOf(ent), AxisOf(ent), PREDICT_CONTENTS,
                                            ent);
        if (tr.fraction >= 1.0f) {
            trace.fraction = aasTrace.fraction;
            trace.endPos = aasTrace.endpos;
            trace.normal = aas->GetPlane(aasTrace.planeNum).Normal();
            trace.blockingEntity = gameLocal->world;
            if (aasTrace.fraction < 1.0f) {
                int event = 0;
                // When both events are asked for and the area carries both flags, the ledge is
                // reported.
                if ((stopEvent & STOP_LEDGE_AREA) && (aas->AreaFlags(aasTrace.blockingAreaNum) & AREA_LEDGE)) {
                    event = STOP_LEDGE_AREA;
                } else if ((stopEvent & STOP_OBSTACLE_AREA) &&
                           (aas->AreaTravelFlags(aasTrace.blockingAreaNum) & TRAVEL_DISABLED)) {
                    event = STOP_OBSTACLE_AREA;
                }
                if (event) {
                    prediction.endPos = trace.endPos;
                    prediction.endNormal = trace.normal;
                    prediction.endEvent = event;
                    prediction.blockingEntity = gameLocal->world;
                    DebugMoveLine(start, aasTrace.endpos);
                    return true;
                }
            }
        } else {
            trace.fraction = tr.fraction;
            trace.endPos = tr.endpos;
            trace.normal = tr.c.normal;
            trace.blockingEntity = gameLocal->GetTraceEntity(tr);
        }
    }
    // The area branch names the world as blocker before it knows whether the trace was stopped, so
    // a full move clears it again here.
    if (trace.fraction >= 1.0f) {
        trace.blockingEntity = nullptr;
    }
    return false;
}

// Returns true when an asked-for event ended the move early, false when the whole time was used or
// there was no time. Each frame moves, slides along what it hits and then takes on gravity. The
// cached first sweep has an effect only without AAS settings.
bool vxAI::PredictPath(const vxEntity* ent, const vxAAS* aas, const vxVec3& start, const vxVec3& velocity,
                       int totalTime, int frameTime, int stopEvent, vxMovePrediction& prediction,
                       vxClipTraceCache* firstSweep) {
    const vxAASSettings* settings = aas ? aas->GetSettings() : nullptr;
    const vxVec3 gravity = settings ? settings->gravity : gameLocal->GetGravity();
    const vxVec3 gravityDir = settings ? settings->gravityDir : vxVec3(0, 0, -1);
    const vxVec3 invGravityDir = settings ? settings->invGravityDir : vxVec3(0, 0, 1);
    const float maxStepHeight = settings ? settings->maxStepHeight : 14.0f;
    // A floor normal's upward part must reach this cosine; 0.7 admits slopes up to about 45
    // degrees.
    const float minFloorCos = settings ? settings->minFloorCos : 0.7f;

    // Filled in before the early return, so a call without time still gives the caller a usable
    // result: no movement, no event.
    prediction.endPos = start;
    prediction.endVelocity = velocity;
    prediction.endNormal = vxVec3(0, 0, 0);
    prediction.endEvent = 0;
    prediction.endTime = 0;
    prediction.blockingEntity = nullptr;

    // Scripts pass the frame time: without one the whole time is one frame, and no time is no move.
    if (totalTime <= 0) {
        return false;
    }
    if (frameTime <= 0) {
        frameTime = totalTime;
    }

    vxVec3 curStart = start;
    vxVec3 curVelocity = velocity;
    // The given velocity without its part along gravity: (48, 0, -10) with gravity straight down
    // gives (48, 0, 0). It is the yardstick for telling whether sliding has turned the move back.
    const vxVec3 givenHorizontal = velocity - gravityDir * (velocity * gravityDir);
    // Rounds up, in a wide type so the sum cannot overflow. With 1000 ms in frames of 300 it gives
    // 4, and the last frame runs the remaining 100 ms.
    const int numFrames = static_cast<int>((static_cast<long long>(totalTime) + frameTime - 1) / frameTime);
    vxPredictedMoveTrace trace;
    for (int frame = 0; frame < numFrames; frame++) {
        const int thisFrame = frame == numFrames - 1 ? totalTime - frame * frameTime : frameTime;
        vxVec3 delta = curVelocity * (static_cast<float>(thisFrame) * 0.001f);
        // Both hold the state at the frame's start, so an early stop reports the velocity before
        // any clipping in this frame, and not the moment of impact.
        prediction.endVelocity = curVelocity;
        prediction.endTime = frame * frameTime;

        int slide;
        for (slide = 0; slide < MAX_SLIDES; slide++) {
            const vxVec3 lineStart = curStart;
            vxVec3 lastEnd = curStart;
            vxVec3 stepUp(0, 0, 0);
            for (int step = 0; step < MAX_STEPS; step++) {
                // Only the very first sweep depends on nothing but the arguments; later ones start
                // wherever the move has come to.
                vxClipTraceCache* sweepCache = frame == 0 && slide == 0 && step == 0 ? firstSweep : nullptr;
                if (TracePredictedMove(ent, aas, curStart, curStart + delta, stopEvent, trace, prediction,
                                       sweepCache)) {
                    return true;
                }
                if (step) {
                    // The sweep down overwrites the trace, but if stepping fails the slide needs
                    // the surface hit going forward.
                    const vxPredictedMoveTrace forward = trace;
                    if (TracePredictedMove(ent, aas, trace.endPos, trace.endPos - stepUp, stopEvent, trace,
                                           prediction)) {
                        return true;
                    }
                    // A step counts only if it ends farther from the prediction's start than the
                    // plain try did and lands on something flat enough to stand on.
                    if ((lastEnd - start).LengthSqr() > (trace.endPos - start).LengthSqr() - STEP_EPSILON ||
                        trace.normal * invGravityDir < minFloorCos) {
                        if (stopEvent & STOP_BLOCKED) {
                            prediction.endPos = lastEnd;
                            prediction.endEvent = STOP_BLOCKED;
                            DebugMoveLine(lineStart, lastEnd);
                            return true;
                        }
                        // Stepping did not help: the move slides along what blocked it.
                        curStart = lastEnd;
                        trace = forward;
                        break;
                    }
                }
                prediction.endNormal = trace.normal;
                prediction.blockingEntity = trace.blockingEntity;
                // Either nothing was hit or a walkable floor was. The floor case still has a
                // fraction below one and goes on to slide along it.
                if (trace.fraction >= 1.0f || trace.normal * invGravityDir > minFloorCos) {
                    curStart = trace.endPos;
                    break;
                }
                lastEnd = trace.endPos;
                stepUp = invGravityDir * maxStepHeight;
                if (TracePredictedMove(ent, aas, curStart, curStart + stepUp, stopEvent, trace, prediction)) {
                    return true;
                }
                // Under a low ceiling less height is gained: 14 units stopped at half way leaves
                // 7, and the step down then covers just those 7.
                stepUp *= trace.fraction;
                curStart = trace.endPos;
            }
            DebugMoveLine(lineStart, curStart);
            if (trace.fraction >= 1.0f) {
                break;
            }
            // The remaining move and the velocity are clipped alike, so the next frame continues
            // in the direction the slide ended with.
            delta = ClipAgainst(delta, trace.normal);
            curVelocity = ClipAgainst(curVelocity, trace.normal);
            if (stopEvent & STOP_BLOCKED) {
                const vxVec3 horizontal = curVelocity - gravityDir * (curVelocity * gravityDir);
                // A negative product means the slide now leads backwards: given (48, 0, 0) and
                // clipped to (-5, 20, 0), it is -240.
                if (horizontal * givenHorizontal < 0.0f) {
                    prediction.endPos = curStart;
                    prediction.endEvent = STOP_BLOCKED;
                    return true;
                }
            }
        }
        // The count is reached only when no slide ran free. Without the blocked event the next
        // frame carries on from here.
        if (slide == MAX_SLIDES && (stopEvent & STOP_BLOCKED)) {
            prediction.endPos = curStart;
            prediction.endEvent = STOP_BLOCKED;
            return true;
        }
        // Added after the move, so the first frame runs on the given velocity alone and a
        // prediction of one frame does not fall.
        curVelocity += gravity * (static_cast<float>(frameTime) * 0.001f);
    }
    prediction.endTime = totalTime;
    prediction.endVelocity = curVelocity;
    prediction.endPos = curStart;
    prediction.endEvent = 0;
    return false;
}
