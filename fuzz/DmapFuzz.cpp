// libFuzzer target of the map compiler's first stages: box maps changed by the input bytes
// (plane terms, brushes of up to 400 sides, coordinates beyond the world, mirrored and
// duplicate planes, patches, area portals in entities, unnamed lights) are loaded, given their
// face trees and tree portals, and released. Drop errors of the compiler are caught; anything
// else is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/Dict.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "game/GameEdit.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/BoxMap.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/GameEditDouble.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/TreePortals.h"

namespace {

// Materials by the name's last letter: opaque, translucent, area portal, discrete.
class vxFuzzDecls : public vxDeclManagerDouble {
public:
    vxMaterial materials[4];
    vxFuzzDecls() {
        for (int i = 0; i < 4; i++) {
            materials[i].coverage = i == 1 || i == 2 ? COVERAGE_TRANSLUCENT : COVERAGE_OPAQUE;
            materials[i].contentFlags = i == 2 ? CONTENTS_AREAPORTAL : 1;
            materials[i].surfaceFlags = i == 3 ? SURF_DISCRETE : 0;
        }
    }
    const vxMaterial* FindMaterial(const char* name, bool) override {
        const size_t length = strlen(name);
        return &materials[length ? (name[length - 1] - 'a') & 3 : 0];
    }
};

class vxFuzzGameEdit : public vxGameEditDouble {
public:
    void ParseLightSpawnArgs(const vxDict* args, renderLight_t* light) override {
        memset(static_cast<void*>(light), 0, sizeof(*light));
        light->axis.Identity();
        light->pointLight = true;
        args->GetVector("origin", "", light->origin);
        light->lightRadius = vxVec3(300, 300, 300);
    }
};

vxFuzzFiles files;
vxFuzzDecls decls;
vxFuzzGameEdit edit;

bool Start() {
    StartFuzzEngineCore(&files);
    declManager = &decls;
    gameEdit = &edit;
    R_InitTriSurfData();
    return true;
}

// Reads the input a byte at a time; zeros once it runs out.
struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    int Int16() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }
    bool Done() const { return at >= size; }
};

const char* const MATERIALS[4] = {"textures/fuzz/a", "textures/fuzz/b", "textures/fuzz/c", "textures/fuzz/d"};

vxVec3 Point(vxFuzzBytes& in) {
    // Mostly inside a few rooms, now and then far beyond the world.
    const float scale = (in.Byte() & 15) == 15 ? 4096.0f : 2.0f;
    return vxVec3(in.Int16() * scale / 64.0f, in.Int16() * scale / 64.0f, in.Int16() * scale / 64.0f);
}

void AddBrush(vxBoxMap& map, int entity, vxFuzzBytes& in) {
    vxVec3 a = Point(in), b = Point(in);
    vxVec3 mins(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    vxVec3 maxs(std::fmax(a.x, b.x) + 1, std::fmax(a.y, b.y) + 1, std::fmax(a.z, b.z) + 1);
    const char* sides[6];
    for (const char*& side : sides) {
        side = MATERIALS[in.Byte() & 3];
    }
    vxBoxMap scratch;
    scratch.AddBox(0, mins, maxs, sides);
    vxBoxMap::brush_t brush = scratch.entities[0].brushes[0];
    const int change = in.Byte();
    if (change & 1) {  // a plane term moved
        vxPlane& p = brush.planes[static_cast<size_t>(in.Byte() % 6)];
        (&p.a)[in.Byte() & 3] += in.Int16() / 4096.0f;
    }
    if (change & 2) {  // a duplicate or a mirrored plane
        const vxPlane p = brush.planes[static_cast<size_t>(in.Byte() % 6)];
        brush.planes.push_back((change & 4) ? -p : p);
    }
    if (change & 8) {  // many sides: bevels round the box's middle
        const int extra = in.Byte() + (change & 16 ? 140 : 0);
        const vxVec3 centre = (mins + maxs) * 0.5f;
        const float radius = (maxs - mins).Length() * 0.5f;
        for (int i = 0; i < extra; i++) {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(extra);
            vxPlane p(std::cos(angle), std::sin(angle), 0, 0);
            p.FitThroughPoint(centre + p.Normal() * radius);
            brush.planes.push_back(p);
        }
    }
    map.AddBrush(entity, brush);
}

void AddPatch(vxBoxMap& map, int entity, vxFuzzBytes& in) {
    vxBoxMap::patch_t patch;
    patch.material = MATERIALS[in.Byte() & 3];
    patch.width = 3;
    patch.height = 3;
    const vxVec3 origin = Point(in);
    for (int i = 0; i < 9; i++) {
        patch.points.push_back(origin + vxVec3((i % 3) * 16.0f, (i / 3) * 16.0f, static_cast<float>(in.Byte() & 31)));
    }
    patch.explicitSubdivision = (in.Byte() & 1) != 0;
    patch.horizontal = in.Byte() & 7;
    patch.vertical = in.Byte() & 7;
    map.AddPatch(entity, patch);
}

vxBoxMap MapFromBytes(vxFuzzBytes& in) {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(-256, -256, 0), vxVec3(256, 256, 128), 8, MATERIALS[0]);
    int entity = 0;
    for (int step = 0; step < 64 && !in.Done(); step++) {
        const int what = in.Byte() % 6;
        if (what <= 2) {
            AddBrush(map, entity, in);
        } else if (what == 3) {
            AddPatch(map, entity, in);
        } else if (what == 4) {
            const vxVec3 o = Point(in);
            const bool named = (in.Byte() & 3) != 0;
            vxBoxMap::keys_t keys = {{"classname", (in.Byte() & 1) ? "light" : "func_static"},
                                     {"origin", FormatTempString("%g %g %g", o.x, o.y, o.z)}};
            if (named) {
                keys.push_back({"name", FormatTempString("entity_%d", step)});
            }
            entity = map.AddEntity(keys);
        } else {
            entity = 0;
        }
    }
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    files.files["maps/fuzz.map"] = MapFromBytes(in).Text();
    testCommon.Reset();
    try {
        ResetDmapState();
        if (LoadDMapFile("maps/fuzz", true)) {
            for (int e = 0; e < dmapGlobals.numEntities; e++) {
                vxDmapEntity& entity = dmapGlobals.entities[e];
                if (!entity.primitives) {
                    continue;
                }
                entity.tree = FaceBSP(BuildStructuralFaceList(entity.primitives));
                MakeTreePortals(entity.tree);
            }
        }
    } catch (const vxTestError&) {
        // A drop error of the compiler; the reset below releases what the run left.
    }
    ReleaseCompileData();
    ResetDmapState();
    return 0;
}
