// Breakable panes on screen: the model rebuilt from the shards and their bullet holes, the
// fade of fallen shards, the decals a hit adds and the wound effect projectiles call.
#include <cmath>

#include "core/math/Matrix.h"
#include "core/simd/Simd.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/items/BrittleFracture.h"
#include "game/physics/ClipModel.h"
#include "renderer/Model.h"
#include "renderer/shadows/TriSurf.h"

namespace {

// Turns the live shard list into drawable geometry. Present hands the entity to the render world
// and raises renderChanged; ModelCallback later finds the entity by number and has
// BuildRenderModel refill the model with two surfaces, one for the shards and one for their
// decals. AddDecal projects a hit onto the shard polygons and asks for another Present, while
// ApplyWoundEffect wraps it with sound and smoke. renderChanged, lastRenderUpdateTime and
// rebuildAfterRestore together decide whether a callback rebuilds anything.
const char* const SNAPSHOT_MODEL_NAME = "_BrittleFracture_Snapshot_";
const int SND_CHANNEL_ANY = 0;
const int FADE_START_MSEC = 2000;
const float FADE_PER_MSEC = 0.00033333333f;  // over the 3000 ms after the fade starts
const float TWO_PI = 6.28318530717958647692f;

byte ColorByte(float v) {
    const float scaled = v * 255.0f;
    // The negated test also catches NaN, whose cast to byte would be undefined. In range the value
    // is truncated: 0.5 becomes 127.5 and then 127.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<byte>(scaled);
}

// Triangle counts of the shard polygons and of their decals.
void CountTriangles(const vxList<vxBrittleShard*>& shards, int& shardTris, int& decalTris) {
    shardTris = decalTris = 0;
    for (int i = 0; i < shards.Num(); i++) {
        const int n = shards[i]->winding.GetNumPoints();
        // A polygon of n points fans into n - 2 triangles, so a square adds 2, and fewer than
        // three points must not add a negative count. EmitWinding's loop has to produce the same
        // number, because the buffers are sized from this one.
        if (n > 2) {
            shardTris += n - 2;
        }
        for (int k = 0; k < shards[i]->decals.Num(); k++) {
            const int m = shards[i]->decals[k]->GetNumPoints();
            if (m > 2) {
                decalTris += m - 2;
            }
        }
    }
}

// Fans a winding of shard-relative points into the surface, each triangle with its own vertices.
void EmitWinding(triSurf_t* tri, const vxWinding& w, const vxClipModel& clip, const vxMat3& frame, const byte color[4],
                 bool backSides) {
    for (int j = 2; j < w.GetNumPoints(); j++) {
        // Each triangle starts at corner 0: five points give (0,1,2), (0,2,3) and (0,3,4).
        const int corners[3] = {0, j - 1, j};
        const int base = tri->numVerts;
        for (int k = 0; k < 3; k++) {
            const vxVec5& p = w[corners[k]];
            vxDrawVert& v = tri->verts[base + k];
            // Rotating by the clip model's axis and adding its origin gives a world position,
            // which fits the zero origin and identity axis Present puts in the render entity.
            v.position = clip.GetOrigin() + vxVec3(p.x, p.y, p.z) * clip.GetAxis();
            v.texCoord.Set(p.s, p.t);
            // One frame serves the whole winding, so a shard is shaded flat.
            v.normal = frame[0];
            v.tangents[0] = frame[1];
            v.tangents[1] = frame[2];
            for (int c = 0; c < 4; c++) {
                v.color[c] = color[c];
            }
        }
        tri->numVerts += 3;
        int32_t* idx = tri->indexes + tri->numIndexes;
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        tri->numIndexes += 3;
        // The same three vertices in the order 1, 0, 2 face the other way. This doubles the
        // indexes but not the vertices, hence 6 indexes per triangle at allocation.
        if (backSides) {
            idx[3] = base + 1;
            idx[4] = base;
            idx[5] = base + 2;
            tri->numIndexes += 3;
        }
    }
}

// Must run after the last EmitWinding for the surface, since the bounds come from the vertices
// present at this point.
void FinishSurface(vxRenderModel* model, triSurf_t* tri, const vxMaterial* material, int id) {
    // EmitWinding has already written normals and tangents, so nothing is left to derive.
    tri->tangentsDerived = true;
    tri->bounds.Clear();
    // Without a SIMD processor the loop below builds the same box point by point; an empty surface
    // keeps its cleared bounds.
    if (tri->numVerts > 0 && simdProcessor) {
        simdProcessor->MinMax(tri->bounds[0], tri->bounds[1], tri->verts, tri->numVerts);
    } else {
        for (int i = 0; i < tri->numVerts; i++) {
            tri->bounds.AddPoint(tri->verts[i].position);
        }
    }
    modelSurface_t surface;
    surface.identifier = id;
    surface.material = material;
    surface.geometry = tri;
    model->AddSurface(surface);
}

}  // namespace

bool vxBrittleFracture::ModelCallback(renderEntity_t* re, const renderView_t* view) {
    // The render entity carries only a number, so the slot is looked up on each callback. Range,
    // empty slot and class are checked before the cast, as the slot may hold something else by
    // now.
    vxEntity* ent = re->entityNum >= 0 && re->entityNum < MAX_GENTITIES ? gameLocal->entities[re->entityNum] : nullptr;
    if (!ent || !ent->IsOfClass(vxBrittleFracture::Type)) {
        // Inside the renderer a game error would drop the map: the model just stays as it is.
        gameLocal->PrintWarning("vxBrittleFracture::ModelCallback: callback with NULL game entity");
        return false;
    }
    return static_cast<vxBrittleFracture*>(ent)->BuildRenderModel(re, view);
}

float vxBrittleFracture::ShardFade(const vxBrittleShard& shard) const {
    if (shard.InPlace() || gameLocal->time - shard.dropTime < FADE_START_MSEC) {
        return 1.0f;
    }
    // A shard dropped at 1000 and drawn at 4500 has fallen for 3500 ms, is 1500 ms into its fade
    // and gets about 0.5. From 5000 ms after the drop the result is held at 0.
    const float fade = 1.0f - static_cast<float>(gameLocal->time - shard.dropTime - FADE_START_MSEC) * FADE_PER_MSEC;
    return fade < 0.0f ? 0.0f : fade;
}

bool vxBrittleFracture::BuildRenderModel(renderEntity_t* re, const renderView_t* view) {
    if (!view) {
        return false;
    }
    // A change is built at most once per game time. One flagged after this frame's rebuild stays
    // pending until the time moves on.
    const bool changed = renderChanged && lastRenderUpdateTime != gameLocal->time;
    // The first build after a load makes the model the file does not hold, changed or not.
    if (!changed && !rebuildAfterRestore) {
        return false;
    }
    rebuildAfterRestore = false;
    // A rebuild made only for a load leaves the time stamp alone, so it does not use up this
    // frame's chance to show a real change.
    if (changed) {
        lastRenderUpdateTime = gameLocal->time;
        renderChanged = false;
    }
    vxRenderModel* model = re->hModel;
    if (!model) {
        return false;
    }
    int shardTris, decalTris;
    CountTriangles(shards, shardTris, decalTris);
    model->InitEmpty(SNAPSHOT_MODEL_NAME);
    const bool shardBack = MaterialCreatesBackSides(material);
    const bool decalBack = MaterialCreatesBackSides(decalMaterial);
    // EmitWinding shares no vertices between triangles, so each needs three. A square shard with
    // back sides takes 6 vertices and 12 indexes.
    triSurf_t* tris = model->AllocSurfaceTriangles(3 * shardTris, (shardBack ? 6 : 3) * shardTris);
    triSurf_t* decalSurf = model->AllocSurfaceTriangles(3 * decalTris, (decalBack ? 6 : 3) * decalTris);
    if (!tris || !decalSurf) {
        return false;
    }
    // EmitWinding appends at these counters and never resets them, so both must start at zero.
    tris->numVerts = tris->numIndexes = 0;
    decalSurf->numVerts = decalSurf->numIndexes = 0;

    for (int i = 0; i < shards.Num(); i++) {
        const vxBrittleShard& shard = *shards[i];
        const float fade = ShardFade(shard);
        // The fade scales the colour channels as well as alpha: red 1.0 at fade 0.5 is stored as
        // 127.
        const byte color[4] = {ColorByte(re->shaderParms[SHADERPARM_RED] * fade),
                               ColorByte(re->shaderParms[SHADERPARM_GREEN] * fade),
                               ColorByte(re->shaderParms[SHADERPARM_BLUE] * fade), ColorByte(fade)};
        vxPlane plane;
        shard.winding.GetPlane(plane);
        // The winding's plane is relative to the shard, so its normal is only rotated into the
        // world; a direction takes no origin.
        const vxVec3 normal = plane.Normal() * shard.clipModel->GetAxis();
        const vxMat3 frame = normal.ToMat3();
        EmitWinding(tris, shard.winding, *shard.clipModel, frame, color, shardBack);
        for (int k = 0; k < shard.decals.Num(); k++) {
            // Decals use their shard's clip model, frame and colour, so they fall, turn and fade
            // along with it.
            EmitWinding(decalSurf, *shard.decals[k], *shard.clipModel, frame, color, decalBack);
        }
    }
    FinishSurface(model, tris, material, 0);
    FinishSurface(model, decalSurf, decalMaterial, 1);
    return true;
}

void vxBrittleFracture::Present() {
    if (!(thinkFlags & THINK_PRESENT)) {
        return;
    }
    // Cleared first, so one request leads to one update until someone asks again.
    ClearActivityFlags(THINK_PRESENT);
    // The model's vertices are already in world space; any other origin or axis here would move
    // them twice.
    renderEntity.origin.Zero();
    renderEntity.axis.Identity();
    renderEntity.bounds = shardBounds;
    renderEntity.forceUpdate = true;
    if (gameRenderWorld) {
        // A handle of -1 means the render world has no definition for this entity yet.
        if (modelDefHandle == -1) {
            modelDefHandle = gameRenderWorld->AddEntityDef(&renderEntity);
        } else {
            gameRenderWorld->UpdateEntityDef(modelDefHandle, &renderEntity);
        }
    }
    // The load's own presentation changes nothing the saved game had.
    if (presentingRestored) {
        presentingRestored = false;
    } else {
        renderChanged = true;
    }
}

// Tries snd_shatter, then snd_glass from the damage definition, on soundEnt when one is given. If
// neither is set, the pane plays its own snd_bullethole on itself. The definition must not be
// null.
void vxBrittleFracture::PlayHitSound(const vxDict* damageDef, vxEntity* soundEnt) {
    const char* name = damageDef->GetString("snd_shatter", "");
    if (!name[0]) {
        name = damageDef->GetString("snd_glass", "");
    }
    if (name[0] && declManager) {
        vxEntity* on = soundEnt ? soundEnt : this;
        on->StartSoundShader(declManager->FindSoundShader(name), SND_CHANNEL_ANY, 0, false, nullptr);
    } else {
        PlaySoundByKey("snd_bullethole", SND_CHANNEL_ANY, 0, false, nullptr);
    }
}

// Marks a hit without clipping polygons: each decal copies all points of its shard's winding and
// gets new texture coordinates, arranged so that the image covers 0 to 1 around the hit point.
void vxBrittleFracture::AddDecal(const vxVec3& point, const vxVec3& dir, int time, const char* damageDefName,
                                 vxEntity* soundEnt) {
    if (gameLocal->isServer) {
        SendVectors(EVENT_PROJECT_DECAL, point, dir);
    }
    // A hit stamped earlier than the current time leaves its mark silently.
    if (time >= gameLocal->time && damageDefName && damageDefName[0]) {
        if (const vxDict* def = gameLocal->FindEntityDefDict(damageDefName, false)) {
            PlayHitSound(def, soundEnt);
        }
    }

    vxVec3 d = dir;
    d.Normalize();
    const vxMat3 basis = d.ToMat3();
    vxVec3 axisS = basis[1];
    vxVec3 axisT = basis[2];
    // s x t points back where the hit came from.
    if (axisS.Cross(axisT) * d > 0.0f) {
        axisT = -axisT;
    }
    // Turns the decal by a random angle about the hit direction, so that holes do not all look
    // alike. The low 15 bits cover the circle: 8192 of 32768 is a quarter turn.
    const float a = static_cast<float>(gameLocal->random.RandomInt() & 0x7fff) * TWO_PI / 32768.0f;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const vxVec3 es = axisS * ca + axisT * sa;
    const vxVec3 et = axisS * -sa + axisT * ca;
    const float invSize = decalSize != 0.0f ? 1.0f / decalSize : 0.0f;

    for (int i = 0; i < shards.Num(); i++) {
        vxBrittleShard& shard = *shards[i];
        const int n = shard.winding.GetNumPoints();
        vxFixedWinding decal;
        int allOutside = 0xf;
        for (int k = 0; k < n; k++) {
            // With decalSize 40, a corner 10 units along es gets s = 0.75, inside the image; one
            // 30 units along gets 1.25 and sets bit 2.
            const vxVec3 offset = shard.WorldPoint(k) - point;
            const float s = 0.5f + (offset * es) * invSize;
            const float t = 0.5f + (offset * et) * invSize;
            int bits = 0;
            bits |= s < 0.0f ? 1 : 0;
            bits |= 1.0f - s < 0.0f ? 2 : 0;
            bits |= t < 0.0f ? 4 : 0;
            bits |= 1.0f - t < 0.0f ? 8 : 0;
            // Keeps just the bits that all corners share. One left over means the whole polygon
            // lies beyond the same edge of the image; a polygon with corners beyond different
            // edges may still cross it and is kept.
            allOutside &= bits;
            const vxVec5& p = shard.winding[k];
            decal.AddPoint(vxVec5(p.x, p.y, p.z, s, t));
        }
        if (n == 0 || allOutside) {
            continue;
        }
        // Hits kept for late joiners would grow the list without end: the oldest goes first.
        if (shard.decals.Num() >= vxBrittleShard::MAX_DECALS) {
            // The list holds owning pointers in order of arrival, so entry 0 is the oldest and is
            // freed before its slot is removed.
            delete shard.decals[0];
            shard.decals.RemoveIndex(0);
        }
        shard.decals.Append(new vxFixedWinding(decal));
    }
    // New decals reach the screen through Present, which flags the model for a rebuild.
    SetActivityFlags(THINK_PRESENT);
}

void vxBrittleFracture::ApplyWoundEffect(const vxTraceResult& collision, const vxVec3&, const char* damageDefName,
                                         vxEntity* soundEnt) {
    if (!fractureDisabled) {
        AddDecal(collision.c.point, collision.c.normal, gameLocal->time, damageDefName, soundEnt);
    }
    const vxDict* def = damageDefName ? gameLocal->FindEntityDefDict(damageDefName, false) : nullptr;
    if (!def) {
        return;
    }
    // For a working pane AddDecal has already played the sound; a disabled one skipped it, so it
    // is played here and not twice.
    if (fractureDisabled) {
        PlayHitSound(def, soundEnt);
    }
    const char* smoke = def->GetString("smoke_wound_glass", "");
    if (!smoke[0]) {
        return;
    }
    vxDamageEffect* effect = new vxDamageEffect;
    const vxVec3 offset = collision.c.point - renderEntity.origin;
    for (int i = 0; i < 3; i++) {
        // Dot products with the axis rows turn the world offset and normal into the render
        // entity's own space.
        effect->localOrigin[i] = renderEntity.axis[i] * offset;
        effect->localNormal[i] = renderEntity.axis[i] * collision.c.normal;
    }
    effect->time = -1;
    effect->type =
        declManager ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, smoke, true)) : nullptr;
    // Pushed at the head of the list; next must take the old head before it is overwritten, or the
    // earlier effects would be lost.
    effect->next = damageEffects;
    damageEffects = effect;
    if (!(thinkFlags & THINK_DAMAGE_EFFECTS)) {
        SetActivityFlags(THINK_DAMAGE_EFFECTS);
    }
}
