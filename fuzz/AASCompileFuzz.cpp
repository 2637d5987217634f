// libFuzzer target of the AAS compiler's whole pipeline: box maps and player starts placed from
// the input bytes are compiled through every stage present into files in memory. A written
// navigation file must load back through the game's loader without a warning; a map that leaks
// must leave its leak file and no navigation file. Drop errors are caught; anything else (and
// either broken promise) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FrameworkFuzzSupport.h"
#include "game/ai/AASFileLocal.h"
#include "game/ai/AASSettings.h"
#include "renderer/Material.h"
#include "tests/support/BoxMap.h"
#include "tests/support/DeclManagerDouble.h"
#include "tools/aascompiler/AASBuild.h"

namespace {

// Materials by the name's last letter: solid, water, clip for players only, obstacle.
class vxFuzzDecls : public vxDeclManagerDouble {
public:
    vxMaterial materials[4];
    vxFuzzDecls() {
        const int contents[4] = {CONTENTS_SOLID, CONTENTS_WATER, CONTENTS_PLAYERCLIP, CONTENTS_AAS_OBSTACLE};
        for (int i = 0; i < 4; i++) {
            materials[i].contentFlags = contents[i];
        }
    }
    const vxMaterial* FindMaterial(const char* name, bool) override {
        const size_t length = strlen(name);
        return &materials[length ? (name[length - 1] - 'a') & 3 : 0];
    }
};

struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
};

vxFuzzFiles files;
vxFuzzDecls decls;

bool Start() {
    StartFuzzEngineCore(&files);
    declManager = &decls;
    return true;
}

std::string Origin(const vxVec3& v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// A room with walls that may be missing, boxes inside it and player starts.
vxBoxMap MapFromBytes(vxFuzzBytes& in) {
    vxBoxMap map;
    const vxVec3 inside(64.0f + 16 * (in.Byte() & 15), 64.0f + 16 * (in.Byte() & 15), 64.0f + 8 * (in.Byte() & 15));
    map.AddRoom(0, vxVec3(0, 0, 0), inside, 8.0f + (in.Byte() & 7), "wall_a");
    const int hole = in.Byte();
    if (hole < 32) {
        map.entities[0].brushes.erase(map.entities[0].brushes.begin() + (hole % 6));
    }
    const int boxes = in.Byte() & 7;
    static const char* const materials[4] = {"crate_a", "pool_b", "clip_c", "block_d"};
    for (int i = 0; i < boxes; i++) {
        const vxVec3 mins(in.Byte() % static_cast<int>(inside.x), in.Byte() % static_cast<int>(inside.y),
                          (in.Byte() & 3) * 8.0f);
        const vxVec3 size(1.0f + (in.Byte() & 63), 1.0f + (in.Byte() & 63), 1.0f + (in.Byte() & 63));
        map.AddBox(0, mins, mins + size, materials[in.Byte() & 3]);
    }
    const int starts = 1 + (in.Byte() & 3);
    for (int i = 0; i < starts; i++) {
        const vxVec3 origin(in.Byte() % static_cast<int>(inside.x + 40) - 20.0f,
                            in.Byte() % static_cast<int>(inside.y + 40) - 20.0f, (in.Byte() & 31) * 1.0f);
        map.AddEntity({{"classname", "info_player_start"}, {"origin", Origin(origin)}});
    }
    return map;
}

vxAASSettings FuzzSettings(vxFuzzBytes& in) {
    vxAASSettings settings;
    settings.playerFlood = true;
    settings.noOptimize = (in.Byte() & 1) != 0;
    settings.numBoundingBoxes = 1 + (in.Byte() & 1);
    settings.boundingBoxes[0] = vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));
    settings.boundingBoxes[1] = vxBounds(vxVec3(-8, -8, 0), vxVec3(8, 8, 32));
    settings.fileExtension = "aas48";
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    files.files.clear();
    files.files["maps/fuzz.map"] = MapFromBytes(in).Text();
    const vxAASSettings settings = FuzzSettings(in);
    testCommon.Reset();
    bool compiled = false;
    bool sealed = false;
    {
        vxAASBuild build;
        try {
            sealed = build.CompileType("maps/fuzz", &settings);
            compiled = true;
        } catch (const vxTestError&) {
        }
    }
    if (!compiled) {
        return 0;
    }
    const bool written = files.files.count("maps/fuzz.aas48") != 0;
    if (!sealed) {
        bool leaked = false;
        for (const std::string& w : testCommon.warnings) {
            leaked |= w.find("reached outside") != std::string::npos;
        }
        if (written || (leaked && !files.files.count("maps/fuzz.lin"))) {
            abort();
        }
        return 0;
    }
    if (!written) {
        return 0;  // no entity of the type inside, or nothing to store
    }
    testCommon.Reset();
    vxAASFileLocal loaded;
    if (!loaded.Load("maps/fuzz.aas48", 0) || !testCommon.warnings.empty()) {
        abort();
    }
    return 0;
}
