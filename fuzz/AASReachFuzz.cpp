// libFuzzer target of the AAS compiler's last stages. Half of the inputs change the numbers of
// a generated navigation file's text, load it as "runReach" does (map CRC 0) and, when the
// loader accepts it, give it new reachabilities and clusters, write it and load what was
// written, which must succeed. The other half build terraces of boxes at heights, with water,
// stacked gaps and cluster portals in places from the input, and run both stages on them.
// Every clustering must end with each remaining portal between two clusters. Drop errors of
// the stages are caught; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"
#include "tools/aascompiler/Clustering.h"
#include "tools/aascompiler/Reachability.h"

vxCommon* common = &testCommon;
// No game: no entity definitions to look up.
vxGameLocal* gameLocal = nullptr;

namespace {

vxAASMemoryFiles files;

}  // namespace

vxFileSystem* fileSystem = &files;

namespace {

bool Start() {
    vxLib::common = &testCommon;
    vxLib::Init();
    vxLib::fileSystem = &files;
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
void ChangedFile(vxFuzzBytes& in) {
    vxAASGenSpec spec = vxAASGenBlocks(2 + (in.Byte() & 1), 1 + (in.Byte() & 1), 2 + (in.Byte() & 1), 64, 48,
                                       static_cast<unsigned int>(in.Byte()));
    spec.clockwise = true;
    std::unique_ptr<vxAASFileLocal> source(vxAASGenBuild(spec));
    std::string text = vxAASGenText(*source, 0);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    testCommon.Reset();
    try {
        if (in.Byte() & 1) {
            ChangedFile(in);
        } else {
            Terraces(in);
        }
    } catch (const vxTestError&) {
    }
    return 0;
}
