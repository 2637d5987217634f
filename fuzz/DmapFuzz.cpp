// libFuzzer targets of the map compiler's stages up to the areas. dmap_fuzz: box maps changed
// by the input bytes (plane terms, brushes of up to 400 sides, coordinates beyond the world,
// mirrored and duplicate planes, patches, area portals in entities, unnamed lights) are loaded,
// compiled entity by entity and released. dmapareas_fuzz: the same maps checked as they
// compile: a sealed world gives every open leaf an area, a leaked one writes a leak line whose
// points lie on the tree's portals. procwrite_fuzz: sealed maps written to a ".proc" in memory
// and read back by the render world's reader and the collision manager's node reader, which
// must read them without an error and find the areas, portals, models and nodes written. Drop errors of the compiler
// are caught; anything else is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionModelLocal.h"
#include "core/lib/Dict.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "game/GameEdit.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/support/BoxMap.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/GameEditDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/OutputFile.h"
#include "tools/mapcompiler/TreePortals.h"

namespace {

const char* const MATERIALS[4] = {"textures/fuzz/a", "textures/fuzz/b", "textures/fuzz/c", "textures/fuzz/d"};

// Materials by the name's last letter: opaque, translucent, area portal, discrete. Each has a
// record with its name, which the written file carries.
class vxFuzzDecls : public vxDeclManagerDouble {
public:
    vxMaterial materials[4];
    std::unique_ptr<vxDeclRecordDouble> records[4];
    vxFuzzDecls() {
        for (int i = 0; i < 4; i++) {
            records[i].reset(new vxDeclRecordDouble(&materials[i], MATERIALS[i], DECL_MATERIAL, i));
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

// Keeps the leak file written through the file system.
class vxFuzzWriteFiles : public vxFuzzFiles {
public:
    class writeFile_t : public vxFile_Memory {
    public:
        writeFile_t(std::map<std::string, std::string>& owner, const char* name)
            : vxFile_Memory(name), files(owner), key(name) {}
        ~writeFile_t() override { files[key] = std::string(filePtr ? filePtr : "", fileSize); }

    private:
        std::map<std::string, std::string>& files;
        std::string key;
    };
    vxFile* OpenFileWrite(const char* relativePath, const char*) override {
        return new writeFile_t(files, relativePath);
    }
};

vxFuzzWriteFiles files;
vxFuzzDecls decls;
vxModelManagerDouble models;
vxFuzzGameEdit edit;

bool Start() {
    StartFuzzEngineCore(&files);
    declManager = &decls;
    gameEdit = &edit;
    renderModelManager = &models;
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

vxVec3 Point(vxFuzzBytes& in) {
    // Mostly inside a few rooms, now and then far beyond the world along one axis: a brush as
    // wide as the world on all three is a real compile of millions of blocks, seconds long
    // under the sanitizers, and finds nothing the one-axis case does not.
    const int kind = in.Byte();
    vxVec3 p;
    for (int axis = 0; axis < 3; axis++) {
        const bool far = (kind & 15) == 15 && (kind >> 4) % 3 == axis;
        p[axis] = in.Int16() * (far ? 4096.0f : 2.0f) / 64.0f;
    }
    return p;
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
    // A room, sealed or with its +x wall left out, maybe divided, and maybe a player start in it.
    const int layout = in.Byte();
    vxBoxMap room;
    room.AddRoom(0, vxVec3(-256, -256, 0), vxVec3(256, 256, 128), 8, MATERIALS[0]);
    for (size_t i = 0; i < room.entities[0].brushes.size(); i++) {
        if (i != 3 || !(layout & 1)) {
            map.AddBrush(0, room.entities[0].brushes[i]);
        }
    }
    if (layout & 4) {
        // A divider across the room whose doorway holds an area-portal side: two areas.
        map.AddBox(0, vxVec3(-4, -256, 0), vxVec3(4, -32, 128), MATERIALS[0]);
        map.AddBox(0, vxVec3(-4, 32, 0), vxVec3(4, 256, 128), MATERIALS[0]);
        map.AddBox(0, vxVec3(-4, -32, 96), vxVec3(4, 32, 128), MATERIALS[0]);
        const char* const doorway[6] = {MATERIALS[1], MATERIALS[2], MATERIALS[1],
                                        MATERIALS[1], MATERIALS[1], MATERIALS[1]};
        map.AddBox(0, vxVec3(-4, -32, 0), vxVec3(0, 32, 96), doorway);
    }
    if (layout & 2) {
        map.AddEntity({{"classname", "info_player_start"}, {"origin", "64 0 32"}});
    }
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

#if VX_FUZZ_PROCWRITE
int Occurrences(const std::string& text, const char* what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        count++;
    }
    return count;
}

// The number after a header's comment, or the fallback when the header is not written.
int HeaderCount(const std::string& text, const char* comment, int fallback) {
    const size_t at = text.find(comment);
    return at == std::string::npos ? fallback : atoi(text.c_str() + at + strlen(comment));
}

[[noreturn]] void Finding(const char* what, int read, int written) {
    fprintf(stderr, "procwrite: %s read %i, written %i\n", what, read, written);
    abort();
}

// The written file read back by the render world's reader and the collision manager's node
// reader: no error and no warning, and what they read is what the file's headers count.
void ReadBack(const std::string& text) {
    const int areas = HeaderCount(text, "/* numAreas = */ ", 1);
    const int portals = HeaderCount(text, "/* numIAP = */ ", 0);
    const int nodes = HeaderCount(text, "/* numNodes = */ ", 0);
    const int models = Occurrences(text, "model { /* name = */ ");
    std::unique_ptr<vxRenderWorldLocal> world(new vxRenderWorldLocal);
    testCommon.Reset();
    try {
        if (!world->InitFromMap("maps/fuzz")) {
            Finding("no file", 0, 1);
        }
    } catch (const vxTestError& error) {
        fprintf(stderr, "procwrite: the render world refused the file: %s\n", error.what());
        abort();
    }
    if (!testCommon.errors.empty() || !testCommon.warnings.empty()) {
        Finding("render world warnings", static_cast<int>(testCommon.warnings.size()), 0);
    }
    if (world->NumAreas() != areas) {
        Finding("areas", world->NumAreas(), areas);
    }
    if (world->NumPortals() != portals) {
        Finding("portals", world->NumPortals(), portals);
    }
    if (world->procModels.Num() != models) {
        Finding("models", world->procModels.Num(), models);
    }
    if (areas > 1 && world->numAreaNodes != nodes) {
        Finding("nodes", world->numAreaNodes, nodes);
    }
    world.reset();
    vxCollisionModelManagerLocal collision;
    collision.LoadProcBSP("maps/fuzz");
    if (!testCommon.warnings.empty() || collision.NumProcNodes() != nodes) {
        Finding("collision nodes", collision.NumProcNodes(), nodes);
    }
    collision.FreeProcNodes();
}
#endif

#if VX_FUZZ_AREAS
// Every open leaf of a sealed world has an area.
void CheckLeafAreas_r(const vxDmapNode* node) {
    if (node->planeNum != -1) {
        CheckLeafAreas_r(node->children[0]);
        CheckLeafAreas_r(node->children[1]);
        return;
    }
    if (!node->opaque && node->area < 0) {
        abort();
    }
}

bool OnAPortal_r(const vxDmapNode* node, const vxVec3& point) {
    if (node->planeNum != -1) {
        return OnAPortal_r(node->children[0], point) || OnAPortal_r(node->children[1], point);
    }
    for (const vxDmapPortal* p = node->portals; p; p = p->next[p->nodes[1] == node]) {
        const vxVec3 centre = PortalCold(p).winding->GetCenter();
        if ((centre - point).Length() < 0.01f + centre.Length() * 1e-6f) {
            return true;
        }
    }
    return false;
}

// Every point of the leak line but the last is the centre of a portal of the tree.
void CheckLeakLine(const vxDmapTree* tree, const std::string& text) {
    std::vector<vxVec3> points;
    const char* at = text.c_str();
    vxVec3 p;
    int used = 0;
    while (sscanf(at, "%f %f %f\n%n", &p.x, &p.y, &p.z, &used) == 3) {
        points.push_back(p);
        at += used;
    }
    if (points.empty()) {
        abort();
    }
    for (size_t i = 0; i + 1 < points.size(); i++) {
        if (!OnAPortal_r(tree->headNode, points[i])) {
            abort();
        }
    }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    files.files.clear();
    files.files["maps/fuzz.map"] = MapFromBytes(in).Text();
    testCommon.Reset();
    try {
        ResetDmapState();
        vxStr::Copynz(dmapGlobals.mapBaseName, "maps/fuzz", sizeof(dmapGlobals.mapBaseName));
        if (LoadDMapFile("maps/fuzz", true)) {
            bool allCompiled = true;
            (void)allCompiled;
            for (int e = 0; e < dmapGlobals.numEntities; e++) {
                vxDmapEntity& entity = dmapGlobals.entities[e];
                if (!entity.primitives) {
                    continue;
                }
                dmapGlobals.currentEntity = e;
                const bool sealed = CompileEntity(&entity, e == 0);
#if VX_FUZZ_AREAS
                if (e == 0 && sealed) {
                    CheckLeafAreas_r(entity.tree->headNode);
                } else if (e == 0) {
                    auto leak = files.files.find("maps/fuzz.lin");
                    if (entity.tree->outsideNode.floodDistance != 0 && leak != files.files.end()) {
                        CheckLeakLine(entity.tree, leak->second);
                    }
                    break;
                }
#else
                if (!sealed) {
                    allCompiled = false;
                    break;
                }
#endif
            }
#if VX_FUZZ_PROCWRITE
            // Only a world that did not leak is written, as the command does.
            if (allCompiled && dmapGlobals.entities[0].primitives) {
                WriteOutputFile();
                ReadBack(files.files["maps/fuzz.proc"]);
            }
#endif
        }
    } catch (const vxTestError& error) {
        // A drop error of the compiler; the reset below releases what the run left. A leaf
        // without an area in a sealed world is a finding, not bad input.
        if (strncmp(error.what(), "CheckAreas_r", 12) == 0) {
            abort();
        }
    }
    ReleaseCompileData();
    ResetDmapState();
    return 0;
}
