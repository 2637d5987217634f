// The clip world's queries: sweeps, contacts and contents against the world model and the
// gathered clip models, the nearest answer winning.
#include <cstdint>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipBits.h"
#include "renderer/RenderWorld.h"

namespace {

// Sweeps, rotates and probes a shape, or a bare point when no clip model is given, first against
// the world (collision model 0 at the zero origin) and then against the clip models gathered
// around the path. Entity queries collect candidates into the shared array `gathered`, which the
// next gathering overwrites, so the helper loops must run straight after the gathering whose count
// they are given. Hits compete by fraction: a candidate replaces the result only when strictly
// nearer, and fraction 0 ends the search. A pass entity numbered ENTITYNUM_WORLD leaves the world
// out. The variants that take a model handle skip gathering and ask the collision model manager
// about that one model.
const float HUGE_MOVE_SQUARED = 4096.0f * 4096.0f;

// Gives the shape to sweep. Null in means null out, which the queries below take as a point, so a
// null clip model is a valid argument. A clip model without a trace model is an error: only trace
// models can be the moving shape, while other kinds can only be hit.
const vxTraceModel* TraceModelForClipModel(const vxClipModel* mdl) {
    if (!mdl) {
        return nullptr;
    }
    if (!mdl->IsTraceModel()) {
        // The entity's name goes into the message, so a model that has no entity needs the shorter
        // message below.
        if (mdl->GetEntity()) {
            gameLocal->RaiseError("TraceModelForClipModel: clip model %d on '%s' is not a trace model\n", mdl->GetId(),
                                  mdl->GetEntity()->Name());
        }
        gameLocal->RaiseError("TraceModelForClipModel: clip model %d is not a trace model\n", mdl->GetId());
    }
    return mdl->GetTraceModel();
}

// Zeroes the bytes, so the result type must stay plain data. The fraction becomes 0 too, which
// reads as blocked at the start; a caller that means a free path has to set it to 1 afterwards.
void ClearTrace(vxTraceResult& results) { memset(&results, 0, sizeof(results)); }

}  // namespace

// Refuses to sweep a shape farther than 4096 units and answers as if the world blocked it at the
// start. A move of (3000, 3000, 0) has squared length 18,000,000, above 16,777,216, and is
// refused; exactly 4096 units still passes. Point traces, with a null model, have no limit here.
// When it returns false, `results` is untouched and the caller must fill it.
bool vxClip::HugeMove(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                      const vxMat3& trmAxis) {
    if (!mdl || (end - start).LengthSqr() <= HUGE_MOVE_SQUARED) {
        return false;
    }
    // Clearing comes first, so the contact normal, material and id that are not set below are zero
    // rather than left over from an earlier query.
    ClearTrace(results);
    results.fraction = 0.0f;
    results.endpos = start;
    results.endAxis = trmAxis;
    results.c.point = start;
    results.c.entityNum = ENTITYNUM_WORLD;
    if (mdl->entity) {
        gameLocal->Print("huge translation for clip model %d on entity %d '%s'\n", mdl->clipNum,
                         mdl->entity->entityNumber, mdl->entity->Name());
    } else {
        gameLocal->Print("huge translation for clip model %d\n", mdl->clipNum);
    }
    return true;
}

// Traces a line with a radius, not the real shape, against a render model. On a miss only the
// fraction is set, to 1, and the rest of `trace` stays unset; that works because the caller copies
// the trace only when its fraction is below the best so far.
void vxClip::TraceRenderModel(vxTraceResult& trace, const vxVec3& start, const vxVec3& end, float radius,
                              const vxMat3& axis, vxClipModel* touch) const {
    trace.fraction = 1.0f;
    // The radius widens the box on each side, so a thick trace whose centre line just passes the
    // model is not rejected before the costlier model trace.
    const vxBounds grown(touch->absBounds[0] - vxVec3(radius, radius, radius),
                         touch->absBounds[1] + vxVec3(radius, radius, radius));
    if (!gameRenderWorld || !grown.LineIntersection(start, end)) {
        return;
    }
    modelTrace_t modelTrace;
    if (!gameRenderWorld->ModelTrace(modelTrace, touch->renderModelHandle, start, end, radius)) {
        return;
    }
    // From here on it is a hit. The sweep does not turn the shape, so the end axis is simply the
    // one passed in.
    trace.fraction = modelTrace.fraction;
    trace.endpos = modelTrace.point;
    trace.endAxis = axis;
    trace.c.type = ContactTraceVertex;
    trace.c.point = modelTrace.point;
    trace.c.normal = modelTrace.normal;
    // Plane distance of the contact: the dot product of the hit point and its normal.
    trace.c.dist = modelTrace.point * modelTrace.normal;
    // Contents come from the hit surface's material, not from the clip model; without a material
    // or a material table they are 0.
    trace.c.contents =
        modelTrace.material && collisionMaterials ? collisionMaterials->GetContentFlags(modelTrace.material) : 0;
    trace.c.material = modelTrace.material;
    trace.c.modelFeature = 0;
    trace.c.trmFeature = 0;
    // The joint hit, for this answer only; it moves no change count, as no answer through a
    // render model is kept.
    touch->clipNum = -1 - modelTrace.jointNumber;
}

// Narrows `results` to the nearest hit among the first `num` gathered models. `results.fraction`
// must hold the best so far on entry: with 0.6 from the world, a model at 0.25 takes over, and a
// later one also at 0.25 does not. Ties therefore go to the model gathered first, so the answer
// can depend on gathering order.
void vxClip::TranslateAgainst(vxTraceResult& results, int num, const vxVec3& start, const vxVec3& end,
                              const vxTraceModel* trm, const vxMat3& trmAxis, float radius, int contentMask) {
    for (int i = 0; i < num; i++) {
        vxClipModel* touch = gathered[i];
        // Gathered slots can be null and are passed over, so `num` counts slots, not models.
        if (!touch) {
            continue;
        }
        vxTraceResult trace;
        if (touch->renderModelHandle != -1) {
            // Counted before the trace, even if it then misses. CachedTranslation compares this
            // counter to learn whether a render model took part.
            numRenderModelTraces++;
            TraceRenderModel(trace, start, end, radius, trmAxis, touch);
        } else {
            numTranslations++;
            // The whole path from start to end is swept even if something nearer is already known,
            // so all fractions share one scale. Handle() is asked for at each call because a trace
            // model is placed in the manager's slot to be queried.
            collisionModelManager->Translation(&trace, start, end, trm, trmAxis, contentMask, touch->Handle(),
                                               touch->origin, touch->axis);
        }
        if (trace.fraction < results.fraction) {
            results = trace;
            // A gathered model must have an entity; it is read here without a check.
            results.c.entityNum = touch->entity->entityNumber;
            results.c.id = touch->clipNum;
            // Nothing can be nearer than the start, so the remaining models are skipped.
            if (results.fraction == 0.0f) {
                break;
            }
        }
    }
}

// The rotating counterpart of TranslateAgainst, with the same entry condition and tie rule. Render
// models are skipped, since their trace only handles straight lines; a pure rotation never reports
// one.
void vxClip::RotateAgainst(vxTraceResult& results, int num, const vxVec3& start, const vxRotation& rotation,
                           const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask) {
    for (int i = 0; i < num; i++) {
        vxClipModel* touch = gathered[i];
        if (!touch || touch->renderModelHandle != -1) {
            continue;
        }
        vxTraceResult trace;
        numRotations++;
        collisionModelManager->Rotation(&trace, start, rotation, trm, trmAxis, contentMask, touch->Handle(),
                                        touch->origin, touch->axis);
        if (trace.fraction < results.fraction) {
            results = trace;
            results.c.entityNum = touch->entity->entityNumber;
            results.c.id = touch->clipNum;
            if (results.fraction == 0.0f) {
                break;
            }
        }
    }
}

// Sweeps against clip models only, without the world. It returns nothing, so callers read
// `results.fraction`, which stays 1 when no model is hit. A huge move is still reported as a hit
// on the world.
void vxClip::TranslationEntities(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                                 const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity) {
    if (HugeMove(results, start, end, mdl, trmAxis)) {
        return;
    }
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    results.fraction = 1.0f;
    results.endpos = end;
    results.endAxis = trmAxis;
    vxBounds traceBounds;
    float radius;
    if (!trm) {
        traceBounds.FromPointTranslation(start, end - start);
        radius = 0.0f;
    } else {
        // With no world hit to shorten the path, the gathering box must span the full move.
        traceBounds.FromBoundsTranslation(trm->bounds, start, trmAxis, end - start);
        radius = trm->bounds.GetRadius();
    }
    const int num = GetTraceClipModels(traceBounds, contentMask, passEntity, gathered);
    TranslateAgainst(results, num, start, end, trm, trmAxis, radius, contentMask);
}

// Returns true when blocked, including for a huge move, where no sweep is made.
bool vxClip::Translation(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                         const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity) {
    if (HugeMove(results, start, end, mdl, trmAxis)) {
        return true;
    }
    return TranslateShape(results, start, end, TraceModelForClipModel(mdl), trmAxis, contentMask, passEntity,
                          PassOwner(passEntity));
}

// The core of Translation and CachedTranslation, with shape and pass owner already worked out. The
// world goes first because its hit shortens the box used for gathering. It makes no length check;
// both callers do that before.
bool vxClip::TranslateShape(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                            const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity,
                            const vxEntity* passOwner) {
    // Reset before the early return below, so a sweep the world blocks at once counts as having
    // gathered nothing and SweptAnyOrder does not look at slots of an older gathering.
    numShapeGathered = 0;
    if (!passEntity || passEntity->entityNumber != ENTITYNUM_WORLD) {
        numTranslations++;
        collisionModelManager->Translation(&results, start, end, trm, trmAxis, contentMask, 0, zeroVec3, mat3Identity);
        results.c.entityNum = results.fraction != 1.0f ? ENTITYNUM_WORLD : ENTITYNUM_NONE;
        if (results.fraction == 0.0f) {
            return true;
        }
    } else {
        ClearTrace(results);
        results.fraction = 1.0f;
        results.endpos = end;
        results.endAxis = trmAxis;
    }
    vxBounds traceBounds;
    float radius;
    if (!trm) {
        traceBounds.FromPointTranslation(start, results.endpos - start);
        radius = 0.0f;
    } else {
        // The box reaches only to where the world stopped the shape. On a 100 unit move stopped at
        // 0.4 it covers 40 units; a model beyond that could not win. The sweep below still uses
        // the full move, so a model hit at 30 units gives 0.3 and compares directly with the
        // world's 0.4.
        traceBounds.FromBoundsTranslation(trm->bounds, start, trmAxis, results.endpos - start);
        radius = trm->bounds.GetRadius();
    }
    const int num = GetTraceClipModels(traceBounds, contentMask, passEntity, passOwner, gathered);
    numShapeGathered = num;
    TranslateAgainst(results, num, start, end, trm, trmAxis, radius, contentMask);
    return results.fraction < 1.0f;
}

using vxClipBits::SameBits;

// Tells whether the last TranslateShape would give the same answer with its models in another
// order. Ties go to the first gathered, so that holds only with at most one non-null slot: three
// slots with two null pass, two models do not. It reads `gathered`, so it must be called before
// anything gathers again.
bool vxClip::SweptAnyOrder() const {
    // A full gathering may have left models out by their order.
    if (numShapeGathered >= MAX_GATHER) {
        return false;
    }
    int swept = 0;
    for (int i = 0; i < numShapeGathered; i++) {
        swept += gathered[i] ? 1 : 0;
    }
    return swept <= 1;
}

// Translation with a one-entry memory owned by the caller. The returned reference points into
// `cache` and holds until the next call with the same cache overwrites it.
const vxTraceResult& vxClip::CachedTranslation(vxClipTraceCache& cache, const vxVec3& start, const vxVec3& end,
                                               const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask,
                                               const vxEntity* passEntity) {
    // A huge move prints its warning each time: never kept.
    if (mdl && (end - start).LengthSqr() > HUGE_MOVE_SQUARED) {
        // The results are about to be replaced while the stored key still describes an older
        // sweep; the zero count keeps that key from matching them.
        cache.changeCount = 0;
        Translation(cache.results, start, end, mdl, trmAxis, contentMask, passEntity);
        return cache.results;
    }
    // The key holds the shape rather than the clip model, so two clip models sharing one cached
    // trace model can share an answer.
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    // Either nothing changed at all, or models were only linked again in place and the order could
    // not matter. The second case asks for a nonzero count first, because zero marks an answer
    // that was not kept.
    const bool unchanged =
        cache.changeCount == vxClipModel::ChangeCount() ||
        (cache.changeCount && cache.anyOrder && cache.placementCount == vxClipModel::PlacementCount());
    const bool sameSweep = unchanged && cache.clip == this && cache.manager == collisionModelManager &&
                           cache.trm == trm && cache.contentMask == contentMask && cache.passEntity == passEntity &&
                           SameBits(cache.start, start) && SameBits(cache.end, end) && SameBits(cache.trmAxis, trmAxis);
    const vxEntity* passOwner = PassOwner(passEntity);
    if (sameSweep && cache.passOwner == passOwner) {
        return cache.results;
    }
    // Remembered so that any increase during the sweep shows a render model was tried.
    const int renderModelTraces = numRenderModelTraces;
    TranslateShape(cache.results, start, end, trm, trmAxis, contentMask, passEntity, passOwner);
    // Kept only when no render model answered.
    cache.changeCount = numRenderModelTraces == renderModelTraces ? vxClipModel::ChangeCount() : 0;
    cache.placementCount = vxClipModel::PlacementCount();
    // Must follow the sweep directly, while `gathered` still holds its models.
    cache.anyOrder = SweptAnyOrder();
    cache.clip = this;
    cache.manager = collisionModelManager;
    cache.start = start;
    cache.end = end;
    cache.trm = trm;
    cache.trmAxis = trmAxis;
    cache.contentMask = contentMask;
    cache.passEntity = passEntity;
    cache.passOwner = passOwner;
    return cache.results;
}

// Rotates the shape in place against the world, then the gathered models. Unlike a translation,
// the gathering box covers the whole rotation even if the world stops it early.
bool vxClip::Rotation(vxTraceResult& results, const vxVec3& start, const vxRotation& rotation, const vxClipModel* mdl,
                      const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity) {
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    if (!passEntity || passEntity->entityNumber != ENTITYNUM_WORLD) {
        numRotations++;
        collisionModelManager->Rotation(&results, start, rotation, trm, trmAxis, contentMask, 0, zeroVec3,
                                        mat3Identity);
        results.c.entityNum = results.fraction != 1.0f ? ENTITYNUM_WORLD : ENTITYNUM_NONE;
        if (results.fraction == 0.0f) {
            return true;
        }
    } else {
        ClearTrace(results);
        results.fraction = 1.0f;
        results.endpos = start;
        // The free path ends at the full rotation, applied after the starting axis.
        results.endAxis = trmAxis * rotation.ToMat3();
    }
    vxBounds traceBounds;
    if (!trm) {
        traceBounds.FromPointRotation(start, rotation);
    } else {
        traceBounds.FromBoundsRotation(trm->bounds, start, trmAxis, rotation);
    }
    const int num = GetTraceClipModels(traceBounds, contentMask, passEntity, gathered);
    RotateAgainst(results, num, start, rotation, trm, trmAxis, contentMask);
    return results.fraction < 1.0f;
}

// Moves first and rotates afterwards from where the move ended; the two are not blended. Motions
// with only one part go to Translation or Rotation, and one with neither answers fraction 1
// without a query.
bool vxClip::Motion(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxRotation& rotation,
                    const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity) {
    if (mdl && HugeMove(results, start, end, mdl, trmAxis)) {
        return true;
    }
    // A point is only translated; its rotation is ignored. Past this block `mdl` is not null,
    // which the bounds read below depends on.
    if (!mdl || rotation.GetAngle() == 0.0f || rotation.GetVec().Compare(zeroVec3)) {
        if (start != end) {
            return Translation(results, start, end, mdl, trmAxis, contentMask, passEntity);
        }
        ClearTrace(results);
        results.fraction = 1.0f;
        results.endpos = start;
        results.endAxis = trmAxis;
        return false;
    }
    if (start == end) {
        return Rotation(results, start, rotation, mdl, trmAxis, contentMask, passEntity);
    }
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    const float radius = trm->bounds.GetRadius();
    const bool skipWorld = passEntity && passEntity->entityNumber == ENTITYNUM_WORLD;

    // The translation part.
    vxTraceResult translationalTrace;
    if (!skipWorld) {
        numTranslations++;
        collisionModelManager->Translation(&translationalTrace, start, end, trm, trmAxis, contentMask, 0, zeroVec3,
                                           mat3Identity);
        translationalTrace.c.entityNum = translationalTrace.fraction != 1.0f ? ENTITYNUM_WORLD : ENTITYNUM_NONE;
    } else {
        ClearTrace(translationalTrace);
        translationalTrace.fraction = 1.0f;
        translationalTrace.endpos = end;
        translationalTrace.endAxis = trmAxis;
    }
    // Kept apart from 0, which means a gathering was made and found nothing and need not be
    // repeated.
    int num = -1;  // no gathering yet
    if (translationalTrace.fraction != 0.0f) {
        vxBounds traceBounds;
        // One box for both parts: the bounds of the rotation at the start, stretched along the
        // distance the world allows. For a move of (10, -4, 0) the upper x grows by 10 and the
        // lower y drops by 4.
        traceBounds.FromBoundsRotation(trm->bounds, start, trmAxis, rotation);
        const vxVec3 dir = translationalTrace.endpos - start;
        for (int i = 0; i < 3; i++) {
            if (dir[i] < 0.0f) {
                traceBounds[0][i] += dir[i];
            } else {
                traceBounds[1][i] += dir[i];
            }
        }
        num = GetTraceClipModels(traceBounds, contentMask, passEntity, gathered);
        TranslateAgainst(translationalTrace, num, start, end, trm, trmAxis, radius, contentMask);
    }

    // The rotation part, from where the translation ended.
    vxRotation endRotation = rotation;
    // The rotation turns about the point the translation reached, whatever origin the caller's
    // rotation had.
    endRotation.SetOrigin(translationalTrace.endpos);
    const vxVec3& rotationStart = translationalTrace.endpos;
    vxTraceResult rotationalTrace;
    if (!skipWorld) {
        numRotations++;
        collisionModelManager->Rotation(&rotationalTrace, rotationStart, endRotation, trm, trmAxis, contentMask, 0,
                                        zeroVec3, mat3Identity);
        rotationalTrace.c.entityNum = rotationalTrace.fraction != 1.0f ? ENTITYNUM_WORLD : ENTITYNUM_NONE;
    } else {
        ClearTrace(rotationalTrace);
        rotationalTrace.fraction = 1.0f;
        rotationalTrace.endpos = rotationStart;
        rotationalTrace.endAxis = trmAxis * endRotation.ToMat3();
    }
    // If the world already blocks the rotation at its start, no model can stop it sooner.
    if (rotationalTrace.fraction != 0.0f) {
        // The translation's gathering already covers the rotation at every reached position.
        if (num < 0) {
            // Reached only when the world stopped the translation at fraction 0, so the first
            // gathering was skipped.
            vxBounds traceBounds;
            traceBounds.FromBoundsRotation(trm->bounds, rotationStart, trmAxis, endRotation);
            num = GetTraceClipModels(traceBounds, contentMask, passEntity, gathered);
        }
        RotateAgainst(rotationalTrace, num, rotationStart, endRotation, trm, trmAxis, contentMask);
    }

    // A rotation hit supplies the contact and final pose. Otherwise the translation's result
    // stands, contact included, with the fully rotated axis.
    if (rotationalTrace.fraction < 1.0f) {
        results = rotationalTrace;
    } else {
        results = translationalTrace;
        results.endAxis = rotationalTrace.endAxis;
    }
    // A hit in either part stops the motion there: a blocked motion never reports fraction 1.
    results.fraction =
        translationalTrace.fraction < rotationalTrace.fraction ? translationalTrace.fraction : rotationalTrace.fraction;
    return results.fraction < 1.0f;
}

// Fills `contacts` with the world's contacts first, then each model's, and returns how many were
// written. When the array fills up, the remaining models are not asked.
int vxClip::Contacts(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6& dir, float depth,
                     const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity) {
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    int numContactsFound = 0;
    if (!passEntity || passEntity->entityNumber != ENTITYNUM_WORLD) {
        numContacts++;
        numContactsFound = collisionModelManager->Contacts(contacts, maxContacts, start, dir, depth, trm, trmAxis,
                                                           contentMask, 0, zeroVec3, mat3Identity);
        for (int i = 0; i < numContactsFound; i++) {
            // The manager is asked about bare geometry, so entity number and id are stamped on
            // afterwards.
            contacts[i].entityNum = ENTITYNUM_WORLD;
            contacts[i].id = 0;
        }
        if (numContactsFound >= maxContacts) {
            return numContactsFound;
        }
    }
    vxBounds traceBounds;
    if (!trm) {
        traceBounds = vxBounds(start - vxVec3(depth, depth, depth), start + vxVec3(depth, depth, depth));
    } else {
        traceBounds.FromTransformedBounds(trm->bounds, start, trmAxis);
        // Grown by the depth on every side, so models within contact range that the shape does not
        // yet touch are gathered too.
        traceBounds[0] -= vxVec3(depth, depth, depth);
        traceBounds[1] += vxVec3(depth, depth, depth);
    }
    const int num = GetTraceClipModels(traceBounds, contentMask, passEntity, gathered);
    for (int i = 0; i < num; i++) {
        vxClipModel* touch = gathered[i];
        if (!touch || touch->renderModelHandle != -1) {
            continue;
        }
        numContacts++;
        // Each model writes behind those before it, with the room that is left: with 10 slots and
        // 4 taken by the world, the first model starts at index 4 and may add 6.
        const int n = collisionModelManager->Contacts(contacts + numContactsFound, maxContacts - numContactsFound,
                                                      start, dir, depth, trm, trmAxis, contentMask, touch->Handle(),
                                                      touch->origin, touch->axis);
        // The running count advances while stamping, so exactly the contacts just added get this
        // model's entity and id.
        for (int j = 0; j < n; j++) {
            contacts[numContactsFound].entityNum = touch->entity->entityNumber;
            contacts[numContactsFound].id = touch->clipNum;
            numContactsFound++;
        }
        if (numContactsFound >= maxContacts) {
            break;
        }
    }
    return numContactsFound;
}

// Collects the contents flags, within the mask, of everything the shape or point overlaps where it
// stands.
int vxClip::Contents(const vxVec3& start, const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask,
                     const vxEntity* passEntity) {
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    int contents = 0;
    if (!passEntity || passEntity->entityNumber != ENTITYNUM_WORLD) {
        numContents++;
        // The world's point contents come unmasked: keep the result within the mask.
        contents =
            collisionModelManager->Contents(start, trm, trmAxis, contentMask, 0, zeroVec3, mat3Identity) & contentMask;
    }
    vxBounds traceBounds;
    if (!trm) {
        traceBounds = vxBounds(start);
    } else if (trmAxis.Compare(mat3Identity)) {
        // Without a rotation the bounds only need shifting to the start.
        traceBounds = trm->bounds + start;
    } else {
        traceBounds.FromTransformedBounds(trm->bounds, start, trmAxis);
    }
    // Gathered with every contents flag; the content mask is applied per model in the loop.
    const int num = GetTraceClipModels(traceBounds, MASK_ALL, passEntity, gathered);
    for (int i = 0; i < num; i++) {
        const vxClipModel* touch = gathered[i];
        if (!touch || touch->renderModelHandle != -1) {
            continue;
        }
        // Nothing to learn from a model whose contents are all in the result already.
        if (!(touch->contents & contentMask) || (touch->contents & ~contents) == 0) {
            continue;
        }
        // For mask 5 with 1 already found, a model with contents 1 is skipped, while one with
        // contents 4 is tested and can bring the result to 5.
        numContents++;
        if (collisionModelManager->Contents(start, trm, trmAxis, contentMask, touch->Handle(), touch->origin,
                                            touch->axis)) {
            // The manager's answer serves only as yes or no; the flags added are the clip model's
            // own, not those of its collision geometry.
            contents |= touch->contents & contentMask;
        }
    }
    return contents;
}

// Sweeps against the one model given. There is no length limit, and the entity number and id are
// not filled in here as they are for gathered models.
void vxClip::TranslationModel(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                              const vxMat3& trmAxis, int contentMask, int model, const vxVec3& modelOrigin,
                              const vxMat3& modelAxis) {
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    numTranslations++;
    collisionModelManager->Translation(&results, start, end, trm, trmAxis, contentMask, model, modelOrigin, modelAxis);
}

void vxClip::RotationModel(vxTraceResult& results, const vxVec3& start, const vxRotation& rotation,
                           const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, int model,
                           const vxVec3& modelOrigin, const vxMat3& modelAxis) {
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    numRotations++;
    collisionModelManager->Rotation(&results, start, rotation, trm, trmAxis, contentMask, model, modelOrigin,
                                    modelAxis);
}

int vxClip::ContactsModel(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6& dir, float depth,
                          const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, int model,
                          const vxVec3& modelOrigin, const vxMat3& modelAxis) {
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    numContacts++;
    return collisionModelManager->Contacts(contacts, maxContacts, start, dir, depth, trm, trmAxis, contentMask, model,
                                           modelOrigin, modelAxis);
}

// Returns the manager's value as it comes, without the masking that Contents applies to its
// result.
int vxClip::ContentsModel(const vxVec3& start, const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask,
                          int model, const vxVec3& modelOrigin, const vxMat3& modelAxis) {
    const vxTraceModel* trm = TraceModelForClipModel(mdl);
    numContents++;
    return collisionModelManager->Contents(start, trm, trmAxis, contentMask, model, modelOrigin, modelAxis);
}

// Sweeps an unrotated box given relative to `start`. The box is loaded into a clip model that each
// call reuses, replacing its previous shape. Since that model is not null, the 4096 unit limit
// applies here, unlike for a point trace.
bool vxClip::TraceBounds(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxBounds& bounds,
                         int contentMask, const vxEntity* passEntity) {
    vxTraceModel trm;
    trm.SetupBox(bounds);
    temporaryClipModel.LoadTraceModel(trm);
    return Translation(results, start, end, &temporaryClipModel, mat3Identity, contentMask, passEntity);
}
