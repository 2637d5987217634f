// The liquid model: its file, the height simulation and the per-view surface.
#include "renderer/models/ModelLiquid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "core/text/Parser.h"
#include "core/text/Token.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"

// Defaults for the keywords a file may leave out, among them a 32 by 32 grid, a 33 ms step and a
// drop every 1000 ms. The pages and deformInfo stay null until InitFromFile reaches BuildGrid.
vxRenderModelLiquid::vxRenderModelLiquid()
    : verts_x(32),
      verts_y(32),
      scale_x(256.0f),
      scale_y(256.0f),
      time(0),
      liquid_type(0),
      stepTime(33),
      seed(0),
      randomState(0),
      shader(declManager->FindMaterial("")),
      deformInfo(nullptr),
      density(0.97f),
      drop_height(4.0f),
      drop_radius(4),
      drop_delay(1000.0f),
      pages(16),
      page1(nullptr),
      page2(nullptr),
      verts(16),
      nextDrop(0) {}

vxRenderModelLiquid::~vxRenderModelLiquid() {
    pages.Clear();
    verts.Clear();
    // The topology lives as long as the model.
    R_FreeDeformInfo(deformInfo);
}

// A linear congruential step in unsigned arithmetic, where overflow wraps instead of being
// undefined. The low 15 bits are returned, so results run from 0 to 32767; a state of 0 yields 1,
// then 3534.
int vxRenderModelLiquid::Random() {
    randomState = static_cast<int>(static_cast<uint32_t>(randomState) * 69069u + 1u);
    return randomState & 0x7fff;
}

static bool Is(const vxToken& token, const char* keyword) { return vxStr::CompareNoCase(token.c_str(), keyword) == 0; }

// A number after a keyword, with an optional minus sign. A missing or non-numeric value is a
// warning, so a bad file gives the default model instead of ending the map load.
static bool ReadNumber(vxParser& parser, const vxToken& keyword, vxToken& number, bool& negative) {
    negative = false;
    if (!parser.ReadToken(&number)) {
        parser.Warning("Missing value for '%s'.  Using default model.", keyword.c_str());
        return false;
    }
    // The sign arrives as its own token: -0.5 is read as a minus and then 0.5. It is reported
    // through negative, and the caller applies it.
    if (number.type == TOKEN_PUNCTUATION && number == "-") {
        negative = true;
        if (!parser.ReadToken(&number)) {
            parser.Warning("Missing value for '%s'.  Using default model.", keyword.c_str());
            return false;
        }
    }
    if (number.type != TOKEN_NUMBER) {
        parser.Warning("Invalid value '%s' for '%s'.  Using default model.", number.c_str(), keyword.c_str());
        return false;
    }
    return true;
}

static bool ReadFloat(vxParser& parser, const vxToken& keyword, float& value) {
    vxToken number;
    bool negative;
    if (!ReadNumber(parser, keyword, number, negative)) {
        return false;
    }
    const float magnitude = TokenFloatToSingle(number.GetFloatValue());
    // value is assigned only after this test, so a number rejected here leaves the caller's
    // setting unchanged.
    if (!std::isfinite(magnitude)) {
        parser.Warning("Value '%s' for '%s' is out of range.  Using default model.", number.c_str(), keyword.c_str());
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

static bool ReadInt(vxParser& parser, const vxToken& keyword, int& value) {
    vxToken number;
    bool negative;
    if (!ReadNumber(parser, keyword, number, negative)) {
        return false;
    }
    const unsigned magnitude = number.GetIntValue();
    // Negating in unsigned arithmetic avoids signed overflow: for -5, 0u - 5 is 4294967291, which
    // converts to -5.
    value = static_cast<int>(negative ? 0u - magnitude : magnitude);
    return true;
}

// Takes keywords in any order until the tokens run out; a repeated one overrides the earlier
// value. Members are set while reading, so a false return can leave some of them changed. The
// sizes go back to the caller because the spacing also depends on vertex counts that may come
// later in the file.
bool vxRenderModelLiquid::ParseFile(vxParser& parser, float& size_x, float& size_y) {
    vxToken token;
    float f;
    int n;
    while (parser.ReadToken(&token)) {
        if (Is(token, "seed")) {
            if (!ReadInt(parser, token, seed)) {
                return false;
            }
        } else if (Is(token, "size_x")) {
            if (!ReadFloat(parser, token, size_x)) {
                return false;
            }
        } else if (Is(token, "size_y")) {
            if (!ReadFloat(parser, token, size_y)) {
                return false;
            }
        } else if (Is(token, "verts_x") || Is(token, "verts_y")) {
            if (!ReadFloat(parser, token, f)) {
                return false;
            }
            // At least 2 per side, because the spacing and the texture coordinates divide by the
            // count minus one.
            const int count = vxMath::FloatToIntSat(f);
            // Above the limit the two pages and the vertices would take gigabytes.
            if (count < 2 || count > LIQUID_MAX_VERTS_PER_SIDE) {
                parser.Warning("Invalid # of verts.  Using default model.");
                return false;
            }
            (Is(token, "verts_x") ? verts_x : verts_y) = count;
        } else if (Is(token, "liquid_type")) {
            if (!ReadInt(parser, token, n)) {
                return false;
            }
            if (n < 1 || n > 3) {
                parser.Warning("Invalid liquid_type.  Using default model.");
                return false;
            }
            // Stored from zero: the file's 1, 2 and 3 become 0, 1 and 2, the values Update
            // switches on.
            liquid_type = n - 1;
        } else if (Is(token, "density")) {
            if (!ReadFloat(parser, token, density)) {
                return false;
            }
        } else if (Is(token, "drop_height")) {
            if (!ReadFloat(parser, token, drop_height)) {
                return false;
            }
        } else if (Is(token, "drop_radius")) {
            if (!ReadInt(parser, token, drop_radius)) {
                return false;
            }
        } else if (Is(token, "drop_delay")) {
            if (!ReadFloat(parser, token, f)) {
                return false;
            }
            // Seconds in the file, milliseconds in the member, to match time and nextDrop: 0.5
            // becomes 500.
            drop_delay = static_cast<float>(vxMath::FloatToIntSat(f * 1000.0f));
        } else if (Is(token, "shader")) {
            vxToken materialName;
            if (!parser.ReadToken(&materialName)) {
                parser.Warning("Missing value for '%s'.  Using default model.", token.c_str());
                return false;
            }
            shader = declManager->FindMaterial(materialName.c_str());
        } else if (Is(token, "update_rate")) {
            if (!ReadFloat(parser, token, f)) {
                return false;
            }
            if (!(f > 0.0f && f <= 60.0f)) {
                parser.Warning("Invalid update_rate.  Must be between 0 and 60.  Using default model.");
                return false;
            }
            // Whole milliseconds: a rate of 30 gives 33 and 60 gives 16. A rate above 1000 would
            // truncate to 0, and InstantiateDynamicModel divides by this step.
            stepTime = static_cast<int>(1000.0f / f);
        } else {
            parser.Warning("Unknown parameter '%s'.  Using default model.", token.c_str());
            return false;
        }
    }
    return true;
}

// The order of the later steps matters: parsing settles the counts, the spacing follows from them,
// BuildGrid allocates by both, and Reset needs the pages BuildGrid made.
void vxRenderModelLiquid::InitFromFile(const char* fileName) {
    name = fileName;
    // A read that fails after counts changed must not leave the old grid to be drawn with
    // the new counts.
    R_FreeDeformInfo(deformInfo);
    deformInfo = nullptr;
    pages.Clear();
    verts.Clear();
    page1 = page2 = nullptr;
    vxParser parser(LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
    if (!parser.loadFile(fileName)) {
        MakeDefaultModel();
        return;
    }
    float size_x = static_cast<float>(verts_x) * scale_x;
    float size_y = static_cast<float>(verts_y) * scale_y;
    if (!ParseFile(parser, size_x, size_y)) {
        MakeDefaultModel();
        return;
    }
    // There is one interval fewer than there are vertices. In a new object the width starts as 32
    // * 256 = 8192, so a file that sets only verts_x, to 65, gets a spacing of 8192 / 64 = 128.
    scale_x = size_x / static_cast<float>(verts_x - 1);
    scale_y = size_y / static_cast<float>(verts_y - 1);
    BuildGrid();
    // No buffer is requested; the call is made for the time stamp.
    fileSystem->ReadFile(fileName, nullptr, &timestamp);
    Reset();
}

void vxRenderModelLiquid::BuildGrid() {
    const int numVerts = verts_x * verts_y;
    // One list holds both height pages back to back. page1 and page2 point into it, so code that
    // resizes the list must set them again.
    pages.SetNum(2 * numVerts);
    page1 = &pages[0];
    page2 = page1 + numVerts;
    verts.SetNum(numVerts);
    for (int y = 0; y < verts_y; y++) {
        for (int x = 0; x < verts_x; x++) {
            const int i = y * verts_x + x;
            page1[i] = 0.0f;
            page2[i] = 0.0f;
            vxDrawVert& v = verts[i];
            std::memset(&v, 0, sizeof(v));
            v.position = vxVec3(static_cast<float>(x) * scale_x, static_cast<float>(y) * scale_y, 0.0f);
            // The texture spans the grid once, with the second coordinate running from 0 down to
            // -1.
            v.texCoord = vxVec2(static_cast<float>(x) / static_cast<float>(verts_x - 1),
                                -static_cast<float>(y) / static_cast<float>(verts_y - 1));
        }
    }

    vxList<int32_t> tris(16);
    tris.SetNum(6 * (verts_x - 1) * (verts_y - 1));
    int n = 0;
    for (int y = 0; y < verts_y - 1; y++) {
        for (int x = 0; x < verts_x - 1; x++) {
            const int i = y * verts_x + x;
            const int w = verts_x;
            // Two triangles that share the diagonal from i + 1 to i + w, clockwise seen from
            // above. With verts_x of 3 the first cell is 1, 0, 3 and 3, 4, 1.
            const int32_t cell[6] = {i + 1, i, i + w, i + w, i + w + 1, i + 1};
            for (int k = 0; k < 6; k++) {
                tris[n++] = cell[k];
            }
        }
    }
    deformInfo = R_BuildDeformInfo(numVerts, &verts[0], n, &tris[0], true);

    // A fixed box with room for waves of ten drop heights up and down: a drop_height of 4 gives
    // -40 to 40. It is not updated as the water moves.
    bounds[0] = vxVec3(0.0f, 0.0f, -10.0f * drop_height);
    bounds[1] = vxVec3(static_cast<float>(verts_x - 1) * scale_x, static_cast<float>(verts_y - 1) * scale_y,
                       10.0f * drop_height);
}

// Returns the simulation to flat water at time 0. Restoring the seed makes the same sequence of
// drops come again.
void vxRenderModelLiquid::Reset() {
    const int numVerts = verts_x * verts_y;
    // Without a built grid, as after a failed load, there is nothing to clear and &pages[0] would
    // not be valid.
    if (pages.Num() < 2 * numVerts) {
        return;
    }
    // Update swaps these pointers, so after an odd number of steps they are the other way round.
    page1 = &pages[0];
    page2 = page1 + numVerts;
    randomState = seed;
    // With time also at 0, the first Update already finds time past nextDrop and lets a drop fall.
    nextDrop = 0;
    time = 0;
    for (int i = 0; i < numVerts; i++) {
        page1[i] = 0.0f;
        page2[i] = 0.0f;
        verts[i].position.z = 0.0f;
    }
}

// The box from BuildGrid, the same for every entity; the generated model carries the tighter
// bounds of its current surface.
vxBounds vxRenderModelLiquid::Bounds(const renderEntity_t*) const { return bounds; }

// The cosine polynomial the drops are shaped with.
static float DropCos(float a) {
    // Even powers up to the tenth, in nested form. WaterDrop passes angles from 0 at the centre
    // towards half pi at the rim, where the result falls from 1 to about 0.
    const float a2 = a * a;
    return 1.0f + a2 * (-0.5f + a2 * (0.04166664f + a2 * (-0.0013888397f + a2 * (2.47609e-05f + a2 * (-2.605e-07f)))));
}

// A random grid position that keeps a drop of the radius off the border; 64-bit sums so that
// a file's huge radius cannot overflow.
static int RandomDropPosition(vxRenderModelLiquid& liquid, int count, int r) {
    // The number of allowed positions, which run from r + 1 to count - r - 1. A count of 32 and a
    // radius of 4 give 23 positions, 5 to 27.
    const int64_t range = static_cast<int64_t>(count) - 2 * static_cast<int64_t>(r) - 1;
    // A remainder by zero is undefined. A count of 9 with a radius of 4 gets here and yields 5.
    if (range == 0) {
        return r + 1;
    }
    // A radius too big for the grid makes range negative. The remainder takes the sign of
    // Random(), so it is still not negative, and WaterDrop clips the drop to the grid.
    return static_cast<int>(r + 1 + liquid.Random() % range);
}

// Adds a round bump to the page. A negative x or y asks for a random position; x is drawn before
// y, and swapping the two would change the drops a seed produces.
void vxRenderModelLiquid::WaterDrop(int x, int y, float* page) {
    const int r = drop_radius;
    if (x < 0) {
        x = RandomDropPosition(*this, verts_x, r);
    }
    if (y < 0) {
        y = RandomDropPosition(*this, verts_y, r);
    }
    // The positive side stops one short of the radius; borders are never touched.
    const int64_t left = std::max<int64_t>(-static_cast<int64_t>(r), 1 - static_cast<int64_t>(x));
    // With verts_x of 32, a radius of 4 and x of 27, left is -4 and right is 3, so columns 23 to
    // 30 are visited and border column 31 is left alone.
    const int64_t right = std::min<int64_t>(r, static_cast<int64_t>(verts_x) - 1 - x) - 1;
    const int64_t top = std::max<int64_t>(-static_cast<int64_t>(r), 1 - static_cast<int64_t>(y));
    const int64_t bottom = std::min<int64_t>(r, static_cast<int64_t>(verts_y) - 1 - y) - 1;
    const float radiusSqr = static_cast<float>(r) * static_cast<float>(r);
    for (int64_t dy = top; dy <= bottom; dy++) {
        for (int64_t dx = left; dx <= right; dx++) {
            const float distSqr = static_cast<float>(dx * dx + dy * dy);
            // The strict test also drops the offset of exactly -r, so an unclipped bump is
            // symmetric although the loop limits are not.
            if (!(distSqr < radiusSqr)) {
                continue;
            }
            const float f = distSqr / radiusSqr;
            // f * InvSqrt(f) is the square root of f, the distance as a fraction of the radius. At
            // distance 2 of radius 4, f is 0.25, the angle is a quarter pi, and a drop_height of 4
            // adds about 2.83.
            const float a = f * vxMath::InvSqrt(f) * vxMath::HalfPi;
            page[(y + dy) * verts_x + (x + dx)] += drop_height * DropCos(a);
        }
    }
}

// Advances the simulation by one step. After the swap page2 holds the current heights and page1
// those of the step before, which are overwritten with the new ones.
void vxRenderModelLiquid::Update() {
    time += stepTime;
    float* swap = page1;
    page1 = page2;
    page2 = swap;

    if (time > nextDrop) {
        // The drop goes into page2, the page the new heights are computed from, so it begins to
        // spread within this same step.
        WaterDrop(-1, -1, page2);
        nextDrop = vxMath::FloatToIntSat(static_cast<float>(time) + drop_delay);
    } else if (static_cast<float>(time) < static_cast<float>(nextDrop) - drop_delay) {
        // A drop scheduled more than one delay ahead is pulled back: at time 100 with a delay of
        // 1000, a nextDrop of 5000 becomes 1100.
        nextDrop = vxMath::FloatToIntSat(static_cast<float>(time) + drop_delay);
    }

    const int w = verts_x;
    // Border cells are skipped, which keeps all eight neighbours inside the page and leaves the
    // edge at height 0, so waves meet a fixed rim.
    for (int y = 1; y < verts_y - 1; y++) {
        for (int x = 1; x < verts_x - 1; x++) {
            const float* p = page2 + y * w + x;
            const float s8 = p[-w - 1] + p[-w] + p[-w + 1] + p[-1] + p[1] + p[w - 1] + p[w] + p[w + 1];
            const float s9 = s8 + p[0];
            float& out = page1[y * w + x];
            // Cases 0 and 1 take twice the mean of nine or eight cells minus the older height
            // still in out, which makes the water oscillate; the default just averages nine cells.
            // A lone height of 4 in still water with density 0.97 gives a neighbour about 0.86,
            // 0.97 or 0.43.
            switch (liquid_type) {
                case 0: out = density * (s9 * 0.22222222f - out); break;
                case 1: out = density * (s8 * 0.25f - out); break;
                default: out = s9 * density * 0.11111111f; break;
            }
        }
    }
}

// Builds a drawable surface between the last two steps: lerp 0 shows page2, 1 shows page1, and
// 0.25 between heights 4 and 8 gives 5. deformInfo must exist, which the caller checks.
modelSurface_t vxRenderModelLiquid::GenerateSurface(float lerp) {
    const int numVerts = verts_x * verts_y;
    for (int i = 0; i < numVerts; i++) {
        verts[i].position.z = page1[i] * lerp + (1.0f - lerp) * page2[i];
    }

    triSurf_t* tri = R_AllocStaticTriSurf();
    // The topology's arrays are shared: only the vertices belong to this surface.
    tri->topologyBorrowed = true;
    // These pointers stay valid only as long as deformInfo does, so the surface must not outlive
    // the model's current grid.
    tri->numIndexes = deformInfo->numIndexes;
    tri->indexes = deformInfo->indexes;
    tri->silIndexes = deformInfo->silIndexes;
    tri->numMirrorVerts = deformInfo->numMirrorVerts;
    tri->mirrorVerts = deformInfo->mirrorVerts;
    tri->numDupVerts = deformInfo->numDupVerts;
    tri->dupVerts = deformInfo->dupVerts;
    tri->numSilEdges = deformInfo->numSilEdges;
    tri->silEdges = deformInfo->silEdges;
    tri->dominantTris = deformInfo->dominantTris;
    tri->numVerts = deformInfo->numOutputVerts;
    R_AllocStaticTriSurfVerts(tri, tri->numVerts);
    std::memcpy(tri->verts, &verts[0], deformInfo->numSourceVerts * sizeof(tri->verts[0]));
    // The mirrored vertices fill the end of the array, each a copy of the source vertex it names.
    // They change with the waves, so they are copied anew after the source vertices are in place.
    const int firstMirror = deformInfo->numOutputVerts - deformInfo->numMirrorVerts;
    for (int k = 0; k < deformInfo->numMirrorVerts; k++) {
        tri->verts[firstMirror + k] = tri->verts[deformInfo->mirrorVerts[k]];
    }

    R_BoundTriSurf(tri);
    if (!r_useDeferredTangents.GetBool()) {
        R_DeriveTriSurfTangents(tri, true);
    }

    modelSurface_t surf;
    surf.identifier = 0;
    surf.material = shader;
    surf.geometry = tri;
    return surf;
}

// Brings the simulation up to the view's time and returns a new model, replacing the cached one,
// which is deleted even when null is returned. The entity is not read, so all entities using this
// model share one body of water.
vxRenderModel* vxRenderModelLiquid::InstantiateDynamicModel(const renderEntity_t*, const viewDef_t* view,
                                                            vxRenderModel* cachedModel) {
    delete cachedModel;
    if (deformInfo == nullptr) {
        return nullptr;
    }

    const int t = view != nullptr ? view->renderView.time : 0;
    // Whole steps only: with time 330, a view at 400 and a step of 33, two steps run and time
    // reaches 396. A view earlier than time runs none.
    int steps = (t - time) / stepTime;
    if (steps > LIQUID_MAX_STEPS_PER_VIEW) {
        // After a long gap the excess steps are skipped by moving the clock alone, so their waves
        // and drops are not computed and the cost per view stays bounded.
        time += (steps - LIQUID_MAX_STEPS_PER_VIEW) * stepTime;
        steps = LIQUID_MAX_STEPS_PER_VIEW;
    }
    for (int i = 0; i < steps; i++) {
        Update();
    }
    // Taken after the loop, because Update moves time. The remainder of the example above is 4 /
    // 33, a blend of about 0.12.
    const float lerp = static_cast<float>(t - time) / static_cast<float>(stepTime);

    vxRenderModelStatic* model = new vxRenderModelStatic;
    const modelSurface_t surf = GenerateSurface(lerp);
    model->AddSurface(surf);
    // GenerateSurface has already computed these bounds from the blended heights.
    model->bounds = surf.geometry->bounds;
    return model;
}
