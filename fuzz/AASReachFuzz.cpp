// libFuzzer target of the AAS compiler's last stages. A third of the inputs change the numbers
// of a generated or a compiled navigation file's text, load it as "runReach" does (map CRC 0)
// and, when the loader accepts it, give it new reachabilities and clusters, write it and load
// what was written, which must succeed. A third build terraces of boxes at heights, with water,
// stacked gaps and cluster portals in places from the input, and run both stages on them. The
// rest are rows of rooms with "areaportal" brushes in places from the input, compiled to the end
// by the whole pipeline; what it writes must load. Every clustering must end with each remaining
// portal between two clusters. Drop errors are caught; anything else is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/lib/CmdArgs.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/files/FileSystem.h"
#include "game/ai/AASSettings.h"
#include "renderer/Material.h"
#include "tests/support/AASGen.h"
#include "tests/support/BoxMap.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/TestCommon.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Clustering.h"
#include "tools/aascompiler/Reachability.h"

namespace {

// Materials by the name's last letter: solid, area portal, water.
class vxFuzzDecls : public vxDeclManagerDouble {
public:
    vxMaterial materials[3];
    vxFuzzDecls() {
        const int contents[3] = {CONTENTS_SOLID, CONTENTS_AREAPORTAL, CONTENTS_WATER};
        for (int i = 0; i < 3; i++) {
            materials[i].contentFlags = contents[i];
        }
    }
    const vxMaterial* FindMaterial(const char* name, bool) override {
        const size_t length = strlen(name);
        return &materials[length ? ((name[length - 1] - 'a') & 3) % 3 : 0];
    }
};

vxAASMemoryFiles files;
vxFuzzDecls decls;

bool Start() {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cmdSystem->Init();
    fileSystem = &files;
    vxLib::fileSystem = &files;
    declManager = &decls;
    return true;
}

// Reads the input a byte at a time; zeros once it runs out.
struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    int Word() { return Byte() | (Byte() << 8); }
    bool Done() const { return at >= size; }
};

void Fail(const char* what) {
    fprintf(stderr, "aasreach: %s\n", what);
    abort();
}

// What the two stages promise of any file they finish.
void CheckFinished(vxAASFileLocal& file) {
    const int numAreas = file.GetNumAreas();
    for (int i = 0; i < numAreas; i++) {
        for (const vxAASReachability* r = file.GetArea(i).reach; r; r = r->next) {
            if (r->toAreaNum < 0 || r->toAreaNum >= numAreas || r->fromAreaNum != i) {
                Fail("a reachability outside the areas");
            }
        }
    }
    if (numAreas < 2) {
        return;
    }
    for (int p = 1; p < file.GetNumPortals(); p++) {
        const vxAASPortal& portal = file.GetPortal(p);
        const vxAASArea& area = file.GetArea(portal.areaNum);
        if (!(area.contents & AREACONTENTS_CLUSTERPORTAL)) {
            continue;
        }
        if (portal.clusters[0] <= 0 || portal.clusters[1] <= 0 || portal.clusters[0] == portal.clusters[1]) {
            Fail("a portal that does not join two clusters");
        }
        if (area.cluster != -p) {
            Fail("a portal area that does not name its portal");
        }
    }
    for (int c = 1; c < file.GetNumClusters(); c++) {
        const vxAASCluster& cluster = file.GetCluster(c);
        if (cluster.firstPortal < 0 || cluster.firstPortal + cluster.numPortals > file.GetNumPortalIndexes()) {
            Fail("a cluster's portals outside the portal index");
        }
    }
}

void RunStages(vxAASFileLocal& file) {
    vxAASReachabilityBuilder().MakeReachabilities(nullptr, &file);
    vxAASClusterBuilder().MakeClusters(&file);
    CheckFinished(file);
}

// A generated file's text with numbers changed: each edit finds the next number at a place
// and puts a value from the input there.
const std::string& CompiledSource();

void ChangedFile(vxFuzzBytes& in) {
    std::string text;
    if (in.Byte() & 1) {
        text = CompiledSource();
    } else {
        vxAASGenSpec spec = vxAASGenBlocks(2 + (in.Byte() & 1), 1 + (in.Byte() & 1), 2 + (in.Byte() & 1), 64, 48,
                                           static_cast<unsigned int>(in.Byte()));
        spec.clockwise = true;
        std::unique_ptr<vxAASFileLocal> source(vxAASGenBuild(spec));
        text = vxAASGenText(*source, 0);
    }
    while (!in.Done()) {
        size_t at = static_cast<size_t>(in.Word()) * text.size() / 65536;
        while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) {
            at++;
        }
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            end++;
        }
        if (at >= text.size()) {
            continue;
        }
        const int kind = in.Byte();
        const int value = in.Word();
        std::string number;
        switch (kind & 3) {
            case 0: number = std::to_string(value & 63); break;
            case 1: number = std::to_string(atoi(text.substr(at, end - at).c_str()) + (value & 7) - 3); break;
            case 2: number = std::to_string(value); break;
            default: number = std::to_string(static_cast<int16_t>(value)); break;
        }
        text.replace(at, end - at, number);
    }
    files.files.clear();
    files.files["maps/fuzz.aas48"] = text;
    vxAASFileLocal file;
    if (!file.Load("maps/fuzz.aas48", 0)) {
        return;
    }
    RunStages(file);
    file.Write("maps/fuzz.aas48", 0);
    // What the stages leave must load again.
    vxAASFileLocal again;
    if (!again.Load("maps/fuzz.aas48", 0)) {
        fprintf(stderr, "%s\n", files.files["maps/fuzz.aas48"].c_str());
        Fail("the written file does not load");
    }
}

// Terraces: a grid of floor boxes at heights from the input, some left out, some in water, some
// with a gap box on top, some made cluster portals.
void Terraces(vxFuzzBytes& in) {
    const int nx = 1 + (in.Byte() & 7);
    const int ny = 1 + (in.Byte() & 7);
    vxAASGenSpec spec;
    spec.clockwise = true;
    const int settingsBits = in.Byte();
    spec.settings.allowSwimReachabilities = settingsBits & 1;
    spec.settings.allowFlyReachabilities = settingsBits & 2;
    spec.settings.maxFallHeight = (settingsBits & 4) ? 0.0f : 64.0f;
    std::vector<int> portals;
    for (int y = 0; y < ny; y++) {
        for (int x = 0; x < nx; x++) {
            const int cell = in.Byte();
            if ((cell & 7) == 7) {
                continue;  // solid
            }
            const float floorZ = static_cast<float>((cell >> 3) & 15) * 6.0f;
            const float topZ = floorZ + 48.0f;
            const int box = static_cast<int>(spec.boxes.size());
            spec.boxes.push_back(
                vxBounds(vxVec3(x * 64.0f, y * 64.0f, floorZ), vxVec3((x + 1) * 64.0f, (y + 1) * 64.0f, topZ)));
            if (cell & 0x80) {
                portals.push_back(box + 1);
            }
            if ((cell & 7) == 6) {
                spec.waterBoxes.push_back(box);
            }
            if ((cell & 7) == 5) {
                spec.boxes.push_back(vxBounds(vxVec3(x * 64.0f, y * 64.0f, topZ),
                                              vxVec3((x + 1) * 64.0f, (y + 1) * 64.0f, topZ + 48.0f)));
                spec.boxFlags[box + 1] = AREA_GAP;
            }
        }
    }
    if (spec.boxes.empty()) {
        return;
    }
    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(spec));
    for (int areaNum : portals) {
        file->Areas()[areaNum].contents |= AREACONTENTS_CLUSTERPORTAL;
    }
    RunStages(*file);
}

// A row of rooms joined by doorways, each doorway and some spots inside the rooms holding an
// "areaportal" brush or not, and a player start.
vxBoxMap RoomsMap(vxFuzzBytes& in) {
    vxBoxMap map;
    const int rooms = 1 + (in.Byte() & 3);
    const float size = 128.0f + 32.0f * (in.Byte() & 3);
    const float height = 96.0f + 16.0f * (in.Byte() & 3);
    for (int r = 0; r < rooms; r++) {
        const float x0 = r * (size + 8.0f);
        map.AddBox(0, vxVec3(x0 - 8, -8, -8), vxVec3(x0 + size + 8, size + 8, 0), "floor_a");
        map.AddBox(0, vxVec3(x0 - 8, -8, height), vxVec3(x0 + size + 8, size + 8, height + 8), "ceiling_a");
        map.AddBox(0, vxVec3(x0 - 8, -8, 0), vxVec3(x0 + size + 8, 0, height), "wall_a");
        map.AddBox(0, vxVec3(x0 - 8, size, 0), vxVec3(x0 + size + 8, size + 8, height), "wall_a");
        if (r == 0) {
            map.AddBox(0, vxVec3(x0 - 8, 0, 0), vxVec3(x0, size, height), "wall_a");
        }
        const float wall = x0 + size;
        if (r + 1 == rooms) {
            map.AddBox(0, vxVec3(wall, 0, 0), vxVec3(wall + 8, size, height), "wall_a");
            continue;
        }
        // The doorway between this room and the next, its place and width from the input.
        const float door0 = 8.0f + (in.Byte() & 63);
        const float door1 = std::min(size - 8.0f, door0 + 40.0f + (in.Byte() & 31));
        const float doorTop = std::min(height, 80.0f + (in.Byte() & 15));
        map.AddBox(0, vxVec3(wall, 0, 0), vxVec3(wall + 8, door0, height), "wall_a");
        map.AddBox(0, vxVec3(wall, door1, 0), vxVec3(wall + 8, size, height), "wall_a");
        map.AddBox(0, vxVec3(wall, door0, doorTop), vxVec3(wall + 8, door1, height), "wall_a");
        if (in.Byte() & 1) {
            map.AddBox(0, vxVec3(wall, door0, 0), vxVec3(wall + 8, door1, doorTop), "portal_b");
        }
    }
    // Portal, water or solid boxes anywhere, touching or crossing the walls.
    const int extras = in.Byte() & 3;
    static const char* const kinds[3] = {"crate_a", "portal_b", "pool_c"};
    for (int i = 0; i < extras; i++) {
        const vxVec3 mins(in.Byte() * rooms * (size + 8.0f) / 256.0f - 8.0f, in.Byte() * size / 256.0f, 0.0f);
        const vxVec3 extent(8.0f + (in.Byte() & 63), 8.0f + (in.Byte() & 63), 8.0f + (in.Byte() & 127));
        map.AddBox(0, mins, mins + extent, kinds[in.Byte() % 3]);
    }
    map.AddEntity(
        {{"classname", "info_player_start"},
         {"origin", std::to_string(16 + (in.Byte() & 63)) + " " + std::to_string(16 + (in.Byte() & 63)) + " 1"}});
    return map;
}

// The map compiled by the whole pipeline; whether it wrote a navigation file.
bool CompileRooms(const vxBoxMap& map, bool swim) {
    files.files.clear();
    files.files["maps/fuzz.map"] = map.Text();
    vxAASSettings settings;
    settings.playerFlood = true;
    settings.allowSwimReachabilities = swim;
    vxAASBuild build;
    return build.CompileType("maps/fuzz", &settings) && files.files.count("maps/fuzz.aas48");
}

// A compiled file of three rooms with portal doorways, made once.
const std::string& CompiledSource() {
    static std::string text;
    if (text.empty()) {
        static const uint8_t layout[] = {2, 1, 1, 0x10, 0x08, 0x04, 1, 0x20, 0x10, 0x04, 1, 0, 0x40, 0x40};
        vxFuzzBytes in{layout, sizeof(layout)};
        if (!CompileRooms(RoomsMap(in), false)) {
            Fail("the fixed rooms do not compile");
        }
        text = files.files["maps/fuzz.aas48"];
    }
    return text;
}

void CompiledRooms(vxFuzzBytes& in) {
    const vxBoxMap map = RoomsMap(in);
    if (!CompileRooms(map, in.Byte() & 1)) {
        return;
    }
    testCommon.Reset();
    vxAASFileLocal loaded;
    if (!loaded.Load("maps/fuzz.aas48", 0) || !testCommon.warnings.empty()) {
        Fail("the compiled file does not load");
    }
    CheckFinished(loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    testCommon.Reset();
    try {
        switch (in.Byte() % 3) {
            case 0: ChangedFile(in); break;
            case 1: Terraces(in); break;
            default: CompiledRooms(in); break;
        }
    } catch (const vxTestError&) {
    }
    return 0;
}
