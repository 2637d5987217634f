// Trail generators: the ribbon's points, its fade to black and the strip built for the renderer.
#include "game/items/TrailGenerator.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/math/Matrix.h"
#include "core/simd/Simd.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/gamesys/GameTime.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"

namespace {

const char* const SNAPSHOT_MODEL_NAME = "_TrailGenerator_Snapshot_";
const float NEVER_CULLED = 100000.0f;
const int GAME_FRAME_MSEC = 16;

// Pairs kept from "numFrames": numFrames + 1 pairs, at least 2; huge counts saturate.
int MaxPointsFor(int numFrames) {
    if (numFrames <= 0) {
        return 4;
    }
    const int64_t wanted = 2 * (static_cast<int64_t>(numFrames) + 1);
    return wanted > INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(wanted);
}

// What every corner of a quad shares: its frame (normal and tangents) and an opaque white, laid
// out as the vertex holds them from its normal on.
struct vxCornerLook {
    float frame[9];
    byte color[4];
};
static_assert(sizeof(vxCornerLook) == sizeof(vxDrawVert) - offsetof(vxDrawVert, normal),
              "the look is the vertex's tail");

void SetLook(vxCornerLook& look, const vxMat3& frame) {
    memcpy(look.frame, frame.ToFloatPtr(), sizeof(look.frame));
    memset(look.color, 255, sizeof(look.color));
}

void SetVertex(vxDrawVert& v, const vxVec5& corner, const vxCornerLook& look) {
    v.position.Set(corner.x, corner.y, corner.z);
    v.texCoord.Set(corner.s, corner.t);
    memcpy(&v.normal, &look, sizeof(look));
}

// vxBounds::AddPoint's compares, without its branches: a corner is kept unless strictly passed.
float Lower(float v, float bound) { return v < bound ? v : bound; }
float Higher(float v, float bound) { return v > bound ? v : bound; }
void Widen(vxVec3& mins, vxVec3& maxs, const vxVec3& p) {
    mins.Set(Lower(p.x, mins.x), Lower(p.y, mins.y), Lower(p.z, mins.z));
    maxs.Set(Higher(p.x, maxs.x), Higher(p.y, maxs.y), Higher(p.z, maxs.z));
}

vxVec5 Corner(const vxVec3& p, float s, float t) { return vxVec5(p.x, p.y, p.z, s, t); }

// The plane normal of the first three corners as a winding of them gives it: about their
// centre, snapped to an axis it lies on; without building a winding per quad.
vxVec3 TriangleNormal(const vxVec5* c) {
    const vxVec3 p0(c[0].x, c[0].y, c[0].z);
    const vxVec3 p1(c[1].x, c[1].y, c[1].z);
    const vxVec3 p2(c[2].x, c[2].y, c[2].z);
    const vxVec3 center = (p0 + p1 + p2) * (1.0f / 3.0f);
    vxVec3 normal = (p1 - center).Cross(p0 - center);
    normal.Normalize();
    normal.SnapToAxis();
    return normal;
}

}  // namespace

vxTrailGeneratorLocal::vxTrailGeneratorLocal()
    : uid(0),
      slot(0),
      initialised(false),
      enabled(false),
      fading(false),
      colorStep(0.0f, 0.0f, 0.0f),
      fadeTime(0),
      fadeEndTime(0),
      maxPoints(0),
      material(nullptr),
      definition(nullptr),
      renderHandle(-1),
      lastBuildTime(-1),
      dirty(false) {
    memset(static_cast<void*>(&renderEntity), 0, sizeof(renderEntity));
    points.SetGranularity(2);
}

vxTrailGeneratorLocal::~vxTrailGeneratorLocal() {
    if (initialised) {
        FreeRenderEntity();
        FreeModel();
    }
}

void vxTrailGeneratorLocal::Init(int newUid, int newSlot) {
    if (initialised) {
        gameLocal->RaiseError("Cannot initialize the same trail twice");
    }
    uid = newUid;
    slot = newSlot;
    enabled = false;
    fading = false;
    colorStep.Zero();
    fadeTime = fadeEndTime = maxPoints = 0;
    material = nullptr;
    definition = nullptr;
    definitionName.Clear();
    points.Clear();
    points.SetGranularity(2);

    memset(static_cast<void*>(&renderEntity), 0, sizeof(renderEntity));
    renderEntity.entityNum = slot;
    renderEntity.bounds =
        vxBounds(vxVec3(-NEVER_CULLED, -NEVER_CULLED, -NEVER_CULLED), vxVec3(NEVER_CULLED, NEVER_CULLED, NEVER_CULLED));
    renderEntity.axis.Identity();
    renderEntity.origin.Zero();
    for (int i = 0; i < 4; i++) {
        renderEntity.shaderParms[SHADERPARM_RED + i] = 1.0f;
    }
    NewSnapshotModel();
    renderEntity.callback = ModelCallback;
    renderEntity.noShadow = true;

    renderHandle = -1;
    lastBuildTime = -1;
    dirty = false;
    initialised = true;
}

void vxTrailGeneratorLocal::NewSnapshotModel() {
    renderEntity.hModel = renderModelManager ? renderModelManager->AllocModel() : nullptr;
    if (renderEntity.hModel) {
        renderEntity.hModel->InitEmpty(SNAPSHOT_MODEL_NAME);
    }
}

void vxTrailGeneratorLocal::FreeModel() {
    if (renderEntity.hModel && renderModelManager) {
        renderModelManager->FreeModel(renderEntity.hModel);
    }
    renderEntity.hModel = nullptr;
}

void vxTrailGeneratorLocal::SetColor(const vxVec3& color) {
    for (int i = 0; i < 3; i++) {
        renderEntity.shaderParms[SHADERPARM_RED + i] = color[i];
    }
}

void vxTrailGeneratorLocal::StartFromDef(const char* defName) {
    const vxDict* def = gameLocal->FindEntityDefDict(defName, false);
    if (!def) {
        gameLocal->RaiseError("Unknown def '%s'", defName);
    }
    if (definition && definition == def) {
        Restart();
        return;
    }
    fadeTime = def->GetInt("fadeTime", "200");
    if (fadeTime < 0) {
        fadeTime = 0;
    }
    maxPoints = MaxPointsFor(def->GetInt("numFrames", "10"));
    vxVec3 color;
    def->GetVector("color", "1 1 1", color);
    SetColor(color);
    material = gameLocal->FindMaterial(def->GetString("mtr_surface"));

    definition = def;
    definitionName = defName;
    dirty = true;
    enabled = true;
    fading = false;
    UpdateRenderEntity();
}

void vxTrailGeneratorLocal::Restart() {
    if (!definition) {
        gameLocal->PrintWarning("Trying to restart a trail without a def!\n");
        return;
    }
    vxVec3 color;
    definition->GetVector("color", "1 1 1", color);
    SetColor(color);
    dirty = true;
    enabled = true;
    fading = false;
    UpdateRenderEntity();
}

void vxTrailGeneratorLocal::FadeOut() {
    if (fadeTime > 0) {
        const float perFrame = static_cast<float>(GAME_FRAME_MSEC) / static_cast<float>(fadeTime);
        for (int i = 0; i < 3; i++) {
            colorStep[i] = -renderEntity.shaderParms[SHADERPARM_RED + i] * perFrame;
        }
        enabled = true;
        fading = true;
        fadeEndTime = vxGameTime::TimeAfterMs(gameLocal->time, fadeTime);
        UpdateRenderEntity();
    } else if (enabled) {
        Disable();
    }
}

void vxTrailGeneratorLocal::Disable() {
    if (!enabled) {
        return;
    }
    points.Clear();
    enabled = false;
    fading = false;
    dirty = true;
    FreeRenderEntity();
}

void vxTrailGeneratorLocal::AddPoints(const vxVec3& first, const vxVec3& second) {
    if (!enabled) {
        gameLocal->PrintWarning("Cannot add points to a disabled trail!");
        return;
    }
    // The count check also holds for a restored max below 2, which would empty the list.
    while (points.Num() >= maxPoints && points.Num() >= 2) {
        points.RemoveIndex(0);
        points.RemoveIndex(0);
    }
    points.Append(first);
    points.Append(second);
    dirty = true;
}

void vxTrailGeneratorLocal::RemovePoints() {
    if (!enabled) {
        gameLocal->PrintWarning("Cannot remove points to a disabled trail!");
        return;
    }
    if (points.Num() < 2) {
        return;
    }
    points.RemoveIndex(0);
    points.RemoveIndex(0);
    dirty = true;
}

void vxTrailGeneratorLocal::ThinkFade() {
    if (fadeEndTime > gameLocal->time) {
        for (int i = 0; i < 3; i++) {
            renderEntity.shaderParms[SHADERPARM_RED + i] += colorStep[i];
        }
        UpdateRenderEntity();
    } else if (enabled) {
        Disable();
    }
}

void vxTrailGeneratorLocal::UpdateRenderEntity() {
    if (!gameRenderWorld) {
        return;
    }
    if (renderHandle == -1) {
        renderHandle = gameRenderWorld->AddEntityDef(&renderEntity);
    } else {
        gameRenderWorld->UpdateEntityDef(renderHandle, &renderEntity);
    }
}

void vxTrailGeneratorLocal::FreeRenderEntity() {
    if (renderHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(renderHandle);
    }
    renderHandle = -1;
}

bool vxTrailGeneratorLocal::ModelCallback(renderEntity_t* re, const renderView_t* view) {
    vxTrailManager* manager = gameLocal ? gameLocal->trailManager : nullptr;
    vxTrailGenerator* trail = manager ? manager->GetTrail(re->entityNum) : nullptr;
    if (!trail) {
        // Inside the renderer a game error would drop the map: the model just stays as it is.
        gameLocal->PrintWarning("vxTrailGenerator::ModelCallback: callback with NULL trailGen");
        return false;
    }
    if (!trail->IsDirty()) {
        return false;
    }
    return trail->BuildModel(re, view);
}

bool vxTrailGeneratorLocal::BuildModel(renderEntity_t* re, const renderView_t* view) {
    if (!view || lastBuildTime == gameLocal->time) {
        return false;
    }
    lastBuildTime = gameLocal->time;
    dirty = false;

    vxRenderModel* model = re->hModel;
    if (!model) {
        return false;
    }
    const int n = points.Num();
    model->InitEmpty(SNAPSHOT_MODEL_NAME);
    if (n <= 3) {
        return true;
    }

    const int numTris = n - 2;
    const bool backSides = MaterialCreatesBackSides(material);
    triSurf_t* tri = model->AllocSurfaceTriangles(3 * numTris, (backSides ? 6 : 3) * numTris);
    if (!tri) {
        return true;
    }
    tri->numVerts = 0;
    tri->numIndexes = 0;

    // The bounds grow as the corners are written, in the order the vertices hold them: the
    // same compares as a pass over the vertices, which meets each corner again only after it
    // first met it. An empty pass gives the start values that pass would use.
    vxBounds& bounds = tri->bounds;
    if (simdProcessor) {
        simdProcessor->MinMax(bounds[0], bounds[1], static_cast<const vxVec3*>(nullptr), 0);
    } else {
        bounds.Clear();
    }
    vxVec3 mins = bounds[0];
    vxVec3 maxs = bounds[1];
    Widen(mins, maxs, points[0]);
    Widen(mins, maxs, points[1]);

    const float step = 2.0f / static_cast<float>(numTris);
    float t = 1.0f;
    vxVec5 corners[4];
    vxVec3 frameNormal;
    vxCornerLook look;
    bool haveFrame = false;
    // Written through locals: stores through the vertex pointer could reach the surface's own
    // fields, which would then be read again at every vertex.
    const vxVec3* p = &points[0];
    vxDrawVert* out = tri->verts;
    for (int i = 0; i < n - 3; i += 2) {
        const float tOld = t;
        t -= step;
        if (t < 0.0f) {
            t = 0.0f;
        }
        corners[0] = Corner(p[i], 0.0f, tOld);
        corners[1] = Corner(p[i + 1], 1.0f, tOld);
        corners[2] = Corner(p[i + 3], 1.0f, t);
        corners[3] = Corner(p[i + 2], 0.0f, t);
        Widen(mins, maxs, p[i + 3]);
        Widen(mins, maxs, p[i + 2]);
        // Neighbouring quads of a trail mostly share their snapped normal, and with it the frame.
        const vxVec3 normal = TriangleNormal(corners);
        if (!haveFrame || memcmp(&normal, &frameNormal, sizeof(normal)) != 0) {
            SetLook(look, normal.ToMat3());
            frameNormal = normal;
            haveFrame = true;
        }
        // The quad's two triangles: corners 0 1 2 and 0 2 3.
        SetVertex(out[0], corners[0], look);
        SetVertex(out[1], corners[1], look);
        SetVertex(out[2], corners[2], look);
        SetVertex(out[3], corners[0], look);
        SetVertex(out[4], corners[2], look);
        SetVertex(out[5], corners[3], look);
        out += 6;
    }
    bounds[0] = mins;
    bounds[1] = maxs;
    const int numVerts = static_cast<int>(out - tri->verts);
    // Every triangle has vertices of its own; a back side repeats it with the first two swapped.
    int32_t* idx = tri->indexes;
    for (int base = 0; base < numVerts; base += 3) {
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx += 3;
        if (backSides) {
            idx[0] = base + 1;
            idx[1] = base;
            idx[2] = base + 2;
            idx += 3;
        }
    }
    tri->numVerts = numVerts;
    tri->numIndexes = static_cast<int>(idx - tri->indexes);
    tri->tangentsDerived = true;
    modelSurface_t surface;
    surface.identifier = 0;
    surface.material = material;
    surface.geometry = tri;
    model->AddSurface(surface);
    return true;
}

void vxTrailGeneratorLocal::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(uid);
    savefile->WriteInt(slot);
    savefile->WriteBool(initialised);
    savefile->WriteBool(enabled);
    savefile->WriteBool(fading);
    savefile->WriteVec3(colorStep);
    savefile->WriteInt(fadeTime);
    savefile->WriteInt(fadeEndTime);
    savefile->WriteInt(maxPoints);
    savefile->WriteMaterial(material);
    savefile->WriteString(definitionName.c_str());
    savefile->WriteRenderEntity(renderEntity);
    savefile->WriteRenderHandle(renderHandle);
    savefile->WriteInt(lastBuildTime);
    savefile->WriteBool(dirty);
}

void vxTrailGeneratorLocal::Restore(vxRestoreGame* savefile) {
    // A trail read over an old one gives the old one's render resources back first.
    if (initialised) {
        FreeRenderEntity();
        FreeModel();
    }
    savefile->ReadInt(uid);
    savefile->ReadInt(slot);
    savefile->ReadBool(initialised);
    savefile->ReadBool(enabled);
    savefile->ReadBool(fading);
    savefile->ReadVec3(colorStep);
    savefile->ReadInt(fadeTime);
    savefile->ReadInt(fadeEndTime);
    savefile->ReadInt(maxPoints);
    savefile->ReadMaterial(material);
    savefile->ReadString(definitionName);
    definition = definitionName.Length() ? gameLocal->FindEntityDefDict(definitionName.c_str(), true) : nullptr;
    points.Clear();
    points.SetGranularity(2);
    savefile->ReadRenderEntity(renderEntity);
    int savedHandle;
    savefile->ReadInt(savedHandle);
    savefile->ReadInt(lastBuildTime);
    savefile->ReadBool(dirty);

    renderEntity.entityNum = slot;
    NewSnapshotModel();
    renderEntity.callback = ModelCallback;
    renderEntity.noShadow = true;
    // The trail now owns a model and maybe a handle: the destructor must give them back.
    initialised = true;
    renderHandle = -1;
    if (savedHandle != -1) {
        UpdateRenderEntity();
    }
}
